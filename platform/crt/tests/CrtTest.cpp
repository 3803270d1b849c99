// The run time's secure open, path splitter, full path and formats over the machine's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wincrt.h>
#include <windows.h>

#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

std::string hostOf(const wchar_t* path) {
    return platform::hostPath(path);
}

// Writes through text-mode streams, then checks the raw bytes on the host and reads them back in
// both modes. The second open fails only because the first stream still holds the file.
TEST(CrtTest, SecureOpenAppendsInTextModeAndSharesWithNobody) {
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "C:\\log.txt", "a+"), 0);
    fputs("one\ntwo\n", file);
    FILE* second = nullptr;
    EXPECT_EQ(fopen_s(&second, "C:\\log.txt", "a+"), EACCES);
    EXPECT_EQ(second, nullptr);
    // fopen_s returns an errno value, but the error of CreateFileW can still be read behind it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Closing flushes the text and gives up the handle; the next open would be refused without it.
    fclose(file);
    ASSERT_EQ(fopen_s(&file, "C:\\log.txt", "a"), 0);
    fputs("three\n", file);
    fclose(file);
    EXPECT_EQ(platform::testing::readFile(hostOf(L"C:\\log.txt")), "one\r\ntwo\r\nthree\r\n");

    ASSERT_EQ(fopen_s(&file, "C:\\log.txt", "r"), 0);
    char line[32];
    ASSERT_TRUE(fgets(line, sizeof line, file));
    EXPECT_STREQ(line, "one\n");
    fclose(file);
    ASSERT_EQ(fopen_s(&file, "C:\\log.txt", "rb"), 0);
    ASSERT_TRUE(fgets(line, sizeof line, file));
    // The same line as above with its "\r" still there, which shows that the translation belongs
    // to the mode and not to the file.
    EXPECT_STREQ(line, "one\r\n");
    fclose(file);

    EXPECT_EQ(fopen_s(&file, "C:\\Missing\\log.txt", "a+"), ENOENT);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // parseMode knows no 'x' as first letter, so this fails before any file is opened.
    EXPECT_EQ(fopen_s(&file, "C:\\log.txt", "x"), EINVAL);
}

// Line ends that straddle the run time's reads still read as one "\n".
TEST(CrtTest, TextReadsJoinCarriageReturnsAcrossReads) {
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        bytes += std::string(static_cast<size_t>(i % 7), 'x') + "\r\n";
        expected += std::string(static_cast<size_t>(i % 7), 'x') + "\n";
    }
    // A "\r" without "\n" must survive, both in the middle and as the last byte, where readStream
    // waits for a byte that never comes.
    bytes += "lone\rcr\r";
    expected += "lone\rcr\r";
    platform::testing::writeFile(hostOf(L"C:\\text.txt"), bytes);
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, "C:\\text.txt", "r"), 0);
    std::string read;
    char chunk[37];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        read.append(chunk, n);
    fclose(file);
    EXPECT_EQ(read, expected);
}

TEST(CrtTest, SplitPathParts) {
    // The cases cover a drive without a folder, a dot inside a folder name, a network path whose
    // server and share count as folder, two dots in a name, and an empty path.
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"C:\\Drivers\\X64\\Model.inf", "C:", "\\Drivers\\X64\\", "Model", ".inf"},
        {"C:Model", "C:", "", "Model", ""},
        {"a/b.c/name", "", "a/b.c/", "name", ""},
        {"\\\\server\\share\\x.tar.gz", "", "\\\\server\\share\\", "x.tar", ".gz"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // These are the sizes _splitpath assumes for its buffers.
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // A folder too long for its buffer empties every part.
    const std::string longPath = "C:\\" + std::string(300, 'd') + "\\x.inf";
    // The buffers start as "x" so that an empty one proves it was cleared. The folder has 302
    // characters, too many for _MAX_DIR, while "C:" fits and is copied first, so drive shows the
    // clearing after a partial result.
    char drive[_MAX_DRIVE] = "x", dir[_MAX_DIR] = "x", fname[_MAX_FNAME] = "x", ext[_MAX_EXT] = "x";
    EXPECT_EQ(_splitpath_s(longPath.c_str(), drive, sizeof drive, dir, sizeof dir, fname,
                           sizeof fname, ext, sizeof ext),
              ERANGE);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(fname, "");
    EXPECT_STREQ(ext, "");
}

