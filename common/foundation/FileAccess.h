// Reading and writing named documents without knowing where they lie: on the file system
// (StorageFileAccess) or inside the driver's zip archive.
#pragma once

#include <string>
#include <vector>

#include "common/foundation/DateTime.h"

class FileAccess {
  public:
    virtual ~FileAccess() = default;
    // Names found under the prefix.
    virtual std::vector<std::wstring> list(const std::wstring& prefix) = 0;
    // True when the whole content of the named file was read into bytes.
    virtual bool read(const std::wstring& name, std::vector<unsigned char>& bytes) = 0;
    // True when the named file now holds exactly the bytes.
    virtual bool write(const std::wstring& name, const std::vector<unsigned char>& bytes) = 0;
    // Time stamp of the named file.
    virtual DateTime getFileTime(const std::wstring& name) = 0;
};
