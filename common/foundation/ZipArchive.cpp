#include "common/foundation/ZipArchive.h"

#include <minizip/unzip.h>

#include <cstring>
#include <exception>
#include <utility>

#include <windows.h>

#include "common/foundation/StringUtil.h"
#include "common/foundation/ZipFileFunctions.h"

namespace {

constexpr size_t kNameBufferSize = 260;
constexpr unsigned kReadChunk = 2048;
constexpr unsigned long kFolderAttribute = 0x10;

}  // namespace

ZipArchive* ZipArchive::open(const std::wstring& path) {
    ZipArchive* archive = nullptr;
    try {
        archive = new ZipArchive();
        if (archive->openFile(path))
            return archive;
    } catch (...) {
    }
    delete archive;
    return nullptr;
}

std::wstring ZipArchive::normalizeName(const std::wstring& name) {
    std::wstring n = StringUtil::replaceChar(name, L'\\', L'/');
    if (n.compare(0, 2, L"./") == 0) {
        n.erase(0, 2);
    } else if (!n.empty() && n[0] == L'/') {
        n.erase(0, 1);
    }
    return StringUtil::toLowerAscii(n);
}

ZipArchive::~ZipArchive() {
    if (handle_) {
        unzCloseCurrentFile(handle_);
        unzClose(handle_);
    }
}

bool ZipArchive::openFile(const std::wstring& path) {
    try {
        if (handle_)
            return false;
        std::string ansi = StringUtil::wideToAnsi(path);
        if (ansi.empty())
            return false;
        zlib_filefunc64_def functions = zipFileFunctions();
        handle_ = unzOpen2_64(ansi.c_str(), &functions);
        return handle_ != nullptr;
    } catch (...) {
        return false;
    }
}

bool ZipArchive::openBytes(const std::vector<unsigned char>& bytes) {
    if (handle_)
        return false;
    zlib_filefunc64_def functions = memoryZipFileFunctions(&bytes);
    handle_ = unzOpen2_64("", &functions);
    return handle_ != nullptr;
}

std::wstring ZipArchive::currentEntryName() {
    try {
        if (!handle_)
            return std::wstring();
        unz_file_info64 info{};
        char name[kNameBufferSize] = {};
        if (unzGetCurrentFileInfo64(handle_, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return std::wstring();
        }
        // A name that does not fit the buffer would come back cut and could stand for another
        // entry; such entries are left out.
        if (info.size_filename >= kNameBufferSize)
            return std::wstring();
        // A stored name holding a zero byte would read as its first part and answer for
        // another entry.
        if (std::memchr(name, 0, info.size_filename) != nullptr)
            return std::wstring();
        if ((info.external_fa & 0xFF & kFolderAttribute) != 0)
            return std::wstring();
        return StringUtil::toLowerAscii(StringUtil::ansiToWide(std::string(name)));
    } catch (...) {
        return std::wstring();
    }
}

// Built whole before it is kept: an archive shared by later calls must not keep half an index.
void ZipArchive::buildIndex() {
    index_.clear();
    if (!handle_)
        return;
    ArchiveIndex index;
    for (int err = unzGoToFirstFile(handle_); err == UNZ_OK; err = unzGoToNextFile(handle_)) {
        std::wstring name = currentEntryName();
        if (name.empty())
            continue;
        unz_file_pos pos{};
        if (unzGetFilePos(handle_, &pos) != UNZ_OK)
            continue;
        ZipEntryPos entry;
        entry.directoryPosition = static_cast<uint32_t>(pos.pos_in_zip_directory);
        entry.entryNumber = static_cast<uint32_t>(pos.num_of_file);
        // The name as stored (lower case only): an entry whose stored name merely normalises to
        // another's must not answer for it. The first entry keeps a name.
        index.emplace(name, entry);
    }
    index_ = std::move(index);
}

std::vector<std::wstring> ZipArchive::listNames() {
    std::vector<std::wstring> names;
    try {
        if (index_.empty())
            buildIndex();
        names.reserve(index_.size());
        for (const auto& entry : index_)
            names.push_back(entry.first);
    } catch (...) {
        names.clear();
    }
    return names;
}

ArchiveIndex ZipArchive::getIndex() {
    try {
        if (index_.empty())
            buildIndex();
        return index_;
    } catch (...) {
        return ArchiveIndex();
    }
}

bool ZipArchive::locate(const std::wstring& normalizedName) {
    // The directory is walked from its start and the wanted name compared with each stored
    // name as it stands (case aside), so the walk finds the entry the index would. Folders and
    // unreadable entries have no name and match nothing.
    if (normalizedName.empty())
        return false;
    for (int err = unzGoToFirstFile(handle_); err == UNZ_OK; err = unzGoToNextFile(handle_)) {
        if (currentEntryName() == normalizedName)
            return true;
    }
    return false;
}

DateTime ZipArchive::getEntryTime(const std::wstring& name) {
    DateTime time;
    try {
        if (!handle_ || !locate(normalizeName(name)))
            return time;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return time;
        }
        time.year = static_cast<uint16_t>(info.tmu_date.tm_year);
        time.month = static_cast<uint16_t>(info.tmu_date.tm_mon + 1);
        time.day = static_cast<uint16_t>(info.tmu_date.tm_mday);
        time.hour = static_cast<uint16_t>(info.tmu_date.tm_hour);
        time.minute = static_cast<uint16_t>(info.tmu_date.tm_min);
        time.second = static_cast<uint16_t>(info.tmu_date.tm_sec);
    } catch (...) {
        return DateTime();
    }
    return time;
}

