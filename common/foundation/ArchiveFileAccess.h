// One zip archive presented as a read-only file access: documents are read the same way
// whether they come from the archive or from the file system. A small archive is read once and
// shared by every access of the module while its file keeps its size and write time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/foundation/FileAccess.h"
#include "common/foundation/ZipArchive.h"

class ArchiveFileAccess : public FileAccess {
  public:
    ArchiveFileAccess() = default;
    explicit ArchiveFileAccess(const std::wstring& path) : archivePath(path) {}
    ~ArchiveFileAccess() override = default;

    // Entry names beginning with the prefix (lower case, "/" separators); all for "".
    std::vector<std::wstring> list(const std::wstring& prefix) override;
    bool read(const std::wstring& name, std::vector<unsigned char>& bytes) override;
    // The archive is never written.
    bool write(const std::wstring& name, const std::vector<unsigned char>& bytes) override;
    // The archive file's own time (UTC) for "", else the entry's stored time.
    DateTime getFileTime(const std::wstring& name) override;

    ArchiveIndex getIndex();
    bool readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes);
    // The entries at the positions given, from one opening of the archive: one answer per
    // position, absent for no position or a failed read.
    std::vector<std::optional<std::vector<unsigned char>>> readEach(
        const std::vector<std::optional<ZipEntryPos>>& positions);

    // The Windows path of the archive file.
    std::wstring archivePath;
};
