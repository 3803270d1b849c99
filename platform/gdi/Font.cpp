// TrueType faces through FreeType: the machine's font list, realised fonts with their
// IFIMETRICS, glyph bitmaps and outlines for FONTOBJ_cGetGlyphs, strings for STROBJ, and the
// engine's own text drawing.
#include "platform/gdi/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <list>
#include <map>
#include <tuple>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/elfsections.h"
#include "platform/core/export.h"

namespace platform::gdi {

namespace {

// The machine's font list: the face names documents use, each over the files of a Debian
// font package (fonts-liberation2 for the metric-compatible Latin faces, fonts-ipafont for the
// Japanese ones, fonts-dejavu-core as the face of last resort and of the end-user-defined
// characters). Regular, bold, italic, bold italic; an empty entry is simulated from the
// regular face.
struct FontFiles {
    const wchar_t* names[4];
    const char* files[4];
};

constexpr const char* kLib = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kIpaG = "/usr/share/fonts/opentype/ipafont-gothic/";
constexpr const char* kIpaM = "/usr/share/fonts/opentype/ipafont-mincho/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

struct FontEntry {
    std::vector<std::wstring> names;
    std::string dir;
    std::string files[4];
};

const std::vector<FontEntry>& fontList() {
    static const std::vector<FontEntry> list = {
        // The dialog faces are this one face too: dialogs lay out with one fixed font.
        {{L"Arial", L"Liberation Sans", L"Helvetica", L"MS Shell Dlg", L"MS Shell Dlg 2", L"Tahoma",
          L"MS Sans Serif"},
         kLib,
         {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
          "LiberationSans-BoldItalic.ttf"}},
        {{L"Times New Roman", L"Liberation Serif", L"Times", L"Century"},
         kLib,
         {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
          "LiberationSerif-BoldItalic.ttf"}},
        {{L"Courier New", L"Liberation Mono", L"Courier"},
         kLib,
         {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
          "LiberationMono-BoldItalic.ttf"}},
        {{L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", L"MS Gothic", L"IPAGothic"},
         kIpaG,
         {"ipag.ttf", "", "", ""}},
        {{L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", L"MS PGothic", L"IPAPGothic"},
         kIpaG,
         {"ipagp.ttf", "", "", ""}},
        {{L"\xFF2D\xFF33 \x660E\x671D", L"MS Mincho", L"IPAMincho"},
         kIpaM,
         {"ipam.ttf", "", "", ""}},
        {{L"\xFF2D\xFF33 \xFF30\x660E\x671D", L"MS PMincho", L"IPAPMincho"},
         kIpaM,
         {"ipamp.ttf", "", "", ""}},
        // The end-user-defined character font, over a face with a wide repertoire.
        {{L"EUDC"}, kDejaVu, {"DejaVuSans.ttf", "", "", ""}},
        {{L"DejaVu Sans", L"Symbol"},
         kDejaVu,
         {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
          "DejaVuSans-BoldOblique.ttf"}},
    };
    return list;
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

const FontEntry* findEntry(const std::wstring& name, std::wstring& registered) {
    for (const FontEntry& e : fontList())
        for (const std::wstring& n : e.names)
            if (sameName(n, name)) {
                registered = n;
                return &e;
            }
    return nullptr;
}

// The FontSubstitutes value of a face name ("Face,charset" gives Face); empty when none.
std::wstring machineSubstitute(const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return L"";
    WCHAR value[LF_FACESIZE * 2] = {};
    DWORD type = 0, bytes = sizeof(value) - sizeof(WCHAR);
    std::wstring target;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value),
                         &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        target = value;
        target = target.substr(0, target.find(L','));
    }
    RegCloseKey(key);
    return target;
}

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

struct OpenFace {
    FT_Face face = nullptr;
    CodeTable codes;
};

OpenFace& openFace(const std::string& path) {
    static std::map<std::string, OpenFace> faces;
    auto it = faces.find(path);
    if (it != faces.end())
        return it->second;
    OpenFace& open = faces[path];
    if (FT_New_Face(library(), path.c_str(), 0, &open.face) != 0)
        open.face = nullptr;
    return open;
}

std::atomic<ULONG> g_fontUniq{1};

void appendName(std::vector<BYTE>& buf, LONG_PTR& field, const std::wstring& name) {
    field = static_cast<LONG_PTR>(buf.size());
    size_t bytes = (name.size() + 1) * sizeof(WCHAR);
    size_t at = buf.size();
    buf.resize(at + bytes);
    std::memcpy(buf.data() + at, name.c_str(), bytes);
}

// The IFIMETRICS fields of a face that its character set, pitch and the logical font decide.
void setFaceFields(IFIMETRICS& m, const LOGFONTW& lf, bool fixed) {
    m.jWinCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    m.jWinPitchAndFamily =
        static_cast<BYTE>((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (lf.lfPitchAndFamily & 0xF0));
    m.wcFirstChar = 0x20;
    m.wcLastChar = 0xFFFF;
    m.wcDefaultChar = 0x20;
    m.wcBreakChar = 0x20;
}

void buildIfi(EngFont& f, FT_Face face) {
    std::vector<BYTE> buf(sizeof(IFIMETRICS), 0);
    IFIMETRICS m{};
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    m.fwdUnitsPerEm = static_cast<FWORD>(face->units_per_EM);
    m.fwdWinAscender = static_cast<FWORD>(os2 ? os2->usWinAscent : face->ascender);
    m.fwdWinDescender = static_cast<FWORD>(os2 ? os2->usWinDescent : -face->descender);
    m.fwdMacAscender = static_cast<FWORD>(hhea ? hhea->Ascender : face->ascender);
    m.fwdMacDescender = static_cast<FWORD>(hhea ? hhea->Descender : face->descender);
    m.fwdMacLineGap = static_cast<FWORD>(hhea ? hhea->Line_Gap : 0);
    m.fwdTypoAscender = static_cast<FWORD>(os2 ? os2->sTypoAscender : face->ascender);
    m.fwdTypoDescender = static_cast<FWORD>(os2 ? os2->sTypoDescender : face->descender);
    m.fwdTypoLineGap = static_cast<FWORD>(os2 ? os2->sTypoLineGap : 0);
    m.fwdAveCharWidth = static_cast<FWORD>(os2 ? os2->xAvgCharWidth : 0);
    m.fwdMaxCharInc = static_cast<FWORD>(face->max_advance_width);
    m.fwdCapHeight = static_cast<FWORD>(os2 ? os2->sCapHeight : 0);
    m.fwdXHeight = static_cast<FWORD>(os2 ? os2->sxHeight : 0);
    m.fwdUnderscoreSize = static_cast<FWORD>(face->underline_thickness);
    m.fwdUnderscorePosition = static_cast<FWORD>(face->underline_position);
    m.fwdStrikeoutSize = static_cast<FWORD>(os2 ? os2->yStrikeoutSize : 0);
    m.fwdStrikeoutPosition = static_cast<FWORD>(os2 ? os2->yStrikeoutPosition : 0);
    m.usWinWeight = static_cast<USHORT>(f.metrics.weight);
    setFaceFields(m, f.logFont, FT_IS_FIXED_WIDTH(face));
    m.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP |
               FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED;
    m.fsSelection = static_cast<USHORT>((f.metrics.italic ? FM_SEL_ITALIC : 0) |
                                        (f.metrics.weight >= FW_BOLD ? FM_SEL_BOLD : 0));
    if (!m.fsSelection)
        m.fsSelection = FM_SEL_REGULAR;
    m.chFirstChar = 0x20;
    m.chLastChar = 0xFF;
    m.chDefaultChar = 0x1F;
    m.chBreakChar = 0x20;
    m.ptlBaseline = POINTL{1, 0};
    m.ptlAspect = POINTL{1, 1};
    m.ptlCaret = POINTL{0, 1};
    m.rclFontBox = RECTL{LONG(face->bbox.xMin), LONG(face->bbox.yMax), LONG(face->bbox.xMax),
                         LONG(face->bbox.yMin)};
    if (os2) {
        std::memcpy(m.achVendId, os2->achVendID, 4);
        std::memcpy(&m.panose, os2->panose, sizeof(PANOSE));
    }
    std::wstring style = f.metrics.weight >= FW_BOLD ? (f.metrics.italic ? L"Bold Italic" : L"Bold")
                                                     : (f.metrics.italic ? L"Italic" : L"Regular");
    appendName(buf, m.dpwszFamilyName, f.faceName);
    appendName(buf, m.dpwszStyleName, style);
    appendName(buf, m.dpwszFaceName, f.faceName);
    appendName(buf, m.dpwszUniqueName, f.faceName + L" " + style);
    m.cjThis = static_cast<ULONG>(buf.size());
    std::memcpy(buf.data(), &m, sizeof(m));
    f.ifi.swap(buf);
}

// The numbers of a face's tables its metrics at a size are made of.
struct FaceNumbers {
    double unitsPerEm = 0;
    double winAscent = 0, winDescent = 0;  // OS/2's, else the face's ascender and descender
    LONG avgWidth = 0;                     // OS/2's average width, else half the widest advance
    LONG os2AvgWidth = 0;                  // OS/2's average width; 0 without the table
    LONG maxAdvance = 0;
    bool fixed = false;
};

FaceNumbers numbersOf(FT_Face face) {
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    FaceNumbers n;
    n.unitsPerEm = face->units_per_EM;
    n.winAscent = os2 ? os2->usWinAscent : face->ascender;
    n.winDescent = os2 ? os2->usWinDescent : -face->descender;
    n.avgWidth = os2 ? os2->xAvgCharWidth : face->max_advance_width / 2;
    n.os2AvgWidth = os2 ? os2->xAvgCharWidth : 0;
    n.maxAdvance = face->max_advance_width;
    n.fixed = FT_IS_FIXED_WIDTH(face);
    return n;
}

// The metrics of a face at the logical font's size; em is the size in pixels.
FontMetrics metricsAt(const LOGFONTW& lf, const FaceNumbers& n, double& em) {
    if (lf.lfHeight < 0)
        em = -double(lf.lfHeight);
    else if (lf.lfHeight > 0)
        em = lf.lfHeight * n.unitsPerEm / (n.winAscent + n.winDescent);
    else
        em = 16;
    double s = em / n.unitsPerEm;
    FontMetrics m;
    m.emPixels = LONG(std::lround(em));
    m.ascent = LONG(std::lround(n.winAscent * s));
    m.descent = LONG(std::lround(n.winDescent * s));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max<LONG>(0, m.height - m.emPixels);
    m.aveCharWidth = LONG(std::lround(n.avgWidth * s));
    m.maxCharWidth = LONG(std::lround(n.maxAdvance * s));
    if (lf.lfWidth > 0 && m.aveCharWidth > 0)
        m.maxCharWidth = m.maxCharWidth * lf.lfWidth / m.aveCharWidth, m.aveCharWidth = lf.lfWidth;
    m.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    m.italic = lf.lfItalic != 0;
    return m;
}

void computeMetrics(EngFont& f, FT_Face face) {
    const LOGFONTW& lf = f.logFont;
    const FaceNumbers n = numbersOf(face);
    double em = 0;
    f.metrics = metricsAt(lf, n, em);
    f.emPixels = em;
    double s = em / n.unitsPerEm;
    f.angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
    double sx = (lf.lfWidth > 0 && n.os2AvgWidth) ? lf.lfWidth / (n.os2AvgWidth * s) : 1;
    // Font units to device pixels: scale, then rotate counter-clockwise on a y-down page.
    double c = std::cos(f.angle), sn = std::sin(f.angle);
    f.xform.m11 = s * sx * c;
    f.xform.m12 = -s * sx * sn;
    f.xform.m21 = s * sn;
    f.xform.m22 = s * c;
}

// What makes two realisations draw the same glyphs: the face file, the simulations, the size
// and the transform to device pixels.
struct StoreKey {
    std::string file;
    FLONG sim = 0;
    double emPixels = 0, angle = 0, m11 = 0, m12 = 0, m21 = 0, m22 = 0;

    bool operator==(const StoreKey& o) const {
        return std::tie(file, sim, emPixels, angle, m11, m12, m21, m22) ==
               std::tie(o.file, o.sim, o.emPixels, o.angle, o.m11, o.m12, o.m21, o.m22);
    }
};

StoreKey storeKeyOf(const EngFont& f) {
    return StoreKey{f.file,      f.fo.flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC),
                    f.emPixels,  f.angle,
                    f.xform.m11, f.xform.m12,
                    f.xform.m21, f.xform.m22};
}

// The glyph stores of the fonts realised last, the most recent first. A font keeps its own
// store alive; the list only lets the next realisation of the same font find it, and is
// short so that a document of many sizes does not keep every size's glyphs.
constexpr size_t kKeptStores = 16;

std::list<std::pair<StoreKey, std::shared_ptr<GlyphStore>>>& keptStores() {
    static std::list<std::pair<StoreKey, std::shared_ptr<GlyphStore>>> stores;
    return stores;
}

std::shared_ptr<GlyphStore> glyphStoreFor(const EngFont& f) {
    const StoreKey key = storeKeyOf(f);
    auto& stores = keptStores();
    for (auto it = stores.begin(); it != stores.end(); ++it)
        if (it->first == key) {
            stores.splice(stores.begin(), stores, it);
            return it->second;
        }
    auto store = std::make_shared<GlyphStore>();
    stores.emplace_front(key, store);
    if (stores.size() > kKeptStores)
        stores.pop_back();
    return store;
}

// The face a logical font is drawn with: its entry, the name it was found under, the file of
// its style and the styles simulated from the regular face.
struct FaceFile {
    const FontEntry* entry = nullptr;
    std::wstring registered;
    std::string file;
    FLONG sim = 0;
};

FaceFile faceFileFor(const LOGFONTW& lf) {
    std::wstring name;
    for (size_t i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        name.push_back(static_cast<wchar_t>(lf.lfFaceName[i]));
    FaceFile out;
    out.entry = findEntry(name, out.registered);
    // A face the list does not know goes by the machine's substitutes, as the text layer's
    // face search does, so that both choose the same face.
    if (!out.entry) {
        const std::wstring target = machineSubstitute(name);
        if (!target.empty())
            out.entry = findEntry(target, out.registered);
    }
    if (!out.entry) {
        out.entry = &fontList()[0];
        out.registered = out.entry->names[0];
    }
    bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
    int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    out.file = out.entry->files[style];
    if (out.file.empty()) {
        out.file = out.entry->files[0];
        out.sim = (bold ? FO_SIM_BOLD : 0) | (italic ? FO_SIM_ITALIC : 0);
    }
    return out;
}

// A face file's tables, read for the few numbers of its metrics: a face opened in FreeType
// parses its character map and more, which a font's enumeration does not need.
class FaceTables {
  public:
    explicit FaceTables(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FaceTables() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FaceTables(const FaceTables&) = delete;
    FaceTables& operator=(const FaceTables&) = delete;

    // The numbers as FreeType gives them, for a TrueType face with the four tables whole;
    // false for anything else (a collection, a CFF face, a table missing or short).
    bool read(FaceNumbers& n);

  private:
    struct Table {
        uint32_t offset = 0, length = 0;
    };
    static uint16_t u16(const BYTE* p) { return uint16_t(p[0] << 8 | p[1]); }
    static uint32_t u32(const BYTE* p) { return uint32_t(u16(p)) << 16 | u16(p + 2); }
    bool bytes(uint64_t at, size_t size, BYTE* out) const {
        return fd_ >= 0 && platform::readFileAt(fd_, at, out, size);
    }
    bool findTables();
    // The table's first size bytes; false when it is shorter.
    bool tableHead(const Table& t, size_t size, BYTE* out) const {
        return t.length >= size && bytes(t.offset, size, out);
    }

    int fd_;
    Table head_, hhea_, os2_, post_;
};

bool FaceTables::findTables() {
    BYTE header[12];
    if (!bytes(0, sizeof header, header))
        return false;
    const uint32_t version = u32(header);
    if (version != 0x00010000 && version != 0x74727565)  // TrueType outlines only ('true')
        return false;
    // The tables the metrics are read from, by tag.
    static const std::pair<uint32_t, Table FaceTables::*> kTables[] = {
        {0x68656164, &FaceTables::head_},  // 'head'
        {0x68686561, &FaceTables::hhea_},  // 'hhea'
        {0x4F532F32, &FaceTables::os2_},   // 'OS/2'
        {0x706F7374, &FaceTables::post_},  // 'post'
    };
    const uint16_t count = u16(header + 4);
    std::vector<BYTE> records(size_t(count) * 16);
    if (!bytes(sizeof header, records.size(), records.data()))
        return false;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* r = records.data() + i * 16;
        const Table t{u32(r + 8), u32(r + 12)};
        for (const auto& [tag, table] : kTables)
            if (u32(r) == tag)
                this->*table = t;
    }
    return true;
}

bool FaceTables::read(FaceNumbers& n) {
    BYTE head[54], hhea[36], os2[78], post[32];
    if (!findTables() || !tableHead(head_, sizeof head, head) ||
        !tableHead(hhea_, sizeof hhea, hhea) || !tableHead(os2_, sizeof os2, os2) ||
        !tableHead(post_, sizeof post, post))
        return false;
    const uint16_t unitsPerEm = u16(head + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384 || u16(os2) == 0xFFFF)
        return false;
    const auto avgWidth = int16_t(u16(os2 + 2));
    n.unitsPerEm = unitsPerEm;
    n.winAscent = u16(os2 + 74);
    n.winDescent = u16(os2 + 76);
    n.avgWidth = avgWidth;
    n.os2AvgWidth = avgWidth;
    n.maxAdvance = int16_t(u16(hhea + 10));
    n.fixed = u32(post + 12) != 0;
    return true;
}

// The numbers of a face file, read from its tables once per process (the engine keeps its
// faces open for the process too), or from FreeType for a file the tables do not serve;
// false when neither can read it. Under the engine lock.
bool faceNumbersOf(const std::string& path, FaceNumbers& n) {
    struct Kept {
        bool ok = false;
        FaceNumbers numbers;
    };
    static std::map<std::string, Kept> kept;
    auto it = kept.find(path);
    if (it == kept.end()) {
        Kept k;
        k.ok = FaceTables(path).read(k.numbers);
        if (!k.ok)
            if (FT_Face face = openFace(path).face)
                k = Kept{true, numbersOf(face)};
        it = kept.emplace(path, k).first;
    }
    n = it->second.numbers;
    return it->second.ok;
}

}  // namespace

bool textMetricsFor(const LOGFONTW& lf, TEXTMETRICW& tm) {
    std::lock_guard<EngineLock> lock(engineLock());
    const FaceFile chosen = faceFileFor(lf);
    FaceNumbers n;
    if (!faceNumbersOf(chosen.entry->dir + chosen.file, n))
        return false;
    double em = 0;
    const FontMetrics m = metricsAt(lf, n, em);
    IFIMETRICS ifi{};
    setFaceFields(ifi, lf, n.fixed);
    textMetricsOf(m, lf, ifi, tm);
    return true;
}

void textMetricsOf(const FontMetrics& m, const LOGFONTW& lf, const IFIMETRICS& ifi,
                   TEXTMETRICW& tm) {
    tm = TEXTMETRICW{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    tm.tmWeight = m.weight;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = ifi.wcFirstChar;
    tm.tmLastChar = ifi.wcLastChar;
    tm.tmDefaultChar = ifi.wcDefaultChar;
    tm.tmBreakChar = ifi.wcBreakChar;
    tm.tmItalic = m.italic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // TMPF_FIXED_PITCH set means a variable-pitch font, as Windows has it.
    bool fixed = (ifi.jWinPitchAndFamily & 3) == FIXED_PITCH;
    tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                                            TMPF_TRUETYPE | (ifi.jWinPitchAndFamily & 0xF0));
    tm.tmCharSet = ifi.jWinCharSet;
}

std::vector<EngineFace> engineFaces() {
    std::vector<EngineFace> out;
    for (const FontEntry& e : fontList())
        out.push_back(EngineFace{e.names.front(), e.dir != kLib && e.dir != kDejaVu});
    return out;
}

bool findEngineFace(const std::wstring& name, EngineFace& face) {
    std::wstring registered;
    const FontEntry* e = findEntry(name, registered);
    if (!e)
        return false;
    face = EngineFace{registered, e->dir != kLib && e->dir != kDejaVu};
    return true;
}

std::shared_ptr<EngFont> realizeFont(const LOGFONTW& lf) {
    std::lock_guard<EngineLock> lock(engineLock());
    const FaceFile chosen = faceFileFor(lf);
    const std::string path = chosen.entry->dir + chosen.file;
    OpenFace& open = openFace(path);
    FT_Face face = open.face;
    if (!face)
        return nullptr;
    auto f = std::make_shared<EngFont>();
    f->logFont = lf;
    f->faceName = chosen.registered;
    f->file = path;
    f->face = face;
    computeMetrics(*f, face);
    buildIfi(*f, face);
    f->fo.iUniq = g_fontUniq++;
    f->fo.iFace = 1;
    f->fo.cxMax = static_cast<ULONG>(f->metrics.maxCharWidth);
    f->fo.flFontType = FO_TYPE_TRUETYPE | chosen.sim | FO_NOGRAY16;
    f->fo.iTTUniq = reinterpret_cast<ULONG_PTR>(face);
    f->fo.iFile = std::hash<std::string>()(f->file);
    f->fo.sizLogResPpi = SIZE{0, 0};
    f->store = glyphStoreFor(*f);
    f->codes = &open.codes;
    return f;
}

EngFont* fontOf(FONTOBJ* fo) {
    if (!fo)
        return nullptr;
    auto* f = reinterpret_cast<EngFont*>(fo);
    return f->magic == 0x544E4F46 ? f : nullptr;
}

HGLYPH EngFont::glyphOf(ULONG code) const {
    std::lock_guard<EngineLock> lock(engineLock());
    return glyphOfLocked(code);
}

HGLYPH EngFont::glyphOfLocked(ULONG code) const {
    auto lookUp = [&] { return HGLYPH(FT_Get_Char_Index(static_cast<FT_Face>(face), code)); };
    if (code >= 0x10000) {
        auto known = codes->high.find(code);
        return known != codes->high.end() ? known->second
                                          : codes->high.emplace(code, lookUp()).first->second;
    }
    if (code >= codes->low.size())
        codes->low.resize((code | 0xFF) + 1, CodeTable::kUnknown);
    HGLYPH& hg = codes->low[code];
    if (hg == CodeTable::kUnknown)
        hg = lookUp();
    return hg;
}

namespace {

// Gives the face the character size unless it has it (under the engine lock). Setting a
// TrueType face's size, even to the one it has, makes FreeType run the font's control-value
// program again before the next glyph: most of what a glyph cost. The faces stay open for the
// process, and nothing else sets their size.
void setCharSize(FT_Face face, FT_F26Dot6 size) {
    static std::map<FT_Face, FT_F26Dot6> given;
    auto it = given.find(face);
    if (it != given.end() && it->second == size)
        return;
    if (FT_Set_Char_Size(face, 0, size, 72, 72) == 0)
        given[face] = size;
    else
        given.erase(face);
}

bool loadGlyph(EngFont& f, HGLYPH hg) {
    FT_Face face = static_cast<FT_Face>(f.face);
    setCharSize(face, FT_F26Dot6(std::lround(f.emPixels * 64)));
    double c = std::cos(f.angle), s = std::sin(f.angle);
    double shear = (f.fo.flFontType & FO_SIM_ITALIC) ? 0.21 : 0;
    double sx = f.xform.m11 == 0 && f.xform.m12 == 0
                    ? 1
                    : std::hypot(f.xform.m11, f.xform.m12) / std::hypot(f.xform.m21, f.xform.m22);
    // Glyph space has y up; rotate by the escapement counter-clockwise.
    FT_Matrix m;
    m.xx = FT_Fixed(65536 * c * sx);
    m.xy = FT_Fixed(65536 * (shear * c - s));
    m.yx = FT_Fixed(65536 * s * sx);
    m.yy = FT_Fixed(65536 * (shear * s + c));
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Glyph(face, hg, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0)
        return false;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && (f.fo.flFontType & FO_SIM_BOLD))
        FT_Outline_EmboldenXY(&face->glyph->outline, FT_Pos(std::max(64.0, f.emPixels * 2)), 0);
    return true;
}

struct OutlineSink {
    EngPath* path;
    FT_Vector last{};
};

POINTFIX fixOf(const FT_Vector* v) {
    // 26.6 with y up to 28.4 with y down.
    return POINTFIX{FIX(v->x >> 2), FIX(-(v->y >> 2))};
}

int moveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->path->hasOpenFigure())
        s->path->close();
    s->path->moveTo(fixOf(to));
    s->last = *to;
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    POINTFIX p = fixOf(to);
    s->path->lineTo(&p, 1);
    s->last = *to;
    return 0;
}
int conicTo(const FT_Vector* ctl, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    FT_Vector c1{s->last.x + 2 * (ctl->x - s->last.x) / 3,
                 s->last.y + 2 * (ctl->y - s->last.y) / 3};
    FT_Vector c2{to->x + 2 * (ctl->x - to->x) / 3, to->y + 2 * (ctl->y - to->y) / 3};
    POINTFIX pts[3] = {fixOf(&c1), fixOf(&c2), fixOf(to)};
    s->path->bezierTo(pts, 3);
    s->last = *to;
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    POINTFIX pts[3] = {fixOf(c1), fixOf(c2), fixOf(to)};
    s->path->bezierTo(pts, 3);
    s->last = *to;
    return 0;
}

}  // namespace

