#include "driver/capsdb/capsdb/HookEntry.h"

#include "common/foundation/HookDispatcherIF.h"

std::vector<std::unique_ptr<HookEntry>> HookEntry::createAll(FeatureHookIF* dispatcher) {
    std::vector<std::unique_ptr<HookEntry>> entries;
    if (!dispatcher) {
        return entries;
    }
    HookModuleName_S* list = dispatcher->listModules();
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

bool HookEntry::initialize(CapsDatabase*, const std::wstring&, const PrinterInfoAdapter&) {
    return initialized;
}

void HookEntry::reset() {
    if (dispatcher) {
        dispatcher->event101(moduleName.c_str());
    }
}
