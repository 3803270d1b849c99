/*
 * Checks the conversions between wide strings, which hold one unit per code point here, and UTF-16
 * units or little-endian bytes. Surrogate pairs join into one wide unit and split again on the way
 * back, while lone surrogates pass through unchanged. Short tables fix the basic rules. The
 * long-text test then compares the block-wise decoders with unitByUnit, a plain decoder written in
 * this file, and the last test ties assignLeZ to fromLeZ.
 */
#include "common/foundation/Utf16.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(Utf16, SurrogatePairsRoundTrip) {
    const std::wstring text = L"a\U0001F600b";
    const std::u16string units = Utf16::fromWide(text);
    EXPECT_EQ(units, (std::u16string{u'a', 0xD83D, 0xDE00, u'b'}));
    EXPECT_EQ(Utf16::toWide(units), text);
    // Length counts UTF-16 units: the three wide characters need four, since the middle one is a
    // pair.
    EXPECT_EQ(Utf16::length(text), 4u);
}

TEST(Utf16, LoneSurrogateStaysOneUnit) {
    const std::u16string units{0xD800, u'x'};
    EXPECT_EQ(Utf16::toWide(units), (std::wstring{L'\xD800', L'x'}));
}

TEST(Utf16, CopyToCutsBeforeAPairThatDoesNotFit) {
    // Filled with ones so that the terminator, a zero, can be seen to have been written.
    char16_t out[3] = {1, 1, 1};
    // "a", the pair and the terminator need four units and there is room for three. Half a pair
    // would be a broken character, so the text is cut after "a" and ended there.
    Utf16::copyTo(out, 3, L"a\U0001F600");
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[1], 0);
}

struct CompareCase {
    const wchar_t* a;
    const wchar_t* b;
    // Only the sign of the result is compared, not its size.
    int sign;
};

