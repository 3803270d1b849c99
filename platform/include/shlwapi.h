// Path tests of the shell's light-weight utilities.
#pragma once

#include <windef.h>

extern "C" {
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
// Shell file-name patterns: "*" any run, "?" one character, letters without case; several
// patterns may be joined by ";".
BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR pattern);
}
