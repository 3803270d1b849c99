/*
 * Checks PathMatchSpecW against a table of names and patterns, where case is ignored, a question
 * mark takes exactly one character and a semicolon separates alternatives.
 */
#include <gtest/gtest.h>
#include <shlwapi.h>

namespace {

TEST(PathMatchSpec, WildcardsWithoutCase) {
    // For "*b*c" on "abcabc" the last star must reach past the first c to the end. "*.*" also
    // takes names without a dot.
    struct Case {
        const wchar_t* file;
        const wchar_t* pattern;
        BOOL expected;
    } cases[] = {
        {L"custompapersize3", L"custompapersize*", TRUE},
        {L"CustomPaperSize", L"custompapersize*", TRUE},
        {L"papersize", L"custompapersize*", FALSE},
        {L"msg_error", L"msg_?rror", TRUE},
        {L"msg_rror", L"msg_?rror", FALSE},
        {L"abcabc", L"*b*c", TRUE},
        {L"abcab", L"*b*c", FALSE},
        {L"a.txt", L"*.doc; *.txt", TRUE},
        {L"noext", L"*.*", TRUE},
        {L"", L"*", TRUE},
        {L"x", L"", FALSE},
        {L"ÄBC", L"äbc", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathMatchSpecW(c.file, c.pattern), c.expected) << c.pattern;
    EXPECT_FALSE(PathMatchSpecW(nullptr, L"*"));
}

}  // namespace