GlyphEntry* EngFont::glyph(HGLYPH hg, ULONG mode) {
    std::lock_guard<EngineLock> lock(engineLock());
    return glyphLocked(hg, mode);
}

GlyphEntry* EngFont::glyphLocked(HGLYPH hg, ULONG mode) {
    FT_Face ftFace = static_cast<FT_Face>(face);
    if (hg >= HGLYPH(ftFace->num_glyphs))
        return nullptr;
    if (store->glyphs.size() < size_t(ftFace->num_glyphs))
        store->glyphs.resize(size_t(ftFace->num_glyphs));
    if (!store->glyphs[hg])
        store->glyphs[hg] = std::make_unique<GlyphEntry>();
    GlyphEntry& e = *store->glyphs[hg];
    bool want = mode == FO_PATHOBJ ? !e.havePath : !e.haveBits;
    if (want) {
        if (!loadGlyph(*this, hg))
            return nullptr;
        FT_GlyphSlot slot = ftFace->glyph;
        e.gd.hg = hg;
        e.gd.fxD = FIX(slot->advance.x >> 2);
        // The advance in pixels as 32.32 fixed point; FreeType's is 26.6.
        // Multiplied, not shifted: a turned font's advance may be negative.
        e.gd.ptqD.x.QuadPart = LONGLONG(slot->advance.x) * (LONGLONG(1) << 26);
        e.gd.ptqD.y.QuadPart = -(LONGLONG(slot->advance.y) * (LONGLONG(1) << 26));
        e.advance = LONG(std::lround(std::hypot(double(e.gd.ptqD.x.QuadPart) / 4294967296.0,
                                                double(e.gd.ptqD.y.QuadPart) / 4294967296.0)));
        if (mode == FO_PATHOBJ) {
            e.path = newPath();
            OutlineSink sink{e.path.get()};
            FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
            FT_Outline_Decompose(&slot->outline, &funcs, &sink);
            e.path->close();
            e.havePath = true;
        } else {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
                return nullptr;
            const FT_Bitmap& bm = slot->bitmap;
            LONG cx = std::max<LONG>(1, bm.width), cy = std::max<LONG>(1, bm.rows);
            size_t row = size_t(cx + 7) / 8;
            e.bits.assign(offsetof(GLYPHBITS, aj) + row * cy, 0);
            auto* gb = reinterpret_cast<GLYPHBITS*>(e.bits.data());
            gb->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
            gb->sizlBitmap = SIZEL{cx, cy};
            for (unsigned y = 0; y < bm.rows; ++y)
                std::memcpy(gb->aj + y * row, bm.buffer + LONG_PTR(y) * bm.pitch,
                            std::min<size_t>(row, size_t(std::abs(bm.pitch))));
            e.gd.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + LONG(bm.width),
                                gb->ptlOrigin.y + LONG(bm.rows)};
            e.gd.fxInkTop = -gb->ptlOrigin.y * 16;
            e.gd.fxInkBottom = (gb->ptlOrigin.y + cy) * -16;
            e.haveBits = true;
        }
    }
    if (mode == FO_PATHOBJ)
        e.def.ppo = &e.path->po;
    else
        e.def.pgb = reinterpret_cast<GLYPHBITS*>(e.bits.data());
    e.gd.gdf = e.def;
    return &e;
}

