#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"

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

    const DateTime archiveTime = storage_->getReadOnly()->getArchiveTime();
    if (StorageFileAccess::exists(path) && StorageFileAccess::getFileTimeOf(path) == archiveTime)
        return path;
    std::vector<unsigned char> bytes;
    if (!storage_->getReadOnly()->readFile(bytes, folder, name, L"") ||
        !StorageFileAccess::writeFile(path, bytes) ||
        !StorageFileAccess::setFileTime(path, archiveTime))
        return std::wstring();
    return path;
}
