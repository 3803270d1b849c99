#include "driver/ui/mono/ddi/interface/datalayer/StreamFilter.h"

#include <json/value.h>

#include <memory>
#include <string>

#include "common/foundation/ExtensionInfo.h"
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

}  // namespace

namespace StreamFilter {

bool load(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer, StringHash& table) {
    try {
        ExtensionInfo extensions(module, printer);
        std::unique_ptr<LocalStorage> storage(
            LocalStorage::create(printer->getDriverName(), getPrinterDirectoryName(printer, lock),
                                 ModuleIni::getDataFilePath(module, DataFileKind::archive),
                                 extensions.getNames(), L"cfz"));
        std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
        if (!archive)
            return false;
        const DateTime archiveTime = archive->getArchiveTime();
        CacheFile cache(module, lock, printer, kCacheFile);
        if (cache.readTable(table, archiveTime))
            return true;
        const Json::Value* document = archive->getDocument(kFolder, kDocument);
        if (!document || !addFromDocument(*document, table))
            return false;
        cache.writeTable(table, kCacheCapacity, archiveTime);  // a failed write is not reported
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace StreamFilter
