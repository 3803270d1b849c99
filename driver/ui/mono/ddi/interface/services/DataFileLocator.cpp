#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

#include <map>
#include <mutex>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"

namespace {

// Entries the archive does not hold while no local copy lies where it would: every hook
// manager of a job looks for the same listed modules, each time through the path locks of the
// archive's time and the copy. Kept by local path, archive layer and entry; one answers while
// the archive keeps the mark it had before it was searched and the copy is still not there.
std::mutex missingLock;

std::map<std::wstring, FileMark>& missingEntries() {
    static std::map<std::wstring, FileMark> missing;
    return missing;
}

std::wstring missingKey(const std::wstring& path, const LocalStorage::ReadOnly& archive,
                        const std::wstring& folder, const std::wstring& name) {
    return path + L"|" + archive.layerKey() + L"|" + folder + L"|" + name;
}

bool knownMissing(const std::wstring& key, const std::wstring& archiveFile,
                  const std::wstring& path) {
    FileMark seen;
    {
        std::lock_guard<std::mutex> guard(missingLock);
        auto hit = missingEntries().find(key);
        if (hit == missingEntries().end())
            return false;
        seen = hit->second;
    }
    return seen.sameAs(FileMark::of(archiveFile)) && !FileMark::of(path).present;
}

void rememberMissing(const std::wstring& key, const FileMark& archive, const std::wstring& path) {
    if (!archive.present || FileMark::of(path).present)
        return;
    std::lock_guard<std::mutex> guard(missingLock);
    missingEntries()[key] = archive;
}

}  // namespace

DataFileLocator::DataFileLocator(CriticalSectionLock* lock, HMODULE module, PrinterHandle* printer,
                                 const std::wstring& archivePath, const std::wstring& archiveKind)
    : lock_(lock),
      module_(module),
      printer_(printer),
      archivePath_(archivePath),
      archiveKind_(archiveKind) {}

DataFileLocator::~DataFileLocator() = default;

void DataFileLocator::openArchiveStorage() {
    if (!lock_ || !printer_ || (!localFolder_.empty() && storage_))
        return;
    const std::wstring driverName = printer_->getDriverName();
    localFolder_ =
        LocalStorage::makeFolderPath(driverName, L"_common", true) + archiveKind_ + L"\\";
    ExtensionInfo extensions(module_, printer_);
    storage_.reset(LocalStorage::create(driverName, getPrinterDirectoryName(printer_, lock_),
                                        archivePath_, extensions.getNames(), archiveKind_));
}

std::wstring DataFileLocator::findFile(const std::wstring& folder, const std::wstring& name) {
    openArchiveStorage();
    if (!storage_ || !storage_->getReadOnly())
        return std::wstring();
    std::wstring path = localFolder_;
    if (!folder.empty())
        path += LocalStorage::nativeFolder(folder);
    path += name;

    const std::shared_ptr<LocalStorage::ReadOnly> archive = storage_->getReadOnly();
    const std::wstring key = missingKey(path, *archive, folder, name);
    if (knownMissing(key, archive->archiveFile(), path))
        return std::wstring();
    // Marked before the search, so that an archive replaced meanwhile is searched again.
    const FileMark archiveMark = FileMark::of(archive->archiveFile());
    const DateTime archiveTime = archive->getArchiveTime();
    if (StorageFileAccess::exists(path) && StorageFileAccess::getFileTimeOf(path) == archiveTime)
        return path;
    std::vector<unsigned char> bytes;
    if (!archive->readFile(bytes, folder, name, L"")) {
        rememberMissing(key, archiveMark, path);
        return std::wstring();
    }
    if (!StorageFileAccess::writeFile(path, bytes) ||
        !StorageFileAccess::setFileTime(path, archiveTime))
        return std::wstring();
    return path;
}