LONG EngFont::advance(HGLYPH hg) {
    GlyphEntry* e = glyph(hg, FO_GLYPHBITS);
    return e ? e->advance : 0;
}

int64_t EngFont::runAdvance(const std::vector<ULONG>& codes, bool glyphIndexes,
                            const std::vector<INT>& dx) {
    std::lock_guard<EngineLock> lock(engineLock());
    int64_t width = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i < dx.size()) {
            width += dx[i];
            continue;
        }
        GlyphEntry* e =
            glyphLocked(glyphIndexes ? codes[i] : glyphOfLocked(codes[i]), FO_GLYPHBITS);
        width += e ? e->advance : 0;
    }
    return width;
}

namespace {

// The glyphs of a string by code, the engine lock held, from the realisation's slots.
class StringGlyphs {
  public:
    StringGlyphs(EngFont& font, bool glyphIndexes)
        : font_(font), glyphIndexes_(glyphIndexes), slots_(slotsOf(font, glyphIndexes)) {}

    // The code's glyph and its entry with its bits (null when it has none).
    std::pair<HGLYPH, GlyphEntry*> of(ULONG code) {
        LaidGlyphs::Slot& slot = slots_[code % LaidGlyphs::kSlots];
        if (slot.entry && slot.code == code)
            return {slot.glyph, slot.entry};
        const HGLYPH hg = glyphIndexes_ ? code : font_.glyphOfLocked(code);
        GlyphEntry* e = font_.glyphLocked(hg, FO_GLYPHBITS);
        if (e)
            slot = LaidGlyphs::Slot{code, hg, e};
        return {hg, e};
    }

