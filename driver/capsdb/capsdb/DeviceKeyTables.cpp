/*
 * Answers each lookup by a linear scan over constant tables, so there is no state to set up and no
 * order of calls to keep. Media type and paper lookups stop at the first matching row, tray
 * lookups gather every match, and the memory lookup climbs ascending thresholds. A media type
 * value may need a second step: resolveMediaType finds a row whose keyword names a bitmap table
 * and has scanMediaBitmap read the bitmap. Text has a chain of its own, from IANA number to
 * character-set index to code page, whose last step decodeDeviceText takes before it converts.
 */
#include "driver/capsdb/capsdb/DeviceKeyTables.h"

#include <cstring>

#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

// The value is unsigned and 32 bits wide, so the 0xFFFFFFFF row compares equal to the number
// resolveMediaType is given.
struct ValueKey {
    uint32_t value;
    const char* keyword;
};

// A row matches when the whole byte at byteIndex equals byteValue; it is not a bit mask test.
// Eight bits are enough for the index, since the 256 bytes of a bitmap are numbered 0 to 255.
struct BitmapKey {
    uint8_t byteIndex;
    uint8_t byteValue;
    const char* keyword;  // "" ends the table
};

// The code has two meanings: in kTrayCodes and kMediaTypeCodes it must be equal, in kMemorySizes
// it is a lower bound in megabytes. firstRow reads the member by this name, so the name has to
// stay.
struct CodeKey {
    int32_t code;
    const char* keyword;
};

// A paper code fixes the feed direction, so the row stores it; for sizes lookupPaperSize works it
// out from the two sides instead.
struct PaperCodeKey {
    int32_t code;
    const char* keyword;
    const char* direction;
};

struct NameKey {
    const char* name;
    const char* keyword;
};

// The sides are compared crosswise: lookupPaperSize holds first against its second argument and
// second against its first. As sizes stand in both orientations, this decides the keyword only
// where the turned size has another one, as with chou3jenv and youchou3jenv.
struct SizeKey {
    uint32_t first;  // tenths of a millimetre
    uint32_t second;
    const char* keyword;
};

// The two tables of this type chain: the "to" of kCharsetIndexes is looked up as the "from" of
// kCodePages. An index added to the first needs a row in the second, or its text is read in the
// thread's code page.
struct Pair {
    int32_t from;
    int32_t to;
};

// Single-bit media type values. Two rows send the lookup on to the bitmap tables of their
// names.
constexpr ValueKey kMediaTypeBits[] = {
    {0x1, "plain"},
    {0x2, "recycled"},
    {0x4, "special"},
    {0x8, "color"},
    {0x10, "letterhead"},
    {0x20, "preprinted"},
    {0x40, "prepunchedtab"},
    {0x80, "labels"},
    {0x100, "bond"},
    {0x200, "cardstock"},
    {0x400, "tabstock"},
    {0x800, "transparency"},
    {0x1000, "thick"},
    {0x2000, "plainduplexbackside"},
    {0x4000, "thickduplexbackside"},
    {0x8000, "thin"},
    {0x10000, "glossy"},
    {0x20000, "translucent"},
    {0x40000, "used"},
    {0x80000, "color1"},
    {0x100000, "color2"},
    {0x200000, "postcard"},
    {0x400000, "postcardduplexbackside"},
    {0x800000, "tbl_mediatype_current2"},
    {0x1000000, "tbl_mediatype_customcurrent"},
    {0xFFFFFFFF, ""},
};

// resolveMediaType compares the keyword it found with these two texts, so they must match the
// 0x800000 and 0x1000000 rows above letter for letter. If they differed, the table name itself
// would be returned as the media type.
const char* const kToCurrent2 = "tbl_mediatype_current2";
const char* const kToCustomCurrent = "tbl_mediatype_customcurrent";

