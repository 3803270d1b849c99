#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "common/foundation/SystemUtil.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

void installBrowserModule() {
    const std::string bytes =
        platform::testing::readFile(std::string(QIVS_FOUNDATION_FIXTURES) + "/ieframe.dll");
    ASSERT_FALSE(bytes.empty());
    platform::testing::writeFile(
        platform::hostPath(SystemUtil::getSystemDirectory() + L"\\ieframe.dll"), bytes);
}

void answer(const std::string& ini) {
    platform::testing::writeFile(platform::hostPath(L"C:\\ieframe.ini"), ini);
}

}  // namespace

TEST(SystemUtilQueries, WithoutTheBrowserModuleNoProcessIsProtected) {
    EXPECT_FALSE(SystemUtil::isProtectedModeProcess());
}

TEST(SystemUtilQueries, OnlyASuccessfulAnswerOfExactlyOneIsProtected) {
    installBrowserModule();
    struct Case {
        std::string ini;
        bool protectedMode;
    };
    const Case cases[] = {
        {"", true},
        {"[answer]\r\nvalue=0\r\n", false},
        {"[answer]\r\nvalue=2\r\n", false},
        {"[answer]\r\nresult=1\r\n", false},  // S_FALSE
        {"[answer]\r\nresult=-2147467259\r\n", false},
    };
    for (const auto& c : cases) {
        answer(c.ini);
        EXPECT_EQ(SystemUtil::isProtectedModeProcess(), c.protectedMode) << c.ini;
    }
    // The module is freed after each question.
    EXPECT_EQ(GetModuleHandleW(L"ieframe.dll"), nullptr);
}

TEST(SystemUtilQueries, AllUsersProfileFolder) {
    EXPECT_EQ(SystemUtil::getAllUsersProfileFolder(), L"C:\\ProgramData");
}
