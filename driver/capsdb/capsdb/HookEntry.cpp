/*
 * Represents one hook module and talks to it through the dispatcher, which picks the module by
 * name. createAll makes an entry for each listed module, and initialize hands the module its
 * callbacks and databases. Feature queries then fetch a record, copy what they need into the
 * driver's own types and give the record back through release.
 */
#include "driver/capsdb/capsdb/HookEntry.h"

#include "common/include/HookDispatcherIF.h"
#include "common/include/HostBlocks.h"
#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CdbRecordList.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"

std::vector<std::unique_ptr<HookEntry>> HookEntry::createAll(FeatureHookIF* dispatcher) {
    std::vector<std::unique_ptr<HookEntry>> entries;
    if (!dispatcher) {
        return entries;
    }
    HookModuleName_S* list = dispatcher->listModules();
    // Building an entry can throw, and the list belongs to the dispatcher, so it is given back on
    // both paths. The entries keep their own copy of the name and do not depend on the list
    // afterwards.
    try {
        for (HookModuleName_S* node = list; node; node = node->next) {
            entries.push_back(
                std::make_unique<HookEntry>(node->name ? node->name : L"", dispatcher));
        }
    } catch (...) {
        dispatcher->freeModuleList(list);
        throw;
    }
    dispatcher->freeModuleList(list);
    return entries;
}

bool HookEntry::initialize(CapsDatabase* database, const std::wstring& modelName,
                           const PrinterInfoAdapter& printerInfo) {
    if (initialized) {
        return true;
    }
    // Leaves the flag clear, so a later call that has a database can still initialize the module.
    if (!database) {
        return false;
    }
    // The callbacks live on this frame: the module copies what it keeps.
    const HostCallbacks callbacks{database, &CapsDatabase::hostGetValue, &CdbRecordList::freeText};
    const HookInitArgs args{&callbacks, printerInfo.getLangDB(modelName),
                            printerInfo.getPaperDB(modelName, database)};
    if (dispatcher) {
        dispatcher->event100(moduleName.c_str(), &args);
    }
    // Set even when there is no dispatcher, so the work above is not repeated on later calls.
    initialized = true;
    return false;
}

void HookEntry::reset() {
    if (dispatcher) {
        dispatcher->event101(moduleName.c_str());
    }
}

std::shared_ptr<ItemInfo> HookEntry::describe(const std::wstring& feature) {
    if (!canSend()) {
        return nullptr;
    }
    auto info = std::make_shared<ItemInfo>();
    info->name = feature;
    // The record stays the module's property. It has to be released after readItem has copied from
    // it, and also when the copying throws.
    void* record = dispatcher->event104(moduleName.c_str(), feature.c_str());
    try {
        HookRecordReader::readItem(static_cast<const HookItem_S*>(record), *info);
    } catch (...) {
        release(record);
        throw;
    }
    release(record);
    return info;
}

// The item's record is asked for as describe asks, but only its current value is read.
std::wstring HookEntry::currentValue(const std::wstring& feature) {
    if (!canSend()) {
        return std::wstring();
    }
    void* record = dispatcher->event104(moduleName.c_str(), feature.c_str());
    // Declared outside the try block so that the copied text outlives the record.
    std::wstring value;
    try {
        value = HookRecordReader::readCurrentValue(static_cast<const HookItem_S*>(record));
    } catch (...) {
        release(record);
        throw;
    }
    release(record);
    return value;
}

int32_t HookEntry::offer(const std::wstring& feature, const std::wstring& value) {
    if (!canSend()) {
        return 0;
    }
    // The module's answer is passed on unchanged, so a caller cannot tell a 0 from the module from
    // the 0 for an entry that cannot send.
    return dispatcher->event103(moduleName.c_str(), feature.c_str(), value.c_str());
}

int32_t HookEntry::resolve(const std::wstring& feature) {
    if (!canSend()) {
        return 0;
    }
    // The module answers through this pointer; the starting value makes the result 0 if it writes
    // nothing.
    int32_t result = 0;
    dispatcher->event105(moduleName.c_str(), feature.c_str(), &result);
    return result;
}

void HookEntry::notifyDeviceUpdated(const void* connection) {
    if (canSend()) {
        dispatcher->event106(moduleName.c_str(), connection);
    }
}

const HookInfo_S* HookEntry::listFeatures() {
    // Needs a dispatcher, as there is no canSend test here. The list is returned uncopied, so the
    // caller must finish reading it before handing it to release.
    return static_cast<const HookInfo_S*>(dispatcher->event102(moduleName.c_str()));
}

void HookEntry::release(const void* record) {
    // The cast only fits the dispatcher's signature. The record must not be read after this call.
    dispatcher->event107(moduleName.c_str(), const_cast<void*>(record));
}