// The device's own spelling "puple" is kept: models key on it.
constexpr BitmapKey kMediaCurrent2[] = {
    {0, 0x01, "white"},
    {0, 0x02, "yellow"},
    {0, 0x04, "green"},
    {0, 0x08, "blue"},
    {0, 0x10, "puple"},
    {0, 0x20, "ivory"},
    {0, 0x40, "orange"},
    {0, 0x80, "pink"},
    {1, 0x01, "red"},
    {1, 0x02, "gray"},
    {1, 0x04, "thick2"},
    {1, 0x08, "film"},
    {1, 0x10, "envelope"},
    {1, 0x20, "inkjetpostcard"},
    {1, 0x40, "hgplain"},
    {1, 0x80, "thick3"},
    {2, 0x01, "special2"},
    {2, 0x02, "special3"},
    {2, 0x04, "middlethick"},
    {2, 0x08, "special4"},
    {2, 0x10, "coated"},
    {2, 0x20, "thick2duplexbackside"},
    {2, 0x40, "thick3duplexbackside"},
    {2, 0x80, "plain1"},
    {3, 0x01, "plain2"},
    {3, 0x02, "coated2"},
    {3, 0x04, "coated3"},
    {3, 0x08, "special5"},
    {3, 0x10, "special6"},
    {3, 0x40, "glossy"},
    {3, 0x80, "glossycoated"},
    {4, 0x01, "thickglossycoated"},
    {4, 0x02, "matcoated"},
    {4, 0x04, "thickmatcoated"},
    {4, 0x08, "waterproof"},
    {4, 0x10, "thick4"},
    {4, 0x20, "thick4duplexbackside"},
    {4, 0x40, "plainandrecycled"},
    {0, 0, ""},
};

// All rows look at byte 0, so a bit set in a later byte finds nothing. The keywords are those of
// codes 100 to 107 in kMediaTypeCodes: bit 0x04 here and code 102 there both give "+custom3".
constexpr BitmapKey kMediaCustomCurrent[] = {
    {0, 0x01, "+custom1"}, {0, 0x02, "+custom2"}, {0, 0x04, "+custom3"},
    {0, 0x08, "+custom4"}, {0, 0x10, "+custom5"}, {0, 0x20, "+custom6"},
    {0, 0x40, "+custom7"}, {0, 0x80, "+custom8"}, {0, 0, ""},
};

// "Tray 3 (LCT)" stands twice, so it gives two keywords.
constexpr NameKey kTrayNames[] = {
    {"Tray 1", "tray1"},
    {"Tray 1 (LCT)", "tray1"},
    {"Tray 1 -Small Paper", "tray1"},
    {"Paper Tray 1", "tray1"},
    {"Tray 2", "tray2"},
    {"Tray 2 -Small Paper", "tray2"},
    {"Paper Tray 2", "tray2"},
    {"Tray 3", "tray3"},
    {"Tray 3 (small)", "tray3"},
    {"Tray 3 -Small Paper", "tray3"},
    {"Paper Tray 3", "tray3"},
    {"Tray 3 (LCT)", "tray3"},
    {"Tray 3 (LCT)", "tray3lct"},
    {"Tray 4", "tray4"},
    {"Tray 4 (small)", "tray4"},
    {"Tray 4 -Small Paper", "tray4"},
    {"Paper Tray 4", "tray4"},
    {"Tray 5", "tray5"},
    {"Tray 5 (small)", "tray5"},
    {"Tray 5 -Small Paper", "tray5"},
    {"Paper Tray 5", "tray5"},
    {"Tray 6", "tray6"},
    {"Tray 6 -Small Paper", "tray6"},
    {"Paper Tray 6", "tray6"},
    {"Tray 7", "tray7"},
    {"Tray 7 -Small Paper", "tray7"},
    {"Paper Tray 7", "tray7"},
    {"(Multi) Bypass Tray", "bypasstray"},
    {"Bypass Tray", "bypasstray"},
    {"LCT", "largecapacitytray"},
    {"Wide LCT", "largecapacitytray"},
    {"Interposer Tray", "interposer"},
    {"Interposer Upper Tray", "interposeruppertray"},
    {"Interposer Lower Tray", "interposerlowertray"},
};

