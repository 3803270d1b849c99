// File helpers of the capability database module.
#pragma once

#include <string>

#include <windows.h>

namespace FileUtil {

// The file's last-write time as text: the FILETIME's high and then low 32 bits, each as a
// signed decimal number, joined without a separator. False (out unchanged) when the path is
// null, the file cannot be opened or its times cannot be read.
bool lastWriteTime(LPCWSTR path, std::wstring& out);

}  // namespace FileUtil
