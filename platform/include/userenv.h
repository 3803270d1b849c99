// User profiles: the all-users profile folder is the machine's common application-data folder
// (C:\ProgramData).
#pragma once

#include <windef.h>

extern "C" {
// *size is in characters; a buffer that is missing or too small gets FALSE,
// ERROR_INSUFFICIENT_BUFFER and the size needed (with the NUL) in *size.
BOOL GetAllUsersProfileDirectoryW(LPWSTR profileDir, LPDWORD size);
}
