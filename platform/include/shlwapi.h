// Path tests of the shell's light-weight utilities.
#pragma once

#include <windef.h>

extern "C" {
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
// Shell file-name patterns: "*" any run, "?" one character, letters without case; several
// patterns may be joined by ";".
BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR pattern);
// "C:\a\b" becomes "C:\", "\\server\share\a" "\\server\share"; FALSE (and an empty
// text) for a path without a root.
BOOL PathStripToRootA(LPSTR path);
// Joins with one backslash; FALSE when the result would not fit in MAX_PATH characters.
BOOL PathAppendA(LPSTR path, LPCSTR more);
// TRUE unless the path starts with a backslash or a drive letter and ":".
BOOL PathIsRelativeA(LPCSTR path);
}

// The version a library reports through its DllGetVersion export.
struct DLLVERSIONINFO {
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20, "DLLVERSIONINFO is 20 bytes");
constexpr DWORD DLLVER_PLATFORM_WINDOWS = 1;
constexpr DWORD DLLVER_PLATFORM_NT = 2;
typedef HRESULT (*DLLGETVERSIONPROC)(DLLVERSIONINFO* info);
