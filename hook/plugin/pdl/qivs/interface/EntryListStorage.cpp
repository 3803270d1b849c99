/*
 * Reads named entries from list folders in local storage and rewrites the user's list so that a
 * failed write can be undone. Reading goes from a list document to the entry documents it names,
 * and from each of those to a map of key and text. Saving settles one document name per entry,
 * keeps the bytes those documents hold now, writes the entries and then the list, and clears out
 * leftovers last. The storage hands out pointers to documents it holds in memory, so undoing a
 * save has to repair those as well as the files. Names are compared by the file they lead to, not
 * by their spelling.
 */
#include "hook/plugin/pdl/qivs/interface/EntryListStorage.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"

namespace {

const wchar_t kListMember[] = L"factory_list";
const wchar_t kSettingsMember[] = L"settings";
const wchar_t kNameId[] = L"name_id";
const wchar_t kUserPrefix[] = L"users";

// A null language name becomes empty text, which readList() skips, so a missing language adds no
// entries.
std::wstring textOf(const wchar_t* text) {
    return text ? text : L"";
}

// The file a document name ends up in, as the storage builds it, without case.
std::wstring fileKey(const std::wstring& name) {
    return StringUtil::toLowerAscii(LocalStorage::documentFileName(name));
}

// Failure shows only in the result, as no error text is collected. The document's content should
// not be relied on after false.
bool parseJson(const std::vector<unsigned char>& bytes, Json::Value& document) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    return reader->parse(begin, begin + bytes.size(), &document, nullptr);
}

}  // namespace

const wchar_t EntryListStorage::kListDocument[] = L"settings";
const wchar_t EntryListStorage::kUserList[] = L"users";

std::shared_ptr<EntryListStorage> EntryListStorage::create(
    const std::shared_ptr<LocalStorage>& storage, LangDB* langDB, const std::wstring& storeName) {
    if (!storage || !langDB)
        return nullptr;
    std::shared_ptr<EntryListStorage> lists;
    try {
        lists = std::make_shared<EntryListStorage>(storage, langDB, storeName);
        lists->initialize();
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the catch-all, which would otherwise turn exhausted
        // memory into an ordinary null result.
        throw;
    } catch (...) {
        return nullptr;
    }
    return lists;
}

EntryListStorage::EntryListStorage(std::shared_ptr<LocalStorage> storage, LangDB* langDB,
                                   std::wstring storeName)
    : localStorage_(std::move(storage)), langDB_(langDB), storeName_(std::move(storeName)) {}

std::wstring EntryListStorage::listFolder(const std::wstring& listName) const {
    return L"plugin/" + storeName_ + L"/list/" + listName;
}

std::wstring EntryListStorage::userListFolder() const {
    return listFolder(kUserList);
}

std::vector<EntryJson> EntryListStorage::load() {
    std::vector<EntryJson> entries;
    readList(entries, textOf(langDB_->getLanguage()));
    // The fallback has to be decided before the user entries are appended, or a single user entry
    // would hide that the current language gave none. It also applies when the language's list
    // names entries but all of them read as empty.
    if (entries.empty())
        readList(entries, textOf(langDB_->getDefaultLanguage()));
    readList(entries, kUserList);
    return entries;
}

