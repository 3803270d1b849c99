#include "driver/ui/mono/ddi/interface/datalayer/StreamFilter.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/FileMark.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CacheFile.h"
#include "driver/ui/mono/ddi/interface/datalayer/StringHash.h"

namespace {

// Members in the JSON library's order (ascending by name), so a later class replaces an
// earlier one's entry for the same key.
bool addFromDocument(const Json::Value& document, StringHash& table) {
    if (!document.isObject())
        return false;
    size_t added = 0;
    for (const std::string& member : document.getMemberNames()) {
        const std::wstring streamClass = StringUtil::utf8ToWide(member);
        const Json::Value& keys = document[member];
        if (streamClass.empty() || !keys.isArray())
            continue;
        for (const Json::Value& key : keys) {
            if (!key.isString())
                continue;
            const std::wstring name = StringUtil::utf8ToWide(key.asString());
            if (!name.empty() && table.add(name, streamClass))
                ++added;
        }
    }
    return added > 0;
}

// Where a load fills its table from.
enum class Source { none, cache, document };

// Fills the table from the cache, else from the document (writing the cache again).
Source fill(LocalStorage::ReadOnly& archive, const DateTime& archiveTime, CacheFile& cache,
            StringHash& table) {
    if (cache.readTable(table, archiveTime))
        return Source::cache;
    const Json::Value* document =
        archive.getDocument(StreamFilter::kFolder, StreamFilter::kDocument);
    if (!document || !addFromDocument(*document, table))
        return Source::none;
    cache.writeTable(table, StreamFilter::kCacheCapacity, archiveTime);  // failures unreported
    return Source::document;
}

// The driver archive the table is made from.
std::shared_ptr<LocalStorage::ReadOnly> archiveOf(HMODULE module, CriticalSectionLock* lock,
                                                  PrinterHandle* printer) {
    ExtensionInfo extensions(module, printer);
    std::unique_ptr<LocalStorage> storage(LocalStorage::create(
        printer->getDriverName(), getPrinterDirectoryName(printer, lock),
        ModuleIni::getDataFilePath(module, DataFileKind::archive), extensions.getNames(), L"cfz"));
    return storage->getReadOnly();
}

// Tables read from a cache file, by its path: each data layer of a job (five in a one-page job)
// loads the table, and reading the file and filling a table again was most of making one.
struct SharedTable {
    DateTime archiveTime;
    FileMark mark;  // taken before the file was read
    std::shared_ptr<const StringHash> table;
};

std::mutex sharedTablesLock;

std::map<std::wstring, SharedTable>& sharedTables() {
    static std::map<std::wstring, SharedTable> tables;
    return tables;
}

std::shared_ptr<const StringHash> sharedTable(const std::wstring& path, const FileMark& mark,
                                              const DateTime& archiveTime) {
    std::lock_guard<std::mutex> guard(sharedTablesLock);
    auto hit = sharedTables().find(path);
    if (hit == sharedTables().end() || !(hit->second.archiveTime == archiveTime) ||
        !hit->second.mark.sameAs(mark))
        return nullptr;
    return hit->second.table;
}

}  // namespace

namespace StreamFilter {

std::shared_ptr<const StringHash> load(HMODULE module, CriticalSectionLock* lock,
                                       PrinterHandle* printer) {
    try {
        std::shared_ptr<LocalStorage::ReadOnly> archive = archiveOf(module, lock, printer);
        if (!archive)
            return nullptr;
        const DateTime archiveTime = archive->getArchiveTime();
        CacheFile cache(module, lock, printer, kCacheFile);
        const std::wstring path = cache.path();
        const FileMark mark = FileMark::of(path);
        if (std::shared_ptr<const StringHash> kept = sharedTable(path, mark, archiveTime))
            return kept;
        auto table = std::make_shared<StringHash>(true);
        const Source source = fill(*archive, archiveTime, cache, *table);
        if (source == Source::none)
            return nullptr;
        if (source == Source::cache && mark.present) {
            std::lock_guard<std::mutex> guard(sharedTablesLock);
            sharedTables()[path] = SharedTable{archiveTime, mark, table};
        }
        return table;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace StreamFilter
