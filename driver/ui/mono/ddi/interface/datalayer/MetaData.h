// The metadata object of one call of the printer interface module (or one PDEV of the graphics
// module): forwards each getter to its factory and keeps what it made; a null answer is not
// kept, so a database that could not be made is asked for again at the next call.
#pragma once

#include <memory>

#include <windows.h>

#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

class CapsDBDll;
class CriticalSectionLock;
class DatabaseFactoryIF;
class PrinterHandle;

class MetaData : public MetaDataIF {
  public:
    // Null when the printer or the context is null, when the factory cannot be made (it
    // needs the module and the lock too) or when memory runs out. The binding may be null
    // (the graphics module has none).
    static MetaDataIF* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                              DriverContext* context, CapsDBDll* binding);
    ~MetaData() override;
    MetaData(const MetaData&) = delete;
    MetaData& operator=(const MetaData&) = delete;

    CapsDBIF* getCapsDB() override;
    LangDB* getLangDB() override;
    PaperDB* getPaperDB() override;
    DeviceDBIF* getDeviceDB() override;
    HelpDB* getHelpDB() override;
    MediaTypeDB* getMediaTypeDB() override;
    FeatureHookIF* getFeatureHook() override;
    DialogHookIF* getDialogHook() override;
    BroadcastHookIF* getBroadcastHook() override;
    UiEventHookIF* getUiEventHook() override;
    DriverContext* getContext() override { return context_; }

  private:
    MetaData(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
             DriverContext* context, CapsDBDll* binding,
             std::unique_ptr<DatabaseFactoryIF> factory);
    template <typename T>
    T* cached(T*& slot, T* (DatabaseFactoryIF::*get)());

    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] CriticalSectionLock* lock_;
    [[maybe_unused]] PrinterHandle* printer_;
    DriverContext* context_;
    [[maybe_unused]] CapsDBDll* binding_;
    std::unique_ptr<DatabaseFactoryIF> factory_;
    CapsDBIF* capsDB_ = nullptr;
    LangDB* langDB_ = nullptr;
    PaperDB* paperDB_ = nullptr;
    DeviceDBIF* deviceDB_ = nullptr;
    HelpDB* helpDB_ = nullptr;
    MediaTypeDB* mediaTypeDB_ = nullptr;
    FeatureHookIF* featureHook_ = nullptr;
    DialogHookIF* dialogHook_ = nullptr;
    BroadcastHookIF* broadcastHook_ = nullptr;
    UiEventHookIF* uiEventHook_ = nullptr;
};
