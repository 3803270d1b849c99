// The four hook dispatchers a settings model hands out: the only way the capability database,
// the user-interface module, the graphics module and the document events reach hook modules.
// Each is called by slot across modules, so the operations keep this order.
#pragma once

#include "common/include/HookInterface.h"

// A chain of module names made by FeatureHookIF::listModules and freed only by
// FeatureHookIF::freeModuleList.
struct HookModuleName_S {
    wchar_t* name;
    HookModuleName_S* next;
};
static_assert(sizeof(HookModuleName_S) == 16, "HookModuleName_S");

// Feature events of the modules serving "capsdb", addressed by module name.
class FeatureHookIF {
  public:
    virtual ~FeatureHookIF() = default;
    // The "capsdb" modules in list order; null when there is none.
    virtual HookModuleName_S* listModules() = 0;
    virtual void freeModuleList(HookModuleName_S* list) = 0;
    virtual void event100(const wchar_t* module, const void* initArgs) = 0;
    virtual void event101(const wchar_t* module) = 0;
    // 0 when the module or its function is missing.
    virtual void* event102(const wchar_t* module) = 0;
    // The module's answer; 0 when it has no function for the event, 1 when it is missing.
    virtual int32_t event103(const wchar_t* module, const wchar_t* feature,
                             const wchar_t* value) = 0;
    virtual void* event104(const wchar_t* module, const wchar_t* feature) = 0;
    virtual void event105(const wchar_t* module, const wchar_t* feature, int32_t* result) = 0;
    virtual void event106(const wchar_t* module, const void* notice) = 0;
    virtual void event107(const wchar_t* module, void* record) = 0;
};

// Dialog events, addressed by module name; each call has a status word of its own.
class DialogHookIF {
  public:
    virtual ~DialogHookIF() = default;
    virtual void event300(const wchar_t* module) = 0;
    virtual void event301(const wchar_t* module) = 0;
    virtual void event302(const wchar_t* module, const wchar_t* dialog, HWND owner,
                          MetaDataIF* metadata) = 0;
};

// Print-time events to every module serving "render", in list order.
class BroadcastHookIF {
  public:
    virtual ~BroadcastHookIF() = default;
    virtual void event200() = 0;
    virtual void event201() = 0;
    // Always TRUE.
    virtual BOOL event202(const wchar_t* a, void* b, void* c, void* d, void* e) = 0;
};

// Document events to every module serving "uievent" (event 402), in list order.
class UiEventHookIF {
  public:
    virtual ~UiEventHookIF() = default;
    virtual void notify(HDC dc, ULONG code, ULONG inputSize, void* input, LONG outputSize,
                        void* output, DriverContext* context, Encrypt* translator,
                        MetaDataIF* model, const wchar_t* text) = 0;
    // Whether any module serves "uievent": without one, notify reaches nobody.
    virtual bool reachesModules() = 0;
};
