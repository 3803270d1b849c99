/*
 * Turns the host's plain function calls into calls on a PluginHook object. activate creates that
 * object and returns its pointer as the opaque handle; the host finds the event functions through
 * the table from eventList and passes the handle to each of them, until inactivate deletes the
 * object. The event functions check their arguments, cast the handle and swallow exceptions, so a
 * failure shows only as a null, a 0 or a status of not done. The feature events go on to the
 * hook's feature set, which hookInitialize supplies with the host's callbacks.
 */
#include "hook/plugin/pdl/qivs/interface/HookEvents.h"

#include <memory>
#include <string>
#include <type_traits>

#include "common/foundation/DriverContext.h"
#include "common/include/HookInterface.h"
#include "common/include/HookRecords.h"
#include "common/include/HostBlocks.h"
#include "hook/plugin/pdl/qivs/interface/FeatureSet.h"
#include "hook/plugin/pdl/qivs/interface/HookRecordBuilder.h"
#include "hook/plugin/pdl/qivs/interface/PluginHook.h"
#include "hook/plugin/pdl/qivs/interface/PluginModule.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/PluginDialog.h"

namespace {

// The page description language the plug-in serves.
const wchar_t kLanguage[] = L"QIVS";
constexpr int32_t kBuilderNumber = 4;

// An unchecked cast: the handle must come from activate and must not have been passed to
// inactivate yet.
PluginHook* hookOf(HookHandle handle) {
    return static_cast<PluginHook*>(handle);
}

// The status is set to not done before anything can fail, so a null handle or an exception needs
// no further handling. With a null status the phase is not begun at all.
void hookBeginDialogs(HookHandle handle, int32_t* status) {
    if (!status)
        return;
    *status = kHookStatusNotDone;
    if (!handle)
        return;
    try {
        hookOf(handle)->beginDialogPhase();
        *status = kHookStatusDone;
    } catch (...) {
    }
}

// This event has no status, so the host does not learn of a failure.
void hookEndDialogs(HookHandle handle) {
    if (!handle)
        return;
    try {
        hookOf(handle)->endDialogPhase();
    } catch (...) {
    }
}

void hookOpenDialog(HookHandle handle, const wchar_t* dialog, HWND owner, MetaDataIF* metadata,
                    int32_t* status) {
    if (!status)
        return;
    *status = kHookStatusNotDone;
    if (!handle)
        return;
    try {
        std::shared_ptr<PluginDialog> controller =
            hookOf(handle)->createDialog(owner, metadata, dialog);
        // Without a controller the status stays at not done. Done means that run returned without
        // an exception, not how the user closed the dialog.
        if (controller) {
            controller->run();
            *status = kHookStatusDone;
        }
    } catch (...) {
    }
}

void hookInitialize(HookHandle handle, const void* arguments) {
    if (!handle || !arguments)
        return;
    try {
        const auto* args = static_cast<const HookInitArgs*>(arguments);
        // The host's callbacks are copied into a block of the plug-in's own, so the host's
        // structure need not outlive this call. A null pointer gives a default block, which keeps
        // the shared pointer itself non-null.
        auto callbacks = std::make_shared<HostCallbacks>();
        *callbacks = args->callbacks ? *args->callbacks : HostCallbacks{};
        PluginHook* hook = hookOf(handle);
        // A second initialisation without termination changes nothing, the callbacks included.
        const bool initialized = hook->isInitialized();
        // The flag above is read before this call, since initialize may change it. Read
        // afterwards, it could make a first initialisation look like a repeated one, and the
        // callbacks would not reach the feature set.
        hook->initialize(args->langDB, args->paperDB, callbacks);
        auto set = hook->getFeatureSet();
        if (set && !initialized)
            set->setHostCallbacks(callbacks);
    } catch (...) {
    }
}

// The hook object stays alive and the handle remains valid; only inactivate destroys it.
void hookTerminate(HookHandle handle) {
    if (!handle)
        return;
    try {
        hookOf(handle)->resetInitialized();
    } catch (...) {
    }
}

// The feature events: without a feature set they answer nothing, write no result and free
// nothing.
void* hookListFeatures(HookHandle handle) {
    if (!handle)
        return nullptr;
    try {
        if (auto set = hookOf(handle)->getFeatureSet())
            return set->listFeatures();
    } catch (...) {
    }
    return nullptr;
}

// A 0 covers a refused value, a null argument, a hook without a feature set and an exception
// alike; the host cannot tell them apart.
int32_t hookOfferValue(HookHandle handle, const wchar_t* feature, const wchar_t* value) {
    if (!handle || !feature || !value)
        return 0;
    try {
        if (auto set = hookOf(handle)->getFeatureSet())
            return set->offerValue(feature, value) ? 1 : 0;
    } catch (...) {
    }
    return 0;
}

void* hookDescribeFeature(HookHandle handle, const wchar_t* feature) {
    if (!handle || !feature)
        return nullptr;
    try {
        if (auto set = hookOf(handle)->getFeatureSet())
            return set->describeFeature(feature);
    } catch (...) {
    }
    return nullptr;
}

// On a null argument or without a feature set *result keeps what the caller stored there, so the
// caller should preset it.
void hookResolveFeature(HookHandle handle, const wchar_t* feature, int32_t* result) {
    if (!handle || !feature || !result)
        return;
    try {
        PluginHook* hook = hookOf(handle);
        if (auto set = hook->getFeatureSet())
            set->resolve(hook->inDialogPhase(), feature, result, PluginModule::instance().lock());
    } catch (...) {
    }
}

void hookReleaseRecord(HookHandle handle, void* record) {
    if (!handle || !record)
        return;
    try {
        // The set only acts as a gate here: releaseRecord is static and finds out what to free
        // from the record alone.
        if (hookOf(handle)->getFeatureSet())
            FeatureSet::releaseRecord(record);
    } catch (...) {
    }
}

// Stores a function as void*, which Windows permits but which drops its type. The assertions below
// the table make up for that: a signature changed on one side alone stops the build.
template <typename F>
void* address(F function) {
    return reinterpret_cast<void*>(function);
}

const EventHookEntry kEventTable[] = {
    {kHookBeginDialogs, address(&hookBeginDialogs)},
    {kHookEndDialogs, address(&hookEndDialogs)},
    {kHookOpenDialog, address(&hookOpenDialog)},
    {kHookInitialize, address(&hookInitialize)},
    {kHookTerminate, address(&hookTerminate)},
    {kHookListFeatures, address(&hookListFeatures)},
    {kHookOfferValue, address(&hookOfferValue)},
    {kHookDescribeFeature, address(&hookDescribeFeature)},
    {kHookResolveFeature, address(&hookResolveFeature)},
    {kHookReleaseRecord, address(&hookReleaseRecord)},
};

// The table's entries have the types the host calls them with.
static_assert(std::is_same<decltype(&hookBeginDialogs), HookEvent300>::value, "300");
static_assert(std::is_same<decltype(&hookEndDialogs), HookEvent301>::value, "301");
static_assert(std::is_same<decltype(&hookOpenDialog), HookEvent302>::value, "302");
static_assert(std::is_same<decltype(&hookInitialize), HookEvent100>::value, "100");
static_assert(std::is_same<decltype(&hookTerminate), HookEvent101>::value, "101");
static_assert(std::is_same<decltype(&hookListFeatures), HookEvent102>::value, "102");
static_assert(std::is_same<decltype(&hookOfferValue), HookEvent103>::value, "103");
static_assert(std::is_same<decltype(&hookDescribeFeature), HookEvent104>::value, "104");
static_assert(std::is_same<decltype(&hookResolveFeature), HookEvent105>::value, "105");
static_assert(std::is_same<decltype(&hookReleaseRecord), HookEvent107>::value, "107");

}  // namespace

