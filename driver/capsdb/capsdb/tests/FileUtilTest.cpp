/*
 * Checks how a file's last write time is turned into text, and that a failed query leaves the
 * caller's string alone. Times are stamped on real files under the test root and read back through
 * FileUtil, and one open is made to fail on purpose.
 */
#include <windows.h>

#include "driver/capsdb/capsdb/FileUtil.h"

#include <gtest/gtest.h>

#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

void setWriteTime(const wchar_t* path, DWORD high, DWORD low) {
    HANDLE f = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // FILETIME holds the low half first, the reverse of this function's parameters.
    FILETIME t = {low, high};
    ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &t));
    CloseHandle(f);
}

}  // namespace

TEST(FileUtil, LastWriteTimeIsHighThenLowAsSignedNumbers) {
    platform::testing::writeFile(platform::rootDirectory() + "/data/a.psz", "zip");
    struct Case {
        DWORD high;
        DWORD low;
        const wchar_t* text;
    };
    // The halves are printed in decimal, one after the other without padding. 0x01DB5A2E is
    // 31152686, and a low half with its top bit set turns negative: 0xFFFFFF00 gives -256.
    const Case cases[] = {
        {0x01DB5A2Eu, 0x12345670u, L"31152686305419888"},
        {0x01DB5A2Eu, 0x80000000u, L"31152686-2147483648"},
        {0x01DB5A2Eu, 0xFFFFFF00u, L"31152686-256"},
    };
    for (const Case& c : cases) {
        setWriteTime(L"C:\\data\\a.psz", c.high, c.low);
        std::wstring text;
        ASSERT_TRUE(FileUtil::lastWriteTime(L"C:\\Data\\A.psz", text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(FileUtil, FailuresLeaveTheOutputUnchanged) {
    std::wstring text = L"old";
    EXPECT_FALSE(FileUtil::lastWriteTime(nullptr, text));
    EXPECT_FALSE(FileUtil::lastWriteTime(L"C:\\missing.psz", text));
    platform::testing::writeFile(platform::rootDirectory() + "/b.psz", "zip");
    // Armed only after the file exists, so the refused open is the one inside lastWriteTime.
    platform::faults::arm("CreateFileW");
    EXPECT_FALSE(FileUtil::lastWriteTime(L"C:\\b.psz", text));
    EXPECT_EQ(text, L"old");
    // The file is closed again: it can be opened exclusively afterwards.
    ASSERT_TRUE(FileUtil::lastWriteTime(L"C:\\b.psz", text));
    // Share mode 0 fails while another handle to the file is open.
    HANDLE f = CreateFileW(L"C:\\b.psz", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
}
