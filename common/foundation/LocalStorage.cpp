/*
 * Serves settings documents from a memory cache that fills on first use: the user's own file comes
 * first, then the read-only archive layer when that file cannot be read or parsed. Callers receive
 * pointers into the cache and edit the documents in place; the edits reach the user's file through
 * saveDocument. The byte-level file calls work beside the cache and do not refresh it, and bytes
 * the disk refuses stay in an in-memory store that reads consult next. Snapshots copy the whole
 * cache together with the temporary document, so restoring one replaces every cached document at
 * once.
 */
#include "common/foundation/LocalStorage.h"

#include <json/reader.h>
#include <json/writer.h>

#include <new>
#include <stdexcept>

#include <windows.h>

#include "common/foundation/FolderTree.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/SystemUtil.h"

namespace {

const wchar_t* const makerFolder = L"\\VELMO\\";
// documentKey uses the folder exactly as spelled, so the settings-set methods share this one
// spelling to reach the same cache entries.
const wchar_t* const shortcutFolder = L"gui/shortcut";

}  // namespace

// Leaves readOnly_ empty. Other methods use that pointer unchecked, so create fills it before it
// hands the object out.
LocalStorage::LocalStorage(const std::wstring& driverName, const std::wstring& printerDirectoryName)
    : driverName_(driverName), printerDirectoryName_(printerDirectoryName) {}

LocalStorage::~LocalStorage() = default;

LocalStorage* LocalStorage::create(const std::wstring& driverName,
                                   const std::wstring& printerDirectoryName,
                                   const std::wstring& archivePath,
                                   const std::vector<std::wstring>& extensionNames,
                                   const std::wstring& archiveKind) {
    // The unique_ptr frees the half-built object if a later step throws; on success the caller
    // takes ownership of the raw pointer.
    std::unique_ptr<LocalStorage> storage(new (std::nothrow)
                                              LocalStorage(driverName, printerDirectoryName));
    if (!storage)
        throw std::runtime_error("Bad Allocation : LocalStorage");
    std::wstring commonFolder = storage->getCommonFolder();
    // ReadOnly::create reports every failure as null, which becomes an exception here. The layer
    // keeps its index file in the common folder passed to it.
    storage->readOnly_ = ReadOnly::create(archivePath, extensionNames, commonFolder, archiveKind);
    if (!storage->readOnly_)
        throw std::runtime_error("Bad Allocation : LocalStorage::ReadOnly");
    return storage.release();
}

std::wstring LocalStorage::makeFolderPath(const std::wstring& driverName,
                                          const std::wstring& printerPart, bool leaveOutUser) {
    std::wstring path = SystemUtil::getCommonAppDataFolder() + makerFolder;
    if (!driverName.empty()) {
        path += StringUtil::escapeFileName(driverName) + L"\\";
        if (!printerPart.empty()) {
            path += StringUtil::escapeFileName(printerPart) + L"\\";
            if (!leaveOutUser) {
                path += StringUtil::escapeFileName(SystemUtil::getEffectiveUserName()) + L"\\";
            }
        }
    }
    return path;
}

std::wstring LocalStorage::documentFileName(const std::wstring& name) {
    std::wstring file;
    appendDocumentFileName(file, name);
    return file;
}

// A name without an extension is a JSON document's.
void LocalStorage::appendDocumentFileName(std::wstring& path, const std::wstring& name) {
    path += name;
    // Only the name is searched for a dot. The path may already hold folders, and a dot in one of
    // those must not suppress the extension.
    if (name.find(L'.') == std::wstring::npos)
        path += L".json";
}

std::wstring LocalStorage::nativeFolder(const std::wstring& folder) {
    return StringUtil::appendSeparator(StringUtil::normalizeSeparators(folder, L'\\'), L'\\');
}

// The folder's separators are not normalized, so "a/b" and "a\b" make two cache entries for one
// file. The names "x" and "x.json" share an entry.
std::wstring LocalStorage::documentKey(const std::wstring& folder, const std::wstring& name) {
    return folder + L"/" + documentFileName(name);
}