// The codes 13 and 11 stand twice.
constexpr CodeKey kTrayCodes[] = {
    {3, "tray1"},
    {4, "tray2"},
    {5, "tray3"},
    {13, "tray3"},
    {13, "tray3lct"},
    {6, "tray4"},
    {7, "tray5"},
    {8, "tray6"},
    {9, "tray7"},
    {1, "bypasstray"},
    {2, "bypasstray"},
    {11, "tray3lct"},
    {11, "largecapacitytray"},
    {101, "interposer"},
    {103, "interposeruppertray"},
    {102, "interposerlowertray"},
};

// Thresholds in megabytes; "196mb" stands beside "192mb".
constexpr CodeKey kMemorySizes[] = {
    {0, ""},          {128, "128mb"},   {192, "192mb"},   {196, "196mb"}, {256, "256mb"},
    {320, "320mb"},   {384, "384mb"},   {512, "512mb"},   {640, "640mb"}, {768, "768mb"},
    {1024, "1024mb"}, {1536, "1536mb"}, {2048, "2048mb"},
};

// The codes 8 and 16 both give "tabstock".
constexpr CodeKey kMediaTypeCodes[] = {
    {1, "plain"},
    {2, "recycled"},
    {5, "special"},
    {9, "color"},
    {10, "letterhead"},
    {11, "preprinted"},
    {12, "prepunchedtab"},
    {13, "labels"},
    {14, "bond"},
    {15, "cardstock"},
    {16, "tabstock"},
    {8, "tabstock"},
    {3, "transparency"},
    {6, "thick"},
    {18, "plainduplexbackside"},
    {19, "thickduplexbackside"},
    {20, "thin"},
    {21, "glossy"},
    {4, "translucent"},
    {35, "used"},
    {22, "color1"},
    {23, "color2"},
    {24, "postcard"},
    {25, "postcardduplexbackside"},
    {26, "yellow"},
    {27, "green"},
    {28, "blue"},
    {29, "purple"},
    {30, "ivory"},
    {31, "orange"},
    {32, "pink"},
    {33, "red"},
    {34, "gray"},
    {17, "thick2"},
    {7, "film"},
    {36, "envelope"},
    {37, "inkjetpostcard"},
    {38, "hgplain"},
    {39, "thick3"},
    {40, "special2"},
    {41, "special3"},
    {42, "middlethick"},
    {48, "special4"},
    {43, "coated"},
    {44, "thick2duplexbackside"},
    {45, "thick3duplexbackside"},
    {46, "plain2"},
    {49, "special5"},
    {50, "special6"},
    {52, "glossycoated"},
    {53, "thickglossycoated"},
    {54, "matcoated"},
    {55, "thickmatcoated"},
    {56, "waterproof"},
    {57, "thick4"},
    {58, "thick4duplexbackside"},
    {59, "plainandrecycled"},
    {100, "+custom1"},
    {101, "+custom2"},
    {102, "+custom3"},
    {103, "+custom4"},
    {104, "+custom5"},
    {105, "+custom6"},
    {106, "+custom7"},
    {107, "+custom8"},
};

