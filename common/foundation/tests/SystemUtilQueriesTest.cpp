/*
 * Checks that the all-users profile folder is C:\ProgramData.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/foundation/SystemUtil.h"

TEST(SystemUtilQueries, AllUsersProfileFolder) {
    EXPECT_EQ(SystemUtil::getAllUsersProfileFolder(), L"C:\\ProgramData");
}
