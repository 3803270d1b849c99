/*
 * Represents one hook library and calls its functions by event number. Activation happens on
 * demand: it loads the library, gets its function list and obtains a hook handle, which is then
 * passed first to each event function. functionFor() activates before it searches the list, so a
 * module that cannot be activated offers no functions. Events with a status word set it before the
 * lookup, which leaves a defined value when no function is called.
 */
#include "driver/ui/mono/ddi/interface/services/HookModule.h"

#include <new>

#include "common/foundation/DllFile.h"
#include "common/foundation/ProcCast.h"

// Only stores its arguments; the library is not touched until activation. An empty support list
// and any required value are accepted, everything else must be given. The pointers are kept as
// they are and never deleted here, so they must outlive the hook.
HookModule* HookModule::create(const std::wstring& name, const std::wstring& path,
                               const std::wstring& language,
                               const std::vector<std::wstring>& support, int32_t required,
                               HMODULE module, CriticalSectionLock* lock, DriverContext* context,
                               PrinterHandle* printer) {
    if (name.empty() || path.empty() || language.empty() || !module || !lock || !context ||
        !printer)
        return nullptr;
    HookModule* hook = new (std::nothrow) HookModule;
    if (!hook)
        return nullptr;
    hook->name_ = name;
    hook->path_ = path;
    hook->language_ = language;
    hook->support_ = support;
    hook->required_ = required;
    hook->hostModule_ = module;
    hook->hostValue_ = lock;
    hook->context_ = context;
    hook->printer_ = printer;
    return hook;
}

// InActivateHook is code of the library, so it has to be called before the library is released.
HookModule::~HookModule() {
    if (library_) {
        auto inActivate =
            procCast<InActivateHookProc>(GetProcAddress(library_->getHandle(), "InActivateHook"));
        if (inActivate)
            inActivate(hook_);
        library_.reset();
    }
}

const std::wstring& HookModule::name() const {
    return name_;
}

std::vector<std::wstring> HookModule::support() const {
    return support_;
}

// True at once when already active. Otherwise every step must succeed before active_ is set, and
// exceptions end as false.
bool HookModule::activate() {
    if (active_)
        return true;
    try {
        if (!library_)
            library_ = DllFile::load(path_);
        // Also covers a failed load, since it answers false without a library.
        if (!loadFunctionList())
            return false;
        HMODULE handle = library_->getHandle();
        auto activateHook = procCast<ActivateHookProc>(GetProcAddress(handle, "ActivateHook"));
        // The closing function is looked up here only to be sure that it exists: a module that
        // could not be closed by the destructor is not opened.
        if (!activateHook ||
            !procCast<InActivateHookProc>(GetProcAddress(handle, "InActivateHook")))
            return false;
        int32_t status = 0;  // not read afterwards
        HookHandle hook = activateHook(hostModule_, hostValue_, context_, printer_, name_.c_str(),
                                       language_.c_str(), &status);
        // The handle alone decides about success; a null one leaves the module inactive.
        if (!hook)
            return false;
        hook_ = hook;
        active_ = true;
        return true;
    } catch (...) {
        library_.reset();
        active_ = false;
        return false;
    }
}

// Fetches the list once: when a list object already exists the answer is false, whatever the
// earlier attempt gave. activate() comes here only while the module is inactive.
bool HookModule::loadFunctionList() {
    if (!library_ || functionList_ || !library_->getHandle())
        return false;
    auto getList = procCast<GetEventHookFuncListProc>(
        GetProcAddress(library_->getHandle(), "GetEventHookFuncList"));
    if (!getList)
        return false;
    // The braces initialise the structure, so fields the library leaves alone hold no random
    // values.
    functionList_.reset(new EventHookFuncList{});
    return getList(1, functionList_.get()) == 1;
}

// Searches in list order, so the first of two entries with the same number wins. The untyped
// pointer must be cast to the signature that belongs to the event, and it is valid only while the
// library stays loaded.
void* HookModule::functionFor(int64_t eventId) {
    if (!activate() || !functionList_ || !functionList_->entries)
        return nullptr;
    for (int32_t i = 0; i < functionList_->count; ++i) {
        if (functionList_->entries[i].eventId == eventId)
            return functionList_->entries[i].function;
    }
    return nullptr;
}