TEST(Utf16, ComparesInUnitOrder) {
    // U+FF21 sorts after U+1F600 by code point but before it by UTF-16 unit (0xD83D < 0xFF21).
    const CompareCase cases[] = {
        {L"", L"", 0},
        {L"a", L"", 1},
        {L"", L"a", -1},
        {L"ab", L"a", 1},
        {L"a", L"ab", -1},
        {L"abc", L"abd", -1},
        {L"\U0001F600", L"\xFF21", -1},
        {L"\xFF21", L"\U0001F600", 1},
        {L"\U0001F600", L"\U0001F600", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int r = Utf16::compare(cases[i].a, cases[i].b);
        // Reduces any result to -1, 0 or 1, because compare promises no particular magnitude.
        EXPECT_EQ((r > 0) - (r < 0), cases[i].sign) << "case " << i;
    }
}

TEST(Utf16, LittleEndianBytes) {
    std::vector<uint8_t> bytes;
    Utf16::appendLe(bytes, L"A\U0001F600");
    // The low byte of each unit comes first, so 0xD83D is stored as 3D D8.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0, 0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(Utf16::fromLe(bytes.data(), bytes.size()), L"A\U0001F600");
    // The third byte is half a unit and is ignored.
    EXPECT_EQ(Utf16::fromLe(bytes.data(), 3), L"A");
}

struct BytesCase {
    std::vector<uint8_t> bytes;
    std::wstring plain;       // fromLe
    // Differs from plain only where a zero unit occurs: fromLe keeps it and reads on, fromLeZ
    // stops before it.
    std::wstring terminated;  // fromLeZ
};

TEST(Utf16, LittleEndianBytesDecodeSurrogatesAndTerminators) {
    const BytesCase cases[] = {
        {{}, L"", L""},
        {{0x41}, L"", L""},
        {{0x41, 0, 0x42}, L"A", L"A"},
        {{0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600", L"\U0001F600"},
        {{0x3D, 0xD8}, std::wstring{L'\xD83D'}, std::wstring{L'\xD83D'}},
        {{0x3D, 0xD8, 0x41, 0}, std::wstring{L'\xD83D', L'A'}, std::wstring{L'\xD83D', L'A'}},
        {{0x00, 0xDE, 0x3D, 0xD8},
         std::wstring{L'\xDE00', L'\xD83D'},
         std::wstring{L'\xDE00', L'\xD83D'}},
        {{0x41, 0, 0, 0, 0x42, 0}, std::wstring{L'A', L'\0', L'B'}, L"A"},
        {{0x3D, 0xD8, 0, 0, 0x00, 0xDE},
         std::wstring{L'\xD83D', L'\0', L'\xDE00'},
         std::wstring{L'\xD83D'}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const BytesCase& c = cases[i];
        EXPECT_EQ(Utf16::fromLe(c.bytes.data(), c.bytes.size()), c.plain) << "case " << i;
        EXPECT_EQ(Utf16::fromLeZ(c.bytes.data(), c.bytes.size()), c.terminated) << "case " << i;
    }
}

// Long texts are widened eight units at a time up to the first block holding a surrogate, and
// scanned eight at a time for their NUL: a pair, a lone surrogate or a NUL at every position of
// a text longer than several blocks must decode as unit by unit.
std::wstring unitByUnit(const std::vector<uint8_t>& bytes, bool toNul) {
    std::vector<char16_t> units;
    // The bound leaves out an odd byte at the end, as the decoders under test must.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (toNul && u == 0)
            break;
        units.push_back(u);
    }
    std::wstring out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // Both halves must be present and in order; a high surrogate at the end or before another
        // unit falls through and is kept alone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // For 0xD83D and 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            // Steps over the low half, which would otherwise be added a second time as a lone
            // unit.
            ++i;
        } else {
            out += static_cast<wchar_t>(u);
        }
    }
    return out;
}

TEST(Utf16, LongTextsDecodeAsUnitByUnitWhereverASurrogateOrNulStands) {
    // In order: a pair, a lone high and a lone low surrogate, a NUL, then 0xD7FF and 0xE000. The
    // last two lie just outside the surrogate range and must count as plain.
    const std::vector<std::vector<uint8_t>> inserts = {
        {0x3D, 0xD8, 0x00, 0xDE}, {0x3D, 0xD8}, {0x00, 0xDE}, {0, 0}, {0xFF, 0xD7}, {0x00, 0xE0}};
    // One below, at and one above the block of eight, and a text of several blocks.
    for (size_t units : {size_t{7}, size_t{8}, size_t{9}, size_t{40}}) {
        // When at equals units the inner loop never reaches it, so nothing is inserted and the
        // unchanged text is tested too.
        for (size_t at = 0; at <= units; ++at) {
            for (size_t k = 0; k < inserts.size(); ++k) {
                std::vector<uint8_t> bytes;
                for (size_t i = 0; i < units; ++i) {
                    if (i == at)
                        bytes.insert(bytes.end(), inserts[k].begin(), inserts[k].end());
                    bytes.push_back(static_cast<uint8_t>('a' + i % 26));
                    // Every third unit gets a high byte of 0x04, so a decoder that kept only the
                    // low bytes would fail.
                    bytes.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0x04 : 0));
                }
                // The second size adds one stray byte, which must not change the text.
                for (size_t size : {bytes.size(), bytes.size() + 1}) {
                    std::vector<uint8_t> sized = bytes;
                    sized.resize(size, 0x41);
                    EXPECT_EQ(Utf16::fromLe(sized.data(), size), unitByUnit(sized, false))
                        << units << " units, insert " << k << " at " << at << ", size " << size;
                    EXPECT_EQ(Utf16::fromLeZ(sized.data(), size), unitByUnit(sized, true))
                        << units << " units, insert " << k << " at " << at << ", size " << size;
                    // plainLeZ answers the same text, or kNotPlain for one with a surrogate.
                    const std::wstring toNul = unitByUnit(sized, true);
                    // Room for every whole unit and one more.
                    std::vector<wchar_t> plain(size / 2 + 1);
                    const size_t n = Utf16::plainLeZ(sized.data(), size, plain.data());
                    // The first three inserts hold surrogates, and they are present only when at
                    // lies inside the text.
                    if (k < 3 && at < units) {
                        EXPECT_EQ(n, Utf16::kNotPlain)
                            << units << " units, insert " << k << " at " << at << ", size " << size;
                    } else {
                        // Stops the test here, because n is used as a length just below and
                        // kNotPlain is not one.
                        ASSERT_NE(n, Utf16::kNotPlain)
                            << units << " units, insert " << k << " at " << at << ", size " << size;
                        EXPECT_EQ(std::wstring(plain.data(), n), toNul)
                            << units << " units, insert " << k << " at " << at << ", size " << size;
                    }
                }
            }
        }
    }
}

}  // namespace

// assignLeZ gives what fromLeZ gives, into a string that held a longer text before: short and
// long texts, with and without surrogates, a NUL inside, none at the end, and none at all.
TEST(Utf16, AssignLeZGivesTheTextFromLeZGives) {
    const std::u16string pair = u"a\U0001F600b";
    const std::vector<std::u16string> cases = {
        u"",
        u"plain",
        std::u16string(127, u'x'),
        std::u16string(128, u'y'),
        std::u16string(300, u'z'),
        pair,
        pair + std::u16string(200, u'p'),
        u"\xD800"
        u"lone",
        std::u16string(u"cut\0after", 9),
        std::u16string(1, u'\0'),
    };
    for (const std::u16string& units : cases) {
        std::vector<uint8_t> bytes;
        for (char16_t u : units) {
            bytes.push_back(static_cast<uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        }
        // Longer than any case, so a leftover "#" would show that the old content was not fully
        // replaced.
        std::wstring text(400, L'#');
        Utf16::assignLeZ(bytes.data(), bytes.size(), text);
        EXPECT_EQ(text, Utf16::fromLeZ(bytes.data(), bytes.size())) << units.size() << " units";
    }
}