// Each code stands for a size and a direction together, so "a4" has code 8 for "lef" and 9 for
// "sef". Some sizes have a code for one direction only, such as "a0". The custom size has no
// direction.
constexpr PaperCodeKey kPaperCodes[] = {
    {76, "12x18", "lef"},
    {69, "12x18", "sef"},
    {57, "11x17", "lef"},
    {58, "11x17", "sef"},
    {20, "legal", "lef"},
    {21, "legal", "sef"},
    {22, "letter", "lef"},
    {23, "letter", "sef"},
    {24, "executive", "lef"},
    {25, "executive", "sef"},
    {26, "5.5x8.5", "lef"},
    {27, "5.5x8.5", "sef"},
    {90, "a0", "sef"},
    {88, "a1", "lef"},
    {91, "a1", "sef"},
    {86, "a2", "lef"},
    {72, "a2", "sef"},
    {4, "a3", "lef"},
    {5, "a3", "sef"},
    {8, "a4", "lef"},
    {9, "a4", "sef"},
    {12, "a5", "lef"},
    {13, "a5", "sef"},
    {16, "a6", "lef"},
    {17, "a6", "sef"},
    {92, "b1", "sef"},
    {89, "b2", "lef"},
    {93, "b2", "sef"},
    {87, "b3", "lef"},
    {73, "b3", "sef"},
    {6, "b4jis", "lef"},
    {7, "b4jis", "sef"},
    {10, "b5jis", "lef"},
    {11, "b5jis", "sef"},
    {14, "b6", "lef"},
    {15, "b6", "sef"},
    {59, "8x13", "lef"},
    {60, "8x13", "sef"},
    {28, "8.25x13", "sef"},
    {61, "8.5x13", "lef"},
    {62, "8.5x13", "sef"},
    {79, "com10env", "lef"},
    {53, "com10env", "sef"},
    {80, "monarchenv", "lef"},
    {52, "monarchenv", "sef"},
    {83, "dlenv", "lef"},
    {32, "dlenv", "sef"},
    {82, "c6env", "lef"},
    {33, "c6env", "sef"},
    {81, "c5env", "lef"},
    {31, "c5env", "sef"},
    {63, "8k", "lef"},
    {64, "8k", "sef"},
    {65, "16k", "lef"},
    {66, "16k", "sef"},
    {78, "postcard", "lef"},
    {34, "postcard", "sef"},
    {71, "doublepostcard", "lef"},
    {70, "doublepostcard", "sef"},
    {100, "chou3jenv", "sef"},
    {101, "chou4jenv", "sef"},
    {102, "you4jenv", "sef"},
    {117, "youchou3jenv", "lef"},
    {133, "youchou3jenv", "sef"},
    {115, "kaku2jenv", "sef"},
    {85, "governmentlg", "lef"},
    {84, "governmentlg", "sef"},
    {129, "engquatro", "sef"},
    {120, "11x14", "sef"},
    {124, "13x19.2", "sef"},
    {125, "13x19", "sef"},
    {122, "12.6x19.2", "sef"},
    {121, "12.6x18.5", "sef"},
    {123, "13x18", "sef"},
    {74, "17x22", "lef"},
    {75, "17x22", "sef"},
    {130, "sra3", "sef"},
    {132, "sra4", "lef"},
    {131, "sra4", "sef"},
    {127, "226x310mm", "lef"},
    {126, "226x310mm", "sef"},
    {128, "310x432mm", "sef"},
    {105, "18x24", "lef"},
    {104, "18x24", "sef"},
    {119, "21x30", "lef"},
    {107, "22x34", "lef"},
    {106, "22x34", "sef"},
    {109, "24x36", "lef"},
    {108, "24x36", "sef"},
    {110, "30x42", "sef"},
    {111, "34x44", "sef"},
    {112, "36x48", "sef"},
    {134, "11x15", "sef"},
    {135, "11x15", "lef"},
    {136, "10x14", "sef"},
    {137, "10x14", "lef"},
    {2, "custompapersize", ""},
};

