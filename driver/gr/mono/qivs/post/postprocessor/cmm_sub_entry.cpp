/*
 * Turns an ICC profile into a table of 17 nodes per axis and converts colours by interpolating
 * between the nodes. CMM_OpenProfile takes an image or loads a file, reads its header and tags,
 * and fills the table from the B2A0 tag if there is one. The method decides the storage and so the
 * matching conversion: three planes for CMM_ConvertColor, one interleaved array for
 * CMM_ConvertColor_TET. The update functions compose a tone curve into an existing table. Tables
 * live on the device heap and are released by CMM_CloseProfile.
 */
#include "driver/gr/mono/qivs/post/postprocessor/cmm_sub_entry.h"

#include <array>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr DWORD kHeaderBytes = 128;
constexpr DWORD kTagEntryBytes = 12;
constexpr DWORD kSignatureRGB = 0x52474220;  // "RGB "
constexpr DWORD kSignatureXYZ = 0x58595A20;  // "XYZ "

// The lut8 layout of a B2A0 tag.
constexpr DWORD kLutInputChannels = 8;
constexpr DWORD kLutOutputChannels = 9;
constexpr DWORD kLutGridPoints = 10;
constexpr DWORD kLutInputTables = 48;
// 48 bytes of header and three input curves of 256 bytes: 48 + 768 = 816.
constexpr DWORD kLutColourTable = 816;
constexpr DWORD kLutCurveBytes = 256;
constexpr int kLutLargestGrid = 33;

// Callers depend on the zero fill: CMM_CloseProfile relies on unset pointers being null, and a
// profile accepted without B2A0 keeps the zero table it was allocated with.
void* heapAlloc(DEVSTATE* dev, size_t bytes) {
    return HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes ? bytes : 1);
}

void heapFree(DEVSTATE* dev, const void* p) {
    if (p)
        HeapFree(dev->heap, 0, const_cast<void*>(p));
}

DWORD read32(const BYTE* p) {
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
}

// True when count bytes at offset lie within size bytes.
bool within(DWORD size, DWORD offset, uint64_t count) {
    return offset <= size && count <= size - offset;
}

// Grid position of one input byte: lower node, upper node, 4-bit fraction; 255 is node 16.
struct Axis {
    int lower, upper, fraction;
    // The upper node never passes 16: 200 gives nodes 12 and 13 with fraction 8, 254 gives 15 and
    // 16 with fraction 14, and 255 sits exactly on node 16.
    explicit Axis(BYTE x)
        : lower(x == 255 ? 16 : x >> 4),
          upper(x == 255 ? 16 : (x >> 4) + 1),
          fraction(x == 255 ? 0 : x & 15) {}
};

// Blue runs fastest: a step in blue moves 1 node, in green 17, in red 289, so the last node is
// 4912. copyB2A0 copies nodes in this same order.
DWORD node(int r, int g, int b) {
    return static_cast<DWORD>((r * CMM_GRID + g) * CMM_GRID + b);
}

// D[d + 128][f]: the share f / 16 of a neighbour difference d, one half added and then
// truncated toward zero.
constexpr std::array<std::array<int8_t, 16>, 256> makeDifferences() {
    std::array<std::array<int8_t, 16>, 256> d{};
    // Row 128 is difference 0. At fraction 8 a difference of 20 gives 10.5, stored as 10, and -20
    // gives -9.5, stored as -9. The extremes, 119 and -119, fit an int8_t.
    for (int r = 0; r < 256; ++r)
        for (int f = 0; f < 16; ++f)
            d[r][f] = static_cast<int8_t>(static_cast<int>((r - 128) * f / 16.0 + 0.5));
    return d;
}
constexpr std::array<std::array<int8_t, 16>, 256> kDifference = makeDifferences();

int clamp255(int x) {
    return x < 0 ? 0 : x > 255 ? 255 : x;
}

// The curves are not carried into the table, so copyB2A0 refuses a tag unless its first input and
// first output curve pass this test on their five leading entries.
bool lutStartsAsIdentity(const BYTE* curve) {
    static const BYTE kStart[5] = {0, 1, 2, 3, 4};
    return std::memcmp(curve, kStart, sizeof kStart) == 0;
}

