/*
 * Checks that FileUtil::isReadable answers true only for a file that can be opened at that moment,
 * not for a folder, a missing file or an empty path.
 */
#include "driver/ui/mono/ddi/interface/datalayer/FileUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

TEST(FileUtil, OnlyAFileThatOpensForReadingIsReadable) {
    platform::testing::writeFile(platform::hostPath(L"C:\\data\\a.txt"), "text");
    EXPECT_TRUE(FileUtil::isReadable(L"C:\\data\\a.txt"));
    EXPECT_FALSE(FileUtil::isReadable(L"C:\\data"));
    EXPECT_FALSE(FileUtil::isReadable(L"C:\\data\\missing.txt"));
    EXPECT_FALSE(FileUtil::isReadable(L""));

    // Share mode 0 shuts out other opens while this handle is held, so the existing file counts as
    // unreadable until CloseHandle.
    HANDLE locked = CreateFileW(L"C:\\data\\a.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FileUtil::isReadable(L"C:\\data\\a.txt"));
    CloseHandle(locked);
    EXPECT_TRUE(FileUtil::isReadable(L"C:\\data\\a.txt"));
}
