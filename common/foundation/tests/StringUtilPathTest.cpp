/*
 * Runs tables of literal inputs through the path and pattern helpers of StringUtil and compares
 * each returned value with the expected text or answer. The path cases cover joining a relative
 * path to a base, converting and appending separators, and splitting off the last part. A further
 * table decides which names may stand as a single path part, and the last test checks pattern
 * matching. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <boost/xpressive/regex_error.hpp>

#include "common/foundation/StringUtil.h"

namespace {

TEST(StringUtilPathTest, ResolvePathTable) {
    struct Case {
        // The base may end with a separator or not: both "C:\drv\lua" and "C:\drv\lua\" join
        // without doubling it.
        const wchar_t* base;
        // A forward slash here turns the whole result to forward slashes, so "C:\drv" with "a/b"
        // gives "C:/drv/a/b". A leading separator drops the base and is itself dropped.
        const wchar_t* relative;
        // A ".." removes one part and is ignored once none are left: "a" with "..\..\b" loses "a",
        // then has nothing more to remove, and gives "b".
        const wchar_t* result;
    } cases[] = {
        {L"C:\\drv\\lua", L"..\\lib\\x.lua", L"C:\\drv\\lib\\x.lua"},
        {L"C:\\drv\\lua\\", L"sub\\", L"C:\\drv\\lua\\sub\\"},
        {L"C:\\drv", L"", L"C:\\drv\\"},
        {L"gui/layout", L"../img/a.bmp", L"gui/img/a.bmp"},
        {L"C:\\drv", L"a/b", L"C:/drv/a/b"},
        {L"x", L"\\abs\\y", L"abs\\y"},
        {L"a", L"..\\..\\b", L"b"},
        {L"a\\b", L".\\c\\.\\d", L"a\\b\\c\\d"},
        {L"a", L"..", L""},
        {L"", L"", L""},
        {L"", L"x\\y", L"x\\y"},
        {L"a\\\\b", L"c", L"a\\\\b\\c"},  // empty items inside are kept
        {L"a", L"b\\\\c", L"a\\b\\\\c"},
        {L"gui/layout/", L"/main.dij", L"main.dij"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::resolvePath(c.base, c.relative), c.result)
            << "'" << c.base << "' + '" << c.relative << "'";
    }
}

TEST(StringUtilPathTest, SeparatorsAndSplitting) {
    EXPECT_EQ(StringUtil::normalizeSeparators(L"a/b\\c", L'\\'), L"a\\b\\c");
    EXPECT_EQ(StringUtil::normalizeSeparators(L"a/b\\c", L'/'), L"a/b/c");
    // A target that is neither slash leaves the text unchanged.
    EXPECT_EQ(StringUtil::normalizeSeparators(L"a/b\\c", L':'), L"a/b\\c");
    EXPECT_EQ(StringUtil::appendSeparator(L"a\\", L'\\'), L"a\\");
    EXPECT_EQ(StringUtil::appendSeparator(L"a", L'\\'), L"a\\");
    // Only the requested separator counts as already present, so a trailing "/" still gets a "\"
    // behind it.
    EXPECT_EQ(StringUtil::appendSeparator(L"a/", L'\\'), L"a/\\");
    // Empty text stays empty; a separator added here would turn it into a rooted path.
    EXPECT_EQ(StringUtil::appendSeparator(L"", L'\\'), L"");
    using P = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(StringUtil::splitPath(L"C:\\a\\b.json"), (P{L"C:\\a", L"b.json"}));
    EXPECT_EQ(StringUtil::splitPath(L"b.json"), (P{L"", L"b.json"}));
    // The split looks for the last backslash only, so a path with forward slashes comes back whole
    // as the second part.
    EXPECT_EQ(StringUtil::splitPath(L"C:/a/b.json"), (P{L"", L"C:/a/b.json"}));
    EXPECT_EQ(StringUtil::splitPath(L"C:\\a\\"), (P{L"C:\\a", L""}));
}

TEST(StringUtilPathTest, PlainPathPartsNameOneEntryInsideTheFolder) {
    // The flag is the expected answer. Names made only of dots and spaces are refused, as are
    // separators, colons and control characters, while dots beside other characters are fine.
    const std::pair<std::wstring, bool> cases[] = {
        {L"anna", true},
        {L"a..b", true},
        {L"x7k2q9", true},
        {L".hidden", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L". .", false},
        {L"a\\b", false},
        {L"a/b", false},
        {L"..\\x", false},
        {L"C:", false},
        {L"C:x", false},
        {L"a:stream", false},
        {L"\\\\srv\\x", false},
        {std::wstring(L"a\0b", 3), false},
        {L"a\tb", false},
    };
    // PrintToString escapes the NUL and the tab, so a failing row can be told apart in the output.
    for (const auto& c : cases)
        EXPECT_EQ(StringUtil::isPlainPathPart(c.first), c.second)
            << testing::PrintToString(c.first);
}

TEST(StringUtilPatternTest, MatchesTheWholeText) {
    EXPECT_TRUE(StringUtil::regexMatch(L"abc123", L"[a-z]+[0-9]+"));
    EXPECT_FALSE(StringUtil::regexMatch(L"abc123x", L"[a-z]+[0-9]+"));  // only a part matches
    EXPECT_FALSE(StringUtil::regexMatch(L"xabc123", L"abc"));
    EXPECT_TRUE(StringUtil::regexMatch(L"page 1-3", L"page \\d+(-\\d+)?"));
    EXPECT_TRUE(StringUtil::regexMatch(L"", L"a*"));
    // An unbalanced pattern throws instead of counting as no match, so callers with patterns from
    // outside must expect the exception.
    EXPECT_THROW(StringUtil::regexMatch(L"a", L"(a"), boost::xpressive::regex_error);
}

}  // namespace
