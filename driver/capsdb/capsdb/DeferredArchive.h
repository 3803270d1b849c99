// A model store's archive, opened on its first read. A store whose model list and document
// sums are shared under the file's mark often reads nothing from it, and each open walks the
// whole path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/FileMark.h"
#include "common/foundation/ZipArchive.h"

class DeferredArchive : public ZipArchive {
  public:
    // The mark is the one the store took of the file and shares its findings under.
    DeferredArchive(std::wstring path, const FileMark& mark);

    // Opens the file now if it has not tried yet; false when it is missing or not an archive.
    bool opens();
    // Whether what was read can be shared under the store's mark: the file was opened and
    // still had that mark when it was.
    bool readUnderMark() const { return archive_ && markHeld_; }

    std::vector<std::wstring> listNames() override;
    ArchiveIndex getIndex() override;
    DateTime getEntryTime(const std::wstring& name) override;
    bool readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes) override;
    bool read(const std::wstring& name, std::vector<unsigned char>& bytes) override;
    // The path is given at construction; another file is never opened.
    bool openFile(const std::wstring& path) override;
    std::wstring currentEntryName() override;

  private:
    ZipArchive* archive();

    std::wstring path_;
    FileMark mark_;
    bool tried_ = false;
    bool markHeld_ = false;
    std::unique_ptr<ZipArchive> archive_;
};