// Copies a B2A0 lut8 tag's colour table into the table when the tag is usable.
bool copyB2A0(const BYTE* tag, DWORD tagSize, BYTE method, CMMTABLE* table) {
    if (tagSize < kLutColourTable)
        return false;
    const int g = tag[kLutGridPoints];
    if (tag[kLutInputChannels] != 3 || tag[kLutOutputChannels] != 3 || g > kLutLargestGrid)
        return false;
    // For 17 nodes the colour table takes 14739 bytes, the output curves start at 15555 and the
    // tag needs 16323 bytes. This is checked before the first output curve is read.
    const uint64_t colourBytes = uint64_t(g) * g * g * 3;
    const uint64_t outputTables = kLutColourTable + colourBytes;
    if (!within(tagSize, 0, outputTables + 3 * kLutCurveBytes))
        return false;
    if (!lutStartsAsIdentity(tag + kLutInputTables) || !lutStartsAsIdentity(tag + outputTables))
        return false;
    // The table holds 17 nodes per axis; a colour table of another grid does not fit it.
    if (g != CMM_GRID)
        return false;
    table->grid_points = static_cast<BYTE>(g);
    const BYTE* nodes = tag + kLutColourTable;
    for (DWORD i = 0; i < CMM_NODES; ++i) {
        for (int c = 0; c < 3; ++c) {
            // The tag interleaves its three channels node by node; the planar method splits them,
            // the tetrahedral one keeps them as they are.
            if (method == CMM_METHOD_TRIANGLE)
                table->plane[c][i] = nodes[3 * i + c];
            else if (method == CMM_METHOD_TETRA)
                table->lut[3 * i + c] = nodes[3 * i + c];
        }
    }
    return true;
}

// A profile without B2A0 is accepted with its table all zero when it has an XYZ connection
// space and the three colorant and three tone-curve tags.
bool hasMatrixTags(const BYTE* image, DWORD imageSize, const CMMPROFILEHEADER* header,
                   DEVSTATE* dev) {
    if (header->connection_space != kSignatureXYZ)
        return false;
    for (const char* sig : {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}) {
        BYTE* data = nullptr;
        DWORD size = 0;
        if (!CMM_ReadTag(image, imageSize, header, sig, &data, &size, dev))
            return false;
        heapFree(dev, data);
    }
    return true;
}

// Reads the profile's table from an image; null when the profile is not usable.
CMMTABLE* readProfileImage(BYTE method, const BYTE* image, DWORD imageSize, DEVSTATE* dev) {
    CMMPROFILEHEADER* header = CMM_ReadProfileHeader(image, imageSize, dev);
    if (!header)
        return nullptr;
    CMMTABLE* table = CMM_AllocTable(dev, method);
    if (!table) {
        heapFree(dev, header);
        return nullptr;
    }
    BYTE* tag = nullptr;
    DWORD tagSize = 0;
    bool usable;
    // CMM_ReadTag also fails on a B2A0 whose data lies outside the image, and such a profile goes
    // on to the matrix test. A B2A0 that is read but refused gets no such second chance.
    if (CMM_ReadTag(image, imageSize, header, "B2A0", &tag, &tagSize, dev)) {
        usable = header->connection_space == kSignatureRGB && copyB2A0(tag, tagSize, method, table);
        heapFree(dev, tag);
    } else {
        usable = hasMatrixTags(image, imageSize, header, dev);
    }
    heapFree(dev, header);
    if (!usable) {
        CMM_CloseProfile(table, dev, method);
        return nullptr;
    }
    return table;
}

// The method-1 conversion of one red-green-blue colour.
void tetrahedral(const BYTE* lut, int red, int green, int blue, int out[3]) {
    const Axis r(static_cast<BYTE>(red)), g(static_cast<BYTE>(green)), b(static_cast<BYTE>(blue));
    const int fr = r.fraction, fg = g.fraction, fb = b.fraction;
    // Axis order, largest fraction first: 0 red, 1 green, 2 blue.
    int order[3];
    if (fg <= fr) {
        if (fb <= fg)
            order[0] = 0, order[1] = 1, order[2] = 2;
        else if (fb <= fr)
            order[0] = 0, order[1] = 2, order[2] = 1;
        else
            order[0] = 2, order[1] = 0, order[2] = 1;
    } else {
        if (fb <= fr)
            order[0] = 1, order[1] = 0, order[2] = 2;
        else if (fb <= fg)
            order[0] = 1, order[1] = 2, order[2] = 0;
        else
            order[0] = 2, order[1] = 1, order[2] = 0;
    }
    const int fraction[3] = {fr, fg, fb};
    const int upper[3] = {r.upper, g.upper, b.upper};
    int at[3] = {r.lower, g.lower, b.lower};
    const BYTE* v[4];
    // Walks from the lower corner to the upper one, largest fraction first. Red 200, green 100,
    // blue 50 visit (12,6,3), (13,6,3), (13,7,3), (13,7,4); fractions 8, 4, 2 weight these nodes
    // 8, 4, 2 and 2 sixteenths.
    v[0] = lut + 3 * node(at[0], at[1], at[2]);
    for (int step = 0; step < 3; ++step) {
        at[order[step]] = upper[order[step]];
        v[step + 1] = lut + 3 * node(at[0], at[1], at[2]);
    }
    const int F1 = fraction[order[0]], F2 = fraction[order[1]], F3 = fraction[order[2]];
    // The weights add up to 16, so the result stays between the corner values and callers can cast
    // it to a byte without clamping.
    for (int k = 0; k < 3; ++k) {
        out[k] = v[0][k] + (F1 * (v[1][k] - v[0][k]) + F2 * (v[2][k] - v[1][k]) +
                            F3 * (v[3][k] - v[2][k]) + 8) /
                               16;
    }
}

