// The file pointer of a handle: each open has its own, a duplicate shares it, and reads,
// writes, seeks and SetEndOfFile all meet at it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/core/root.h"
#include "platform/testing/TempRoot.h"

namespace {

using platform::testing::readFile;
using platform::testing::writeFile;

// Sharing both reading and writing lets a test hold several opens of one path at once; OPEN_ALWAYS
// creates the file when it is missing.
HANDLE openBoth(const wchar_t* path) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns the bytes actually read, so the result is shorter near the end of the file and empty at
// it. The thread test uses the empty result to stop.
std::string readSome(HANDLE h, DWORD count) {
    std::string bytes(count, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, &bytes[0], count, &got, nullptr));
    bytes.resize(got);
    return bytes;
}

void writeText(HANDLE h, const std::string& bytes) {
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    EXPECT_EQ(put, bytes.size());
}

// Returns the new place; a distance of 0 from FILE_CURRENT reads the pointer without moving it.
LONGLONG seek(HANDLE h, LONGLONG distance, DWORD method) {
    LARGE_INTEGER to, now;
    to.QuadPart = distance;
    EXPECT_TRUE(SetFilePointerEx(h, to, &now, method)) << distance << " " << method;
    return now.QuadPart;
}

TEST(FilePointer, EachOpenHasItsOwnAndADuplicateSharesIt) {
    writeFile(platform::hostPath(L"C:\\p.txt"), "0123456789");
    HANDLE a = openBoth(L"C:\\p.txt");
    HANDLE b = openBoth(L"C:\\p.txt");
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readSome(a, 3), "012");
    EXPECT_EQ(readSome(b, 2), "01");
    EXPECT_EQ(readSome(a, 2), "34");
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), a, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    // The first open has read 3 and 2 bytes, so the duplicate starts at 5; its two bytes move the
    // shared pointer to 7, where the original handle goes on.
    EXPECT_EQ(readSome(dup, 2), "56");
    EXPECT_EQ(readSome(a, 1), "7");
    // A write through one open is read through the other at its own place.
    writeText(b, "xy");
    // The second open stood at 2, so xy replaces the digits 2 and 3, while the first open's
    // pointer stays at 8.
    EXPECT_EQ(seek(a, 0, FILE_CURRENT), 8);
    EXPECT_EQ(seek(a, 2, FILE_BEGIN), 2);
    EXPECT_EQ(readSome(a, 3), "xy4");
    CloseHandle(dup);
    CloseHandle(b);
    CloseHandle(a);
}

TEST(FilePointer, SeeksFromEachBaseAndPastTheEnd) {
    HANDLE h = openBoth(L"C:\\s.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    writeText(h, "abcdef");
    // The rows depend on their order, since a FILE_CURRENT row starts where the row before it
    // stopped: 2, then 2+3=5, then 5-4=1. The end is at 6, so FILE_END plus 4 gives 10 without
    // making the file longer.
    struct {
        LONGLONG distance;
        DWORD method;
        LONGLONG place;
    } cases[] = {
        {2, FILE_BEGIN, 2}, {3, FILE_CURRENT, 5}, {-4, FILE_CURRENT, 1}, {-1, FILE_END, 5},
        {0, FILE_END, 6},   {4, FILE_END, 10},    {0, FILE_CURRENT, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seek(h, c.distance, c.method), c.place) << c.distance << " " << c.method;
    // A refused seek leaves the pointer where it was.
    LARGE_INTEGER to;
    // From place 10, a move of -11 would land at -1.
    to.QuadPart = -11;
    EXPECT_FALSE(SetFilePointerEx(h, to, nullptr, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(seek(h, 0, FILE_CURRENT), 10);
    // A write past the end leaves a gap of zeros; SetEndOfFile cuts at the pointer.
    writeText(h, "Z");
    // The length 11 is given because the literal holds NULs: 6 letters, 4 zeros for places 6 to 9,
    // and the Z at 10.
    EXPECT_EQ(readFile(platform::hostPath(L"C:\\s.bin")), std::string("abcdef\0\0\0\0Z", 11));
    EXPECT_EQ(seek(h, 3, FILE_BEGIN), 3);
    ASSERT_TRUE(SetEndOfFile(h));
    // The file now ends at 3, exactly where the pointer stands, so nothing is left to read.
    EXPECT_EQ(readSome(h, 4), "");
    EXPECT_EQ(seek(h, 0, FILE_END), 3);
    CloseHandle(h);
    EXPECT_EQ(readFile(platform::hostPath(L"C:\\s.bin")), "abc");
}

TEST(FilePointer, AnAppendOnlyOpenWritesAtTheEnd) {
    writeFile(platform::hostPath(L"C:\\log.txt"), "one");
    HANDLE h = CreateFileW(L"C:\\log.txt", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The handle has append access without plain write access, so this seek must not affect where
    // the write lands; otherwise the file would become "two".
    seek(h, 0, FILE_BEGIN);
    writeText(h, "two");
    CloseHandle(h);
    EXPECT_EQ(readFile(platform::hostPath(L"C:\\log.txt")), "onetwo");
}

TEST(FilePointer, ThreadsReadingOneHandleEachGetOtherBytes) {
    std::string bytes;
    for (int i = 0; i < 4000; ++i)
        bytes.push_back(static_cast<char>('a' + i % 26));
    writeFile(platform::hostPath(L"C:\\t.bin"), bytes);
    HANDLE h = openBoth(L"C:\\t.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The strings exist before the threads start and the vector is not resized later, so the
    // references the threads hold stay valid.
    std::vector<std::string> got(4);
    std::vector<std::thread> threads;
    for (auto& piece : got)
        threads.emplace_back([&h, &piece] {
            for (std::string chunk; !(chunk = readSome(h, 10)).empty();)
                piece += chunk;
        });
    for (auto& t : threads)
        t.join();
    size_t total = 0;
    for (const auto& piece : got)
        total += piece.size();
    // If two reads took the same place, bytes would be counted twice and the total would pass
    // 4000; a skipped place would leave it short. Which thread got which bytes is left open.
    EXPECT_EQ(total, bytes.size());
    CloseHandle(h);
}

}  // namespace
