/*
 * Answers requests for databases and hook dispatchers out of pointer slots that a factory fills on
 * demand. Each product getter pairs its slot with the factory getter of the same name and leaves
 * the work to cached(). A failure ends as a null pointer, whether the factory answered null or
 * threw, so callers test the pointer and need no handler.
 */
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"

#include <new>

#include "driver/ui/mono/ddi/interface/datalayer/DatabaseFactoryIF.h"

MetaDataIF* MetaData::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                             DriverContext* context, CapsDBDll* binding) {
    if (!printer || !context)
        return nullptr;
    try {
        std::unique_ptr<DatabaseFactoryIF> factory(
            DatabaseFactoryIF::create(module, lock, printer, context, binding));
        if (!factory)
            return nullptr;  // "Bad Allocation : DatabaseFactory."
        // If this allocation throws, the factory is still held by a unique_ptr and is deleted on
        // the way to the handler.
        return new MetaData(module, lock, printer, context, binding, std::move(factory));
    } catch (...) {
        return nullptr;  // "Bad Allocation : MetaData."
    }
}

MetaData::MetaData(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                   DriverContext* context, CapsDBDll* binding,
                   std::unique_ptr<DatabaseFactoryIF> factory)
    : module_(module),
      lock_(lock),
      printer_(printer),
      context_(context),
      binding_(binding),
      factory_(std::move(factory)) {}

// The slots are plain pointers and are not deleted here; the factory goes with its unique_ptr.
MetaData::~MetaData() = default;

// T is deduced from the slot and from the member pointer alike, so pairing a slot with a getter of
// another type does not compile.
template <typename T>
T* MetaData::cached(T*& slot, T* (DatabaseFactoryIF::*get)()) {
    if (slot)
        return slot;
    try {
        slot = (factory_.get()->*get)();
    } catch (...) {
        slot = nullptr;
    }
    return slot;
}

CapsDBIF* MetaData::getCapsDB() {
    return cached(capsDB_, &DatabaseFactoryIF::getCapsDB);
}

LangDB* MetaData::getLangDB() {
    return cached(langDB_, &DatabaseFactoryIF::getLangDB);
}

PaperDB* MetaData::getPaperDB() {
    return cached(paperDB_, &DatabaseFactoryIF::getPaperDB);
}

DeviceDBIF* MetaData::getDeviceDB() {
    return cached(deviceDB_, &DatabaseFactoryIF::getDeviceDB);
}

HelpDB* MetaData::getHelpDB() {
    return cached(helpDB_, &DatabaseFactoryIF::getHelpDB);
}

MediaTypeDB* MetaData::getMediaTypeDB() {
    return cached(mediaTypeDB_, &DatabaseFactoryIF::getMediaTypeDB);
}

FeatureHookIF* MetaData::getFeatureHook() {
    return cached(featureHook_, &DatabaseFactoryIF::getFeatureHook);
}

DialogHookIF* MetaData::getDialogHook() {
    return cached(dialogHook_, &DatabaseFactoryIF::getDialogHook);
}

BroadcastHookIF* MetaData::getBroadcastHook() {
    return cached(broadcastHook_, &DatabaseFactoryIF::getBroadcastHook);
}

UiEventHookIF* MetaData::getUiEventHook() {
    return cached(uiEventHook_, &DatabaseFactoryIF::getUiEventHook);
}