// One node of a tone-curve composition: the node's colour scaled by the curve's gain at its
// luminance, keeping the hue; red, green, blue.
void scaledNode(const BYTE curve[256], int i, int j, int k, BYTE out[3]) {
    const double r = i * 16 < 255 ? i * 16 : 255;
    const double g = j * 16 < 255 ? j * 16 : 255;
    const double b = k * 16 < 255 ? k * 16 : 255;
    int y = static_cast<int>(0.2989 * r + 0.5866 * g + 0.1145 * b);
    if (y > 255)
        y = 255;
    // Luminance 0 occurs just at the black node, which stays black whatever curve[0] holds; the
    // test also avoids a division by zero.
    const double gain = y > 0 ? curve[y] / static_cast<double>(y) : 0.0;
    // A gain below 1 makes e positive and spreads red and blue away from green, while greys stay
    // grey. With gain 0.5, e is 1/12, so red 192 over green 96 gives 0.5 * (208 - 8) = 100 instead
    // of 96.
    const double e = (1.0 - gain) / 6.0;
    auto level = [](double v) {
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        return static_cast<BYTE>(static_cast<int>(v + 0.5));
    };
    out[0] = level(gain * ((1 + e) * r - e * g));
    out[1] = level(gain * g);
    out[2] = level(gain * ((1 + e) * b - e * g));
}

}  // namespace

CMMTABLE* CMM_AllocTable(DEVSTATE* dev, BYTE method) {
    auto* table = static_cast<CMMTABLE*>(heapAlloc(dev, sizeof(CMMTABLE)));
    if (!table)
        return nullptr;
    bool ok = true;
    // The first failed allocation stops the chain, and CMM_CloseProfile frees what was obtained so
    // far. Any other method yields a table without node storage.
    if (method == CMM_METHOD_TRIANGLE) {
        for (BYTE*& plane : table->plane)
            ok = ok && (plane = static_cast<BYTE*>(heapAlloc(dev, CMM_NODES))) != nullptr;
    } else if (method == CMM_METHOD_TETRA) {
        ok = (table->lut = static_cast<BYTE*>(heapAlloc(dev, 3 * CMM_NODES))) != nullptr;
    }
    if (!ok) {
        CMM_CloseProfile(table, dev, method);
        return nullptr;
    }
    return table;
}

// The method is not consulted: both kinds of storage are freed, the unused one being null.
void CMM_CloseProfile(CMMTABLE* table, DEVSTATE* dev, BYTE) {
    if (!table)
        return;
    for (BYTE* plane : table->plane)
        heapFree(dev, plane);
    heapFree(dev, table->lut);
    heapFree(dev, table);
}

// Takes over the handle: it is closed on success and on failure alike, so the caller must not use
// it afterwards. Reading begins at the start of the file wherever its pointer stood.
BYTE* loadfile(HANDLE file, DWORD* size, DEVSTATE* dev) {
    *size = 0;
    const DWORD bytes = GetFileSize(file, nullptr);
    BYTE* buffer = bytes == INVALID_FILE_SIZE ? nullptr : static_cast<BYTE*>(heapAlloc(dev, bytes));
    if (!buffer) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        CloseHandle(file);
        return nullptr;
    }
    DWORD got = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 ||
        !ReadFile(file, buffer, bytes, &got, nullptr) || got != bytes) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        heapFree(dev, buffer);
        CloseHandle(file);
        return nullptr;
    }
    CloseHandle(file);
    *size = bytes;
    return buffer;
}