// Each size, then the same size turned; the turned 120 x 235 mm envelope has a keyword of
// its own.
constexpr SizeKey kPaperSizes[] = {
    {3048, 4572, "12x18"},
    {4572, 3048, "12x18"},
    {2794, 4318, "11x17"},
    {4318, 2794, "11x17"},
    {2159, 3556, "legal"},
    {3556, 2159, "legal"},
    {2159, 2794, "letter"},
    {2794, 2159, "letter"},
    {1841, 2667, "executive"},
    {2667, 1841, "executive"},
    {1397, 2159, "5.5x8.5"},
    {2159, 1397, "5.5x8.5"},
    {8410, 11890, "a0"},
    {11890, 8410, "a0"},
    {5940, 8410, "a1"},
    {8410, 5940, "a1"},
    {5940, 4200, "a2"},
    {4200, 5940, "a2"},
    {2970, 4200, "a3"},
    {4200, 2970, "a3"},
    {2100, 2970, "a4"},
    {2970, 2100, "a4"},
    {1485, 2100, "a5"},
    {2100, 1485, "a5"},
    {1050, 1485, "a6"},
    {1485, 1050, "a6"},
    {7280, 10300, "b1"},
    {10300, 7280, "b1"},
    {5150, 7280, "b2"},
    {7280, 5150, "b2"},
    {3640, 5150, "b3"},
    {5150, 3640, "b3"},
    {2570, 3640, "b4jis"},
    {3640, 2570, "b4jis"},
    {1820, 2570, "b5jis"},
    {2570, 1820, "b5jis"},
    {1285, 1820, "b6"},
    {1820, 1285, "b6"},
    {2032, 3302, "8x13"},
    {3302, 2032, "8x13"},
    {2096, 3302, "8.25x13"},
    {3302, 2096, "8.25x13"},
    {2159, 3302, "8.5x13"},
    {3302, 2159, "8.5x13"},
    {1048, 2413, "com10env"},
    {2413, 1048, "com10env"},
    {984, 1905, "monarchenv"},
    {1905, 984, "monarchenv"},
    {1100, 2200, "dlenv"},
    {2200, 1100, "dlenv"},
    {1140, 1620, "c6env"},
    {1620, 1140, "c6env"},
    {1620, 2290, "c5env"},
    {2290, 1620, "c5env"},
    {2670, 3900, "8k"},
    {3900, 2670, "8k"},
    {1950, 2670, "16k"},
    {2670, 1950, "16k"},
    {1000, 1480, "postcard"},
    {1480, 1000, "postcard"},
    {1480, 2000, "doublepostcard"},
    {2000, 1480, "doublepostcard"},
    {1200, 2350, "chou3jenv"},
    {2350, 1200, "youchou3jenv"},
    {900, 2050, "chou4jenv"},
    {2050, 900, "chou4jenv"},
    {2350, 1050, "you4jenv"},
    {1050, 2350, "you4jenv"},
    {2400, 3320, "kaku2jenv"},
    {3320, 2400, "kaku2jenv"},
    {2096, 3556, "governmentlg"},
    {3556, 2096, "governmentlg"},
    {2032, 2540, "engquatro"},
    {2540, 2032, "engquatro"},
    {2794, 3556, "11x14"},
    {3556, 2794, "11x14"},
    {3302, 4876, "13x19.2"},
    {4876, 3302, "13x19.2"},
    {3302, 4826, "13x19"},
    {4826, 3302, "13x19"},
    {3200, 4876, "12.6x19.2"},
    {4876, 3200, "12.6x19.2"},
    {3200, 4699, "12.6x18.5"},
    {4699, 3200, "12.6x18.5"},
    {3302, 4572, "13x18"},
    {4572, 3302, "13x18"},
    {4318, 5588, "17x22"},
    {5588, 4318, "17x22"},
    {3200, 4500, "sra3"},
    {4500, 3200, "sra3"},
    {2250, 3200, "sra4"},
    {3200, 2250, "sra4"},
    {2260, 3100, "226x310mm"},
    {3100, 2260, "226x310mm"},
    {3100, 4320, "310x432mm"},
    {4320, 3100, "310x432mm"},
    {4572, 6096, "18x24"},
    {6096, 4572, "18x24"},
    {5334, 7620, "21x30"},
    {7620, 5334, "21x30"},
    {5588, 8636, "22x34"},
    {8636, 5588, "22x34"},
    {6096, 9144, "24x36"},
    {9144, 6096, "24x36"},
    {7620, 10668, "30x42"},
    {10668, 7620, "30x42"},
    {8636, 11176, "34x44"},
    {11176, 8636, "34x44"},
    {9144, 12192, "36x48"},
    {12192, 9144, "36x48"},
    {2794, 3810, "11x15"},
    {3810, 2794, "11x15"},
    {2540, 3556, "10x14"},
    {3556, 2540, "10x14"},
};

// IANA character-set number to character-set index.
constexpr Pair kCharsetIndexes[] = {
    {2, 0},    {2024, 1}, {2252, 2}, {2250, 3}, {2253, 4}, {2251, 5},
    {2254, 6}, {2257, 7}, {2025, 8}, {2026, 9}, {38, 13},
};

// Character-set index to Windows code page; 3 is the thread's ANSI code page.
constexpr Pair kCodePages[] = {
    {0, 3},    {1, 932},  {2, 1252},  {3, 1250}, {4, 1253},   {5, 1251},
    {6, 1254}, {7, 1257}, {8, 51936}, {9, 950},  {13, 51949},
};

