#include "common/foundation/ExtensionInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/foundation/ByteBuffer.h"
#include "common/foundation/CallMemo.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"

namespace {

const uint64_t cacheCapacity = 8192;

// A list read from a trusted cache, kept for the process: every capability database object
// of a job asks for the same list, and re-reading it costs more than two attribute reads.
// It answers while neither the list file nor the cache file changed time or size.
struct SharedList {
    std::map<std::wstring, ExtensionInfo::Entry> entries;
    std::vector<std::wstring> names;
};

// Marks taken before the files were read: a change while reading makes the next object
// read again rather than trust what this one read.
MarkedShares<SharedList, 2>& sharedLists() {
    static MarkedShares<SharedList, 2> lists;
    return lists;
}

}  // namespace

ExtensionInfo::ExtensionInfo(HMODULE module, PrinterHandle* printer)
    : module_(module), printer_(printer) {}

ExtensionInfo::ExtensionInfo(HMODULE module, const std::wstring& driverName)
    : module_(module), driverName_(driverName), printer_(nullptr) {}

ExtensionInfo::~ExtensionInfo() = default;

std::wstring ExtensionInfo::cachePath(const std::wstring& driverName) {
    return LocalStorage::makeFolderPath(driverName, L"_common", true) + L"extension_info.dat";
}

// Every storage a call opens asks the list again: inside a call scope the first answer serves.
std::vector<std::wstring> ExtensionInfo::getNames() {
    try {
        if (loaded_ || !module_)
            return loadedNames();
        if (driverName_.empty() && printer_)
            driverName_ = printer_->getDriverName();
        const std::wstring key = L"extensions|" +
                                 std::to_wstring(reinterpret_cast<uintptr_t>(module_)) + L"|" +
                                 driverName_;
        return CallMemo::names(key, [this] { return loadedNames(); });
    } catch (...) {
        return {};
    }
}

std::vector<std::wstring> ExtensionInfo::loadedNames() {
    load();
    return names_;
}

ExtensionInfo::Entry ExtensionInfo::getEntry(const std::wstring& name) {
    try {
        load();
        auto hit = entries_.find(name);
        if (hit != entries_.end())
            return hit->second;
    } catch (...) {
    }
    return {};
}

std::wstring ExtensionInfo::getValue(const std::wstring& name, const std::wstring& key) {
    try {
        load();
        auto hit = entries_.find(name);
        if (hit == entries_.end())
            return L"";
        auto value = hit->second.find(key);
        if (value != hit->second.end())
            return value->second;
    } catch (...) {
    }
    return L"";
}

// An entry names an extension through its "name" pair, which leaves the map; a name already
// listed keeps its first settings but is listed again.
void ExtensionInfo::addEntry(Entry entry) {
    auto name = entry.find(L"name");
    if (name == entry.end())
        return;
    std::wstring extension = name->second;
    entry.erase(name);
    entries_.emplace(extension, std::move(entry));
    names_.push_back(extension);
}

// The cache when it carries the list's time.
bool ExtensionInfo::loadCache(const std::wstring& path, const DateTime& listTime) {
    std::vector<unsigned char> bytes;
    if (!StorageFileAccess::readFileOfTime(path, listTime, bytes))
        return false;
    ByteBuffer buffer;
    uint64_t count = 0;
    if (!buffer.loadChecked(bytes) || !buffer.readU64(count))
        return false;
    if (count == 0)
        return true;
    std::vector<Entry> records;
    uint64_t pairs = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t members = 0;
        if (!buffer.readU64(members))
            return false;
        Entry record;
        for (uint64_t m = 0; m < members; ++m) {
            std::wstring key, value;
            if (!buffer.readString(key) || !buffer.readString(value))
                return false;
            record.emplace(key, value);
            ++pairs;
        }
        records.push_back(std::move(record));
    }
    if (pairs == 0)
        return false;
    for (auto& record : records)
        addEntry(std::move(record));
    return true;
}

void ExtensionInfo::buildFromList(const std::wstring& listPath, const std::wstring& cache,
                                  const DateTime& listTime) {
    StorageFileAccess files;
    std::unique_ptr<JsonHelper> list(JsonHelper::createFromFile(&files, listPath));
    if (!list || !list->root.isArray())
        return;
    const Json::Value& root = list->root;

    ByteBuffer buffer;
    bool writable = buffer.allocate(cacheCapacity);
    uint64_t count = root.size();
    buffer.putU64(&count);
    for (const Json::Value& element : root) {
        if (!element.isObject())
            continue;
        // Only string members are kept, in the list and in its cache alike: a member of another
        // kind cached as an empty text would come back from the cache as a pair, a number
        // "name" as an extension named "".
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        for (const std::string& member : element.getMemberNames()) {  // ascending UTF-8 order
            const Json::Value& value = element[member];
            if (value.isString())
                pairs.emplace_back(StringUtil::utf8ToWide(member),
                                   StringUtil::utf8ToWide(value.asString()));
        }
        uint64_t memberCount = pairs.size();
        buffer.putU64(&memberCount);
        Entry entry;
        for (const auto& [key, text] : pairs) {
            buffer.writeString(key);
            buffer.writeString(text);
            entry.emplace(key, text);
        }
        addEntry(std::move(entry));
    }
    if (!writable)
        return;
    buffer.finish();
    // Stamping an older cache after a failed write would make the next load trust it.
    if (StorageFileAccess::writeFile(cache, buffer.bytes()))
        StorageFileAccess::setFileTime(cache, listTime);
}

void ExtensionInfo::load() {
    if (loaded_)
        return;
    loaded_ = true;  // a failed load is not repeated
    if (!module_)
        return;
    std::wstring listPath =
        ModuleIni::getPath(module_, L"Extension_Info_Filename", L"common_scope");
    if (driverName_.empty() && printer_)
        driverName_ = printer_->getDriverName();
    std::wstring cache = cachePath(driverName_);
    const std::wstring key = listPath + L"|" + cache;
    const MarkedShares<SharedList, 2>::Marks marks = {FileMark::of(listPath), FileMark::of(cache)};
    SharedList shared;
    if (sharedLists().take(key, marks, shared)) {
        entries_ = std::move(shared.entries);
        names_ = std::move(shared.names);
        return;
    }
    DateTime listTime = StorageFileAccess::getFileTimeOf(listPath);
    // A rejected cache has added nothing: its records are kept only once all were read.
    if (loadCache(cache, listTime)) {
        sharedLists().keep(key, marks, SharedList{entries_, names_});
        return;
    }
    buildFromList(listPath, cache, listTime);
}
