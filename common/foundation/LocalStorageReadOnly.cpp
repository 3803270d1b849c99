#include "common/foundation/LocalStorageReadOnly.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "common/foundation/ByteBuffer.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"

const wchar_t* const LocalStorage::ReadOnly::baseOnly = L"\\/:*\"<>|";

namespace {

const uint64_t indexCapacity = 65536;
const wchar_t* const extensionFolder = L"extension/";

}  // namespace

LocalStorage::ReadOnly::~ReadOnly() = default;

std::shared_ptr<LocalStorage::ReadOnly> LocalStorage::ReadOnly::create(
    const std::wstring& archivePath, const std::vector<std::wstring>& extensionNames,
    const std::wstring& commonFolder, const std::wstring& archiveKind) {
    try {
        std::shared_ptr<ReadOnly> layer(new ReadOnly);
        auto access = std::make_shared<ArchiveFileAccess>();
        if (!archivePath.empty())
            access->archivePath = archivePath;
        layer->fileAccess_ = access;
        // An empty name has no variants of its own: it is left out once here.
        for (const auto& extension : extensionNames) {
            if (!extension.empty())
                layer->extensionNames_.push_back(extension);
        }
        layer->commonFolder_ = commonFolder;
        layer->archiveKind_ = archiveKind;
        return layer;
    } catch (...) {
        return nullptr;
    }
}

std::wstring LocalStorage::ReadOnly::lookupEntry(const std::wstring& folder,
                                                 const std::wstring& name,
                                                 const std::wstring& extension) {
    // Made in one string: each document read looks up its base and every variant.
    std::wstring path;
    path.reserve(std::wcslen(extensionFolder) + extension.size() + folder.size() + name.size() + 7);
    if (!extension.empty()) {
        path += extensionFolder;
        path += extension;
        path += L'/';
    }
    const size_t folderStart = path.size();
    path += folder;
    std::replace(path.begin() + folderStart, path.end(), L'\\', L'/');
    if (!folder.empty() && path.back() != L'/')
        path += L'/';
    LocalStorage::appendDocumentFileName(path, name);
    StringUtil::lowerAsciiInPlace(path);
    return path;
}

std::wstring LocalStorage::ReadOnly::indexPath() const {
    return commonFolder_ + archiveKind_ + L"_index.dat";
}

DateTime LocalStorage::ReadOnly::getArchiveTime() {
    if (!fileAccess_)
        return DateTime();
    return fileAccess_->getFileTime(L"");
}

// The index file when it carries the archive's time.
bool LocalStorage::ReadOnly::readIndexFile(const std::wstring& path, const DateTime& archiveTime) {
    Bytes bytes;
    if (!StorageFileAccess::readFileOfTime(path, archiveTime, bytes))
        return false;
    ByteBuffer buffer;
    if (!buffer.loadChecked(bytes))
        return false;
    uint64_t count = 0;
    if (!buffer.readU64(count) || count == 0)
        return false;
    auto index = std::make_shared<ArchiveIndex>();
    for (uint64_t i = 0; i < count; ++i) {
        std::wstring entry;
        ZipEntryPos position{};
        if (!buffer.readString(entry))
            return false;
        if (!buffer.readU32(position.directoryPosition))
            return false;
        if (!buffer.readU32(position.entryNumber))
            return false;
        index->emplace(std::move(entry), position);
    }
    index_ = std::move(index);
    return true;
}

namespace {

// Entry indexes kept for the process, by index file: every layer of every capability database
// object of a job reads the same index. One answers while both the archive and the index file
// keep the marks they had before the index was found current and read. The readers hold the
// one index and read it only: a copy for each was most of a warm load.
using SharedIndexes = MarkedShares<std::shared_ptr<const ArchiveIndex>, 2>;
SharedIndexes& sharedIndexes() {
    static SharedIndexes indexes;
    return indexes;
}

}  // namespace

void LocalStorage::ReadOnly::loadIndex() {
    if (index_ && !index_->empty())
        return;
    std::wstring path = indexPath();
    const SharedIndexes::Marks marks = {FileMark::of(archiveFile()), FileMark::of(path)};
    if (sharedIndexes().take(path, marks, index_) && index_ && !index_->empty())
        return;
    index_.reset();
    DateTime archiveTime = getArchiveTime();
    if (readIndexFile(path, archiveTime)) {
        sharedIndexes().keep(path, marks, index_);
        return;
    }
    // Stale, missing or damaged: rebuild from the archive's directory.
    auto rebuilt = std::make_shared<const ArchiveIndex>(fileAccess_ ? fileAccess_->getIndex()
                                                                    : ArchiveIndex());
    index_ = rebuilt;
    ByteBuffer buffer;
    if (!buffer.allocate(indexCapacity))
        return;
    uint64_t count = rebuilt->size();
    buffer.putU64(&count);
    for (const auto& entry : *rebuilt) {
        buffer.writeString(entry.first);
        buffer.putU32(&entry.second.directoryPosition);
        buffer.putU32(&entry.second.entryNumber);
    }
    buffer.finish();
    // Only a file that now holds this index may carry the archive's time: an older index
    // stamped after a failed write would be trusted by the next layer.
    if (StorageFileAccess::writeFile(path, buffer.bytes()))
        StorageFileAccess::setFileTime(path, archiveTime);
}

std::optional<ZipEntryPos> LocalStorage::ReadOnly::lookup(const std::wstring& entryPath) const {
    if (!index_)
        return std::nullopt;
    auto hit = index_->find(entryPath);
    if (hit == index_->end())
        return std::nullopt;
    return hit->second;
}

