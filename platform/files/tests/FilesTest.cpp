/*
 * Checks the Win32 file and folder calls from both sides: tests plant content straight on the
 * host, act through the wide calls, then compare return values, last errors and the bytes left on
 * the host. The host() helper links the two by turning a Windows path into the host's. The last
 * error is read right after the call it belongs to, because a later call may replace it. Many
 * tests build on the files left by their own earlier steps, so the order of steps within a test
 * matters.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <userenv.h>
#include <windows.h>

#include "platform/core/clock.h"
#include "platform/core/faults.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::readFile;
using platform::testing::writeFile;

// Gives the host's path for a Windows path, so that content can be planted and inspected without
// the calls under test.
std::string host(const wchar_t* path) {
    return platform::hostPath(path);
}

// The default shares reading but not writing, so this open fails while another handle has write
// access.
HANDLE openForRead(const wchar_t* path, DWORD share = FILE_SHARE_READ) {
    return CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A write that succeeds but stores fewer bytes than asked counts as a failure here.
bool writeAll(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Gathers the names in the order the search yields them, since the callers compare order too. A
// search that cannot start gives an empty list, the same as no match.
std::vector<std::wstring> findAll(const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(platform::fromUtf16z(data.cFileName, MAX_PATH));
    } while (FindNextFileW(h, &data));
    // The loop stops at whatever makes FindNextFileW return false; this tells a finished listing
    // from a broken one.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(FilesTest, CreationDispositions) {
    writeFile(host(L"C:\\d\\old.txt"), "abc");
    // The rows share one folder and run in order, so a refused open must not leave a file behind:
    // missing.txt has to stay missing for later rows. A missing last name gives
    // ERROR_FILE_NOT_FOUND, while a missing folder, or a file used as a folder, gives
    // ERROR_PATH_NOT_FOUND. OPEN_ALWAYS succeeds either way and uses the last error to tell
    // whether the file was there.
    struct Case {
        const wchar_t* path;
        DWORD disposition;
        bool ok;
        DWORD error;
    } cases[] = {
        {L"C:\\d\\old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS},
        {L"C:\\d\\new1.txt", CREATE_NEW, true, ERROR_SUCCESS},
        {L"C:\\d\\missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {L"C:\\nofolder\\x.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND},
        {L"C:\\nofolder\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
        {L"C:\\d\\nofolder\\deeper\\x.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND},
        {L"C:\\d\\old.txt\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
        {L"C:\\D\\nofolder\\x.txt", OPEN_ALWAYS, false, ERROR_PATH_NOT_FOUND},
        {L"C:\\D\\missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {L"C:\\d\\old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {L"C:\\d\\new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS},
        {L"C:\\d\\missing.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {L"C:\\d", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
        {L"Q:\\elsewhere.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // A value that no row expects shows that a successful open sets the last error itself and
        // does not just leave the old one.
        SetLastError(12345);
        HANDLE h = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.path << " " << c.disposition;
        EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.disposition;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // Neither the refused CREATE_NEW nor the successful OPEN_ALWAYS may touch the existing
    // content.
    EXPECT_EQ(readFile(host(L"C:\\d\\old.txt")), "abc");

    // CREATE_ALWAYS replaces the content and says the file was there.
    HANDLE h = CreateFileW(L"c:\\D\\OLD.TXT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(writeAll(h, "z"));
    CloseHandle(h);
    // The bytes written through the other letter case are found under the first spelling, and the
    // old content is gone.
    EXPECT_EQ(readFile(host(L"C:\\d\\old.txt")), "z");
}

TEST(FilesTest, ReadWriteSeekAndSize) {
    HANDLE h = CreateFileW(L"C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeAll(h, "hello world"));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 11);

    LARGE_INTEGER to, pos;
    to.QuadPart = 6;
    ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_BEGIN));
    EXPECT_EQ(pos.QuadPart, 6);
    char buf[32] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    // From place 6 of 11 just 5 bytes remain, so a read of 32 succeeds with a short count.
    EXPECT_EQ(std::string(buf, got), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));  // at the end: success, 0 bytes
    EXPECT_EQ(got, 0u);

    // 11-20 would put the pointer at -9, before the start of the file.
    to.QuadPart = -20;
    EXPECT_FALSE(SetFilePointerEx(h, to, &pos, FILE_END));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    to.QuadPart = 5;
    // The new position is optional. This seek also picks the cut: SetEndOfFile works at the
    // pointer, so 5 leaves "hello".
    ASSERT_TRUE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    ASSERT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(readFile(host(L"C:\\f.bin")), "hello");

    // A handle opened for reading cannot write, and the other way round.
    h = openForRead(L"C:\\f.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts at 1 so that the 0 below proves the failed write reset the count.
    DWORD written = 1;
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(written, 0u);
    CloseHandle(h);
    h = CreateFileW(L"C:\\f.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
    // No open comes between closing and this read, so the old handle value cannot have been given
    // out again; the error is about the handle, not its access.
    EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FilesTest, SharingModesBetweenHandles) {
    writeFile(host(L"C:\\s.txt"), "data");
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = SR | SW;
    const DWORD D = DELETE, SD = FILE_SHARE_DELETE;
    // A second open succeeds when each side's share mode covers the other side's access. A writer
    // that shares reading still keeps out a reader that shares just reading, because that reader
    // does not accept the writer; with SRW it gets in. A first open with no access at all, as in
    // the row starting 0, 0, does not block even a reader that shares nothing.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool secondOpens;
    } cases[] = {
        {R, SR, R, SR, true},
        {R, SR, W, SRW, false},
        {R, 0, R, SRW, false},
        {W, SR, R, SR, false},
        {W, SR, R, SRW, true},
        {W, SRW, W, SRW, true},
        {RW, SRW, R, SR, false},
        {R, SRW, RW, SR, true},
        {RW, SRW, R, SRW, true},
        {R, SR, R, 0, false},
        {0, 0, R, 0, true},
        // A lock between the ones a second open asks about stands in its way only when it
        // refuses that open: here the first holds delete access, which the second shares.
        {R | D, SRW | SD, R, SR | SD, true},
        {R | D, SRW | SD, R, SR, false},
    };
    for (const auto& c : cases) {
        HANDLE first =
            CreateFileW(L"C:\\s.txt", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // The other letter case shows that sharing is decided per file and not per spelling of its
        // path.
        HANDLE second =
            CreateFileW(L"C:\\S.TXT", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
            << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        } else {
            CloseHandle(second);
        }
        // The first handle must be closed before the next row, or its access and share mode would
        // affect that row too.
        CloseHandle(first);
    }
    // Once the first handle is closed, the file opens again.
    HANDLE h = CreateFileW(L"C:\\s.txt", RW, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST(FilesTest, SharingViolationAcrossProcesses) {
    writeFile(host(L"C:\\shared.txt"), "data");
    // The first pipe tells the parent that the child has tried its open; the second keeps the
    // child, and so its handle, alive until the parent has made its checks.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE h =
            CreateFileW(L"C:\\shared.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // Leaves without running the exit handlers and test teardown copied from the parent. The
        // handle is not closed first, so the parent's last open also shows that the end of a
        // process releases its hold on the file.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has reported; without this the parent could open the file before the
    // child does.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(openForRead(L"C:\\shared.txt"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Deleting is held to the same rule as opening: the child's handle does not share deletion.
    EXPECT_FALSE(DeleteFileW(L"C:\\shared.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    // The child has to be gone before the file is opened again, since it may still hold it just
    // after the byte is sent.
    waitpid(child, &status, 0);
    HANDLE h = openForRead(L"C:\\shared.txt");
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

TEST(FilesTest, AttributesReadOnlyAndHidden) {
    writeFile(host(L"C:\\a.txt"), "keep");
    // FILE_ATTRIBUTE_NORMAL stands for the lack of other attributes, so a plain file does not
    // report 0.
    EXPECT_EQ(GetFileAttributesW(L"C:\\a.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(L"C:\\missing.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The error depends on what is missing: the last name in the lines above, a folder on the way
    // here.
    EXPECT_EQ(GetFileAttributesW(L"C:\\nofolder\\deeper\\x.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\dir", nullptr));
    EXPECT_EQ(GetFileAttributesW(L"C:\\dir"), FILE_ATTRIBUTE_DIRECTORY);

    ASSERT_TRUE(SetFileAttributesW(L"C:\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(L"C:\\A.TXT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // Read-only: no writing, no deleting; reading still works.
    EXPECT_EQ(CreateFileW(L"C:\\a.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(L"C:\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE h = openForRead(L"C:\\a.txt");
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // Hidden only: CREATE_ALWAYS without the hidden attribute is refused, as on Windows.
    ASSERT_TRUE(SetFileAttributesW(L"C:\\a.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(L"C:\\a.txt"), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(CreateFileW(L"C:\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Clears hidden so that the delete below starts from a plain file.
    ASSERT_TRUE(SetFileAttributesW(L"C:\\a.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(L"C:\\a.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(L"C:\\a.txt"));
    EXPECT_FALSE(PathFileExistsW(L"C:\\a.txt"));

    WIN32_FILE_ATTRIBUTE_DATA info;
    writeFile(host(L"C:\\dir\\five.bin"), "12345");
    ASSERT_TRUE(GetFileAttributesExW(L"C:\\dir\\five.bin", GetFileExInfoStandard, &info));
    // Sizes are split into two 32-bit halves; for a file this small the low half is the whole
    // size.
    EXPECT_EQ(info.nFileSizeLow, 5u);
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
}

TEST(FilesTest, FoldersAndExistence) {
    // One call makes one level: the folder a does not exist yet, so b has no parent to go into.
    EXPECT_FALSE(CreateDirectoryW(L"C:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\a", nullptr));
    EXPECT_FALSE(CreateDirectoryW(L"C:\\A", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\a\\b", nullptr));
    writeFile(host(L"C:\\a\\b\\f.txt"), "x");

    EXPECT_TRUE(PathFileExistsW(L"C:\\a\\b\\F.TXT"));
    EXPECT_TRUE(PathFileExistsW(L"C:\\a\\b"));
    // The result is the directory attribute itself and not 1, so callers should test it for
    // nonzero and not compare it with TRUE.
    EXPECT_EQ(PathIsDirectoryW(L"C:\\a\\b"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(PathIsDirectoryW(L"C:\\a\\b\\f.txt"));
    EXPECT_FALSE(PathIsDirectoryW(L"C:\\a\\nothing"));

    // The folder still holds f.txt; a refused removal must leave both in place for the checks that
    // follow.
    EXPECT_FALSE(RemoveDirectoryW(L"C:\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Each call refuses the other's kind with its own code: removing a file as a folder gives
    // ERROR_DIRECTORY, deleting a folder as a file gives ERROR_ACCESS_DENIED.
    EXPECT_FALSE(RemoveDirectoryW(L"C:\\a\\b\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFileW(L"C:\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileW(L"C:\\a\\b\\f.txt"));
    EXPECT_FALSE(DeleteFileW(L"C:\\a\\b\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryW(L"C:\\a\\b"));
    // The parent still exists, so the missing last name gives ERROR_FILE_NOT_FOUND and not the
    // path error.
    EXPECT_FALSE(RemoveDirectoryW(L"C:\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FilesTest, FindWithWildcardsWithoutCase) {
    writeFile(host(L"C:\\list\\Alpha.JSON"), "1");
    writeFile(host(L"C:\\list\\beta.json"), "22");
    writeFile(host(L"C:\\list\\gamma.txt"), "333");
    writeFile(host(L"C:\\list\\Sub\\inner.json"), "");
    using V = std::vector<std::wstring>;
    // The dot entries come first, then the names ordered without case; plain character order would
    // put Sub before beta.json.
    EXPECT_EQ(findAll(L"C:\\list\\*"),
              (V{L".", L"..", L"Alpha.JSON", L"beta.json", L"gamma.txt", L"Sub"}));
    EXPECT_EQ(findAll(L"C:\\LIST\\*.json"), (V{L"Alpha.JSON", L"beta.json"}));
    // The question mark stands for one character, here the b.
    EXPECT_EQ(findAll(L"C:\\list\\?ETA.*"), (V{L"beta.json"}));
    // By the Windows rule *.* matches names without a dot too, so Sub is listed.
    EXPECT_EQ(findAll(L"C:\\list\\*.*"),
              (V{L".", L"..", L"Alpha.JSON", L"beta.json", L"gamma.txt", L"Sub"}));
    // A pattern without wildcards finds the one entry, and the name comes back as it is stored,
    // not as it was asked for.
    EXPECT_EQ(findAll(L"C:\\list\\GAMMA.TXT"), (V{L"gamma.txt"}));
    EXPECT_EQ(findAll(L"C:\\list\\beta.json"), (V{L"beta.json"}));
    // Naming a folder lists the folder itself; its content needs a pattern below it, as in the
    // next check.
    EXPECT_EQ(findAll(L"C:\\list\\Sub"), (V{L"Sub"}));
    EXPECT_EQ(findAll(L"C:\\list\\sub\\*.json"), (V{L"inner.json"}));

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(L"C:\\list\\g*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The first result arrives with FindFirstFileW itself, so its size and attributes can be read
    // without a FindNextFileW call.
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    FindClose(h);
    h = FindFirstFileW(L"C:\\list\\s*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // An existing folder without a match gives the file error, a missing folder the path error.
    EXPECT_EQ(FindFirstFileW(L"C:\\list\\*.xml", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(L"C:\\nolist\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The drive's root lists no "." and "..".
    for (const auto& name : findAll(L"C:\\*"))
        EXPECT_NE(name, L".");
}

TEST(FilesTest, FileTimesRoundTrip) {
    writeFile(host(L"C:\\t.txt"), "x");
    // The third field is the weekday, so 5 is Friday and 13 is the day of the month.
    SYSTEMTIME st = {2015, 3, 5, 13, 9, 5, 7, 250};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    HANDLE h = CreateFileW(L"C:\\t.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, &ft, &ft, &ft));
    CloseHandle(h);

    h = openForRead(L"C:\\t.txt");
    FILETIME write, access;
    // Times the caller does not want are passed as null; here the creation time is left out.
    ASSERT_TRUE(GetFileTime(h, nullptr, &access, &write));
    CloseHandle(h);
    EXPECT_EQ(platform::fileTimeValue(write), platform::fileTimeValue(ft));
    EXPECT_EQ(platform::fileTimeValue(access), platform::fileTimeValue(ft));

    WIN32_FIND_DATAW data;
    // The same time is read a second way, through a directory search, which has to agree with what
    // the handle reported.
    h = FindFirstFileW(L"C:\\t.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &back));
    EXPECT_EQ(back.wYear, 2015);
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 13);
    EXPECT_EQ(back.wHour, 9);
    EXPECT_EQ(back.wMinute, 5);
    EXPECT_EQ(back.wSecond, 7);
    // The milliseconds survive, so the stored time is finer than whole seconds.
    EXPECT_EQ(back.wMilliseconds, 250);

    // A read-only handle cannot set times.
    h = openForRead(L"C:\\t.txt");
    EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &ft));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST(FilesTest, CopyAndMove) {
    writeFile(host(L"C:\\src.txt"), "source");
    writeFile(host(L"C:\\dst.txt"), "old");
    // TRUE as the last argument means fail if the destination exists; the old content must survive
    // the refusal.
    EXPECT_FALSE(CopyFileW(L"C:\\src.txt", L"C:\\dst.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(readFile(host(L"C:\\dst.txt")), "old");
    EXPECT_TRUE(CopyFileW(L"C:\\src.txt", L"C:\\dst.txt", FALSE));
    EXPECT_EQ(readFile(host(L"C:\\dst.txt")), "source");
    EXPECT_FALSE(CopyFileW(L"C:\\none.txt", L"C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // The copy keeps the last-write time and the read-only attribute.
    SetFileAttributesW(L"C:\\src.txt", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(CopyFileW(L"C:\\src.txt", L"C:\\ro.txt", TRUE));
    EXPECT_EQ(GetFileAttributesW(L"C:\\ro.txt"), FILE_ATTRIBUTE_READONLY);
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    GetFileAttributesExW(L"C:\\src.txt", GetFileExInfoStandard, &a);
    GetFileAttributesExW(L"C:\\ro.txt", GetFileExInfoStandard, &b);
    // The two halves of each time are compared as one value.
    EXPECT_EQ(platform::fileTimeValue(a.ftLastWriteTime),
              platform::fileTimeValue(b.ftLastWriteTime));
    // FALSE allows replacing an existing file, but not one marked read-only.
    EXPECT_FALSE(CopyFileW(L"C:\\dst.txt", L"C:\\ro.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A hidden destination is refused too, and keeps its content.
    writeFile(host(L"C:\\hidden.txt"), "kept");
    ASSERT_TRUE(SetFileAttributesW(L"C:\\hidden.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(CopyFileW(L"C:\\dst.txt", L"C:\\hidden.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(host(L"C:\\hidden.txt")), "kept");

    // A source held open for writing cannot be copied.
    HANDLE h = CreateFileW(L"C:\\dst.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    // The open handle shares reading, yet the copy fails, because the copy in turn does not accept
    // a file that someone has open for writing.
    EXPECT_FALSE(CopyFileW(L"C:\\dst.txt", L"C:\\other.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);

    // An existing target gives ERROR_ALREADY_EXISTS from a move, where a copy reports
    // ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileExW(L"C:\\dst.txt", L"C:\\ro.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileExW(L"C:\\dst.txt", L"C:\\moved.txt", 0));
    EXPECT_FALSE(PathFileExistsW(L"C:\\dst.txt"));
    // The content is "source" because the earlier copy replaced the "old" that dst.txt began with.
    EXPECT_EQ(readFile(host(L"C:\\moved.txt")), "source");
    writeFile(host(L"C:\\new.txt"), "new");
    ASSERT_TRUE(MoveFileExW(L"C:\\new.txt", L"C:\\moved.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(readFile(host(L"C:\\moved.txt")), "new");
    // A rename that only changes the letter case.
    ASSERT_TRUE(MoveFileExW(L"C:\\moved.txt", L"C:\\Moved.TXT", 0));
    // One entry shows that the file was renamed and not duplicated, and its spelling shows that
    // the new case was stored.
    EXPECT_EQ(findAll(L"C:\\moved.*"), (std::vector<std::wstring>{L"Moved.TXT"}));
}

TEST(FilesTest, FaultsFailTheNextOpenAndCutAWriteShort) {
    // The subject limits the fault to matching paths. It matches part of the path without regard
    // to case, so "victim" catches C:\\Victim.txt.
    platform::faults::Fault f;
    f.error = ERROR_ACCESS_DENIED;
    f.subject = L"victim";
    platform::faults::arm("CreateFileW", f);
    HANDLE other =
        CreateFileW(L"C:\\other.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);  // another subject is not touched
    CloseHandle(other);
    EXPECT_EQ(CreateFileW(L"C:\\Victim.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The open of other.txt did not count, and the matching open used the fault up, which is why
    // the next open of that name succeeds.
    EXPECT_EQ(platform::faults::firedCount("CreateFileW"), 1u);
    HANDLE h = CreateFileW(L"C:\\victim.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);  // only the next one failed
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    platform::faults::Fault shortWrite;
    // No error is set here, so the call reports success while storing 3 of the 6 bytes; callers
    // have to look at the count.
    shortWrite.partialBytes = 3;
    platform::faults::arm("WriteFile", shortWrite);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
    EXPECT_EQ(written, 3u);
    platform::faults::Fault fail;
    fail.error = ERROR_DISK_FULL;
    // One write passes before the fault fires, so "g" is stored and "h" fails.
    fail.skip = 1;
    platform::faults::arm("WriteFile", fail);
    EXPECT_TRUE(WriteFile(h, "g", 1, &written, nullptr));
    EXPECT_FALSE(WriteFile(h, "h", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    CloseHandle(h);
    // "abc" is left of the shortened write and "g" follows it: the pointer moved by the 3 bytes
    // stored, not by the 6 asked for.
    EXPECT_EQ(readFile(host(L"C:\\victim.txt")), "abcg");
}

TEST(FilesTest, SystemAndShellFolders) {
    wchar_t buf[MAX_PATH];
    // A successful call returns the length without the NUL, here 3+7+1+8=19.
    EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
    EXPECT_STREQ(buf, L"C:\\Windows\\System32");
    EXPECT_EQ(GetSystemDirectoryW(buf, 5), 20u);  // too small: the size needed, with the NUL
    EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
    EXPECT_STREQ(buf, L"C:\\Windows");

    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf),
              S_OK);
    EXPECT_STREQ(buf, L"C:\\ProgramData");
    EXPECT_TRUE(PathIsDirectoryW(buf));
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, buf, CSIDL_FONTS, TRUE));
    EXPECT_STREQ(buf, L"C:\\Windows\\Fonts");
    // An unknown folder number is refused with an error code.
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7777, nullptr, SHGFP_TYPE_CURRENT, buf), E_INVALIDARG);

    wchar_t temp[MAX_PATH], name[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // A unique of 0 asks for a free number and has the file created, which is why it exists just
    // below.
    UINT n = GetTempFileNameW(temp, L"qivs", 0, name);
    ASSERT_NE(n, 0u);
    EXPECT_TRUE(PathFileExistsW(name));
    // Three characters of the prefix are kept, so "qivs" becomes "qiv", directly after the
    // folder's separator.
    EXPECT_NE(std::wstring(name).find(L"\\qiv"), std::wstring::npos);
}

}  // namespace

// The size goes in as the buffer's capacity and comes out as the room needed. The path has 14
// characters, so with the NUL the answer is 15, and a null buffer is a way to ask for it.
TEST(FilesTest, AllUsersProfileFolderWithTheSizeProtocol) {
    DWORD size = 0;
    EXPECT_FALSE(GetAllUsersProfileDirectoryW(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 15u);
    wchar_t buffer[15];
    // Room for the characters but not for the NUL: one short, so the call must refuse.
    size = 14;
    EXPECT_FALSE(GetAllUsersProfileDirectoryW(buffer, &size));
    EXPECT_EQ(size, 15u);
    // The failed call has just set size to 15, which matches the buffer, so it can be passed on
    // unchanged.
    EXPECT_TRUE(GetAllUsersProfileDirectoryW(buffer, &size));
    EXPECT_EQ(std::wstring(buffer), L"C:\\ProgramData");
    // Without a size there is neither a capacity to check nor a place for the answer, so this is a
    // bad parameter and not a small buffer.
    EXPECT_FALSE(GetAllUsersProfileDirectoryW(buffer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
