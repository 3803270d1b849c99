/*
 * Builds databases and hook dispatchers lazily, through getters that pull in what they depend on.
 * Wording and paper need the capability client, help needs wording and so the client too, and the
 * client first asks for the feature hook when the context has that flag. The dispatchers all hang
 * on one module manager. A missing dependency makes the dependent product null for that request,
 * except that the client can be made without its hook and media types without the client. One
 * helper keeps each product and turns exceptions into null.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DatabaseFactory.h"

#include <new>
#include <string>

#include "common/foundation/DriverContext.h"
#include "common/include/HookDispatcherIF.h"
#include "common/foundation/PrinterHandle.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/HelpDB.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MediaTypeDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/PaperDB.h"
#include "driver/ui/mono/ddi/interface/services/HookDispatcher.h"
#include "driver/ui/mono/ddi/interface/services/HookModuleManager.h"

namespace {

// The product held, or the one make() answers now; null when that fails or throws.
template <typename T, typename Make>
T* obtain(std::unique_ptr<T>& held, Make make) {
    // The maker runs while held is still empty, so it must not ask for its own product, directly
    // or through another getter, or the calls would recurse without end.
    if (!held) {
        try {
            held.reset(make());
        } catch (...) {
            held.reset();
        }
    }
    return held.get();
}

}  // namespace

// The caller owns the result. The arguments are kept as plain pointers and used whenever a product
// is made later, so they must outlive the factory.
DatabaseFactoryIF* DatabaseFactoryIF::create(HMODULE module, CriticalSectionLock* lock,
                                             PrinterHandle* printer, DriverContext* context,
                                             CapsDBDll* binding) {
    if (!module || !lock || !printer || !context)
        return nullptr;
    return new DatabaseFactory(module, lock, printer, context, binding);
}

DatabaseFactory::DatabaseFactory(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                                 DriverContext* context, CapsDBDll* binding)
    : module_(module), lock_(lock), printer_(printer), context_(context), binding_(binding) {}

// The explicit order matters: left to the members' own destruction, which runs backwards through
// their declarations, the feature hook and the manager would go before the capability client that
// was handed the hook. Here the client goes first, then the dispatchers, then their manager.
DatabaseFactory::~DatabaseFactory() {
    deviceDB_.reset();
    paperDB_.reset();
    langDB_.reset();
    capsDB_.reset();
    helpDB_.reset();
    mediaTypeDB_.reset();
    featureHook_.reset();
    dialogHook_.reset();
    broadcastHook_.reset();
    uiEventHook_.reset();
    hookManager_.reset();
}

CapsDBIF* DatabaseFactory::getCapsDB() {
    return obtain(capsDB_, [this]() -> CapsDBIF* {
        // A hook that could not be made is passed on as null, just as when the context lacks the
        // flag.
        FeatureHookIF* hook =
            context_->has(DriverContext::kHookFeatures) ? getFeatureHook() : nullptr;
        return CapsDB::create(module_, lock_, printer_, binding_, context_, hook);
    });
}

LangDB* DatabaseFactory::getLangDB() {
    return obtain(langDB_, [this]() -> LangDB* {
        CapsDBIF* client = getCapsDB();
        return client ? LangDB::create(module_, lock_, printer_, client) : nullptr;
    });
}

PaperDB* DatabaseFactory::getPaperDB() {
    return obtain(paperDB_, [this]() -> PaperDB* {
        CapsDBIF* client = getCapsDB();
        return client ? PaperDB::create(module_, lock_, printer_, client) : nullptr;
    });
}

DeviceDBIF* DatabaseFactory::getDeviceDB() {
    return obtain(deviceDB_,
                  [this]() -> DeviceDBIF* { return DeviceDB::create(module_, lock_, printer_); });
}

HelpDB* DatabaseFactory::getHelpDB() {
    return obtain(helpDB_, [this]() -> HelpDB* {
        LangDB* wording = getLangDB();
        if (!wording)
            return nullptr;
        const std::wstring printerName = printer_->getPrinterName();
        const std::wstring driverName = printer_->getDriverName();
        return HelpDB::create(module_, lock_, printer_, printerName.c_str(), driverName.c_str(),
                              wording);
    });
}

MediaTypeDB* DatabaseFactory::getMediaTypeDB() {
    return obtain(mediaTypeDB_, [this]() -> MediaTypeDB* {
        // The flag is read when the media database is made. Once that is kept, a later change of
        // the item does not reach it through this getter.
        return MediaTypeDB::create(module_, lock_, printer_, platformFlag() ? 1 : 0);
    });
}

// Exactly the text "2": "02" or "2 " do not count.
bool DatabaseFactory::platformFlag() {
    // Without a client the current value is empty, which is not "2", so the flag is false.
    return CapsDBUtil::getCurrentValue(getCapsDB(), L"controllerplatformtype") == L"2";
}

HookModuleManager* DatabaseFactory::hookManager() {
    return obtain(hookManager_, [this]() {
        return HookModuleManager::create(module_, lock_, context_, printer_);
    });
}

FeatureHookIF* DatabaseFactory::getFeatureHook() {
    return obtain(featureHook_, [this]() -> FeatureHookIF* {
        // The manager is asked for inside the maker, so a kept dispatcher never asks for it again,
        // while a failed one retries both.
        HookModuleManager* manager = hookManager();
        return manager ? HookDispatcher::createFeatureHook(manager) : nullptr;
    });
}

DialogHookIF* DatabaseFactory::getDialogHook() {
    return obtain(dialogHook_, [this]() -> DialogHookIF* {
        HookModuleManager* manager = hookManager();
        return manager ? HookDispatcher::createDialogHook(manager) : nullptr;
    });
}

BroadcastHookIF* DatabaseFactory::getBroadcastHook() {
    return obtain(broadcastHook_, [this]() -> BroadcastHookIF* {
        HookModuleManager* manager = hookManager();
        return manager ? HookDispatcher::createBroadcastHook(manager) : nullptr;
    });
}

UiEventHookIF* DatabaseFactory::getUiEventHook() {
    return obtain(uiEventHook_, [this]() -> UiEventHookIF* {
        HookModuleManager* manager = hookManager();
        return manager ? HookDispatcher::createUiEventHook(manager) : nullptr;
    });
}