// The counts stop the build when a row is dropped or added by accident, so a deliberate change
// must alter the number too. They do not notice a changed order or keyword, and the bitmap count
// includes the closing "" row.
static_assert(sizeof(kMediaTypeBits) / sizeof(kMediaTypeBits[0]) == 26, "media type bits");
static_assert(sizeof(kMediaCurrent2) / sizeof(kMediaCurrent2[0]) == 39, "media bitmap");
static_assert(sizeof(kTrayNames) / sizeof(kTrayNames[0]) == 34, "tray names");
static_assert(sizeof(kTrayCodes) / sizeof(kTrayCodes[0]) == 16, "tray codes");
static_assert(sizeof(kMediaTypeCodes) / sizeof(kMediaTypeCodes[0]) == 65, "media type codes");
static_assert(sizeof(kPaperCodes) / sizeof(kPaperCodes[0]) == 97, "paper codes");
static_assert(sizeof(kPaperSizes) / sizeof(kPaperSizes[0]) == 114, "paper sizes");

// Works for any row type with a member called code; here CodeKey and PaperCodeKey. The result
// points into the constant table, so it stays valid after the call, and it is null when no row
// matches, which callers must test before reading the keyword.
template <typename Row, size_t N, typename Key>
const Row* firstRow(const Row (&rows)[N], Key key) {
    for (const Row& row : rows) {
        if (row.code == key)
            return &row;
    }
    return nullptr;
}

}  // namespace

std::string lookupMediaTypeCode(int32_t code) {
    const CodeKey* row = firstRow(kMediaTypeCodes, code);
    // A std::string must not be built from a null pointer, so the unknown code gets an explicit
    // empty string.
    return row ? row->keyword : std::string();
}

PaperKey lookupPaperCode(int32_t code) {
    const PaperCodeKey* row = firstRow(kPaperCodes, code);
    // Code 9 gives "a4" with "sef", while code 2 gives "custompapersize" with an empty direction.
    // A caller can therefore recognise an unknown code only by the empty keyword, not by the empty
    // direction.
    return row ? PaperKey(row->keyword, row->direction) : PaperKey();
}

// Does not use firstRow, which would lose the second keyword of a doubled code: 13 gives "tray3"
// then "tray3lct", and 11 gives "tray3lct" then "largecapacitytray".
std::vector<std::string> lookupTrayCodes(int32_t code) {
    std::vector<std::string> keywords;
    for (const CodeKey& row : kTrayCodes) {
        if (row.code == code)
            keywords.emplace_back(row.keyword);
    }
    return keywords;
}

std::vector<std::string> lookupTrayName(const std::string& name) {
    std::vector<std::string> keywords;
    for (const NameKey& row : kTrayNames) {
        // The comparison covers case, spaces and the full length of the string, so "tray 1" or a
        // name with a NUL left at its end matches no row. "Tray 3 (LCT)" gives "tray3" and
        // "tray3lct".
        if (name == row.name)
            keywords.emplace_back(row.keyword);
    }
    return keywords;
}

std::string lookupMemorySize(uint64_t bytes) {
    // The shift divides by 1048576 and drops the remainder, so a size one byte short of 256 MB
    // counts as 255 and gets "196mb".
    const uint64_t megabytes = bytes >> 20;
    const char* keyword = "";
    for (const CodeKey& row : kMemorySizes) {
        // Stopping here relies on the thresholds rising from row to row; a row out of order would
        // hide those after it. With 600 megabytes the loop passes 512, stops at 640 and keeps
        // "512mb". Below 128 only the 0 row is passed, and the keyword stays empty.
        if (static_cast<uint64_t>(row.code) > megabytes)
            break;
        keyword = row.keyword;
    }
    return keyword;
}

