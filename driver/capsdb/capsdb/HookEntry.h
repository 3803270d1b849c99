// One hook module that serves the database's features, reached by its module name through the
// host's feature dispatcher. The database owns its entries in the dispatcher's list order.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CapsDatabase;
class FeatureHookIF;
class PrinterInfoAdapter;

class HookEntry {
  public:
    HookEntry(const std::wstring& moduleName, FeatureHookIF* dispatcher)
        : moduleName(moduleName), dispatcher(dispatcher) {}
    virtual ~HookEntry() = default;

    // One entry per module the dispatcher lists, in list order; none without a dispatcher.
    static std::vector<std::unique_ptr<HookEntry>> createAll(FeatureHookIF* dispatcher);
    // Sends the module the initialisation event once. The module's features are not taken
    // yet: the entry stays uninitialised and answers false.
    bool initialize(CapsDatabase* database, const std::wstring& modelName,
                    const PrinterInfoAdapter& printerInfo);
    // The reset event, sent whether or not the entry was initialised.
    void reset();

    std::wstring moduleName;
    FeatureHookIF* dispatcher;
    bool initialized = false;
};