namespace HookEvents {

HookHandle activate(HMODULE hostInstance, void* hostValue, DriverContext* context,
                    PrinterHandle* printer, const wchar_t* name, const wchar_t* language,
                    int32_t* status) {
    if (!hostInstance || !hostValue || !context || !printer || !name || !language || !status)
        return nullptr;
    // Declared outside the try block so that the handler can delete it when setName throws. If the
    // constructor throws, it is still null and the delete does nothing.
    PluginHook* hook = nullptr;
    try {
        *status = kHookStatusNotDone;
        // The whole text is compared with case, so "qivs" is refused. This happens before
        // setHandle, so a refusal leaves the module's handle alone.
        if (std::wstring(language) != kLanguage)
            return nullptr;
        PluginModule::instance().setHandle(hostInstance);
        const int32_t mode = PluginHook::modeOfFlags(context->getFlags());
        hook = new PluginHook(hostValue, hostInstance, printer, mode, kBuilderNumber);
        hook->setName(name);
        *status = kHookStatusDone;
        // Ownership passes to the host, which gives it back through inactivate.
        return hook;
    } catch (...) {
        delete hook;
        *status = kHookStatusNotDone;
        return nullptr;
    }
}

void inactivate(HookHandle handle) {
    try {
        // No event function may be called with this handle afterwards.
        delete hookOf(handle);
    } catch (...) {
    }
}

int32_t eventList(int32_t, EventHookFuncList* list) {
    if (!list)
        return 0;
    // Derived from the array, so a new row is counted without a change here; the present ten rows
    // give 10.
    list->count = static_cast<int32_t>(sizeof(kEventTable) / sizeof(kEventTable[0]));
    // The host gets a pointer to the module's own table, not a copy, so it holds only while the
    // DLL stays loaded.
    list->entries = kEventTable;
    return 1;
}

}  // namespace HookEvents
