/*
 * Makes the components of one call by passing its stored references to each component's own create
 * function. The create methods run that work inside guarded, so an exception thrown on the way
 * reaches the caller as null, the same answer as a product that could not be made. The references
 * are checked once, in create, and the methods then use them without testing them again.
 */
#include "driver/ui/mono/ddi/interface/ComponentFactory.h"

#include <new>
#include <string>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/BadAllocation.h"
#include "driver/ui/mono/ddi/interface/CpsuiGui.h"
#include "driver/ui/mono/ddi/interface/Gui.h"
#include "driver/ui/mono/ddi/interface/GuiIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/personal/PersonalData.h"

namespace {

// The product, or null when making it failed in any way.
template <typename Make>
auto guarded(Make make) -> decltype(make()) {
    // The return type is taken from the callable, so null converts to the same pointer type as the
    // product.
    try {
        return make();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

ComponentFactoryIF* ComponentFactory::create(HMODULE module, CriticalSectionLock* lock,
                                             Encrypt* translator, CapsDBDll* capsDB,
                                             PrinterHandle* printer, DriverContext* context) {
    if (!module || !lock || !translator || !capsDB || !printer || !context)
        return nullptr;
    return new (std::nothrow) ComponentFactory(module, lock, translator, capsDB, printer, context);
}

MetaDataIF* ComponentFactory::createMetaData() {
    return guarded([&] { return MetaData::create(module_, lock_, printer_, context_, capsDB_); });
}

// The user-interface module's bridge, else the built-in option tree.
GuiIF* ComponentFactory::createGui(MetaDataIF* metadata, LiteDelegateIF* delegate) {
    return guarded([&]() -> GuiIF* {
        if (GuiIF* gui = Gui::create(module_, lock_, printer_, metadata, delegate))
            return gui;
        // The template argument is spelled out because CpsuiGui and GuiIF are different pointer
        // types. When this second choice is missing too, required throws and guarded turns that
        // into null.
        return required<GuiIF>(CpsuiGui::create(module_, lock_, printer_, metadata, delegate),
                               "GuiIF");
    });
}

ValidationIF* ComponentFactory::createValidation(MetaDataIF* metadata) {
    return guarded([&] {
        return Validation::create(module_, lock_, translator_, printer_, printer_->getPrinterName(),
                                  printer_->getDriverName(), metadata, context_);
    });
}

PrivateInformationUIInterface* ComponentFactory::createPrivateInformationUI() {
    return guarded([&]() -> PrivateInformationUIInterface* {
        // The directory name is looked up inside the guarded call, so an exception from that
        // lookup also ends as null.
        return PersonalData::create(
            module_, lock_, translator_, context_, printer_->getDriverName(),
            getPrinterDirectoryName(printer_, lock_), printer_->getConnectionName());
    });
}
