// File tests of the data layer.
#pragma once

#include <string>

namespace FileUtil {

// Whether the file opens for reading (shared for reading); the handle is closed at once.
bool isReadable(const std::wstring& path);

}  // namespace FileUtil