std::optional<ZipEntryPos> LocalStorage::ReadOnly::findEntry(const std::wstring& folder,
                                                             const std::wstring& name,
                                                             const std::wstring& selector) {
    try {
        loadIndex();
        if (selector == baseOnly)
            return lookup(lookupEntry(folder, name, L""));
        if (!selector.empty())
            return lookup(lookupEntry(folder, name, selector));
        if (auto base = lookup(lookupEntry(folder, name, L"")))
            return base;
        for (const auto& extension : extensionNames_) {
            if (auto variant = lookup(lookupEntry(folder, name, extension)))
                return variant;
        }
    } catch (...) {
    }
    return std::nullopt;
}

bool LocalStorage::ReadOnly::readFile(Bytes& bytes, const std::wstring& folder,
                                      const std::wstring& name, const std::wstring& selector) {
    try {
        bytes.clear();
        auto entry = findEntry(folder, name, selector.empty() ? baseOnly : selector);
        if (entry && fileAccess_ && fileAccess_->readAt(*entry, bytes))
            return true;
        if (selector.empty()) {
            for (const auto& extension : extensionNames_) {
                if (readFile(bytes, folder, name, extension))
                    return true;
            }
        }
        bytes.clear();
    } catch (...) {
        bytes.clear();
    }
    return false;
}

std::vector<std::optional<LocalStorage::Bytes>> LocalStorage::ReadOnly::readVariants(
    const std::wstring& folder, const std::wstring& name) {
    std::vector<std::optional<ZipEntryPos>> positions;
    positions.push_back(findEntry(folder, name, baseOnly));
    for (const auto& extension : extensionNames_)
        positions.push_back(findEntry(folder, name, extension));
    const bool anyFound = std::any_of(positions.begin(), positions.end(),
                                      [](const auto& position) { return position.has_value(); });
    if (!fileAccess_ || !anyFound)  // the archive is opened only for what it holds
        return std::vector<std::optional<Bytes>>(positions.size());
    return fileAccess_->readEach(positions);
}

bool LocalStorage::ReadOnly::readAllVariants(std::vector<Bytes>& variants,
                                             const std::wstring& folder, const std::wstring& name) {
    try {
        bool found = false;
        for (std::optional<Bytes>& variant : readVariants(folder, name)) {
            if (variant) {
                variants.push_back(std::move(*variant));
                found = true;
            }
        }
        return found;
    } catch (...) {
        return false;
    }
}

bool LocalStorage::ReadOnly::mergeDocument(Json::Value& result, const std::wstring& folder,
                                           const std::wstring& fileName) {
    std::vector<std::optional<Bytes>> variants;
    try {
        variants = readVariants(folder, fileName);
    } catch (...) {
        return false;
    }
    bool found = false;
    std::wstring messages;
    if (variants[0]) {
        if (!LocalStorage::parseText(*variants[0], result, messages)) {
            LocalStorage::showSyntaxError(LocalStorage::nativeFolder(folder) + fileName, messages);
            return false;
        }
        found = true;
    }
    for (size_t i = 0; i < extensionNames_.size(); ++i) {
        if (!variants[i + 1])
            continue;
        const std::wstring& extension = extensionNames_[i];
        Json::Value overlay;
        if (!LocalStorage::parseText(*variants[i + 1], overlay, messages)) {
            LocalStorage::showSyntaxError(LocalStorage::nativeFolder(extensionFolder + extension) +
                                              LocalStorage::nativeFolder(folder) + fileName,
                                          messages);
            return false;
        }
        JsonHelper::merge(result, overlay);
        found = true;
    }
    return found;
}

namespace {

// Merged documents kept for the process, by archive file, extension list and document: every
// capability database object of a job opens its own layer over the same archive. One answers
// while the archive keeps the mark it had before it was read; broken documents are not kept,
// so their error is shown each time as before.
MarkedShares<Json::Value, 1>& sharedDocuments() {
    static MarkedShares<Json::Value, 1> documents;
    return documents;
}

}  // namespace

std::wstring LocalStorage::ReadOnly::archiveFile() const {
    return fileAccess_ ? fileAccess_->archivePath : L"";
}

std::wstring LocalStorage::ReadOnly::layerKey() const {
    std::wstring key = archiveFile();
    for (const auto& extension : extensionNames_)
        key += L"|" + extension;
    return key;
}

std::wstring LocalStorage::ReadOnly::sharedKey(const std::wstring& documentKey) const {
    return layerKey() + L"|" + documentKey;
}

Json::Value* LocalStorage::ReadOnly::getDocument(const std::wstring& folder,
                                                 const std::wstring& name) {
    if (name.empty())
        return nullptr;
    std::wstring key = LocalStorage::documentKey(folder, name);
    auto hit = documentCache_.find(key);
    if (hit != documentCache_.end())
        return &hit->second;
    const MarkedShares<Json::Value, 1>::Marks mark = {FileMark::of(archiveFile())};
    const std::wstring shared = sharedKey(key);
    Json::Value merged;
    if (sharedDocuments().take(shared, mark, merged))
        return &(documentCache_[key] = std::move(merged));
    if (!mergeDocument(merged, folder, LocalStorage::documentFileName(name)))
        return nullptr;
    sharedDocuments().keep(shared, mark, merged);
    return &(documentCache_[key] = std::move(merged));
}

void LocalStorage::ReadOnly::listFiles(std::vector<std::wstring>& names,
                                       const std::wstring& prefix) {
    if (!fileAccess_)
        return;
    names = fileAccess_->list(prefix);
}