  private:
    using Slots = std::array<LaidGlyphs::Slot, LaidGlyphs::kSlots>;
    static Slots& slotsOf(EngFont& font, bool glyphIndexes) {
        if (!font.laid)
            font.laid = std::make_unique<LaidGlyphs>();
        return glyphIndexes ? font.laid->byIndex : font.laid->byCode;
    }

    EngFont& font_;
    bool glyphIndexes_;
    Slots& slots_;
};

// Where a string's glyphs went: the pen's travel, and whether every advance was the first.
struct GlyphPlacement {
    double pen;
    bool fixedAdvance;
    LONG firstAdvance;
};

// Places the string's glyphs along the baseline, turned by (c, sn). Upright, the pen moves along
// x by whole advances (or dx values): it is kept whole, and the rounding a turned string takes
// would give it back unchanged. kGiven: the caller gave advances, the first `given` glyphs'.
template <bool kUpright, bool kGiven>
GlyphPlacement placeGlyphs(StringGlyphs& glyphs, const std::vector<ULONG>& codes,
                           const std::vector<INT>& dx, POINTL baseline, double c, double sn,
                           EngString& s) {
    using Pen = std::conditional_t<kUpright, int64_t, double>;
    // The lists are walked through locals: read through the string and the vectors, their
    // ends would be loaded again for every glyph.
    const ULONG* code = codes.data();
    const size_t count = codes.size(), given = dx.size();
    const INT* advances = dx.data();
    GLYPHPOS* placed = s.glyphs.data();
    wchar_t* text = s.text.data();
    Pen pen = 0;
    bool fixedAdvance = true;
    LONG firstAdvance = -1;
    for (size_t i = 0; i < count; ++i) {
        const auto [hg, e] = glyphs.of(code[i]);
        GLYPHPOS& gp = placed[i];
        gp.hg = hg;
        if constexpr (kUpright) {
            gp.ptl = POINTL{baseline.x + LONG(pen), baseline.y};
        } else {
            gp.ptl = POINTL{baseline.x + LONG(std::lround(pen * c)),
                            baseline.y - LONG(std::lround(pen * sn))};
        }
        gp.pgdf = e ? &e->def : nullptr;
        LONG adv = e ? e->advance : 0;
        if constexpr (kGiven) {
            if (i < given)
                adv = advances[i];
        }
        if (firstAdvance < 0)
            firstAdvance = adv;
        fixedAdvance &= adv == firstAdvance;
        pen += adv;
        text[i] = static_cast<wchar_t>(code[i]);
    }
    return {double(pen), fixedAdvance, firstAdvance};
}

}  // namespace

