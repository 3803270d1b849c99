#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::string hex(const BYTE* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string hex(const Bytes& b) {
    return hex(b.data(), b.size());
}

using ColourCoder = WORD (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);
using GrayCoder = int32_t (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);

// Output room with a sentinel tail, so that a coder writing past its unit shows.
constexpr size_t kRoom = 256;
constexpr BYTE kSentinel = 0xA5;

// Codes rows (a line pair, or one row) of `pixels` pixels with a colour coder; the unit's bytes.
Bytes colour(ColourCoder coder, const Bytes& rows, WORD pixels) {
    Bytes out(kRoom, kSentinel);
    const WORD rowBytes = static_cast<WORD>(3 * pixels);
    const WORD n = coder(rows.data(), rowBytes, out.data(), 0, pixels);
    for (size_t i = n; i < out.size(); ++i)
        EXPECT_EQ(out[i], kSentinel) << "written past the unit at " << i;
    return Bytes(out.begin(), out.begin() + n);
}

// A gray coder's result and the bytes it wrote before the sentinel tail.
struct GrayUnit {
    int32_t result;
    Bytes bytes;
};

GrayUnit gray(GrayCoder coder, const Bytes& rows, WORD rowBytes) {
    Bytes out(kRoom, kSentinel);
    const int32_t n = coder(rows.data(), rowBytes, out.data(), 0, rowBytes);
    size_t end = 0;
    while (end < out.size() && out[end] != kSentinel)
        ++end;
    return {n, Bytes(out.begin(), out.begin() + (n > 0 ? n : static_cast<int32_t>(end)))};
}

Bytes fill(size_t n, BYTE v) {
    return Bytes(n, v);
}

// An upper row of `upper` over a lower row of `lower`.
Bytes rowsOf(size_t rowBytes, BYTE upper, BYTE lower) {
    Bytes rows(2 * rowBytes, lower);
    std::fill(rows.begin(), rows.begin() + rowBytes, upper);
    return rows;
}

// A code table entry as its bit string.
std::string bits(const WACSCODE& c) {
    std::string s;
    for (int i = c.length - 1; i >= 0; --i)
        s += (c.code >> i) & 1 ? '1' : '0';
    return s;
}

template <size_t N>
void expectPrefixCode(const std::array<WACSCODE, N>& table, int longest, const char* name) {
    int seenLongest = 0;
    std::vector<std::string> codes;
    for (const WACSCODE& c : table) {
        ASSERT_GE(c.length, 1) << name;
        ASSERT_LE(c.length, 13) << name;
        seenLongest = std::max<int>(seenLongest, c.length);
        codes.push_back(bits(c));
    }
    EXPECT_EQ(seenLongest, longest) << name;
    std::sort(codes.begin(), codes.end());
    for (size_t i = 1; i < codes.size(); ++i)
        EXPECT_NE(codes[i].rfind(codes[i - 1], 0), 0u)
            << name << ": " << codes[i - 1] << " is a prefix of " << codes[i];
}

}  // namespace

TEST(BlockCoderTables, EveryTableIsAPrefixCodeWithItsLongestCode) {
    expectPrefixCode(wacs_code9, 12, "wacs_code9");
    expectPrefixCode(wacs_code7, 11, "wacs_code7");
    expectPrefixCode(wacs_code11, 13, "wacs_code11");
    expectPrefixCode(wacs_code8, 10, "wacs_code8");
}