// Also serves as the key of fallbackStore_. Separators are normalized here, so both spellings of a
// folder find the same stored bytes.
std::wstring LocalStorage::relativePath(const std::wstring& folder,
                                        const std::wstring& name) const {
    return nativeFolder(folder) + documentFileName(name);
}

std::wstring LocalStorage::filePath(const std::wstring& folder, const std::wstring& name) {
    return getUserFolder() + relativePath(folder, name);
}

// Built on the first call and then kept, so the effective user at that moment decides the folder
// for the rest of the object's life.
std::wstring LocalStorage::getUserFolder() {
    if (userFolder_.empty())
        userFolder_ = makeFolderPath(driverName_, printerDirectoryName_, false);
    return userFolder_;
}

std::wstring LocalStorage::getCommonFolder() const {
    // Takes the place of the printer part and leaves the user out, so one folder serves all
    // printers and users of the driver.
    return makeFolderPath(driverName_, L"_common", true);
}

bool LocalStorage::parseText(const Bytes& bytes, Json::Value& document, std::wstring& messages) {
    std::string text(bytes.begin(), bytes.end());
    // Without a NUL, find gives npos and substr keeps the whole text. With one, anything behind it
    // is ignored: {"a":1} followed by a NUL and more bytes parses as the first seven characters.
    text = text.substr(0, text.find('\0'));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
    try {
        // The last argument makes the reader collect comments, so that a styled save can write
        // them back.
        if (reader.parse(text, document, true))
            return true;
        messages = StringUtil::utf8ToWide(reader.getFormattedErrorMessages());
    } catch (const std::exception& error) {
        // The reader throws instead of reporting for nesting deeper than it allows.
        messages = StringUtil::utf8ToWide(error.what());
    }
#pragma GCC diagnostic pop
    return false;
}

void LocalStorage::showSyntaxError(const std::wstring& relativePath, const std::wstring& messages) {
    std::wstring text = relativePath + L"\n\n" + messages;
    MessageBoxW(nullptr, text.c_str(), L"JSON Syntax Error", MB_ICONWARNING | MB_TOPMOST);
}

// Returns false both for a file that cannot be read and for one that does not parse, but only the
// second reaches onError. A missing user file is therefore silent, and an empty callback silences
// syntax errors too.
bool LocalStorage::parseFile(Json::Value& document, const std::wstring& folder,
                             const std::wstring& name, const ErrorCallback& onError) {
    try {
        Bytes bytes;
        // Mode 1 keeps the archive out: its documents have to be merged with their extension
        // variants, which the raw bytes from readFile would skip.
        if (!readFile(bytes, folder, name, 1))
            return false;
        std::wstring messages;
        if (parseText(bytes, document, messages))
            return true;
        if (onError)
            onError(relativePath(folder, name), messages);
    } catch (...) {
    }
    return false;
}

// The pointer leads into a std::map node, so loading further documents does not move it. It lasts
// until the cache entry goes, which restoreTempSnapshot brings about for the whole map.
Json::Value* LocalStorage::getDocument(const std::wstring& folder, const std::wstring& name) {
    if (name.empty())
        return nullptr;
    std::wstring key = documentKey(folder, name);
    auto hit = documentCache_.find(key);
    if (hit != documentCache_.end())
        return &hit->second;

    Json::Value parsed;
    // A user file with broken JSON shows the message box and then falls through to the archive's
    // document. The result is cached, so the message does not come back on each access.
    if (parseFile(parsed, folder, name, &LocalStorage::showSyntaxError)) {
        return &(documentCache_[key] = std::move(parsed));
    }
    if (const Json::Value* shipped = readOnly_->getDocument(folder, name)) {
        // Copied, so that edits by the caller stay out of the archive layer's own cache.
        return &(documentCache_[key] = *shipped);
    }
    // A document found nowhere is cached as a null value. Callers can fill it in place, and later
    // calls skip the file and archive lookups.
    return &(documentCache_[key] = Json::Value());
}

void LocalStorage::reloadDocument(const std::wstring& folder, const std::wstring& name) {
    if (name.empty())
        return;
    Json::Value parsed;
    if (!parseFile(parsed, folder, name, &LocalStorage::showSyntaxError))
        return;
    documentCache_.emplace(documentKey(folder, name), std::move(parsed));
}

