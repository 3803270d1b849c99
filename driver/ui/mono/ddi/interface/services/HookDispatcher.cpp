/*
 * Passes hook events on to the modules that a manager holds, in one of two ways. Feature and
 * dialog events carry a module name, which is looked up for each call, and an unknown name ends in
 * nothing or a default answer. Broadcast and document events go to each module of the manager's
 * matching list, in list order. The dispatchers keep no state but the manager pointer, so the
 * manager must outlive them.
 */
#include "driver/ui/mono/ddi/interface/services/HookDispatcher.h"

#include <cwchar>
#include <new>

#include "driver/ui/mono/ddi/interface/services/HookModule.h"
#include "driver/ui/mono/ddi/interface/services/HookModuleManager.h"

namespace {

// Every event tolerates a null or unknown module name: the calls without a result do nothing,
// those returning a pointer answer null, and event103 answers 1.
class FeatureHook : public FeatureHookIF {
  public:
    explicit FeatureHook(HookModuleManager* manager) : manager_(manager) {}

    // Builds a linked list of name copies in the manager's order; null when there are no modules.
    // The caller owns it and gives it back through freeModuleList, which matches the allocations
    // made here.
    HookModuleName_S* listModules() override {
        HookModuleName_S* first = nullptr;
        // Points at the link to fill next, first the head and then each node's next, so the first
        // node needs no special case.
        HookModuleName_S** tail = &first;
        for (HookModule* m : manager_->modulesForCapsDB()) {
            const std::wstring name = m->name();
            // The trailing parentheses zero the array, which supplies the terminator: for "abc"
            // four characters are allocated and three copied.
            auto* node = new HookModuleName_S{new wchar_t[name.size() + 1](), nullptr};
            std::wmemcpy(node->name, name.c_str(), name.size());
            *tail = node;
            tail = &node->next;
        }
        return first;
    }
    // Takes only lists from listModules; null is accepted.
    void freeModuleList(HookModuleName_S* list) override {
        while (list) {
            // Read before the node is deleted, as the link goes with it.
            HookModuleName_S* next = list->next;
            delete[] list->name;
            delete list;
            list = next;
        }
    }
    void event100(const wchar_t* module, const void* initArgs) override {
        if (HookModule* m = find(module))
            m->event100(initArgs);
    }
    void event101(const wchar_t* module) override {
        if (HookModule* m = find(module))
            m->event101();
    }
    void* event102(const wchar_t* module) override {
        HookModule* m = find(module);
        return m ? m->event102() : nullptr;
    }
    // The 1 for an unknown module differs from the 0 that HookModule::event103 gives when a known
    // module has no function for the event.
    int32_t event103(const wchar_t* module, const wchar_t* feature, const wchar_t* value) override {
        HookModule* m = find(module);
        return m ? m->event103(feature, value) : 1;
    }
    void* event104(const wchar_t* module, const wchar_t* feature) override {
        HookModule* m = find(module);
        return m ? m->event104(feature) : nullptr;
    }
    void event105(const wchar_t* module, const wchar_t* feature, int32_t* result) override {
        if (HookModule* m = find(module))
            m->event105(feature, result);
    }
    void event106(const wchar_t* module, const void* notice) override {
        if (HookModule* m = find(module))
            m->event106(notice);
    }
    void event107(const wchar_t* module, void* record) override {
        if (HookModule* m = find(module))
            m->event107(record);
    }

  private:
    // Keeps a null name away from the manager's lookup.
    HookModule* find(const wchar_t* module) { return module ? manager_->find(module) : nullptr; }

    HookModuleManager* manager_;
};

// The status words of event300 and event302 are local: a module can write to them, but the value
// ends here and the caller learns nothing of it.
class DialogHook : public DialogHookIF {
  public:
    explicit DialogHook(HookModuleManager* manager) : manager_(manager) {}

    void event300(const wchar_t* module) override {
        int32_t status = 0;
        if (HookModule* m = find(module))
            m->event300(&status);
    }
    void event301(const wchar_t* module) override {
        if (HookModule* m = find(module))
            m->event301();
    }
    void event302(const wchar_t* module, const wchar_t* dialog, HWND owner,
                  MetaDataIF* metadata) override {
        int32_t status = 0;
        if (HookModule* m = find(module))
            m->event302(dialog, owner, metadata, &status);
    }

  private:
    HookModule* find(const wchar_t* module) { return module ? manager_->find(module) : nullptr; }

    HookModuleManager* manager_;
};

// One status word serves every call of one dispatch; each module's slot presets it.
class BroadcastHook : public BroadcastHookIF {
  public:
    explicit BroadcastHook(HookModuleManager* manager) : manager_(manager) {}

    void event200() override {
        // The value is not looked at between modules, so no module's status keeps the following
        // ones from being called.
        int32_t status = 0;
        for (HookModule* m : manager_->modulesForRender())
            m->event200(&status);
    }
    void event201() override {
        for (HookModule* m : manager_->modulesForRender())
            m->event201();
    }
    BOOL event202(const wchar_t* a, void* b, void* c, void* d, void* e) override {
        int32_t status = 0;
        for (HookModule* m : manager_->modulesForRender())
            m->event202(a, b, c, d, e, &status);
        // Independent of the modules: TRUE comes back even when the list is empty or a module
        // reports a failure in its status.
        return TRUE;
    }

  private:
    HookModuleManager* manager_;
};

class UiEventHook : public UiEventHookIF {
  public:
    explicit UiEventHook(HookModuleManager* manager) : manager_(manager) {}

    // Each module receives the same pointers, so what one writes to the output is what the next
    // one finds there.
    void notify(HDC dc, ULONG code, ULONG inputSize, void* input, LONG outputSize, void* output,
                DriverContext* context, Encrypt* translator, MetaDataIF* model,
                const wchar_t* text) override {
        int32_t status = 0;
        for (HookModule* m : manager_->modulesForUiEvent())
            m->event402(dc, code, inputSize, input, outputSize, output, context, translator, model,
                        text, &status);
    }
    // Uses the same list as notify(): when this is false, notify() would call nobody.
    bool reachesModules() override { return !manager_->modulesForUiEvent().empty(); }

  private:
    HookModuleManager* manager_;
};

// Null stands for a null manager as well as for failed memory. The new object belongs to the
// caller; nothing here keeps a reference to it.
template <typename T, typename IF>
IF* make(HookModuleManager* manager) {
    return manager ? new (std::nothrow) T(manager) : nullptr;
}

}  // namespace

FeatureHookIF* HookDispatcher::createFeatureHook(HookModuleManager* manager) {
    return make<FeatureHook, FeatureHookIF>(manager);
}

DialogHookIF* HookDispatcher::createDialogHook(HookModuleManager* manager) {
    return make<DialogHook, DialogHookIF>(manager);
}

BroadcastHookIF* HookDispatcher::createBroadcastHook(HookModuleManager* manager) {
    return make<BroadcastHook, BroadcastHookIF>(manager);
}

UiEventHookIF* HookDispatcher::createUiEventHook(HookModuleManager* manager) {
    return make<UiEventHook, UiEventHookIF>(manager);
}
