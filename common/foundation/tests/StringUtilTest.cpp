/*
 * Checks the text helpers of StringUtil: UTF-8 and code page conversion, fixed-point and base 36
 * numbers, list splitting and joining, and shortening text to a byte limit. Most tests walk a
 * table and compare results with literals. Code page and locale are machine settings that the
 * conversions read at the time of the call, so a setMachineSetting call in the middle of a test
 * changes what the lines after it expect. Wide strings hold one unit per code point here, which is
 * why values such as 0x110000 fit in one wchar_t.
 */
#include <windows.h>

#include "common/foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Builds a wide string from bare numbers, because lone surrogates and values above U+10FFFF cannot
// be written as universal character names in a literal.
std::wstring w(std::initializer_list<uint32_t> units) {
    std::wstring s;
    for (uint32_t u : units)
        s.push_back(static_cast<wchar_t>(u));
    return s;
}

}  // namespace

TEST(StringUtilUtf8, DecodeTable) {
    struct Case {
        std::string bytes;
        std::wstring wide;  // empty: rejected
    };
    const Case cases[] = {
        {"abc", L"abc"},
        {"\xC2\xA9", L"\u00a9"},
        {"\xE2\x82\xAC", L"\u20ac"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},  // one unit per code point
        {"\xED\xA0\x80", w({0xD800})},        // an encoded surrogate stays a lone unit
        {"\xF4\x90\x80\x80", w({0x110000})},  // above U+10FFFF is not rejected
        {"\x80", L""},                        // stray continuation byte
        {"a\xE2\x82", L""},                   // cut by the end
        {"\xC0\x80", L""},                    // overlong
        {"\xC1\xBF", L""},                    // overlong
        {"\xE0\x80\x80", L""},                // overlong
        {"\xF0\x80\x80\x80", L""},            // overlong
        {"\xC3\x28", L""},                    // bad continuation
        {"\xF8\x88\x80\x80\x80", L""},        // five-byte lead
        {"\xFF", L""},
    };
    // Each row goes through both the string form and the buffer form, which must agree on what is
    // rejected.
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::utf8ToWide(c.bytes), c.wide);
        // A null buffer with capacity 0 asks only for the length. Rejected bytes give 0, which
        // equals the size of the empty string in the row, so one comparison serves both outcomes.
        int n =
            StringUtil::decodeUtf8(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0);
        EXPECT_EQ(n, static_cast<int>(c.wide.size()));
    }
}

TEST(StringUtilUtf8, EncodeTable) {
    struct Case {
        std::wstring wide;
        std::string bytes;  // empty: rejected
    };
    const Case cases[] = {
        {L"abc", "abc"},
        {L"\u00a9\u07ff", "\xC2\xA9\xDF\xBF"},
        {L"\uffff", "\xEF\xBF\xBF"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {L"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {w({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},  // a pair of units is one code point
        {w({0xD800}), ""},
        {w({'a', 0xDC00}), ""},
        {w({0xD800, 'a'}), ""},
        {w({0x110000}), ""},
    };
    // One bad unit rejects the whole text: "a" followed by a lone 0xDC00 gives nothing, not "a".
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::wideToUtf8(c.wide), c.bytes);
    }
    // Round trip of every plane's edge.
    std::wstring all = L"\u007f\u0080\u07ff\u0800\ud7ff\ue000\uffff\U00010000\U0010FFFF";
    // The list steps from U+D7FF to U+E000 because the surrogates between them are refused by the
    // encoder and could not make the round trip.
    EXPECT_EQ(StringUtil::utf8ToWide(StringUtil::wideToUtf8(all)), all);
}

