// ANSI folder and shell path calls, free disk space and the process environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <windows.h>

#include "platform/testing/Machine.h"

// The call cuts the buffer in place, so each row starts from a fresh copy. A share's root is
// server plus share without a trailing separator, and a relative path fails and leaves an empty
// string.
TEST(AnsiShell, StripToRootAndAppend) {
    struct Case {
        const char* path;
        const char* root;
        BOOL result;
    } cases[] = {{"C:\\Windows\\System32", "C:\\", TRUE},
                 {"C:", "C:", TRUE},
                 {"\\\\server\\share\\a\\b", "\\\\server\\share", TRUE},
                 {"\\a\\b", "\\", TRUE},
                 {"relative\\b", "", FALSE}};
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        strcpy(buffer, c.path);
        EXPECT_EQ(PathStripToRootA(buffer), c.result) << c.path;
        EXPECT_STREQ(buffer, c.root) << c.path;
    }
    char path[MAX_PATH] = "C:\\";
    EXPECT_TRUE(PathAppendA(path, "TEMP"));
    EXPECT_STREQ(path, "C:\\TEMP");
    // The leading separator of the added part does not restart the path at the root; it merges
    // into the single one between the parts.
    EXPECT_TRUE(PathAppendA(path, "\\qivsopt.pjl"));
    EXPECT_STREQ(path, "C:\\TEMP\\qivsopt.pjl");
    // MAX_PATH letters cannot fit in a MAX_PATH buffer even without the folder before them, and
    // the refusal must leave the earlier path as it was.
    std::string longName(MAX_PATH, 'a');
    EXPECT_FALSE(PathAppendA(path, longName.c_str()));
    EXPECT_STREQ(path, "C:\\TEMP\\qivsopt.pjl");
}

TEST(AnsiShell, CreateDirectoryExMakesEveryLevel) {
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "C:\\ProgramData\\VELMO\\temp\\", nullptr),
              static_cast<int>(ERROR_SUCCESS));
    EXPECT_NE(GetFileAttributesA("C:\\ProgramData\\VELMO\\temp") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A folder already there is reported as an error code, so a caller that just wants the folder
    // to exist has to accept this result as well.
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "C:\\ProgramData\\VELMO\\temp", nullptr),
              static_cast<int>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "VELMO\\temp", nullptr),
              static_cast<int>(ERROR_BAD_PATHNAME));
    HANDLE f = CreateFileA("C:\\ProgramData\\file", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(f);
    // A file in the folder's place has a code of its own, apart from the one for an existing
    // folder.
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "C:\\ProgramData\\file", nullptr),
              static_cast<int>(ERROR_FILE_EXISTS));
    EXPECT_NE(SHCreateDirectoryExA(nullptr, "C:\\ProgramData\\file\\below", nullptr),
              static_cast<int>(ERROR_SUCCESS));
    char folder[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder), S_OK);
    EXPECT_STREQ(folder, "C:\\ProgramData");
    EXPECT_EQ(GetWindowsDirectoryA(folder, MAX_PATH), 10u);
    EXPECT_STREQ(folder, "C:\\Windows");
    // Success returns the 10 characters without the NUL, while a buffer that is too small returns
    // the 11 needed with it; a result not below the buffer size therefore means nothing usable was
    // copied.
    EXPECT_EQ(GetWindowsDirectoryA(folder, 5), 11u);
}

TEST(AnsiShell, FindFilesListsAnsiNames) {
    CreateDirectoryA("C:\\spool", nullptr);
    for (const char* name : {"C:\\spool\\QMF03051407_00012.00000", "C:\\spool\\QDF1.00001",
                             "C:\\spool\\qmf01010000_00001.00000"}) {
        CloseHandle(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    WIN32_FIND_DATAA data;
    // The pattern matches without regard to case and leaves out QDF1.00001. The expected order is
    // by name ignoring case, so qmf0101 comes before QMF0305 although it was created last.
    HANDLE search = FindFirstFileA("C:\\spool\\QMF*.*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::string names = data.cFileName;
    while (FindNextFileA(search, &data))
        names += std::string(" ") + data.cFileName;
    FindClose(search);
    EXPECT_EQ(names, "qmf01010000_00001.00000 QMF03051407_00012.00000");
}

TEST(AnsiShell, DiskFreeSpaceFollowsTheMachineSetting) {
    platform::setMachineSetting(L"DiskFreeBytes", L"104857600");
    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, &total, &free));
    EXPECT_EQ(avail.QuadPart, 104857600ull);
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &clusters));
    // The cast comes first so that the product is computed in 64 bits; the three DWORDs multiplied
    // alone could wrap.
    EXPECT_EQ(static_cast<unsigned long long>(sectors) * bytes * freeClusters, 104857600ull);
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\nowhere", &avail, nullptr, nullptr));
    HMODULE kernel32 = LoadLibraryA("kernel32.dll");
    EXPECT_NE(GetProcAddress(kernel32, "GetDiskFreeSpaceExA"), nullptr);
    FreeLibrary(kernel32);
}

// The variable is set in one letter case and read in another. Its value has 16 characters, so a
// buffer of 16 lacks room for the NUL and the call returns 17, the size needed.
TEST(AnsiShell, EnvironmentNamesWithoutCaseAndExpansion) {
    ASSERT_TRUE(SetEnvironmentVariableA("QivsTestTemp", "C:\\Users\\me\\Temp"));
    char value[64];
    EXPECT_EQ(GetEnvironmentVariableA("QIVSTESTTEMP", value, sizeof(value)), 16u);
    EXPECT_STREQ(value, "C:\\Users\\me\\Temp");
    EXPECT_EQ(GetEnvironmentVariableA("QIVSTESTTEMP", value, 16), 17u);
    EXPECT_EQ(GetEnvironmentVariableA("QIVS_NO_SUCH", value, sizeof(value)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    // Unknown names and a lone percent sign stay as text. In the last row the percent sign that
    // closes the unknown name also opens the next one, so QIVSTESTTEMP is still expanded.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"%qivstesttemp%\\qivs.log", "C:\\Users\\me\\Temp\\qivs.log"},
                 {"%QIVS_NO_SUCH%\\a", "%QIVS_NO_SUCH%\\a"},
                 {"100%", "100%"},
                 {"%QIVS_NO_SUCH%QIVSTESTTEMP%", "%QIVS_NO_SUCHC:\\Users\\me\\Temp"}};
    for (const Case& c : cases) {
        char out[128];
        const DWORD n = ExpandEnvironmentStringsA(c.in, out, sizeof(out));
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(n, strlen(c.out) + 1) << c.in;
    }
    char tiny[4] = "xyz";
    // 16 characters and the NUL make 17; with too little room the buffer keeps its old content.
    EXPECT_EQ(ExpandEnvironmentStringsA("%QIVSTESTTEMP%", tiny, sizeof(tiny)), 17u);
    EXPECT_STREQ(tiny, "xyz");
    // A null value removes the variable, whichever letter case named it when it was set.
    SetEnvironmentVariableA("QIVSTESTTEMP", nullptr);
    EXPECT_EQ(GetEnvironmentVariableA("QivsTestTemp", value, sizeof(value)), 0u);
}