bool LocalStorage::saveDocument(const std::wstring& folder, const std::wstring& name, bool styled) {
    try {
        // Loads the document first if it is not cached, so saving an untouched one writes the
        // archive's content, or the text "null" if there is none, into the user's file. From then
        // on that file takes precedence over the archive.
        Json::Value* document = getDocument(folder, name);
        if (!document)
            return false;
        std::string text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (styled) {
            // The styled form is indented and keeps comments; the fast form below is a single line
            // without them.
            text = Json::StyledWriter().write(*document);
        } else {
            text = Json::FastWriter().write(*document);
        }
#pragma GCC diagnostic pop
        return writeFile(Bytes(text.begin(), text.end()), folder, name);
    } catch (...) {
        return false;
    }
}

bool LocalStorage::exists(const std::wstring& folder, const std::wstring& name, int mode) {
    try {
        if (StorageFileAccess::exists(filePath(folder, name)))
            return true;
        if (fallbackStore_.count(relativePath(folder, name)))
            return true;
        // The empty selector accepts the base entry or any extension's variant, so a document that
        // exists only in an extension counts as present.
        if (mode != 1)
            return readOnly_->findEntry(folder, name, L"").has_value();
        return false;
    } catch (...) {
        return false;
    }
}

bool LocalStorage::readFile(Bytes& bytes, const std::wstring& folder, const std::wstring& name,
                            int mode) {
    try {
        // A missing file fails to read like an unreadable one: no separate existence check.
        if (StorageFileAccess::readFile(filePath(folder, name), bytes))
            return true;
        // Asked after the disk, so a file written successfully later wins over bytes kept from an
        // earlier failed write.
        auto stored = fallbackStore_.find(relativePath(folder, name));
        if (stored != fallbackStore_.end()) {
            bytes = stored->second;
            return true;
        }
        if (mode == 1)
            return false;
        return readOnly_->readFile(bytes, folder, name, L"");
    } catch (...) {
        return false;
    }
}

// False means the bytes are not on disk. They may still be held in fallbackStore_, where readFile
// and exists find them for the life of this object.
bool LocalStorage::writeFile(const Bytes& bytes, const std::wstring& folder,
                             const std::wstring& name) {
    bool written = false;
    try {
        written = StorageFileAccess::writeFile(filePath(folder, name), bytes);
        if (!written)
            fallbackStore_[relativePath(folder, name)] = bytes;
    } catch (...) {
        written = false;
    }
    return written;
}

bool LocalStorage::removeFile(const std::wstring& folder, const std::wstring& name) {
    try {
        return StorageFileAccess::remove(filePath(folder, name));
    } catch (...) {
        return false;
    }
}

void LocalStorage::setDefaultDocument(const std::wstring& folder, const std::wstring& name) {
    defaultFolder_ = folder;
    defaultName_ = name;
}

std::pair<std::wstring, std::wstring> LocalStorage::getDefaultDocument() const {
    return {defaultFolder_, defaultName_};
}

std::wstring LocalStorage::getString(const std::wstring& folder, const std::wstring& name,
                                     const std::wstring& path, const JsonPath::Args& args) {
    try {
        const Json::Value* document = getDocument(folder, name);
        if (!document)
            return L"";
        return JsonPath::readString(*document, path, args);
    } catch (...) {
        return L"";
    }
}

std::vector<std::wstring> LocalStorage::getStringList(const std::wstring& folder,
                                                      const std::wstring& name,
                                                      const std::wstring& path,
                                                      const JsonPath::Args& args) {
    return readNames(folder, name, path, args, &JsonPath::getStringArray);
}

std::vector<std::wstring> LocalStorage::getMemberNames(const std::wstring& folder,
                                                       const std::wstring& name,
                                                       const std::wstring& path,
                                                       const JsonPath::Args& args) {
    return readNames(folder, name, path, args, &JsonPath::getMemberNames);
}

