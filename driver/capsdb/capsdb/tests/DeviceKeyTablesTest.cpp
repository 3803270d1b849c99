/*
 * Pins down how raw device values become the driver's keywords: paper dimensions and codes, media
 * codes and bitmaps, tray names and codes, memory sizes and character sets. Apart from the
 * character set test, the tests walk local tables of inputs and expected answers and stream the
 * failing input into the message. An empty string or an empty list is the answer for a value with
 * no match, so the tables mix hits with near misses. The character set test also depends on a
 * machine setting that it makes before decoding text.
 */
#include "driver/capsdb/capsdb/DeviceKeyTables.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/testing/Machine.h"

using Keywords = std::vector<std::string>;

TEST(DeviceKeyTables, PaperSizesBothWays) {
    struct Case {
        uint32_t flags, first, second;
        PaperKey expected;
    };
    // The order of the two dimensions decides the feed direction: 297 x 210 is "sef" and 210 x 297
    // is "lef". Flag 0x100 wins over the dimensions, so 297 x 210 turns into a custom size, and it
    // still does so with another bit set, as in 0x101. The tolerance absorbs inch sizes rounded to
    // whole millimetres: 48 inches is 1219.2 mm and arrives as 1219.
    const Case cases[] = {
        {0, 297, 210, {"a4", "sef"}},
        {0, 210, 297, {"a4", "lef"}},
        {0, 216, 279, {"letter", "lef"}},
        {0, 279, 216, {"letter", "sef"}},
        {0, 300, 210, {"", ""}},
        {0x100, 297, 210, {"custompapersize", ""}},
        {0x101, 0, 0, {"custompapersize", ""}},
        {0, 0xFFFFFFFF, 0xFFFFFFFF, {"", ""}},
        // The 120 x 235 mm envelope: its turned row carries another keyword.
        {0, 120, 235, {"youchou3jenv", "lef"}},
        {0, 235, 120, {"chou3jenv", "sef"}},
        // Within 2 mm, strictly: 1.9 mm cannot be given, 2 mm off is out.
        {0, 299, 210, {"", ""}},
        {0, 298, 211, {"a4", "sef"}},
        {0, 420, 297, {"a3", "sef"}},
        {0, 105, 241, {"com10env", "lef"}},
        {0, 110, 220, {"dlenv", "lef"}},
        {0, 1219, 914, {"36x48", "sef"}},
        {0, 0, 0, {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookupPaperSize(c.flags, c.first, c.second), c.expected)
            << c.flags << " " << c.first << "x" << c.second;
    }
}

TEST(DeviceKeyTables, PaperAndMediaCodes) {
    // A code fixes both size and direction, so a4 needs two of them, 9 for "sef" and 8 for "lef".
    // The custom size has no direction, and an unknown or negative code gives a pair of empty
    // strings.
    const std::pair<int32_t, PaperKey> papers[] = {
        {9, {"a4", "sef"}},
        {8, {"a4", "lef"}},
        {76, {"12x18", "lef"}},
        {2, {"custompapersize", ""}},
        {100, {"chou3jenv", "sef"}},
        {117, {"youchou3jenv", "lef"}},
        {133, {"youchou3jenv", "sef"}},
        {137, {"10x14", "lef"}},
        {1, {"", ""}},
        {-1, {"", ""}},
    };
    for (const auto& [code, expected] : papers)
        EXPECT_EQ(lookupPaperCode(code), expected) << code;

    // Different codes may share a keyword, as 8 and 16 do. Codes 100 to 107 run from "+custom1" to
    // "+custom8", and 99, just below that run, must stay empty.
    const std::pair<int32_t, std::string> media[] = {
        {1, "plain"},
        {8, "tabstock"},
        {16, "tabstock"},
        {29, "purple"},
        {59, "plainandrecycled"},
        {100, "+custom1"},
        {107, "+custom8"},
        {47, ""},
        {51, ""},
        {60, ""},
        {99, ""},
        {0, ""},
    };
    for (const auto& [code, expected] : media)
        EXPECT_EQ(lookupMediaTypeCode(code), expected) << code;
}

TEST(DeviceKeyTables, TrayNamesAndCodes) {
    // Names match exactly, including case and trailing blanks. One name can give two keywords, and
    // their order counts because the vectors are compared element by element.
    const std::pair<std::string, Keywords> names[] = {
        {"Tray 3 (LCT)", {"tray3", "tray3lct"}},
        {"Tray 1", {"tray1"}},
        {"(Multi) Bypass Tray", {"bypasstray"}},
        {"Wide LCT", {"largecapacitytray"}},
        {"Interposer Lower Tray", {"interposerlowertray"}},
        {"tray 1", {}},
        {"Tray 1 ", {}},
        {"", {}},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(lookupTrayName(name), expected) << "'" << name << "'";

    const std::pair<int32_t, Keywords> codes[] = {
        {11, {"tray3lct", "largecapacitytray"}},
        {13, {"tray3", "tray3lct"}},
        {3, {"tray1"}},
        {1, {"bypasstray"}},
        {2, {"bypasstray"}},
        {103, {"interposeruppertray"}},
        {10, {}},
    };
    for (const auto& [code, expected] : codes)
        EXPECT_EQ(lookupTrayCodes(code), expected) << code;
}

TEST(DeviceKeyTables, MemorySizesAtTheRowEdges) {
    // A size takes the largest row that does not exceed it: 195 MB gives "192mb", while 196 MB
    // reaches the next row. Less than 128 MB gives nothing. The last two sizes need more than 32
    // bits; cut to 32 they would be 0 and 256 MB instead of landing in the top row.
    const std::pair<uint64_t, std::string> cases[] = {
        {536870912u, "512mb"},   {134217727u, ""},
        {134217728u, "128mb"},   {195u << 20, "192mb"},
        {196u << 20, "196mb"},   {(256u << 20) - 1, "196mb"},
        {2047u << 20, "1536mb"}, {2048u << 20, "2048mb"},
        {4294967295u, "2048mb"}, {0, ""},
        {4ull << 30, "2048mb"},  {17ull << 28, "2048mb"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(lookupMemorySize(bytes), expected) << bytes;
}

TEST(DeviceKeyTables, MediaTypeValuesAndBitmaps) {
    // The media and custom lists hold pairs of byte index and byte value to set in bitmaps that
    // are otherwise zero.
    struct Case {
        uint32_t value;
        std::vector<std::pair<size_t, BYTE>> media;
        std::vector<std::pair<size_t, BYTE>> custom;
        bool withCustom;
        std::string expected;
    };
    // A value with a single low bit names its type directly, and 0x3 with two bits names none.
    // 0x800000 sends the lookup to the media bitmap and 0x1000000 to the custom one, where bit 2
    // of byte 0 (0x04) is "+custom3".
    const Case cases[] = {
        {0x1, {}, {}, true, "plain"},
        {0x400000, {}, {}, true, "postcardduplexbackside"},
        {0x3, {}, {}, true, ""},
        {0xFFFFFFFF, {}, {}, true, ""},
        {0x800000, {{0, 0x10}}, {}, true, "puple"},
        // A byte with two bits set matches no row; the scan goes on.
        {0x800000, {{0, 0x11}, {1, 0x01}}, {}, true, "red"},
        {0x800000, {{3, 0x20}}, {}, true, ""},
        {0x800000, {{4, 0x40}}, {}, true, "plainandrecycled"},
        {0x800000, {{255, 0x01}}, {}, true, ""},
        {0x1000000, {}, {{0, 0x04}}, true, "+custom3"},
        {0x1000000, {}, {{1, 0x04}}, true, ""},
        // The device-management library's trays carry no custom bitmap.
        {0x1000000, {}, {{0, 0x04}}, false, ""},
    };
    for (const Case& c : cases) {
        // Fresh zeroed arrays for each case keep bits of an earlier one from leaking in. Indexing
        // is unchecked, so the table's indexes must stay below kMediaBitmapSize.
        std::array<BYTE, kMediaBitmapSize> media{};
        std::array<BYTE, kMediaBitmapSize> custom{};
        for (const auto& [i, v] : c.media)
            media[i] = v;
        for (const auto& [i, v] : c.custom)
            custom[i] = v;
        EXPECT_EQ(resolveMediaType(c.value, media.data(), c.withCustom ? custom.data() : nullptr),
                  c.expected)
            << std::hex << c.value;
    }
    // The value asks for the media bitmap, and a null one must end in an empty answer.
    EXPECT_EQ(resolveMediaType(0x800000, nullptr, nullptr), "");
}

TEST(DeviceKeyTables, CharacterSetsAndDeviceTexts) {
    EXPECT_EQ(lookupCharsetIndex(2024), 1);
    EXPECT_EQ(lookupCharsetIndex(38), 13);
    EXPECT_EQ(lookupCharsetIndex(106), 0);
    EXPECT_EQ(lookupCodePage(8), 51936u);
    EXPECT_EQ(lookupCodePage(11), static_cast<UINT>(CP_THREAD_ACP));

    // Has to come before the decoding below, since index 11 follows this setting: under 1252 the
    // byte E9 is the letter e with an acute accent.
    platform::setMachineSetting(L"AnsiCodePage", L"1252");
    // Index 1 reads code page 932; index 11 has no row and reads the ANSI code page.
    EXPECT_EQ(decodeDeviceText("\x83\x65\x83\x58\x83\x67", 1), L"\u30c6\u30b9\u30c8");
    EXPECT_EQ(decodeDeviceText("caf\xE9", 11), L"caf\u00e9");
    EXPECT_EQ(decodeDeviceText("caf\xE9", lookupCharsetIndex(2252)), L"caf\u00e9");
    EXPECT_EQ(decodeDeviceText("\xC7\xEB", 13), L"\ud5dd");
    EXPECT_EQ(decodeDeviceText("\xD6\xD0", 8), L"\u4e2d");
    // Up to the NUL; a broken double-byte text gives nothing.
    EXPECT_EQ(decodeDeviceText(std::string("ab\0cd", 5), 2), L"ab");
    EXPECT_EQ(decodeDeviceText("", 1), L"");
}