void EntryListStorage::readList(std::vector<EntryJson>& entries, const std::wstring& listName) {
    if (listName.empty())
        return;
    const std::vector<std::wstring> names = localStorage_->getStringList(
        listFolder(listName), kListDocument, L".%", JsonPath::keyArgs(kListMember));
    for (const std::wstring& name : names) {
        EntryJson entry = readEntry(listName, name);
        // A listed entry without a single non-empty setting is dropped here; the others keep the
        // order of the list document.
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
}

EntryJson EntryListStorage::readEntry(const std::wstring& listName, const std::wstring& entryName) {
    EntryJson entry;
    const std::wstring folder = listFolder(listName);
    for (const std::wstring& key : localStorage_->getMemberNames(
             folder, entryName, L".%", JsonPath::keyArgs(kSettingsMember))) {
        // The two places in the path are filled with "settings" and the key. Leaving out empty
        // values loses nothing for EntryStore, whose lookup gives empty text for a missing key.
        std::wstring value = localStorage_->getString(folder, entryName, L".%.%",
                                                      JsonPath::twoKeyArgs(kSettingsMember, key));
        if (!value.empty())
            entry[key] = std::move(value);
    }
    return entry;
}

bool EntryListStorage::save(const std::vector<EntryJson>& entries) {
    const std::vector<std::wstring> names = entryFileNames(entries);
    // The old bytes have to be read before the first write, and for exactly the names about to be
    // written.
    const std::vector<Previous> previous = keepPrevious(names);
    // The entries go first so that the list never names a document still to be written. When one
    // of them fails, the list document is not touched at all.
    if (!writeEntries(names, entries) || !writeList(names)) {
        restore(previous);
        return false;
    }
    // Clearing out waits until the new list is stored, because the old list may still name these
    // documents. Its outcome does not change the result of the save.
    removeUnnamed(names);
    return true;
}

std::vector<EntryListStorage::Previous> EntryListStorage::keepPrevious(
    const std::vector<std::wstring>& names) {
    std::vector<Previous> previous;
    for (const std::wstring& name : names) {
        Previous document{name, {}, false};
        // The result decides what restore() does with the name: write the kept bytes back, or
        // delete the file the save created.
        document.existed = localStorage_->readFile(document.bytes, userListFolder(), name, 1);
        previous.push_back(std::move(document));
    }
    return previous;
}

void EntryListStorage::restore(const std::vector<Previous>& previous) {
    const std::wstring folder = userListFolder();
    for (const Previous& document : previous) {
        // writeEntries() changes the document in memory before saving it, so putting back only the
        // file would leave the failed values to be read or saved later.
        Json::Value* cached = localStorage_->getDocument(folder, document.name);
        if (!document.existed) {
            localStorage_->removeFile(folder, document.name);
            if (cached)
                *cached = Json::Value();
            continue;
        }
        localStorage_->writeFile(document.bytes, folder, document.name);
        // Old bytes that do not parse go back to disk unchanged, but the document in memory is
        // emptied rather than left with the new values or half a parse.
        if (cached && !parseJson(document.bytes, *cached))
            *cached = Json::Value();
    }
}

std::vector<std::wstring> EntryListStorage::entryFileNames(const std::vector<EntryJson>& entries) {
    std::vector<std::wstring> names;
    for (const EntryJson& entry : entries) {
        auto id = entry.find(kNameId);
        // An id is the document's name only when it names a file of its own in this folder:
        // not the list document, not another entry's, not a path elsewhere.
        const bool own = id != entry.end() && StringUtil::isPlainPathPart(id->second) &&
                         fileKey(id->second) != fileKey(kListDocument) &&
                         !containsName(names, id->second);
        // Names are given in entry order and the first taker keeps a name. Entries with the ids
        // "a", "A" and none get "a", "users1" and "users2", because "A" leads to the same file as
        // "a". The result has one name per entry, as writeEntries() requires.
        names.push_back(own ? id->second : uniqueName(names, kUserPrefix));
    }
    return names;
}

std::wstring EntryListStorage::uniqueName(const std::vector<std::wstring>& names,
                                          const std::wstring& prefix) {
    // If the first entry's id is "users1" and the second has none, the count is 1, "users1" is
    // taken and the result is "users11". The candidate grows with each round while the names stay
    // fixed, so the loop ends.
    const std::wstring digits = StringUtil::toBase36(static_cast<uint32_t>(names.size()));
    std::wstring candidate = prefix + digits;
    while (containsName(names, candidate))
        candidate += digits;
    return candidate;
}

bool EntryListStorage::containsName(const std::vector<std::wstring>& names,
                                    const std::wstring& name) {
    const std::wstring key = fileKey(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::wstring& other) { return fileKey(other) == key; });
}

bool EntryListStorage::writeEntries(const std::vector<std::wstring>& names,
                                    const std::vector<EntryJson>& entries) {
    if (names.size() != entries.size())
        return false;
    const std::wstring folder = userListFolder();
    for (size_t i = 0; i < names.size(); ++i) {
        // The document is replaced by an empty object before it is filled, so settings the entry
        // no longer has do not survive from the earlier content.
        Json::Value* document = localStorage_->getDocument(folder, names[i]);
        if (!document)
            return false;
        *document = Json::Value(Json::objectValue);
        for (const auto& [key, value] : entries[i])
            JsonPath::setString(*document, L".%.%", JsonPath::twoKeyArgs(kSettingsMember, key),
                                value);
        // Stops at the first failure with the earlier documents already written; save() relies on
        // restore() to take them back.
        if (!localStorage_->saveDocument(folder, names[i], false))
            return false;
    }
    return true;
}

bool EntryListStorage::writeList(const std::vector<std::wstring>& names) {
    const std::wstring folder = userListFolder();
    Json::Value* document = localStorage_->getDocument(folder, kListDocument);
    if (!document)
        return false;
    // Only a document that is not an object is started afresh. In an existing object just the list
    // of names is replaced and other members stay.
    if (!document->isObject())
        *document = Json::Value(Json::objectValue);
    JsonPath::setStringArray(*document, L".%", JsonPath::keyArgs(kListMember), names);
    return localStorage_->saveDocument(folder, kListDocument, false);
}

void EntryListStorage::removeUnnamed(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> kept = names;
    // The list document is no entry, so it has to be added here or it would be removed as a
    // leftover.
    kept.push_back(kListDocument);
    const std::wstring folder =
        localStorage_->getUserFolder() + LocalStorage::nativeFolder(userListFolder());
    const std::wstring prefix = StringUtil::normalizeSeparators(folder, L'/');
    for (const std::wstring& file : StorageFileAccess::listFiles(folder)) {
        if (file.compare(0, prefix.size(), prefix) != 0)
            continue;
        // What follows the folder is the bare file name. A remaining separator means the file lies
        // in a subfolder, and such files are left alone.
        const std::wstring name = file.substr(prefix.size());
        if (name.find(L'/') == std::wstring::npos && !containsName(kept, name))
            localStorage_->removeFile(userListFolder(), name);
    }
}