TEST(BlockCoderTables, ValuesSelectTheEntryOfTheirLowBits) {
    struct Case {
        const char* what;
        WACSCODE entry;
        const char* code;
    };
    const Case cases[] = {
        {"code9 -1 (entry 511)", wacs_code9[511], "010"},
        {"code7 -1 (entry 127)", wacs_code7[127], "010"},
        {"code8 -127 (entry 129)", wacs_code8[129], "0101111001"},
        {"code9 0", wacs_code9[0], "10"},
        {"code9 32, first of the long run", wacs_code9[32], "000010000100"},
        {"code9 -37, last of the long run", wacs_code9[512 - 37], "001000111111"},
        {"code11 -63 (entry 1985)", wacs_code11[2048 - 63], "1000001001110"},
        {"code11 65 in the long run", wacs_code11[65], "0011010001110"},
        {"code7 6, first of a run passing the sign", wacs_code7[6], "00110111100"},
        {"code7 -55, end of that run", wacs_code7[128 - 55], "00111111111"},
        {"code8 -10", wacs_code8[256 - 10], "010000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(c.entry), c.code) << c.what;
}

TEST(BlockCoderTables, LevelsStepAtTheirFirstInputs) {
    struct Case {
        const char* what;
        int level, expected;
    };
    const Case cases[] = {
        {"y smooth 10", wacs_level_y_smooth[10], 0},
        {"y smooth 11", wacs_level_y_smooth[11], 1},
        {"y smooth 128", wacs_level_y_smooth[128], 45},
        {"y smooth 255", wacs_level_y_smooth[255], 127},
        {"u smooth -255", wacs_level_u_smooth[-255], 0},
        {"u smooth -235", wacs_level_u_smooth[-235], 1},
        {"u smooth 0", wacs_level_u_smooth[0], 45},
        {"v smooth 0", wacs_level_v_smooth[0], 56},
        {"v smooth 255", wacs_level_v_smooth[255], 127},
        {"y edge 25", wacs_level_y_edge[25], 0},
        {"y edge 255", wacs_level_y_edge[255], 31},
        {"u edge -3", wacs_level_u_edge[-3], 11},
        {"v edge 0", wacs_level_v_edge[0], 14},
        {"v edge 239", wacs_level_v_edge[239], 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, c.expected) << c.what;
}

TEST(BlockCoderPacking, SixtyFourBitsAreTwoWordsAndSixtyFiveThree) {
    // Method 12 on rows all 100: 13 bits for the first block, 3 for each further one.
    const GrayUnit exact = gray(mwacs12_code_line_pair, fill(2 * 36, 100), 36);
    EXPECT_EQ(exact.result, 8) << "no padding word: " << hex(exact.bytes);
    // Method 11 on rows all 100: 11 bits, then 3 for each further block: 65 bits.
    const GrayUnit over = gray(mwacs11_code_line_pair, fill(2 * 38, 100), 38);
    ASSERT_EQ(over.result, 12) << hex(over.bytes);
    EXPECT_EQ(hex(over.bytes.data() + 8, 4), "00 00 00 00") << "the last 31 bits are padding";
}

TEST(BlockCoderColour, LinePairsOfTwoPixels) {
    struct Case {
        const char* what;
        ColourCoder coder;
        Bytes rows;
        const char* expected;
    };
    const Bytes black = fill(12, 0), mid = fill(12, 128);
    // Left column white, right column black, in both rows.
    const Bytes column = {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};
    const Case cases[] = {
        {"method 4, black", cwacs4_code_line_pair, black, "82 77 FF FF FF FF FF 80"},
        {"method 4, all 128", cwacs4_code_line_pair, mid, "34 77 FF FF FF FF FF 80"},
        {"method 3, all 128", cwacs3_code_line_pair, mid, "05 2A 40 00"},
        {"method 2, all 128", cwacs2_code_line_pair, mid, "06 89 1A 91 80 00 00 00"},
        {"method 1, all 128", cwacs1_code_line_pair, mid, "22 53 E0 00"},
        {"method 1, white | black", cwacs1_code_line_pair, column, "A0 7B C0 C0"},
        {"method 2, white | black", cwacs2_code_line_pair, column, "85 86 06 18"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(colour(c.coder, c.rows, 2)), c.expected) << c.what;
}

TEST(BlockCoderColour, LastLineOfASmoothPairGivesTheSameUnitInMethod1) {
    EXPECT_EQ(hex(colour(cwacs1_code_line, fill(6, 128), 2)), "22 53 E0 00");
}

TEST(BlockCoderColour, LastLinesKeepTheirPredictorsPerUnit) {
    // Four pixels of 128: the second block repeats the first, coding zero differences.
    struct Case {
        const char* what;
        ColourCoder coder;
        size_t bits;  // coded bits, before padding
    };
    const Case cases[] = {
        {"method 4: 13 + 5 x 4, then 6 x 4", cwacs4_code_line, 13 + 20 + 24},
        {"method 3: 1 + 12 + 2 x (1 + 2), then 3 x (1 + 2)", cwacs3_code_line, 19 + 9},
    };
    for (const Case& c : cases) {
        const Bytes unit = colour(c.coder, fill(12, 128), 4);
        EXPECT_EQ(unit.size(), (c.bits + 31) / 32 * 4) << c.what << ": " << hex(unit);
    }
}

TEST(BlockCoderColour, AnEdgeByItsDiagonalAlone) {
    // UL and LR of channel 1 raised by d: Dv = Dh = 0 and Dd = d.
    auto block = [](int d) {
        Bytes rows = fill(12, 100);
        rows[1] = static_cast<BYTE>(100 + d);
        rows[9 + 1] = static_cast<BYTE>(100 + d);
        return rows;
    };
    const Bytes smooth = colour(cwacs1_code_line_pair, block(17), 2);
    const Bytes edge = colour(cwacs1_code_line_pair, block(18), 2);
    EXPECT_EQ(smooth[0] & 0x80, 0) << "17 is smooth: " << hex(smooth);
    ASSERT_NE(edge[0] & 0x80, 0) << "18 is an edge: " << hex(edge);
}

TEST(BlockCoderColour, AUnitTooLongForItsCountFailsTheImage) {
    // Diagonal detail in every block: 57 bits each, about 78,000 bytes for 10,922 blocks.
    const WORD pixels = 21844;
    const WORD rowBytes = 3 * pixels;
    Bytes rows(2 * size_t(rowBytes));
    for (size_t k = 0; k < pixels / 2u; ++k) {
        for (int c = 0; c < 3; ++c) {
            rows[6 * k + c] = 255;                 // UL
            rows[rowBytes + 6 * k + 3 + c] = 255;  // LR
        }
    }
    Bytes out(120000);
    EXPECT_EQ(cwacs4_code_line_pair(rows.data(), rowBytes, out.data(), 0, pixels), 0);
    // A tenth of the row stays within the count and is reported.
    const WORD shortPixels = 2184;
    Bytes shortRows(2 * 3 * size_t(shortPixels));
    for (size_t k = 0; k < shortPixels / 2u; ++k) {
        for (int c = 0; c < 3; ++c) {
            shortRows[6 * k + c] = 255;
            shortRows[3 * shortPixels + 6 * k + 3 + c] = 255;
        }
    }
    const WORD n =
        cwacs4_code_line_pair(shortRows.data(), 3 * shortPixels, out.data(), 0, shortPixels);
    EXPECT_EQ(n, (66 + 1091 * 57 + 31) / 32 * 4);
}

TEST(BlockCoderGray, LinePairs) {
    struct Case {
        const char* what;
        GrayCoder coder;
        Bytes rows;
        WORD rowBytes;
        int32_t result;
        const char* expected;  // the written bytes
    };
    const Case cases[] = {
        {"method 13, 16 bytes of 200", mwacs13_code_line_pair, fill(32, 200), 16, 8,
         "07 6F 5D 75 D7 5D 75 C0"},
        {"method 11, 16 bytes of 100", mwacs11_code_line_pair, fill(32, 100), 16, 4, "20 80 00 00"},
        {"method 12, 16 bytes of 100", mwacs12_code_line_pair, fill(32, 100), 16, 8,
         "05 AA 49 24 80 00 00 00"},
        {"method 12, 255 over 5", mwacs12_code_line_pair, rowsOf(16, 255, 5), 16, 12,
         "85 8C 1B 06 C1 B0 6C 1B 06 C1 B0 00"},
        // Too long: the last word is not written, nor any ending at or beyond the row.
        {"method 13, 8 bytes of 200", mwacs13_code_line_pair, fill(16, 200), 8, -2, "07 6F 5D 75"},
        {"method 13, 2-byte rows", mwacs13_code_line_pair, fill(4, 0), 2, -2, ""},
        {"method 12, 2-byte rows", mwacs12_code_line_pair, fill(4, 0), 2, -2, ""},
        {"method 11, 2-byte rows", mwacs11_code_line_pair, fill(4, 0), 2, -2, ""},
        {"method 11, 4-byte rows", mwacs11_code_line_pair, fill(8, 0), 4, -2, ""},
    };
    for (const Case& c : cases) {
        const GrayUnit u = gray(c.coder, c.rows, c.rowBytes);
        EXPECT_EQ(u.result, c.result) << c.what;
        EXPECT_EQ(hex(u.bytes), c.expected) << c.what;
    }
}

TEST(BlockCoderGray, AnEdgeByItsDiagonalAlone) {
    // UL and LR raised by half the diagonal: v = h = 0.
    auto pair = [](int d) {
        Bytes rows = fill(32, 100);
        rows[0] = static_cast<BYTE>(100 + d - d / 2);
        rows[16 + 1] = static_cast<BYTE>(100 + d / 2);
        return rows;
    };
    for (GrayCoder coder : {mwacs11_code_line_pair, mwacs12_code_line_pair}) {
        const GrayUnit smooth = gray(coder, pair(17), 16);
        const GrayUnit edge = gray(coder, pair(18), 16);
        ASSERT_GT(smooth.result, 0);
        ASSERT_GT(edge.result, 0);
        EXPECT_EQ(smooth.bytes[0] & 0x80, 0) << "17 is smooth: " << hex(smooth.bytes);
        EXPECT_NE(edge.bytes[0] & 0x80, 0) << "18 is an edge: " << hex(edge.bytes);
    }
    // Method 11: flag 1, code8(edge level 8 of Y 104, less 21) = 0111111011, pattern 00000001.
    const GrayUnit edge = gray(mwacs11_code_line_pair, pair(18), 16);
    EXPECT_EQ(hex(edge.bytes.data(), 3), "BF 60 24") << hex(edge.bytes);
}

TEST(BlockCoderGray, LastLines) {
    // One row of 16 bytes of 200, method 13: one code7 of x = 0 per block.
    const GrayUnit m13 = gray(mwacs13_code_line, fill(16, 200), 16);
    EXPECT_EQ(hex(m13.bytes), "07 6D 55 55 55 40 00 00");
    EXPECT_EQ(m13.result, 8);
    // An edge in a last line: P - Q = 18 halves to 9, above 8; pattern: positive, class 1.
    Bytes row = fill(16, 100);
    row[0] = 118;
    const GrayUnit m11 = gray(mwacs11_code_line, row, 16);
    ASSERT_GT(m11.result, 0);
    // flag 1, code8(edge level 8 of Y 109, less 21) = 0111111011, pattern 001, then flag 0.
    EXPECT_EQ(hex(m11.bytes.data(), 3), "BF 64 82") << hex(m11.bytes);
}
