// Path tests of the shell's light-weight utilities.
#pragma once

#include <windef.h>

extern "C" {
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
}