CMMPROFILEHEADER* CMM_ReadProfileHeader(const BYTE* image, DWORD imageSize, DEVSTATE* dev) {
    if (!image || imageSize < kHeaderBytes + 4)
        return nullptr;
    const DWORD tags = read32(image + kHeaderBytes);
    // In 32 bits, 357913942 tags of 12 bytes would wrap to 8 and seem to fit. This check lets
    // CMM_ReadTag walk the entries without testing each one.
    if (!within(imageSize, kHeaderBytes + 4, uint64_t(tags) * kTagEntryBytes))
        return nullptr;  // a tag table that is not all in the profile
    auto* header = static_cast<CMMPROFILEHEADER*>(heapAlloc(dev, sizeof(CMMPROFILEHEADER)));
    if (!header)
        return nullptr;
    std::memcpy(header->raw, image, kHeaderBytes);
    header->size = read32(image + 0);
    header->version = read32(image + 8);
    header->device_class = read32(image + 12);
    header->color_space = read32(image + 16);
    header->connection_space = read32(image + 20);
    header->flags = read32(image + 44);
    header->intent = read32(image + 64);
    header->tag_count = tags;
    return header;
}

// Needs the header read from this same image, since entry positions are not checked again. The
// first entry with the signature decides, even if its data is out of range. The caller frees the
// returned copy, which is non-null even for an empty tag.
int CMM_ReadTag(const BYTE* image, DWORD imageSize, const CMMPROFILEHEADER* header,
                const char signature[4], BYTE** data, DWORD* dataSize, DEVSTATE* dev) {
    *data = nullptr;
    *dataSize = 0;
    for (DWORD i = 0; i < header->tag_count; ++i) {
        const BYTE* entry = image + kHeaderBytes + 4 + i * kTagEntryBytes;
        if (std::memcmp(entry, signature, 4) != 0)
            continue;
        const DWORD offset = read32(entry + 4), size = read32(entry + 8);
        if (!within(imageSize, offset, size))
            return 0;  // tag data outside the profile
        BYTE* copy = static_cast<BYTE*>(heapAlloc(dev, size));
        if (!copy)
            return 0;
        std::memcpy(copy, image + offset, size);
        *data = copy;
        *dataSize = size;
        return 1;
    }
    return 0;
}

CMMTABLE* CMM_OpenProfile(BYTE method, const BYTE* image, DWORD imageSize, HANDLE file,
                          DEVSTATE* dev) {
    const bool hasFile = file != nullptr && file != INVALID_HANDLE_VALUE;
    if (image && hasFile) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    BYTE* loaded = nullptr;
    if (!image) {
        loaded = hasFile ? loadfile(file, &imageSize, dev) : nullptr;
        if (!loaded) {
            POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
            return nullptr;
        }
        image = loaded;
    }
    CMMTABLE* table = readProfileImage(method, image, imageSize, dev);
    // Just a buffer loaded here is released; an image passed in stays the caller's.
    heapFree(dev, loaded);
    return table;
}

// Interpolates green first, at the red-blue points A (both lower), B (one upper) and C (both
// upper), then goes from A over B to C. With A 100, B 120, C 90, red fraction 8 and blue fraction
// 4 the result is 100 + 10 - 7 = 103.
BYTE get_rgb_dash(const CMMTABLE* table, const DWORD corners[6], int fr, int fg, int fb,
                  int channel) {
    const BYTE* P = table->plane[channel];
    auto D = [](int difference, int fraction) {
        return kDifference[clamp255(difference + 128)][fraction];
    };
    const int A = P[corners[1]] + D(P[corners[0]] - P[corners[1]], fg);
    const int B = P[corners[3]] + D(P[corners[2]] - P[corners[3]], fg);
    const int C = P[corners[5]] + D(P[corners[4]] - P[corners[5]], fg);
    const int e1 = B - A, e2 = C - B;
    // Must agree with the corner choice in CMM_ConvertColor: e1 is the red step when fr >= fb and
    // the blue step otherwise.
    const int out = fr >= fb ? A + D(e1, fr) + D(e2, fb) : A + D(e2, fr) + D(e1, fb);
    return static_cast<BYTE>(clamp255(out));
}