TEST(CrtTest, FullPathsAndTheCurrentFolder) {
    // x is a file, and writing it also makes the folders above it; the refused change of folder
    // further down depends on both.
    platform::testing::writeFile(hostOf(L"C:\\Program\\DrvInst\\x"), "");
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for other tests.
    char before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program"));
    char now[MAX_PATH];
    // On success the count leaves out the NUL, 10 for "C:\Program"; with a buffer too small it is
    // the size needed, NUL included, hence 11 below.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, now), 10u);
    EXPECT_STREQ(now, "C:\\Program");
    EXPECT_EQ(GetCurrentDirectoryA(5, now), 11u);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\Program\\DrvInst\\x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\Nowhere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Relative names of the file calls follow the current folder.
    EXPECT_NE(GetFileAttributesA("DrvInst\\x"), INVALID_FILE_ATTRIBUTES);

    // Each case is resolved against "C:\Program". "..\..\.." asks for more levels than there are
    // and stops at the root; "D:rel" names another drive and so starts at that drive's root.
    struct Case {
        const char* relative;
        const char* full;
    } cases[] = {
        {"DrvInst", "C:\\Program\\DrvInst"},
        {"..\\Other\\.\\a.ini", "C:\\Other\\a.ini"},
        {"..\\..\\..", "C:\\"},
        {"\\Top\\a", "C:\\Top\\a"},
        {"D:\\x/y\\", "D:\\x\\y\\"},
        {"C:rel", "C:\\Program\\rel"},
        {"D:rel", "D:\\rel"},
        {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
    };
    for (const Case& c : cases) {
        char full[_MAX_PATH];
        ASSERT_NE(_fullpath(full, c.relative, sizeof full), nullptr) << c.relative;
        EXPECT_STREQ(full, c.full) << c.relative;
    }
    char small[8];
    // "C:\Program\DrvInst" needs 19 bytes with its NUL, so 8 are refused.
    EXPECT_EQ(_fullpath(small, "DrvInst", sizeof small), nullptr);
    // With a null buffer the length 0 is ignored and the result comes from malloc.
    char* allocated = _fullpath(nullptr, "a", 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "C:\\Program\\a");
    free(allocated);
    SetCurrentDirectoryA(before);
}

// The short form of a path is expected to be the long path itself. The lengths follow the same
// rule as for the current folder: without the NUL on success, with it when the buffer is too
// small.
TEST(CrtTest, ShortPathsAnswerTheLongPathOrTellWhatIsMissing) {
    platform::testing::writeFile(hostOf(L"C:\\Program Files\\Setup\\Resource.ini"), "");
    char buffer[MAX_PATH];
    const char* path = "C:\\Program Files\\Setup\\Resource.ini";
    EXPECT_EQ(GetShortPathNameA(path, buffer, sizeof buffer), strlen(path));
    EXPECT_STREQ(buffer, path);
    EXPECT_EQ(GetShortPathNameA(path, buffer, 4), strlen(path) + 1);
    // A missing file in a folder that exists and a missing folder must give different errors.
    EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\Setup\\Missing.ini", buffer, sizeof buffer),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetShortPathNameA("C:\\Missing\\Resource.ini", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(PathIsRelativeA("DrvInst"));
    EXPECT_TRUE(PathIsRelativeA("..\\DrvInst"));
    EXPECT_TRUE(PathIsRelativeA(""));
    EXPECT_FALSE(PathIsRelativeA("C:\\DrvInst"));
    // Not relative by this function, although _fullpath resolves such a name against the current
    // folder of the drive.
    EXPECT_FALSE(PathIsRelativeA("C:DrvInst"));
    EXPECT_FALSE(PathIsRelativeA("\\DrvInst"));
    EXPECT_FALSE(PathIsRelativeA("\\\\server\\share"));
}

TEST(CrtTest, FormatsTakeTheRunTimesSizes) {
    char buffer[64];
    // The formats reach the C library as "%llX", "%lld", "%u" and "%zu". The value of ten hex
    // digits would lose its top if the 64-bit size were dropped.
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "[%I64X] [%I64d] [%I32u] [%Iu]", 0xABCDEF0123ull,
                        -5ll, 7u, static_cast<size_t>(9)),
              25);
    EXPECT_STREQ(buffer, "[ABCDEF0123] [-5] [7] [9]");
    // Seven characters cannot fit in 4 bytes, so the text from the call before must be gone too.
    EXPECT_EQ(sprintf_s(buffer, 4, "%s", "toolong"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(_stricmp("ClusSvc", "CLUSSVC"), 0);
    // Lower case is compared, 'a' with 'b'; by raw bytes "B" would come before "a".
    EXPECT_LT(_stricmp("a", "B"), 0);
}

}  // namespace
