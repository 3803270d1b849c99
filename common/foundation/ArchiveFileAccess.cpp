#include "common/foundation/ArchiveFileAccess.h"

#include <memory>
#include <utility>

#include "common/foundation/CallMemo.h"
#include "common/foundation/StorageFileAccess.h"

namespace {

// Every operation opens the archive anew, so a replaced archive file is seen by the next call
// and several threads may use one file access.
std::unique_ptr<ZipArchive> openArchive(const std::wstring& path) {
    return std::unique_ptr<ZipArchive>(ZipArchive::open(path));
}

}  // namespace

std::vector<std::wstring> ArchiveFileAccess::list(const std::wstring& prefix) {
    try {
        auto zip = openArchive(archivePath);
        if (!zip)
            return {};
        std::vector<std::wstring> names = zip->listNames();
        if (prefix.empty())
            return names;
        const std::wstring wanted = ZipArchive::normalizeName(prefix);
        std::vector<std::wstring> found;
        for (const std::wstring& name : names) {
            if (name.compare(0, wanted.size(), wanted) == 0)
                found.push_back(name);
        }
        return found;
    } catch (...) {
        return {};
    }
}

bool ArchiveFileAccess::read(const std::wstring& name, std::vector<unsigned char>& bytes) {
    try {
        auto zip = openArchive(archivePath);
        return zip && zip->read(name, bytes);
    } catch (...) {
        return false;
    }
}

bool ArchiveFileAccess::write(const std::wstring&, const std::vector<unsigned char>&) {
    return false;
}

DateTime ArchiveFileAccess::getFileTime(const std::wstring& name) {
    try {
        // Never written by the driver: every layer of a call asks the same time.
        if (name.empty())
            return CallMemo::time(L"archive|" + archivePath,
                                  [this] { return StorageFileAccess::getFileTimeOf(archivePath); });
        auto zip = openArchive(archivePath);
        return zip ? zip->getEntryTime(name) : DateTime();
    } catch (...) {
        return DateTime();
    }
}

std::vector<std::optional<std::vector<unsigned char>>> ArchiveFileAccess::readEach(
    const std::vector<std::optional<ZipEntryPos>>& positions) {
    std::vector<std::optional<std::vector<unsigned char>>> found(positions.size());
    try {
        auto zip = openArchive(archivePath);
        for (size_t i = 0; zip && i < positions.size(); ++i) {
            std::vector<unsigned char> bytes;
            if (positions[i] && zip->readAt(*positions[i], bytes))
                found[i] = std::move(bytes);
        }
    } catch (...) {
    }
    return found;
}

ArchiveIndex ArchiveFileAccess::getIndex() {
    try {
        auto zip = openArchive(archivePath);
        return zip ? zip->getIndex() : ArchiveIndex();
    } catch (...) {
        return ArchiveIndex();
    }
}

bool ArchiveFileAccess::readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes) {
    try {
        auto zip = openArchive(archivePath);
        return zip && zip->readAt(position, bytes);
    } catch (...) {
        return false;
    }
}