bool ZipArchive::readCurrent(std::vector<unsigned char>& bytes) {
    const size_t before = bytes.size();
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // The stated size is bounded before anything is inflated, and the inflation stops once it
    // passes that size: a small archive must not blow up into gigabytes.
    if (info.uncompressed_size > entryLimit_)
        return false;
    if (unzOpenCurrentFile(handle_) != UNZ_OK)
        return false;
    unsigned char chunk[kReadChunk];
    int got = 0;
    uint64_t total = 0;
    try {
        while ((got = unzReadCurrentFile(handle_, chunk, kReadChunk)) > 0) {
            total += static_cast<uint64_t>(got);
            if (total > info.uncompressed_size)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    } catch (...) {
        unzCloseCurrentFile(handle_);
        bytes.resize(before);
        return false;
    }
    // A damaged entry (an inflate error, content whose check value does not match, or data that
    // ends before or runs past the size the directory gives, which minizip does not check) is
    // not handed out as if it had been read.
    int closed = unzCloseCurrentFile(handle_);
    if (got < 0 || closed != UNZ_OK || total != info.uncompressed_size) {
        bytes.resize(before);
        return false;
    }
    return true;
}

bool ZipArchive::readAt(const ZipEntryPos& position, std::vector<unsigned char>& bytes) {
    try {
        if (!handle_)
            return false;
        unz_file_pos pos{};
        pos.pos_in_zip_directory = position.directoryPosition;
        pos.num_of_file = position.entryNumber;
        if (unzGoToFilePos(handle_, &pos) != UNZ_OK)
            return false;
        return readCurrent(bytes);
    } catch (...) {
        return false;
    }
}

bool ZipArchive::read(const std::wstring& name, std::vector<unsigned char>& bytes) {
    try {
        bytes.clear();
        if (!handle_)
            return false;
        std::wstring normalized = normalizeName(name);
        if (!index_.empty()) {
            auto it = index_.find(normalized);
            return it != index_.end() && readAt(it->second, bytes);
        }
        if (!locate(normalized))
            return false;
        return readCurrent(bytes);
    } catch (...) {
        bytes.clear();
        return false;
    }
}