PaperKey lookupPaperSize(uint32_t flags, uint32_t first, uint32_t second) {
    // The flag is tested before the sides, so a custom size is reported even when both of them are
    // 0xFFFFFFFF.
    if (flags & 0x100)
        return PaperKey("custompapersize", "");
    // Only both sides together count as no size here. A single 0xFFFFFFFF goes on to the table,
    // where its product is far larger than any row's side.
    if (first == 0xFFFFFFFF && second == 0xFFFFFFFF)
        return PaperKey();
    // Unsigned, as the device reports them: a huge value wraps and simply matches nothing.
    const uint32_t x = first * 10;
    // Times ten brings millimetres to the table's tenths.
    const uint32_t y = second * 10;
    for (const SizeKey& row : kPaperSizes) {
        // The smallest side in the table is 900, so subtracting 20 from these unsigned values
        // below cannot wrap under zero.
        const uint32_t p = row.first;
        const uint32_t q = row.second;
        // The bounds are strict, so a side may be off by less than 20 tenths. For 297 by 210, x is
        // 2970 and y is 2100; the row 2100, 2970 fits and, x being larger, the answer is "a4" with
        // "sef". For 210 by 297 the turned row fits and gives "lef". Equal sides would give "lef".
        if (p - 20 < y && y < p + 20 && q - 20 < x && x < q + 20)
            return PaperKey(row.keyword, x > y ? "sef" : "lef");
    }
    return PaperKey();
}

std::string scanMediaBitmap(const BYTE* bitmap, MediaBitmapTable table) {
    if (!bitmap)
        return std::string();
    // The two arrays differ in length and become plain pointers here, which loses their sizes.
    // That is why the scan below needs the "" row at the end of each table.
    const BitmapKey* rows =
        table == MediaBitmapTable::Current2 ? kMediaCurrent2 : kMediaCustomCurrent;
    // Byte order decides before row order: the lowest byte with a matching row wins. A byte with
    // two bits set equals no row and is passed over, so with the Current2 table the bytes 0x03,
    // 0x02 skip byte 0 and give "gray" from byte 1.
    for (size_t i = 0; i < kMediaBitmapSize; ++i) {
        if (bitmap[i] == 0)
            continue;
        for (const BitmapKey* row = rows; row->keyword[0] != '\0'; ++row) {
            if (row->byteIndex == i && row->byteValue == bitmap[i])
                return row->keyword;
        }
    }
    return std::string();
}

// Takes the value as a whole, not bit by bit: 0x1 gives "plain", but 0x3 equals no row and gives
// an empty keyword, as does 0.
std::string resolveMediaType(uint32_t value, const BYTE* mediaBitmap, const BYTE* customBitmap) {
    std::string keyword;
    for (const ValueKey& row : kMediaTypeBits) {
        if (row.value == value) {
            keyword = row.keyword;
            break;
        }
    }
    // The value 0x800000 only says that the type is in the bitmap: if the first non-zero byte
    // there is byte 1 with 0x10, the result is "envelope". A null or unmatched bitmap leaves the
    // keyword empty, never the table's name.
    if (keyword == kToCurrent2)
        keyword = scanMediaBitmap(mediaBitmap, MediaBitmapTable::Current2);
    // No keyword of the Current2 table equals this name, so at most one of the two bitmaps is read
    // per call.
    if (keyword == kToCustomCurrent)
        keyword = scanMediaBitmap(customBitmap, MediaBitmapTable::CustomCurrent);
    return keyword;
}

int32_t lookupCharsetIndex(int32_t ianaNumber) {
    for (const Pair& row : kCharsetIndexes) {
        if (row.from == ianaNumber)
            return row.to;
    }
    // Index 0 is also the proper answer for number 2, so a caller cannot tell an unknown character
    // set from that one.
    return 0;
}

// Expects an index from lookupCharsetIndex, not an IANA number: 2024 becomes index 1 and then code
// page 932, while 2024 passed straight in would match no row and give CP_THREAD_ACP.
UINT lookupCodePage(int32_t charsetIndex) {
    for (const Pair& row : kCodePages) {
        if (row.from == charsetIndex)
            return static_cast<UINT>(row.to);
    }
    return CP_THREAD_ACP;
}

std::wstring decodeDeviceText(const std::string& text, int32_t charsetIndex) {
    // Rebuilding the string from c_str() cuts it at the first NUL, so padding behind the text is
    // not converted.
    return capsdb::StringUtil::toWideCodePage(std::string(text.c_str()),
                                              lookupCodePage(charsetIndex));
}