std::unique_ptr<EngString> layoutString(EngFont& font, const std::vector<ULONG>& codes,
                                        bool glyphIndexes, POINTL baseline,
                                        const std::vector<INT>& dx) {
    auto s = std::make_unique<EngString>();
    layoutStringInto(*s, font, codes, glyphIndexes, baseline, dx);
    return s;
}

void layoutStringInto(EngString& string, EngFont& font, const std::vector<ULONG>& codes,
                      bool glyphIndexes, POINTL baseline, const std::vector<INT>& dx) {
    std::lock_guard<EngineLock> lock(engineLock());
    EngString* const s = &string;
    s->so = STROBJ{};
    s->next = 0;
    // Sized once and filled in place, every glyph and character written: a page lays out
    // thousands of glyphs, and a kept string's lists clear only what they grow by.
    s->glyphs.resize(codes.size());
    s->text.resize(codes.size());
    double c = std::cos(font.angle), sn = std::sin(font.angle);
    const bool upright = font.angle == 0;
    RECTL bk{baseline.x, baseline.y, baseline.x, baseline.y};
    StringGlyphs glyphs(font, glyphIndexes);
    const GlyphPlacement placement =
        !upright     ? placeGlyphs<false, true>(glyphs, codes, dx, baseline, c, sn, *s)
        : dx.empty() ? placeGlyphs<true, false>(glyphs, codes, dx, baseline, c, sn, *s)
                     : placeGlyphs<true, true>(glyphs, codes, dx, baseline, c, sn, *s);
    const double pen = placement.pen;
    const bool fixedAdvance = placement.fixedAdvance;
    const LONG firstAdvance = placement.firstAdvance;
    // The background box of the cell: from the ascent above the baseline to the descent below.
    LONG asc = font.metrics.ascent, desc = font.metrics.descent;
    POINTL corners[4] = {
        {baseline.x + LONG(std::lround(-asc * sn)), baseline.y - LONG(std::lround(asc * c))},
        {baseline.x + LONG(std::lround(desc * sn)), baseline.y + LONG(std::lround(desc * c))},
        {baseline.x + LONG(std::lround(pen * c - asc * sn)),
         baseline.y - LONG(std::lround(pen * sn + asc * c))},
        {baseline.x + LONG(std::lround(pen * c + desc * sn)),
         baseline.y - LONG(std::lround(pen * sn - desc * c))},
    };
    bk = RECTL{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const POINTL& p : corners) {
        bk.left = std::min(bk.left, p.x);
        bk.top = std::min(bk.top, p.y);
        bk.right = std::max(bk.right, p.x);
        bk.bottom = std::max(bk.bottom, p.y);
    }
    s->so.cGlyphs = static_cast<ULONG>(s->glyphs.size());
    s->so.rclBkGround = bk;
    s->so.flAccel = glyphIndexes ? SO_GLYPHINDEX_TEXTOUT : 0;
    if (font.angle == 0)
        s->so.flAccel |= SO_HORIZONTAL;
    if (fixedAdvance && font.angle == 0 && !s->glyphs.empty()) {
        s->so.flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
        s->so.ulCharInc = static_cast<ULONG>(firstAdvance);
    }
    s->so.pgp = s->glyphs.empty() ? nullptr : s->glyphs.data();
    s->so.pwszOrg = s->text.data();
}