TEST(StringUtilUtf8, BufferRules) {
    // Three bytes before the NUL: one for "h" and two for the accented letter, so two wide units.
    const char* src = "h\xC3\xA9";
    wchar_t out[8];
    // The filler shows whether a refused call wrote anything.
    std::fill(out, out + 8, L'#');
    EXPECT_EQ(StringUtil::decodeUtf8(src, -1, nullptr, 0), 3);  // the NUL counts
    // With an explicit length the terminator is not part of the input, so the count is 2 where -1
    // gave 3.
    EXPECT_EQ(StringUtil::decodeUtf8(src, 3, nullptr, 0), 2);
    EXPECT_EQ(StringUtil::decodeUtf8(src, -1, out, 2), 0);  // too small: nothing written
    EXPECT_EQ(out[0], L'#');
    // Three units are just enough for both letters and the NUL.
    EXPECT_EQ(StringUtil::decodeUtf8(src, -1, out, 3), 3);
    EXPECT_EQ(std::wstring(out), L"h\u00e9");
    // Bad arguments give 0: a null source, a negative length other than -1, and a null buffer that
    // claims room.
    EXPECT_EQ(StringUtil::decodeUtf8(nullptr, 3, nullptr, 0), 0);
    EXPECT_EQ(StringUtil::decodeUtf8(src, -2, nullptr, 0), 0);
    EXPECT_EQ(StringUtil::decodeUtf8(src, 3, nullptr, 5), 0);

    char bytes[8];
    std::fill(bytes, bytes + 8, '#');
    // One byte for "h", two for the accented letter and one for the NUL make 4.
    EXPECT_EQ(StringUtil::encodeUtf8(L"h\u00e9", -1, nullptr, 0), 4);
    // One byte short gives 0, and the filler checked next shows that not even the "h" was written.
    EXPECT_EQ(StringUtil::encodeUtf8(L"h\u00e9", -1, bytes, 3), 0);
    EXPECT_EQ(bytes[0], '#');
    EXPECT_EQ(StringUtil::encodeUtf8(L"h\u00e9", -1, bytes, 4), 4);
    EXPECT_STREQ(bytes, "h\xC3\xA9");
    EXPECT_EQ(StringUtil::encodeUtf8(nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(StringUtil::encodeUtf8(L"x", 1, nullptr, 1), 0);

    const char* cstr = "caf\xC3\xA9";
    EXPECT_EQ(StringUtil::utf8ToWide(cstr), L"caf\u00e9");
    // The typed variable selects the pointer overload; a null pointer converts to empty text.
    const char* none = nullptr;
    EXPECT_EQ(StringUtil::utf8ToWide(none), L"");
    // The std::string overload goes by the string's size, so a NUL inside survives, unlike in
    // ansiToWide below.
    EXPECT_EQ(StringUtil::utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(StringUtilAnsi, ThroughTheMachineCodePage) {
    // In code page 1252 the byte 0x80 is the euro sign, so this also tells 1252 from Latin-1,
    // where 0x80 is a control character.
    EXPECT_EQ(StringUtil::ansiToWide("caf\xE9\x80"), L"caf\u00e9\u20ac");
    EXPECT_EQ(StringUtil::wideToAnsi(L"caf\u00e9"), "caf\xE9");
    // A character that the code page lacks becomes "?" and does not fail the conversion.
    EXPECT_EQ(StringUtil::wideToAnsi(L"a\u4e00b"), "a?b");
    EXPECT_EQ(StringUtil::ansiToWide(std::string("ab\0cd", 5)), L"ab");  // up to the first NUL
    EXPECT_EQ(StringUtil::ansiToWide(""), L"");
    EXPECT_EQ(StringUtil::wideToAnsi(L""), "");

    // From here on the same calls use Japanese code page 932, where each of these two characters
    // takes two bytes.
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    EXPECT_EQ(StringUtil::wideToAnsi(L"\u65e5\u672c"), "\x93\xFA\x96\x7B");
    EXPECT_EQ(StringUtil::ansiToWide("\x93\xFA\x96\x7B"), L"\u65e5\u672c");
}

// ASCII text is copied as it stands where the machine's code page keeps that range; any other
// code page still converts it.
TEST(StringUtilAnsi, AsciiTextUnderEachCodePage) {
    struct Case {
        const wchar_t* codePage;
        std::wstring wide;
        // Expected bytes, and also the input for the way back. In the 500 row "A" must become
        // 0xC1, which a plain copy of ASCII text would get wrong.
        std::string ansi;
    };
    const Case cases[] = {
        {L"1252", L"C:\\Drivers\\x64\\3\\QIVSDRV.cfz", "C:\\Drivers\\x64\\3\\QIVSDRV.cfz"},
        {L"1252", std::wstring(L"ab\0cd", 5), "ab"},
        {L"1252", L"~\x7f\x01", "~\x7f\x01"},
        {L"932", L"a\\b~c", "a\\b~c"},
        {L"932", L"x\u65e5", "x\x93\xFA"},
        {L"65001", L"path/\u00e9", "path/\xC3\xA9"},
        {L"500", L"AB", "\xC1\xC2"},  // EBCDIC: no ASCII range of its own
    };
    for (const Case& c : cases) {
        platform::setMachineSetting(L"AnsiCodePage", c.codePage);
        EXPECT_EQ(StringUtil::wideToAnsi(c.wide), c.ansi) << "code page " << c.codePage;
        // Conversion ends at the first NUL, so the way back gives only the part before it. Without
        // a NUL, find returns npos and substr keeps the whole text.
        const std::wstring untilNul = c.wide.substr(0, c.wide.find(L'\0'));
        EXPECT_EQ(StringUtil::ansiToWide(c.ansi), untilNul) << "code page " << c.codePage;
    }
}

TEST(StringUtilText, DuplicateAndCase) {
    // The copy is allocated with new[] and belongs to the caller, who must release it with
    // delete[].
    wchar_t* copy = StringUtil::duplicateWide(L"abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::wstring(copy), L"abc");
    delete[] copy;
    // Empty text gives null just as a null source does, so callers cannot tell the two apart and
    // must check before reading the result.
    EXPECT_EQ(StringUtil::duplicateWide(L""), nullptr);
    EXPECT_EQ(StringUtil::duplicateWide(nullptr), nullptr);
    EXPECT_TRUE(StringUtil::emptyWide().empty());

    // Only the ASCII letters change case; the accented ones stay as they are in both directions.
    EXPECT_EQ(StringUtil::toUpperAscii(L"abc-\u00e9\u0101z"), L"ABC-\u00e9\u0101Z");
    EXPECT_EQ(StringUtil::toLowerAscii(L"ABC-\u00c9\u0100Z"), L"abc-\u00c9\u0100z");
}

TEST(StringUtilNumbers, FixedPointInTheUserLocale) {
    EXPECT_EQ(StringUtil::getDecimalSeparator(), L'.');
    struct Format {
        // The number scaled by ten to the power of decimals: 12345 with 2 decimals is 123.45. For
        // -5 with 1 decimal the sign must survive although the whole part is 0.
        int32_t value;
        unsigned decimals;
        std::wstring text;
    };
    const Format formats[] = {
        {12345, 2, L"123.45"},       {-5, 1, L"-0.5"}, {7, 0, L"7"}, {0, 3, L"0.000"},
        {-1234567, 3, L"-1234.567"},
    };
    for (const auto& f : formats)
        EXPECT_EQ(StringUtil::formatFixed(f.value, f.decimals), f.text);

    struct Parse {
        std::wstring text;
        unsigned decimals;
        // Halves round away from zero: "-0.005" with 2 decimals scales to -0.5 and gives -1, while
        // "0.004" scales to 0.4 and gives 0. Leading spaces and trailing text are ignored, text
        // without a number gives 0, and values out of range stop at the int32_t limits.
        int32_t value;
    };
    const Parse parses[] = {
        {L"1.25", 2, 125},       {L"-0.005", 2, -1},       {L"0.004", 2, 0},
        {L"  3.5mm", 1, 35},     {L"abc", 2, 0},           {L"", 2, 0},
        {L"1e2", 0, 100},        {L"2.5", 0, 3},           {L"-2.5", 0, -3},
        {L"1e20", 0, INT32_MAX}, {L"-1e20", 2, INT32_MIN}, {L"nan", 0, 0},
    };
    for (const auto& p : parses)
        EXPECT_EQ(StringUtil::parseFixed(p.text, p.decimals), p.value) << p.text;

    // Locale 1031 is German, so formatting and parsing both switch to the comma.
    platform::setMachineSetting(L"UserLocale", L"1031");
    EXPECT_EQ(StringUtil::getDecimalSeparator(), L',');
    EXPECT_EQ(StringUtil::formatFixed(-5, 1), L"-0,5");
    EXPECT_EQ(StringUtil::formatFixed(12345, 2), L"123,45");
    EXPECT_EQ(StringUtil::parseFixed(L"1,25", 2), 125);
    // A separator set on its own wins over the one of the locale, which is still German here.
    platform::setMachineSetting(L"DecimalSeparator", L"#");
    EXPECT_EQ(StringUtil::formatFixed(15, 1), L"1#5");
    EXPECT_EQ(StringUtil::parseFixed(L"1#5", 1), 15);
}

TEST(StringUtilNumbers, Base36) {
    EXPECT_EQ(StringUtil::toBase36(35), L"z");
    EXPECT_EQ(StringUtil::toBase36(36), L"10");
    // Zero has no digits at all, so it gives empty text and not "0".
    EXPECT_EQ(StringUtil::toBase36(0), L"");
    // The conversion to uint32_t turns -1 into 4294967295, the largest input, which needs seven
    // digits.
    EXPECT_EQ(StringUtil::toBase36(static_cast<uint32_t>(-1)), L"1z141z3");
}

TEST(StringUtilLists, SplitAndJoin) {
    using List = std::vector<std::wstring>;
    struct Case {
        std::wstring text;
        std::wstring separator;
        // Result when the last argument is false: a separator at the end leaves an empty item
        // behind it, and empty text is one empty item.
        List kept;
        // Result when it is true: one empty item at the end goes, but those before it stay, so ";"
        // still gives a single empty item.
        List dropped;
    };
    const Case cases[] = {
        {L"a;b;", L";", {L"a", L"b", L""}, {L"a", L"b"}},
        {L"a;;b", L";", {L"a", L"", L"b"}, {L"a", L"", L"b"}},
        {L";", L";", {L"", L""}, {L""}},
        {L"", L";", {L""}, {}},
        {L"abc", L";", {L"abc"}, {L"abc"}},
        {L"a::b::::c", L"::", {L"a", L"b", L"", L"c"}, {L"a", L"b", L"", L"c"}},
        {L"a;b", L"", {L"a;b"}, {L"a;b"}},
    };
    // An empty separator splits nothing, and the text comes back as one item.
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::split(c.text, c.separator, false), c.kept) << c.text;
        EXPECT_EQ(StringUtil::split(c.text, c.separator, true), c.dropped) << c.text;
    }
    EXPECT_EQ(StringUtil::join({L"a", L"", L"b"}, L", "), L"a, , b");
    EXPECT_EQ(StringUtil::join({}, L","), L"");
    // Joining undoes a split that kept its empty items, so the doubled and the single separators
    // all return.
    EXPECT_EQ(StringUtil::join(StringUtil::split(L"x;y;;z", L";", false), L";"), L"x;y;;z");
}

TEST(StringUtilLists, Pieces) {
    // The cut falls at whichever listed character comes first in the text, here the dot, although
    // ";" leads the list.
    EXPECT_EQ(StringUtil::truncateAtAny(L"name.ext;v", L";."), L"name");
    EXPECT_EQ(StringUtil::truncateAtAny(L"plain", L";."), L"plain");
    EXPECT_EQ(StringUtil::truncateAtAny(L"plain", nullptr), L"plain");
    EXPECT_EQ(StringUtil::replaceChar(L"a/b/c", L'/', L'\\'), L"a\\b\\c");
    // A forbidden character becomes "_" and two upper-case hex digits, so ":" turns into "_3A". An
    // underscore already in the name is kept as it is.
    EXPECT_EQ(StringUtil::escapeFileName(L"C:\\dir\\a_b?.txt"), L"C_3A_5Cdir_5Ca_b_3F.txt");
    EXPECT_EQ(StringUtil::escapeFileName(L"\t\"*/<>|"), L"_09_22_2A_2F_3C_3E_7C");
}

TEST(StringUtilLists, LimitAnsiLength) {
    struct Case {
        std::wstring text;
        // The text before the edit. The tail it shares with the new text is kept, and characters
        // are taken out just before that tail: in "abXYcd" the shared "cd" stays and "XY" goes.
        std::wstring previous;
        // Counted in bytes of the machine's code page, not in characters.
        size_t limit;
        std::wstring result;
        // Number of characters taken out. It can be 0 while the text is still over the limit, when
        // the shared tail is the whole text.
        int removed;
    };
    const Case cases[] = {
        {L"abcd", L"abc", 4, L"abcd", 0},     // fits
        {L"abXYcd", L"abcd", 4, L"abcd", 2},  // typed into the middle: taken out again
        {L"abcdXY", L"abcd", 4, L"abcd", 2},  // typed at the end
        {L"ab\r\nc", L"abc", 3, L"abc", 2},   // CR LF in one step
        {L"XYZ", L"", 1, L"X", 2},            // nothing shared: cut from the end
        {L"abcd", L"abcd", 2, L"abcd", 0},    // nothing before the shared part to take
        {L"a\u00e9b", L"ab", 2, L"ab", 1},
    };
    for (const auto& c : cases) {
        // The function shortens its argument in place, so it works on a copy and the row keeps its
        // text for the messages.
        std::wstring t = c.text;
        EXPECT_EQ(StringUtil::limitAnsiLength(t, c.previous, c.limit), c.removed) << c.text;
        EXPECT_EQ(t, c.result) << c.text;
    }
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    std::wstring t = L"a\u65e5\u672c";  // five bytes in 932
    // Dropping the last character saves two bytes, from five to three, yet the result is 1 because
    // characters are counted.
    EXPECT_EQ(StringUtil::limitAnsiLength(t, L"a", 3), 1);
    EXPECT_EQ(t, L"a\u65e5");
}
