/*
 * Checks three text conversions against tables: rounding the number at the start of a text,
 * recognising hex digits, and resolving backslash escapes. The expected values fix the edge cases,
 * such as malformed, overlong and out-of-range input.
 */
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "platform/testing/Machine.h"

namespace {

// Makes failure messages readable: characters outside printable ASCII appear as their decimal
// code, a tab as <9>.
std::string show(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F)
            out.push_back(static_cast<char>(c));
        else
            out += "<" + std::to_string(static_cast<unsigned>(c)) + ">";
    }
    return out;
}

}  // namespace

TEST(StringUtilToRoundedInt, PointLocale) {
    struct Case {
        std::wstring text;
        int32_t value;
    };
    // Halves round away from zero, and reading stops at the first character that does not fit:
    // "1.5e1x" is 15, and "1e" is 1 because its exponent has no digits. Text without a leading
    // number gives 0, and values out of range stop at the int32_t limits.
    const Case cases[] = {
        {L"2.5", 3},   {L"-2.5", -3},   {L"2.4", 2},  {L"-2.4", -2},        {L"", 0},
        {L"abc", 0},   {L"  7.5mm", 8}, {L"+1.5", 2}, {L".5", 1},           {L"5.", 5},
        {L"1e2", 100}, {L"1.5e1x", 15}, {L"1e", 1},   {L"2,5", 2},          {L"0x10", 0},
        {L"inf", 0},   {L"nan", 0},     {L"-", 0},    {L"9e99", INT32_MAX}, {L"-9e99", INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtil::toRoundedInt(c.text), c.value) << show(c.text);
}

TEST(StringUtilToRoundedInt, CommaLocaleReadsItsFirstCommaAsThePoint) {
    platform::setMachineSetting(L"UserLocale", L"1031");
    EXPECT_EQ(StringUtil::toRoundedInt(L"2,5"), 3);
    EXPECT_EQ(StringUtil::toRoundedInt(L"-2,5"), -3);
    // Only the first comma is the point, so this reads 1.5 and rounds to 2.
    EXPECT_EQ(StringUtil::toRoundedInt(L"1,5,5"), 2);
    // A point stays a point.
    EXPECT_EQ(StringUtil::toRoundedInt(L"2.5"), 3);
}

TEST(StringUtilIsHexDigit, ExactlyTheSixteenDigitsInBothCases) {
    std::wstring accepted;
    // Runs in code order, hence digits, capitals, small letters in the expected text. It ends
    // before 0xFF10, which is checked by itself.
    for (wchar_t c = 0; c < 0x3000; ++c) {
        if (StringUtil::isHexDigit(c))
            accepted.push_back(c);
    }
    EXPECT_EQ(accepted, L"0123456789ABCDEFabcdef");
    EXPECT_FALSE(StringUtil::isHexDigit(L'\uFF10'));  // a full-width digit is none
}

TEST(StringUtilUnescape, Table) {
    struct Case {
        std::wstring text;
        std::wstring result;
    };
    // Octal 101 is 65, 'A'. In "\18" the 8 is no octal digit, so the escape ends after the 1. The
    // NUL result is built with a count because a literal would end at it.
    const Case cases[] = {
        {L"plain", L"plain"},
        {L"\\x41", L"A"},
        {L"\\101", L"A"},
        {L"\\X4a", L"J"},
        {L"\\x414", L"\u0414"},  // three hex digits at most ...
        {L"\\x4142",
         L"\u0414"
         L"2"},              // ... the fourth is a character again
        {L"\\1012", L"A2"},  // three octal digits at most
        {L"\\18", std::wstring(1, L'\1') + L"8"},
        {L"\\0", std::wstring(1, L'\0')},
        {L"\\xg", L"g"},  // \x without digits stands for nothing
        {L"\\x", L""},
        {L"a\\", L"a"},  // a trailing backslash disappears
        {L"\\\"\\'\\?\\\\", L"\"'?\\"},
        {L"\\a\\b\\f\\n\\r\\t\\v", L"\a\b\f\n\r\t\v"},
        {L"\\q\\8", L"q8"},  // any other character stands for itself
        {L"a\\tb\\n", L"a\tb\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtil::unescape(c.text), c.result) << show(c.text);
}