EngString* stringOf(STROBJ* so) {
    if (!so)
        return nullptr;
    auto* s = reinterpret_cast<EngString*>(so);
    return s->magic == 0x52545353 ? s : nullptr;
}

namespace {

// The ternary operation of a binary mix (1..16, 0 as copy): the pattern stands for the pen.
ULONG ropOfMix(MIX mix) {
    ULONG n = ((mix & 0xFF ? mix & 0xFF : R2_COPYPEN) - 1) & 0xF, rop = 0;
    for (int i = 0; i < 8; ++i)
        if ((n >> (((i >> 2) & 1) * 2 + (i & 1))) & 1)
            rop |= 1u << i;
    return rop;
}

// Paints pixels of a surface with a brush through a ternary operation. For a brush of one
// value the operation's result is worked out once: each bit of it becomes ones_ where the
// destination bit is set and zeros_ where it is clear.
class TextPainter {
  public:
    TextPainter(SURFOBJ* so, EngSurface& s, BRUSHOBJ* bo, POINTL org, ULONG rop)
        : so_(so),
          s_(s),
          brush_(brushOf(bo)),
          bo_(bo),
          org_(org),
          rop_(rop),
          mask_(valueMask(so->iBitmapFormat)) {
        uint32_t p = bo ? bo->iSolidColor : 0;
        constant_ = !brush_ || brushConstant(*brush_, s, p);
        ones_ = rop3Apply(rop, p, 0, 0xFFFFFFFF);
        zeros_ = rop3Apply(rop, p, 0, 0);
    }

