// Version resources of files (version.dll): the size, the block and the values in it.
#pragma once

#include <windef.h>

extern "C" {

// The size of the file's version block; 0 (with the last error) when the file has none.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// "\VarFileInfo\Translation" (language and code page words) and
// "\StringFileInfo\<language><code page>\<name>" (a string; the length counts its NUL).
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
}
