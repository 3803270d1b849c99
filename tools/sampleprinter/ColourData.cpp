/*
 * Builds the colour files in memory from two JSON sources and returns them as pairs of file name
 * and contents. buildColourData drives the work: ditherFile packs the threshold matrices,
 * iccProfile makes one profile per description around the table that lut8 computes with LittleCMS,
 * and mergedProfile joins those finished profiles behind a directory. The profiles must be made
 * before the merged file, which looks them up by file name. The helpers report failure through
 * false or an empty result, and one failure empties the whole list, so a caller does not get a
 * partial set.
 */
#include "tools/sampleprinter/ColourData.h"

#include <json/json.h>
#include <lcms2.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace sampleprinter {
namespace {

using Bytes = std::string;

std::string sourceDirectory() {
#ifdef QIVS_TESTDATA_DIR
    // The closing slash matters, because readJson appends the file name directly.
    return std::string(QIVS_TESTDATA_DIR) + "/sample/colour/";
#else
    return "testdata/sample/colour/";
#endif
}

bool readJson(const std::string& name, Json::Value* out) {
    std::ifstream in(sourceDirectory() + name, std::ios::binary);
    Json::CharReaderBuilder builder;
    std::string errors;
    return in && Json::parseFromStream(builder, in, out, &errors);
}

std::wstring wide(const std::string& s) {
    // Widens byte by byte, which is right for ASCII names.
    return std::wstring(s.begin(), s.end());
}

void put(Bytes& b, size_t at, uint32_t v, int width) {
    // Writes the high byte first and grows the buffer when the field lies past its end; put(f, 4,
    // 168, 4) gives 00 00 00 A8.
    if (b.size() < at + width)
        b.resize(at + width);
    for (int i = 0; i < width; ++i)
        b[at + i] = static_cast<char>(v >> (8 * (width - 1 - i)));
}

// ---- the dither file ----

// The first layout, big-endian: 168-byte header, directory, then per table its 180-byte
// header and its threshold block (12-byte head, one byte per pixel).
Bytes ditherFile(const Json::Value& doc) {
    const Json::Value& tables = doc["tables"];
    Bytes f(168, '\0');
    put(f, 4, 168, 4);
    f[8] = 1;
    put(f, 128, tables.size(), 4);
    put(f, 140, 168, 4);
    // Room for the whole directory is made before the first table, so the offsets taken from
    // f.size() below are final. With two tables the first header lands at 168 + 8 = 176.
    f.resize(168 + 4 * tables.size());
    for (Json::ArrayIndex i = 0; i < tables.size(); ++i) {
        const Json::Value& t = tables[i];
        // Tables may name the same matrix; each still gets its own copy of the cells.
        const Json::Value& m = doc["matrices"][t["matrix"].asString()];
        const uint32_t head = static_cast<uint32_t>(f.size());
        put(f, 168 + 4 * i, head, 4);
        f.resize(head + 180);
        const uint32_t resolution = t["resolution"].asUInt();
        put(f, head + 24, resolution * t["depth"].asUInt(), 2);
        put(f, head + 26, resolution, 2);
        f[head + 28] = static_cast<char>(t["kind"].asUInt());
        f[head + 30] = static_cast<char>(t["dither_type"].asUInt());
        const uint32_t block = static_cast<uint32_t>(f.size());
        // The width comes from the first row, so the rows must be equally long for the size
        // written below to match the cells. An empty matrix gives width 0 and a block of just its
        // 12-byte head.
        const uint32_t height = m.size(), width = height ? m[0].size() : 0;
        f.resize(block + 12);
        put(f, block + 8, width, 2);
        put(f, block + 10, height, 2);
        for (const Json::Value& row : m)
            for (const Json::Value& h : row)
                f.push_back(static_cast<char>(h.asUInt()));
        put(f, head + 44, block, 4);
        // The size includes the head: a 16 by 16 matrix gives 12 + 256 = 268.
        put(f, head + 48, 12 + width * height, 4);
    }
    return f;
}

// ---- colour profiles ----

cmsUInt32Number intentOf(const std::string& name) {
    if (name == "saturation")
        return INTENT_SATURATION;
    if (name == "relative_colorimetric")
        return INTENT_RELATIVE_COLORIMETRIC;
    // Any other name, an empty one too, gives the perceptual intent.
    return INTENT_PERCEPTUAL;
}

struct ProfileCloser {
    void operator()(void* h) const { cmsCloseProfile(h); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// The printer space of a profile description.
Profile printerSpace(const Json::Value& p) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, p["white_kelvin"].asDouble());
    const Json::Value& xy = p["primaries"];
    const cmsCIExyYTRIPLE primaries = {{xy[0][0].asDouble(), xy[0][1].asDouble(), 1.0},
                                       {xy[1][0].asDouble(), xy[1][1].asDouble(), 1.0},
                                       {xy[2][0].asDouble(), xy[2][1].asDouble(), 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, p["gamma"].asDouble());
    // The three channels share one curve, so it is freed once, after the profile has been made
    // from it.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    Profile space(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(gamma);
    return space;
}

// A lut8 tag of 17 grid points: the grid inputs 16 i (255 for node 16) converted from sRGB into
// the printer space, with identity matrix and curves.
bool lut8(const Json::Value& p, Bytes* tag) {
    Profile srgb(cmsCreate_sRGBProfile());
    Profile printer = printerSpace(p);
    if (!srgb || !printer)
        return false;
    cmsHTRANSFORM t = cmsCreateTransform(srgb.get(), TYPE_RGB_8, printer.get(), TYPE_RGB_8,
                                         intentOf(p["intent"].asString()), cmsFLAGS_NOCACHE);
    if (!t)
        return false;
    // The 48 bytes are the tag's fixed part: signature, channel and grid counts, then nine 4-byte
    // matrix values from offset 12.
    Bytes b(48, '\0');
    b.replace(0, 4, "mft1");
    b[8] = 3, b[9] = 3, b[10] = 17;
    // The diagonal values lie 16 bytes apart, at 12, 28 and 44; 0x00010000 is 1.0 in 16.16 fixed
    // point.
    for (int i = 0; i < 3; ++i)
        put(b, 12 + 16 * i, 0x00010000, 4);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            b.push_back(static_cast<char>(i));
    // Node 15 gives 240, and node 16 is held at 255 because 256 does not fit a byte.
    auto level = [](int i) { return static_cast<uint8_t>(i * 16 < 255 ? i * 16 : 255); };
    // Red is the outer loop because the format has the first channel vary slowest. The grid takes
    // 17 * 17 * 17 * 3 = 14739 bytes.
    for (int r = 0; r < 17; ++r)
        for (int g = 0; g < 17; ++g)
            for (int bl = 0; bl < 17; ++bl) {
                const uint8_t in[3] = {level(r), level(g), level(bl)};
                uint8_t out[3];
                cmsDoTransform(t, in, out, 1);
                b.append(reinterpret_cast<const char*>(out), 3);
            }
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            b.push_back(static_cast<char>(i));
    cmsDeleteTransform(t);
    *tag = b;
    return true;
}

// An output profile of RGB data with an RGB connection space, its description and B2A0.
bool iccProfile(const Json::Value& p, Bytes* out) {
    Bytes tag;
    if (!lut8(p, &tag))
        return false;
    Profile h(cmsCreateProfilePlaceholder(nullptr));
    if (!h)
        return false;
    cmsSetProfileVersion(h.get(), 2.1);
    cmsSetDeviceClass(h.get(), cmsSigOutputClass);
    cmsSetColorSpace(h.get(), cmsSigRgbData);
    cmsSetPCS(h.get(), cmsSigRgbData);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", p["description"].asCString());
    // The table goes in as raw bytes, since lut8 has already laid it out as a complete tag. The
    // description can be freed afterwards because the library keeps its own copy.
    const bool ok = cmsWriteTag(h.get(), cmsSigProfileDescriptionTag, description) &&
                    cmsWriteRawTag(h.get(), cmsSigBToA0Tag, tag.data(),
                                   static_cast<cmsUInt32Number>(tag.size()));
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    // The first save, with no buffer, just reports the size; the second fills the string made to
    // fit.
    if (!ok || !cmsSaveProfileToMem(h.get(), nullptr, &size))
        return false;
    out->assign(size, '\0');
    return cmsSaveProfileToMem(h.get(), &(*out)[0], &size) != 0;
}

// ---- the merged profile ----

uint16_t code(const std::string& s) {
    // One character is written after a zero byte, two as they stand.
    return s.size() == 1 ? static_cast<uint8_t>(s[0])
                         : static_cast<uint16_t>(static_cast<uint8_t>(s[0]) << 8 |
                                                 static_cast<uint8_t>(s[1]));
}

// 92-byte header (entry count at 68, directory offset at 72), the directory of 16-byte
// entries, then the profiles.
Bytes mergedProfile(const Json::Value& merged, const std::map<std::string, Bytes>& profiles) {
    const Json::Value& entries = merged["entries"];
    Bytes f(92, '\0');
    put(f, 68, entries.size(), 4);
    put(f, 72, 92, 4);
    f.resize(92 + 16 * entries.size());
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        const Json::Value& e = entries[i];
        const auto p = profiles.find(e["profile"].asString());
        // An unknown profile name gives an empty result, which cannot be mistaken for a real file,
        // as that has at least its 92-byte header.
        if (p == profiles.end())
            return Bytes();
        const size_t at = 92 + 16 * i;
        put(f, at, code(e["kind"].asString()), 2);
        put(f, at + 2, code(e["paper"].asString()), 2);
        f.replace(at + 4, 4, "RGB ");
        // The offset is the file's size before the profile is appended, so this has to come before
        // the += below. With two entries the first profile starts at 92 + 32 = 124.
        put(f, at + 8, static_cast<uint32_t>(f.size()), 4);
        put(f, at + 12, static_cast<uint32_t>(p->second.size()), 4);
        f += p->second;
    }
    return f;
}

}  // namespace

std::vector<std::pair<std::wstring, std::string>> buildColourData() {
    std::vector<std::pair<std::wstring, std::string>> files;
    Json::Value dither, colour;
    if (!readJson("dither.json", &dither) || !readJson("profiles.json", &colour))
        return {};
    files.emplace_back(wide(dither["file"].asString()), ditherFile(dither));
    std::map<std::string, Bytes> profiles;
    for (const Json::Value& p : colour["profiles"]) {
        Bytes icc;
        if (!iccProfile(p, &icc))
            return {};
        // The file name is the key that the merged entries use in their "profile" field.
        profiles[p["file"].asString()] = icc;
        files.emplace_back(wide(p["file"].asString()), icc);
    }
    const Bytes merged = mergedProfile(colour["merged"], profiles);
    if (merged.empty())
        return {};
    files.emplace_back(wide(colour["merged"]["file"].asString()), merged);
    return files;
}

}  // namespace sampleprinter