    void paint(LONG x, LONG y) {
        const uint32_t d = readPixel(so_, x, y);
        if (constant_) {
            writePixel(so_, x, y, ((ones_ & d) | (zeros_ & ~d)) & mask_);
            return;
        }
        const uint32_t p = brush_ ? brushValue(*brush_, s_, x, y, org_) : bo_->iSolidColor;
        writePixel(so_, x, y, rop3Apply(rop_, p, 0, d) & mask_);
    }
    void fill(const RECTL& r) {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                paint(x, y);
    }

    // A 1-bit surface painted with one value: whole bytes of pixels at a time.
    bool bytewise() const { return constant_ && so_->iBitmapFormat == BMF_1BPP; }
    // Applies the operation to the pixels of mask in the byte.
    void paintByte(BYTE& d, BYTE mask) const {
        const bool set = ones_ & 1, cleared = zeros_ & 1;
        if (set && cleared)
            d |= mask;
        else if (!set && !cleared)
            d &= static_cast<BYTE>(~mask);
        else if (cleared)
            d ^= mask;
    }

  private:
    SURFOBJ* so_;
    EngSurface& s_;
    EngBrush* brush_;
    BRUSHOBJ* bo_;
    POINTL org_;
    ULONG rop_;
    uint32_t mask_;
    bool constant_ = false;
    uint32_t ones_ = 0, zeros_ = 0;
};

// Eight pixels of a glyph row from column k on, first pixel in the high bit; none outside
// the row's width.
BYTE glyphByteAt(const BYTE* row, LONG width, LONG k) {
    auto bit = [&](LONG c) { return c >= 0 && c < width && (row[c >> 3] & (0x80 >> (c & 7))); };
    if (k >= 0 && k + 8 <= width) {
        const unsigned shift = unsigned(k & 7);
        const unsigned hi = row[k >> 3], lo = shift ? row[(k >> 3) + 1] : 0;
        return static_cast<BYTE>((hi << shift) | (lo >> (8 - shift)));
    }
    BYTE b = 0;
    for (int i = 0; i < 8; ++i)
        if (bit(k + i))
            b |= static_cast<BYTE>(0x80 >> i);
    return b;
}

// The pixels of byte bx of a row that lie in [x0, x1).
BYTE spanMask(LONG bx, LONG x0, LONG x1) {
    const LONG first = std::max(x0, bx * 8) - bx * 8, last = std::min(x1, bx * 8 + 8) - bx * 8;
    return first >= last ? 0 : static_cast<BYTE>((0xFF >> first) & (0xFF << (8 - last)));
}

// The glyph's ink inside one clip rectangle, its bitmap standing at left, top.
void paintGlyph(TextPainter& pen, SURFOBJ* so, const GLYPHBITS& gb, LONG left, LONG top,
                const RECTL& clip) {
    const RECTL box =
        intersectRect(clip, RECTL{left, top, left + gb.sizlBitmap.cx, top + gb.sizlBitmap.cy});
    if (rectEmpty(box))
        return;
    const size_t rowBytes = size_t(gb.sizlBitmap.cx + 7) / 8;
    for (LONG y = box.top; y < box.bottom; ++y) {
        const BYTE* src = gb.aj + size_t(y - top) * rowBytes;
        if (!pen.bytewise()) {
            for (LONG x = box.left; x < box.right; ++x) {
                const LONG c = x - left;
                if (src[c >> 3] & (0x80 >> (c & 7)))
                    pen.paint(x, y);
            }
            continue;
        }
        BYTE* dst = static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta;
        for (LONG bx = box.left >> 3; bx <= (box.right - 1) >> 3; ++bx) {
            const BYTE ink = glyphByteAt(src, gb.sizlBitmap.cx, bx * 8 - left) &
                             spanMask(bx, box.left, box.right);
            if (ink)
                pen.paintByte(dst[bx], ink);
        }
    }
}

}  // namespace

