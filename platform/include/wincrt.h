// The Windows C run time's own functions that the C library here lacks, with their documented
// rules. Paths are Windows paths in the ANSI code page.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include <windef.h>

typedef int errno_t;

constexpr size_t _MAX_PATH = 260;
constexpr size_t _MAX_DRIVE = 3;
constexpr size_t _MAX_DIR = 256;
constexpr size_t _MAX_FNAME = 256;
constexpr size_t _MAX_EXT = 256;

extern "C" {
// Opens a file of the machine as the run time does: modes "r", "w", "a" with "+", "b" and "t";
// text mode (the default) writes each "\n" as "\r\n" and reads "\r\n" as "\n". The file is
// shared with nobody while it is open (a second open fails with EACCES). On failure *file is
// null, the result is the errno value and the thread's last error is the open's.
errno_t fopen_s(FILE** file, const char* fileName, const char* mode);

// Splits a path into drive ("C:"), folder (with its final "\\" or "/"), name and extension
// (with its dot); a null buffer skips its part. A part that does not fit its buffer empties
// every buffer and gives ERANGE.
errno_t _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize,
                     char* fname, size_t fnameSize, char* ext, size_t extSize);
// The same with buffers of _MAX_DRIVE, _MAX_DIR, _MAX_FNAME and _MAX_EXT bytes.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// The absolute form of a path against the current directory (and the current folder of its
// drive), "." and ".." resolved; null when the result needs more than maxLength bytes. A null
// buffer gives a malloc'ed result.
char* _fullpath(char* absPath, const char* relPath, size_t maxLength);

// printf formatting with the run time's forms ("%I64d", "%I64X", "%I32u" and the like).
int _vscprintf(const char* format, va_list args);
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
int sprintf_s(char* buffer, size_t size, const char* format, ...);

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
}