// Works in red, green, blue order, unlike CMM_ConvertColor_TET, and needs a table with planes. The
// input is read in full before the output is written, so both may be the same array.
int CMM_ConvertColor(const CMMTABLE* table, const BYTE in[3], BYTE out[3]) {
    const Axis r(in[0]), g(in[1]), b(in[2]);
    DWORD corners[6];
    corners[0] = node(r.lower, g.upper, b.lower);
    corners[1] = node(r.lower, g.lower, b.lower);
    if (r.fraction < b.fraction) {
        corners[2] = node(r.lower, g.upper, b.upper);
        corners[3] = node(r.lower, g.lower, b.upper);
    } else {
        corners[2] = node(r.upper, g.upper, b.lower);
        corners[3] = node(r.upper, g.lower, b.lower);
    }
    corners[4] = node(r.upper, g.upper, b.upper);
    corners[5] = node(r.upper, g.lower, b.upper);
    BYTE result[3];
    for (int c = 0; c < 3; ++c)
        result[c] = get_rgb_dash(table, corners, r.fraction, g.fraction, b.fraction, c);
    std::memcpy(out, result, 3);
    return 1;
}

int CMM_ConvertColor_TET(const CMMTABLE* table, BYTE* bytes, DWORD count, CMMCACHE* cache) {
    for (DWORD i = 0; i < count; ++i, bytes += 3) {
        const DWORD key = DWORD(bytes[0]) << 16 | DWORD(bytes[1]) << 8 | bytes[2];
        CMMCACHE* slot = cache ? &cache[key % CMM_CACHE_SLOTS] : nullptr;
        // The used flag tells a stored black, whose key is 0, from an empty slot. The whole key is
        // compared because colours share slots: 0x001777 is 6007 and lands in slot 0 with black.
        if (slot && slot->used && slot->key == key) {
            bytes[0] = static_cast<BYTE>(slot->value >> 16);
            bytes[1] = static_cast<BYTE>(slot->value >> 8);
            bytes[2] = static_cast<BYTE>(slot->value);
            continue;
        }
        int rgb[3];
        // Pixels are blue, green, red, but the table is indexed and filled red first, hence the
        // reversal on both sides.
        tetrahedral(table->lut, bytes[2], bytes[1], bytes[0], rgb);
        bytes[0] = static_cast<BYTE>(rgb[2]);
        bytes[1] = static_cast<BYTE>(rgb[1]);
        bytes[2] = static_cast<BYTE>(rgb[0]);
        if (slot) {
            slot->used = 1;
            slot->key = key;
            slot->value = DWORD(bytes[0]) << 16 | DWORD(bytes[1]) << 8 | bytes[2];
        }
    }
    return 1;
}

int UpdateCMM_Table(DEVSTATE* dev, CMMTABLE* table, const BYTE curve[256]) {
    if (!table || !table->plane[0])
        return 0;
    CMMTABLE* scratch = CMM_AllocTable(dev, CMM_METHOD_TRIANGLE);
    if (!scratch) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // Each new node is the old table's result for the curve-scaled node colour. Conversions read
    // neighbouring nodes, so writing in place would feed changed nodes into later ones; the
    // results gather in scratch instead.
    for (int i = 0; i < CMM_GRID; ++i) {
        for (int j = 0; j < CMM_GRID; ++j) {
            for (int k = 0; k < CMM_GRID; ++k) {
                BYTE in[3], out[3];
                scaledNode(curve, i, j, k, in);
                CMM_ConvertColor(table, in, out);
                for (int c = 0; c < 3; ++c)
                    scratch->plane[c][node(i, j, k)] = out[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        std::memcpy(table->plane[c], scratch->plane[c], CMM_NODES);
    CMM_CloseProfile(scratch, dev, CMM_METHOD_TRIANGLE);
    return 1;
}

int UpdateCMM_Table_TET(DEVSTATE* dev, CMMTABLE* table, const BYTE curve[256], CMMCTRL* control) {
    if (!table || !table->lut)
        return 0;
    CMMTABLE* scratch = CMM_AllocTable(dev, CMM_METHOD_TETRA);
    if (!scratch) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    CMMCACHE* cache = control ? control->tetra_cache : nullptr;
    for (int i = 0; i < CMM_GRID; ++i) {
        for (int j = 0; j < CMM_GRID; ++j) {
            for (int k = 0; k < CMM_GRID; ++k) {
                BYTE rgb[3];
                scaledNode(curve, i, j, k, rgb);
                BYTE bgr[3] = {rgb[2], rgb[1], rgb[0]};
                CMM_ConvertColor_TET(table, bgr, 1, cache);
                BYTE* at = scratch->lut + 3 * node(i, j, k);
                at[0] = bgr[2], at[1] = bgr[1], at[2] = bgr[0];
            }
        }
    }
    // The table stays unchanged until this copy, so a failed scratch allocation leaves it as it
    // was.
    std::memcpy(table->lut, scratch->lut, 3 * CMM_NODES);
    CMM_CloseProfile(scratch, dev, CMM_METHOD_TETRA);
    return 1;
}
