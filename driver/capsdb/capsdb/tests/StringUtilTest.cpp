/*
 * Checks the text helpers one by one: splitting, adding one to a number held as text, formatting
 * and duplicating, and conversion between wide and multibyte text. The conversion test sets the
 * machine's ANSI code page first, because toWide and toMultiByte follow it.
 */
#include <windows.h>

#include "driver/capsdb/capsdb/StringUtil.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/Machine.h"

using capsdb::StringUtil::split;
using Pieces = std::vector<std::wstring>;

// Empty pieces are kept at the front and in the middle, but one at the very end is dropped: ","
// gives a single empty piece, not two. An empty separator returns the text whole.
TEST(CapsdbStringUtil, Split) {
    struct Case {
        std::wstring text;
        std::wstring separator;
        Pieces pieces;
    };
    const Case cases[] = {
        {L"a,,b,", L",", {L"a", L"", L"b"}},
        {L",a", L",", {L"", L"a"}},
        {L"", L",", {}},
        {L"abc", L",", {L"abc"}},
        {L",", L",", {L""}},
        {L"a::b::", L"::", {L"a", L"b"}},
        {L"abc", L"", {L"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(c.text, c.separator), c.pieces)
            << std::string(c.text.begin(), c.text.end());
    }
}

// The sum is not bound to an integer type, as twenty nines become a one with twenty zeros. Leading
// zeros and a plus sign are lost, and text that is not a whole number gives an empty result.
TEST(CapsdbStringUtil, IncrementNumberText) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"9", L"10"},   {L"0", L"1"},
        {L"-1", L"0"},   {L"-10", L"-9"},
        {L"+41", L"42"}, {L"007", L"8"},
        {L"-0", L"1"},   {L"2147483647", L"2147483648"},
        {L"", L""},      {L"12a", L""},
        {L"-", L""},     {L" 1", L""},
        {L"1.5", L""},   {L"99999999999999999999", L"100000000000000000000"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(capsdb::StringUtil::incrementNumberText(text), expected)
            << std::string(text.begin(), text.end());
    }
}

TEST(CapsdbStringUtil, NumberTextAndDuplicate) {
    EXPECT_EQ(capsdb::StringUtil::numberText(-2147483647 - 1), L"-2147483648");
    EXPECT_EQ(capsdb::StringUtil::numberText(0), L"0");
    // duplicate returns an array the caller must free, hence the array form of unique_ptr.
    std::unique_ptr<wchar_t[]> empty(capsdb::StringUtil::duplicate(L""));
    EXPECT_EQ(empty[0], L'\0');
    std::unique_ptr<wchar_t[]> copy(capsdb::StringUtil::duplicate(L"abc"));
    EXPECT_STREQ(copy.get(), L"abc");
}

TEST(CapsdbStringUtil, AnsiCodePageConversions) {
    platform::setMachineSetting(L"AnsiCodePage", L"1252");
    EXPECT_EQ(capsdb::StringUtil::toWide("caf\xE9 \x80"), L"caf\u00e9 \u20ac");
    EXPECT_EQ(capsdb::StringUtil::toMultiByte(L"caf\u00e9"), "caf\xE9");
    EXPECT_EQ(capsdb::StringUtil::toWide(""), L"");
    EXPECT_EQ(capsdb::StringUtil::toMultiByte(L""), "");
    // Conversion stops at the terminator.
    EXPECT_EQ(capsdb::StringUtil::toWide(std::string("ab\0cd", 5)), L"ab");
    // The explicit page wins: these two bytes are read as 932 while the machine is still set to
    // 1252.
    EXPECT_EQ(capsdb::StringUtil::toWideCodePage("\x82\xA0", 932), L"\u3042");

    platform::setMachineSetting(L"AnsiCodePage", L"932");
    EXPECT_EQ(capsdb::StringUtil::toWide("\x82\xA0"), L"\u3042");
    EXPECT_EQ(capsdb::StringUtil::toMultiByte(L"\u3042"), "\x82\xA0");
}
