#include "common/foundation/ArchiveFileAccess.h"

#include <memory>
#include <mutex>
#include <utility>

#include <windows.h>

#include "common/foundation/CallMemo.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/StorageFileAccess.h"

namespace {

// An archive not kept in memory is opened anew by every operation, so a replaced archive file
// is seen by the next call and several threads may use one file access.
std::unique_ptr<ZipArchive> openArchive(const std::wstring& path) {
    return std::unique_ptr<ZipArchive>(ZipArchive::open(path));
}

// Archives up to this size are kept in memory with their opened directory: a job's layers open
// the driver archive a dozen times, and each opening scans the archive's last 64 KB for its
// directory records.
constexpr uint64_t kSharedArchiveLimit = 1024 * 1024;

// One archive file's bytes and the archive opened over them, used by one call at a time.
struct SharedArchive {
    std::vector<unsigned char> bytes;
    ZipArchive zip;
    std::mutex use;
};

// The shared archives by path, each answering while its file keeps the mark it had before it
// was read.
MarkedShares<std::shared_ptr<SharedArchive>, 1>& sharedArchives() {
    static MarkedShares<std::shared_ptr<SharedArchive>, 1> archives;
    return archives;
}

// The whole file as the archive's opening would read it (shared with other readers only);
// false for a missing or larger file or a short read.
bool readSmallFile(const std::wstring& path, uint64_t expected, std::vector<unsigned char>& bytes) {
    if (expected > kSharedArchiveLimit)
        return false;
    bytes.resize(static_cast<size_t>(expected));  // before the handle: nothing throws with it open
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool read = GetFileSizeEx(h, &size) && static_cast<uint64_t>(size.QuadPart) == expected;
    DWORD got = 0;
    if (read) {
        read = expected == 0 ||
               (ReadFile(h, bytes.data(), static_cast<DWORD>(expected), &got, nullptr) &&
                got == expected);
    }
    CloseHandle(h);
    return read;
}

std::shared_ptr<SharedArchive> sharedArchive(const std::wstring& path) {
    const MarkedShares<std::shared_ptr<SharedArchive>, 1>::Marks marks = {FileMark::of(path)};
    std::shared_ptr<SharedArchive> archive;
    if (!marks[0].present || sharedArchives().take(path, marks, archive))
        return archive;
    archive = std::make_shared<SharedArchive>();
    if (!readSmallFile(path, marks[0].size, archive->bytes) ||
        !archive->zip.openBytes(archive->bytes))
        return nullptr;
    sharedArchives().keep(path, marks, archive);
    return archive;
}

// Runs the use on the archive: the shared one when the file is small, else one opened for the
// call; null when it cannot be opened.
template <class Use>
auto withArchive(const std::wstring& path, Use use) -> decltype(use(nullptr)) {
    if (std::shared_ptr<SharedArchive> shared = sharedArchive(path)) {
        std::lock_guard<std::mutex> guard(shared->use);
        return use(&shared->zip);
    }
    auto zip = openArchive(path);
    return use(zip.get());
}

}  // namespace

std::vector<std::wstring> ArchiveFileAccess::list(const std::wstring& prefix) {
    try {
        std::vector<std::wstring> names = withArchive(archivePath, [](ZipArchive* zip) {
            return zip ? zip->listNames() : std::vector<std::wstring>();
        });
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
        return withArchive(archivePath,
                           [&](ZipArchive* zip) { return zip && zip->read(name, bytes); });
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
        return withArchive(archivePath, [&](ZipArchive* zip) {
            return zip ? zip->getEntryTime(name) : DateTime();
        });
    } catch (...) {
        return DateTime();
    }
}

std::vector<std::optional<std::vector<unsigned char>>> ArchiveFileAccess::readEach(
    const std::vector<std::optional<ZipEntryPos>>& positions) {
    std::vector<std::optional<std::vector<unsigned char>>> found(positions.size());
    try {
        withArchive(archivePath, [&](ZipArchive* zip) {
            for (size_t i = 0; zip && i < positions.size(); ++i) {
                std::vector<unsigned char> bytes;
                if (positions[i] && zip->readAt(*positions[i], bytes))
                    found[i] = std::move(bytes);
            }
            return true;
        });
    } catch (...) {
    }
    return found;
}

ArchiveIndex ArchiveFileAccess::getIndex() {
    try {
        return withArchive(archivePath,
                           [](ZipArchive* zip) { return zip ? zip->getIndex() : ArchiveIndex(); });
    } catch (...) {
        return ArchiveIndex();
    }
}

bool ArchiveFileAccess::readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes) {
    try {
        return withArchive(archivePath,
                           [&](ZipArchive* zip) { return zip && zip->readAt(position, bytes); });
    } catch (...) {
        return false;
    }
}