// The comparison is exact, including case: "PCL5" gives 8, "pcl5" gives 0. Each name has a bit of
// its own, so several can be joined in one mask.
uint32_t HookModule::languageBit(const std::wstring& language) const {
    static const struct {
        const wchar_t* name;
        uint32_t bit;
    } kLanguages[] = {{L"PCLXL", 1}, {L"PostScript", 2}, {L"QIVS", 4},   {L"PCL5", 8},
                      {L"ZUPL", 16}, {L"XPS", 32},       {L"PC-FAX", 64}};
    for (const auto& l : kLanguages) {
        if (language == l.name)
            return l.bit;
    }
    return 0;
}

// Only a required_ of exactly 1 selects the required preset; 0 or 2 both give kHookStatusNotDone.
// A null status is skipped.
void HookModule::presetStatus(int32_t* status) const {
    if (status)
        *status = required_ == 1 ? kHookStatusRequiredPreset : kHookStatusNotDone;
}

// A module without a function for this event is left alone, without an error; the other events
// without a result behave the same way.
void HookModule::event100(const void* initArgs) {
    if (auto f = event<HookEvent100>(kHookInitialize))
        f(hook_, initArgs);
}

void HookModule::event101() {
    if (auto f = event<HookEvent101>(kHookTerminate))
        f(hook_);
}

// Null can mean that there is no function or that the function itself returned null; the caller
// cannot tell the two apart.
void* HookModule::event102() {
    auto f = event<HookEvent102>(kHookListFeatures);
    return f ? f(hook_) : nullptr;
}

// Answers 0 when the module has no function for it, the same value the function itself may return.
int32_t HookModule::event103(const wchar_t* feature, const wchar_t* value) {
    auto f = event<HookEvent103>(kHookOfferValue);
    return f ? f(hook_, feature, value) : 0;
}

void* HookModule::event104(const wchar_t* feature) {
    auto f = event<HookEvent104>(kHookDescribeFeature);
    return f ? f(hook_, feature) : nullptr;
}

// The result is not preset here, unlike the status words: without a function it keeps the value
// the caller gave it.
void HookModule::event105(const wchar_t* feature, int32_t* result) {
    if (auto f = event<HookEvent105>(kHookResolveFeature))
        f(hook_, feature, result);
}

void HookModule::event106(const void* notice) {
    if (auto f = event<HookEvent106>(kHookNotify))
        f(hook_, notice);
}

void HookModule::event107(void* record) {
    if (auto f = event<HookEvent107>(kHookReleaseRecord))
        f(hook_, record);
}

// The preset stands outside the condition, so the status is also set when the module does not
// handle the event.
void HookModule::event300(int32_t* status) {
    presetStatus(status);
    if (auto f = event<HookEvent300>(kHookBeginDialogs))
        f(hook_, status);
}

void HookModule::event301() {
    if (auto f = event<HookEvent301>(kHookEndDialogs))
        f(hook_);
}

void HookModule::event302(const wchar_t* dialog, HWND owner, MetaDataIF* metadata,
                          int32_t* status) {
    presetStatus(status);
    if (auto f = event<HookEvent302>(kHookOpenDialog))
        f(hook_, dialog, owner, metadata, status);
}

void HookModule::event200(int32_t* status) {
    presetStatus(status);
    if (auto f = event<HookEvent200>(kHookRenderBegin))
        f(hook_, status);
}

void HookModule::event201() {
    if (auto f = event<HookEvent201>(kHookRenderEnd))
        f(hook_);
}

// The five arguments are passed through untouched and unchecked, null included.
void HookModule::event202(const wchar_t* a, void* b, void* c, void* d, void* e, int32_t* status) {
    presetStatus(status);
    if (auto f = event<HookEvent202>(kHookRenderEvent))
        f(hook_, a, b, c, d, e, status);
}

// The context and translator come from the caller for this one event; the context_ kept by the
// hook is used for activation only.
void HookModule::event402(HDC dc, ULONG code, ULONG inputSize, void* input, LONG outputSize,
                          void* output, DriverContext* context, Encrypt* translator,
                          MetaDataIF* model, const wchar_t* text, int32_t* status) {
    presetStatus(status);
    if (auto f = event<HookEvent402>(kHookDocumentEvent))
        f(hook_, dc, code, inputSize, input, outputSize, output, context, translator, model, text,
          status);
}