// Common body of getStringList and getMemberNames, which differ only in the JsonPath function
// passed in. An empty document name and any exception both give an empty list.
std::vector<std::wstring> LocalStorage::readNames(const std::wstring& folder,
                                                  const std::wstring& name,
                                                  const std::wstring& path,
                                                  const JsonPath::Args& args, NameReader read) {
    try {
        const Json::Value* document = getDocument(folder, name);
        if (!document)
            return {};
        return read(*document, path, args);
    } catch (...) {
        return {};
    }
}

bool LocalStorage::removeFolder(const std::wstring& folder) {
    try {
        return deleteTree(getUserFolder() + nativeFolder(folder));
    } catch (...) {
        return false;
    }
}

// Settings sets.

void LocalStorage::deleteShortcut(const std::wstring& name) {
    Json::Value* document = getDocument(shortcutFolder, name);
    // Json::Value::clear throws on strings, numbers and booleans, hence the check on the kind. The
    // emptied document stays cached, so a later getDocument returns it instead of loading the
    // archive's version again.
    if (document && (document->isArray() || document->isObject())) {
        document->clear();
    }
    removeFile(shortcutFolder, name);
}

// Works on the cache alone; the target's file changes when saveDocument is called for it. A source
// found nowhere is a null value rather than a null pointer, so it makes the target null as well.
void LocalStorage::copyShortcut(const std::wstring& sourceName, const std::wstring& targetName) {
    if (sourceName.empty() || sourceName == targetName)
        return;
    Json::Value* source = getDocument(shortcutFolder, sourceName);
    // This call may insert into the cache, but std::map keeps the source pointer valid.
    Json::Value* target = getDocument(shortcutFolder, targetName);
    if (source && target)
        *target = *source;
}

std::vector<std::wstring> LocalStorage::getShortcutMemberNames(const std::wstring& name,
                                                               const std::wstring& path,
                                                               const JsonPath::Args& args) {
    if (name.empty())
        return {};
    const Json::Value* document = getDocument(shortcutFolder, name);
    if (!document)
        return {};
    return JsonPath::getMemberNames(*document, path, args);
}

bool LocalStorage::importShortcut(const std::wstring& externalPath, const std::wstring& name) {
    try {
        std::wstring target = filePath(shortcutFolder, name);
        if (!StorageFileAccess::copy(externalPath, target, false))
            return false;
        Json::Value parsed;
        // Checks the copied file by parsing it, with no callback so that no message box appears.
        // The parsed value is dropped: the import does not enter the cache, and a file that fails
        // is removed again.
        if (parseFile(parsed, shortcutFolder, name, nullptr))
            return true;
        StorageFileAccess::remove(target);
        return false;
    } catch (...) {
        return false;
    }
}

bool LocalStorage::exportShortcut(const std::wstring& externalPath, const std::wstring& name) {
    try {
        // Copies the file on disk, so edits that exist only in the cache are not exported until
        // saveDocument has written them.
        return StorageFileAccess::copy(filePath(shortcutFolder, name), externalPath, true);
    } catch (...) {
        return false;
    }
}

// Temporary document and snapshots.

void LocalStorage::pushTempSnapshot() {
    savedCaches_.push_back(documentCache_);
    savedTemporaryDocuments_.push_back(temporaryDocument_);
}

// Drops the newest snapshot and keeps the current state, which accepts the edits made since the
// push.
void LocalStorage::popTempSnapshot() {
    if (!savedCaches_.empty())
        savedCaches_.pop_back();
    if (!savedTemporaryDocuments_.empty())
        savedTemporaryDocuments_.pop_back();
}

void LocalStorage::restoreTempSnapshot() {
    if (!savedCaches_.empty()) {
        // The swap avoids copying the map: after a push at state A and edits to B, the live cache
        // becomes A again and B is destroyed by the pop. Pointers obtained from getDocument before
        // this point into B and must be fetched anew.
        documentCache_.swap(savedCaches_.back());
        savedCaches_.pop_back();
    }
    if (!savedTemporaryDocuments_.empty()) {
        temporaryDocument_.swap(savedTemporaryDocuments_.back());
        savedTemporaryDocuments_.pop_back();
    }
}
