// The driver data archive (kind "cfz", named by the module setting Archive_FileName) as a
// read-only file access; the data layer's databases read their JSON metadata through it. The
// archive is opened for each operation only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/FileAccess.h"

class ArchiveFileAccess;
class CriticalSectionLock;

class CfzAccess : public FileAccess {
  public:
    // Null when it cannot be made. A null module gives an accessor without an archive, which
    // finds nothing.
    static CfzAccess* create(HMODULE module, CriticalSectionLock* context);
    ~CfzAccess() override;

    std::vector<std::wstring> list(const std::wstring& prefix) override;
    // False for an empty name, without touching the archive.
    bool read(const std::wstring& name, std::vector<unsigned char>& bytes) override;
    // The archive is never written.
    bool write(const std::wstring& name, const std::vector<unsigned char>& bytes) override;
    // The entry's time; for an empty name the archive file's own; 0-01-01 00:00:00 without an
    // archive.
    DateTime getFileTime(const std::wstring& name) override;

  private:
    CfzAccess(HMODULE module, CriticalSectionLock* context);

    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] CriticalSectionLock* context_;  // kept for the holder, not used
    std::unique_ptr<ArchiveFileAccess> archive_;
};
