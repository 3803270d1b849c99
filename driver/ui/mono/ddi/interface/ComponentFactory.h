// The component factory of one call: the data layer's metadata and validation, the property
// sheet's page provider and the personal-data store, made from the call's module handle, lock,
// translator, capability database module, printer handle and context. It owns none of them,
// and its products do not refer back to it.
#pragma once

#include <windows.h>

#include "driver/ui/mono/ddi/interface/ComponentFactoryIF.h"

class CapsDBDll;
class CriticalSectionLock;
class DriverContext;
class Encrypt;
class PrinterHandle;

class ComponentFactory : public ComponentFactoryIF {
  public:
    // Null when any of the six is null or memory runs out.
    static ComponentFactoryIF* create(HMODULE module, CriticalSectionLock* lock,
                                      Encrypt* translator, CapsDBDll* capsDB,
                                      PrinterHandle* printer, DriverContext* context);
    ComponentFactory(const ComponentFactory&) = delete;
    ComponentFactory& operator=(const ComponentFactory&) = delete;

    MetaDataIF* createMetaData() override;
    GuiIF* createGui(MetaDataIF* metadata, LiteDelegateIF* delegate) override;
    ValidationIF* createValidation(MetaDataIF* metadata) override;
    PrivateInformationUIInterface* createPrivateInformationUI() override;

  private:
    ComponentFactory(HMODULE module, CriticalSectionLock* lock, Encrypt* translator,
                     CapsDBDll* capsDB, PrinterHandle* printer, DriverContext* context)
        : module_(module),
          lock_(lock),
          translator_(translator),
          capsDB_(capsDB),
          printer_(printer),
          context_(context) {}

    HMODULE module_;
    CriticalSectionLock* lock_;
    Encrypt* translator_;
    CapsDBDll* capsDB_;
    PrinterHandle* printer_;
    DriverContext* context_;
};