bool rasterTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* fo, CLIPOBJ* co, RECTL* extra, RECTL* opaque,
                   BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL org, MIX mix) {
    EngSurface* s = surfaceOf(so);
    EngFont* font = fontOf(fo);
    EngString* string = stringOf(str);
    if (!s || !font || !string || !so->pvScan0)
        return false;
    Region clip = clipRegion(co, so);
    if (s->windowed)
        clip.intersect(s->window);
    if (opaque && opaqueBrush) {
        TextPainter background(so, *s, opaqueBrush, org, 0xF0);
        for (const RECTL& r : clip.rects)
            background.fill(intersectRect(r, *opaque));
    }
    TextPainter pen(so, *s, fore, org, ropOfMix(mix));
    for (const GLYPHPOS& gp : string->glyphs) {
        GlyphEntry* e = font->glyph(gp.hg, FO_GLYPHBITS);
        if (!e)
            continue;
        const auto* gb = reinterpret_cast<const GLYPHBITS*>(e->bits.data());
        const LONG left = gp.ptl.x + gb->ptlOrigin.x, top = gp.ptl.y + gb->ptlOrigin.y;
        // The clip's rectangles are disjoint: each pixel is painted once.
        for (const RECTL& r : clip.rects)
            paintGlyph(pen, so, *gb, left, top, r);
    }
    for (RECTL* r = extra; r && !rectEmpty(*r); ++r)
        for (const RECTL& c : clip.rects)
            pen.fill(intersectRect(c, *r));
    return true;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

QIVS_PLATFORM_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
    EngFont* f = fontOf(pfo);
    return f ? f->ifiMetrics() : nullptr;
}

QIVS_PLATFORM_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    EngFont* f = fontOf(pfo);
    return f ? &f->xform.xo : nullptr;
}

QIVS_PLATFORM_API ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                           PVOID* ppvGlyph) {
    EngFont* f = fontOf(pfo);
    if (!f || !phg || !ppvGlyph || cGlyph == 0 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ))
        return 0;
    GlyphEntry* e = f->glyph(*phg, iMode);
    if (!e)
        return 0;
    *ppvGlyph = &e->gd;
    return 1;
}

QIVS_PLATFORM_API ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
    EngFont* f = fontOf(pfo);
    if (!f)
        return 0;
    FT_Face face = static_cast<FT_Face>(f->face);
    ULONG n = static_cast<ULONG>(face->num_glyphs);
    for (ULONG i = 0; phg && i < n; ++i)
        phg[i] = i;
    return n;
}

QIVS_PLATFORM_API void STROBJ_vEnumStart(STROBJ* pstro) {
    if (EngString* s = stringOf(pstro))
        s->next = 0;
}

QIVS_PLATFORM_API BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    EngString* s = stringOf(pstro);
    if (!s || !pc || !ppgpos)
        return FALSE;
    // One batch of every glyph, each glyph's bitmap ready in pgdf.
    *pc = static_cast<ULONG>(s->glyphs.size() - std::min(s->next, s->glyphs.size()));
    *ppgpos = *pc ? s->glyphs.data() + s->next : nullptr;
    s->next = s->glyphs.size();
    return FALSE;
}

QIVS_PLATFORM_API DWORD STROBJ_dwGetCodePage(STROBJ*) {
    return GetACP();
}

}  // extern "C"
