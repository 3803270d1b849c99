// File mappings and the ANSI file calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// Opens without sharing, so a test closes its handle before it goes on to the file by other means.
// The default disposition empties an existing file; pass OPEN_EXISTING to keep the content.
HANDLE openReadWrite(const char* name, DWORD disposition = CREATE_ALWAYS) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads the host's file directly, so the check does not depend on the file calls under test.
std::string hostContent(const wchar_t* name) {
    return platform::testing::readFile(platform::hostPath(name));
}

TEST(FileMapping, ViewWritesReachTheFileAndALargerMappingExtendsIt) {
    HANDLE file = openReadWrite("C:\\mapped.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file is new and empty; asking for 8192 bytes is what gives it its length.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 8192));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "head", 4);
    // 8188 + 4 = 8192, so this writes the last four bytes of the view.
    std::memcpy(view + 8188, "tail", 4);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address is no longer a view after the first call, so a second unmap must fail.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
    CloseHandle(file);
    const std::string content = hostContent(L"C:\\mapped.bin");
    ASSERT_EQ(content.size(), 8192u);
    EXPECT_EQ(content.substr(0, 4), "head");
    EXPECT_EQ(content.substr(8188), "tail");
}

TEST(FileMapping, WholeFileViewShowsItsContent) {
    platform::testing::writeFile(platform::rootDirectory() + "/data.bin", "0123456789");
    HANDLE file = openReadWrite("C:\\data.bin", OPEN_EXISTING);
    // A size of 0 takes the file's own size, and a length of 0 in MapViewOfFile runs to the end of
    // the mapping.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 10), "0123456789");
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
}

TEST(FileMapping, EmptyFilesAndBadRequestsMapNothing) {
    HANDLE file = openReadWrite("C:\\empty.bin");
    // Size 0 means the file's size, which is 0 here, and an empty mapping is refused.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    // A read-only mapping cannot extend the empty file to 16 bytes.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 16, nullptr);
    EXPECT_EQ(mapping, nullptr);
    mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 16, nullptr);
    ASSERT_NE(mapping, nullptr);
    // One byte more than the 16 of the mapping.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 17), nullptr);
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr),
              nullptr);
    // The same request on an empty file succeeded above, so the null below comes from the armed
    // fault.
    platform::faults::arm("CreateFileMapping");
    file = openReadWrite("C:\\fault.bin");
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 16, nullptr), nullptr);
    CloseHandle(file);
}

TEST(AnsiFileNames, NamesAreTextOfTheAnsiCodePage) {
    HANDLE file = openReadWrite("C:\\caf\xe9.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "x", 1, &written, nullptr);
    CloseHandle(file);
    // Byte E9 in the ANSI name must become U+00E9 in the file's real name, so the wide name finds
    // what the ANSI call wrote.
    EXPECT_EQ(hostContent(L"C:\\caf\u00e9.txt"), "x");
    EXPECT_NE(GetFileAttributesA("C:\\caf\xe9.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileA("C:\\caf\xe9.txt"));
    EXPECT_EQ(GetFileAttributesA("C:\\caf\xe9.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA(nullptr));
}

}  // namespace
