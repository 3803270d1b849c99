// Internals of the file service shared by its sources (not part of the API).
#pragma once

#include <sys/stat.h>

#include <string>

#include <windows.h>

namespace platform {

// Windows attributes of a path from its lstat and stat records.
DWORD attributesOf(const struct stat& lst, const struct stat& st);
// Sets read-only and hidden on a path; false with errno set when the change fails.
bool applyAttributes(const std::string& host, DWORD attributes);
DWORD errorFromErrno(int err, bool creating);
// True when no open of the file refuses to share the given access kinds (1 read, 2 write,
// 4 delete).
bool sharingAllows(const std::string& host, unsigned want);
// CreateFileW without its fault point.
HANDLE openFile(LPCWSTR fileName, DWORD access, DWORD share, DWORD disposition, DWORD flags);

}  // namespace platform
