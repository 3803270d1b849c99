/*
 * Checks the default locales and languages, the values GetLocaleInfoW and GetLocaleInfoA return,
 * and how settings written with platform::setMachineSetting change them. The helper info asks for
 * the size and then the text, so most checks are one comparison of strings. The tests that write
 * settings expect to begin at locale 1033 with no overrides, and within a test the changes add up.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/TempRoot.h"

namespace {

// The first call's count includes the NUL, so "." gives 2. The second call must return the same
// count and end in that NUL, which is then dropped. A failed size request gives "<error>", which
// matches no expected value.
std::wstring info(LCID locale, LCTYPE type) {
    INT n = GetLocaleInfoW(locale, type, nullptr, 0);
    if (n <= 0)
        return L"<error>";
    std::wstring out(static_cast<size_t>(n), L'#');
    EXPECT_EQ(GetLocaleInfoW(locale, type, &out[0], n), n);
    EXPECT_EQ(out.back(), L'\0');
    out.pop_back();
    return out;
}

}  // namespace

TEST(Locales, DefaultsAndSettings) {
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    EXPECT_EQ(GetUserDefaultLangID(), 1033);
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1033);
    platform::setMachineSetting(L"UserLocale", L"1031");
    platform::setMachineSetting(L"UiLanguage", L"1041");
    EXPECT_EQ(GetUserDefaultLCID(), 1031u);
    // 1031 is 0x0407, and the primary language is its low ten bits, 0x07.
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), 0x07);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1041);
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
    // Only the user's locale moved to 1031, so the system default still answers with the point of
    // 1033.
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L",");
    EXPECT_EQ(info(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL), L".");
    platform::setMachineSetting(L"UserLocale", L"99999");  // unknown: back to 1033
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
}

TEST(Locales, Values) {
    struct Case {
        LCID locale;
        LCTYPE type;
        std::wstring value;
    };
    // Numbers come back as text too: the language of 1033 is "0409", its value in four hex digits.
    // MAKELCID(1031, 1) puts a sort order above the language, which must not change the separator.
    const Case cases[] = {
        {1033, LOCALE_SDECIMAL, L"."},          {1033, LOCALE_STHOUSAND, L","},
        {1033, LOCALE_IMEASURE, L"1"},          {1033, LOCALE_SISO639LANGNAME, L"en"},
        {1033, LOCALE_SISO3166CTRYNAME, L"US"}, {1033, LOCALE_SENGLANGUAGE, L"English"},
        {1033, LOCALE_ILANGUAGE, L"0409"},      {1031, LOCALE_SDECIMAL, L","},
        {1031, LOCALE_STHOUSAND, L"."},         {1031, LOCALE_IMEASURE, L"0"},
        {1031, LOCALE_SENGLANGUAGE, L"German"}, {1041, LOCALE_SISO639LANGNAME, L"ja"},
        {1041, LOCALE_SISO3166CTRYNAME, L"JP"}, {1041, LOCALE_IDEFAULTANSICODEPAGE, L"932"},
        {1036, LOCALE_STHOUSAND, L"\u00a0"},    {MAKELCID(1031, 1), LOCALE_SDECIMAL, L","},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info(c.locale, c.type), c.value) << c.locale << " " << c.type;
    }
}

TEST(Locales, UserOverridesAndSizeProtocol) {
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), L"1");
    platform::setMachineSetting(L"Measure", L"0");
    platform::setMachineSetting(L"DecimalSeparator", L",");
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), L"0");
    // The override also applies when the user's locale is given by its number.
    EXPECT_EQ(info(GetUserDefaultLCID(), LOCALE_SDECIMAL), L",");
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), L".");
    EXPECT_EQ(info(1031, LOCALE_IMEASURE), L"0");  // not the user's locale: no override
    EXPECT_EQ(info(2057, LOCALE_SDECIMAL), L".");

    char a[3] = {'#', '#', '#'};
    // Two places: the digit and its NUL. The next call returns 2 as well, although it offers 3.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, a, 3), 2);
    EXPECT_STREQ(a, "0");

    wchar_t small[2] = {L'#', L'#'};
    SetLastError(0);
    // "English" needs 8 places with its NUL, so 2 are too few.
    EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SENGLANGUAGE, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(0x1234, LOCALE_SDECIMAL, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(1033, 0x7777, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);

    // Starts at 7 so that a 0 afterwards proves the call wrote it. The number goes into the buffer
    // as a DWORD, whose size is still given in WCHARs.
    DWORD measure = 7;
    EXPECT_GT(GetLocaleInfoW(1031, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&measure), sizeof measure / sizeof(WCHAR)),
              0);
    EXPECT_EQ(measure, 0u);
}

// Another process's change of the user's settings is seen by this process's next call, as
// Windows has the values a user sets apply to every application of the user.
TEST(Locales, AnotherProcesssChangeIsSeenByTheNextCall) {
    platform::testing::TempRoot root;
    EXPECT_EQ(info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L".");
    struct Change {
        const wchar_t* name;
        const wchar_t* value;
        LCID locale;
        LCTYPE type;
        std::wstring seen;
    };
    // The order matters, as each row builds on those before. In the third row the ";" of the first
    // is still set, so reading "," shows that 1031 has stopped taking the user's overrides.
    const Change changes[] = {
        {L"DecimalSeparator", L";", 1033, LOCALE_SDECIMAL, L";"},
        {L"UserLocale", L"1031", LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, L"."},
        {L"UserLocale", L"1033", 1031, LOCALE_SDECIMAL, L","},  // no longer the user's
        {L"Measure", L"0", LOCALE_USER_DEFAULT, LOCALE_IMEASURE, L"0"},
    };
    for (const Change& c : changes) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // Only the child writes settings; the parent changes none itself, so what it sees cannot
        // come from a change of its own.
        if (child == 0) {
            platform::setMachineSetting(c.name, c.value);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(info(c.locale, c.type), c.seen) << c.name << "=" << c.value;
    }
}
