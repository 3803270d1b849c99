// One hook module that serves the database's features, reached by its module name through the
// host's feature dispatcher. The database owns its entries in the dispatcher's list order.
// Every event but the initialisation goes out only once the entry is initialised; every
// record the module answers is handed back to it before the call returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/ItemInfo.h"

class CapsDatabase;
class FeatureHookIF;
class PrinterInfoAdapter;
struct HookInfo_S;

class HookEntry {
  public:
    HookEntry(const std::wstring& moduleName, FeatureHookIF* dispatcher)
        : moduleName(moduleName), dispatcher(dispatcher) {}
    virtual ~HookEntry() = default;

    // One entry per module the dispatcher lists, in list order; none without a dispatcher.
    static std::vector<std::unique_ptr<HookEntry>> createAll(FeatureHookIF* dispatcher);
    // Sends the module the initialisation event, once in the entry's life; true only when it
    // was sent before. False without a database.
    bool initialize(CapsDatabase* database, const std::wstring& modelName,
                    const PrinterInfoAdapter& printerInfo);
    // The reset event, sent whether or not the entry was initialised.
    void reset();

    // The feature as the module describes it now (event 104, then 107); only the name when
    // the module answers no record; none while uninitialised.
    std::shared_ptr<ItemInfo> describe(const std::wstring& feature);
    // The current value of the module's description; empty while uninitialised or without one.
    std::wstring currentValue(const std::wstring& feature);
    // The feature list (event 102), visited in chain order and handed back (event 107), also
    // when empty. Nothing is sent while uninitialised.
    template <typename Visit>
    void forEachFeature(Visit visit);
    // Event 103; 0 without sending while uninitialised.
    int32_t offer(const std::wstring& feature, const std::wstring& value);
    // Event 105 with a result preset to 0; 0 without sending while uninitialised.
    int32_t resolve(const std::wstring& feature);
    // Event 106 with the device connection, sent only once initialised.
    void notifyDeviceUpdated(const void* connection);

    std::wstring moduleName;
    FeatureHookIF* dispatcher;
    bool initialized = false;

  private:
    bool canSend() const { return initialized && dispatcher; }
    const HookInfo_S* listFeatures();
    void release(const void* record);
};

#include "driver/capsdb/capsdb/HookRecordReader.h"

template <typename Visit>
void HookEntry::forEachFeature(Visit visit) {
    if (!canSend()) {
        return;
    }
    const HookInfo_S* chain = listFeatures();
    try {
        HookRecordReader::forEachInChain(chain, kHookTagInfo, visit);
    } catch (...) {
        release(chain);
        throw;
    }
    release(chain);
}
