#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "common/foundation/DateTime.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"

namespace {

// What the last search of an entry found, while it can stand: every hook manager of a job
// looks for the same listed modules, each time through the path locks of the archive's time
// and the copy. Kept by local path, archive layer and entry, with the marks the archive and
// the copy had before that search: an entry the archive lacks answers "" while the archive
// keeps its mark and no copy is there; a current copy answers its path while both keep their
// marks (the copy's mark then still holds the archive's time).
struct Seen {
    FileMark archive;
    FileMark copy;  // not present for an entry the archive lacks
};

std::mutex seenLock;

std::map<std::wstring, Seen>& seenEntries() {
    static std::map<std::wstring, Seen> seen;
    return seen;
}

std::wstring seenKey(const std::wstring& path, const LocalStorage::ReadOnly& archive,
                     const std::wstring& folder, const std::wstring& name) {
    return path + L"|" + archive.layerKey() + L"|" + folder + L"|" + name;
}

// The answer the last search gave while archive and copy are as they were then.
std::optional<bool> seenCurrent(const std::wstring& key, const FileMark& archive,
                                const FileMark& copy) {
    std::lock_guard<std::mutex> guard(seenLock);
    auto hit = seenEntries().find(key);
    if (hit == seenEntries().end() || !hit->second.archive.sameAs(archive))
        return std::nullopt;
    if (!hit->second.copy.present && !copy.present)
        return false;
    if (hit->second.copy.sameAs(copy))
        return true;
    return std::nullopt;
}

void remember(const std::wstring& key, const FileMark& archive, const FileMark& copy) {
    if (!archive.present)
        return;
    std::lock_guard<std::mutex> guard(seenLock);
    seenEntries()[key] = Seen{archive, copy};
}

// Folder and name come from module settings, layouts and scripts: a copy may only land inside
// the copy folder, so a leading separator and every piece that is not one plain entry ("..",
// ".", a drive or stream colon) refuse the entry. Empty pieces ("a//b", "lib/") join nothing.
bool staysInside(const std::wstring& relative) {
    if (!relative.empty() && (relative[0] == L'\\' || relative[0] == L'/'))
        return false;
    const std::wstring path = StringUtil::normalizeSeparators(relative, L'/');
    for (const std::wstring& piece : StringUtil::split(path, L"/", false)) {
        if (!piece.empty() && !StringUtil::isPlainPathPart(piece))
            return false;
    }
    return true;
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
    if (name.empty() || !staysInside(folder) || !staysInside(name))
        return std::wstring();
    openArchiveStorage();
    if (!storage_ || !storage_->getReadOnly())
        return std::wstring();
    std::wstring path = localFolder_;
    if (!folder.empty())
        path += LocalStorage::nativeFolder(folder);
    path += name;

    const std::shared_ptr<LocalStorage::ReadOnly> archive = storage_->getReadOnly();
    const std::wstring key = seenKey(path, *archive, folder, name);
    // Marked before the search, so that a file written meanwhile is searched again.
    const FileMark archiveMark = FileMark::of(archive->archiveFile());
    const FileMark copyMark = FileMark::of(path);
    if (const std::optional<bool> found = seenCurrent(key, archiveMark, copyMark))
        return *found ? path : std::wstring();
    const DateTime archiveTime = archive->getArchiveTime();
    if (StorageFileAccess::exists(path) && StorageFileAccess::getFileTimeOf(path) == archiveTime) {
        remember(key, archiveMark, copyMark);
        return path;
    }
    std::vector<unsigned char> bytes;
    if (!archive->readFile(bytes, folder, name, L"")) {
        if (!copyMark.present && !FileMark::of(path).present)
            remember(key, archiveMark, FileMark());
        return std::wstring();
    }
    if (!StorageFileAccess::writeFile(path, bytes) ||
        !StorageFileAccess::setFileTime(path, archiveTime))
        return std::wstring();
    return path;
}
