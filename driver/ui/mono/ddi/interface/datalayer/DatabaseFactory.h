// The factory behind one metadata object: each database and hook dispatcher is made on its
// first request (or that of a product needing it), kept until the factory goes, and tried
// again at the next request when making it failed. One hook-module manager, made by the
// first dispatcher request, serves all four dispatchers.
#pragma once

#include <memory>

#include <windows.h>

#include "driver/ui/mono/ddi/interface/datalayer/DatabaseFactoryIF.h"

class HookModuleManager;

class DatabaseFactory : public DatabaseFactoryIF {
  public:
    DatabaseFactory(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printer,
                    DriverContext* context, CapsDBDll* binding);
    // Wording and paper go before the client they ask while they are destroyed; the manager
    // goes last, after every dispatcher over it.
    ~DatabaseFactory() override;
    DatabaseFactory(const DatabaseFactory&) = delete;
    DatabaseFactory& operator=(const DatabaseFactory&) = delete;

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

  private:
    HookModuleManager* hookManager();
    bool platformFlag();

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printer_;
    DriverContext* context_;
    CapsDBDll* binding_;
    std::unique_ptr<CapsDBIF> capsDB_;
    std::unique_ptr<LangDB> langDB_;
    std::unique_ptr<PaperDB> paperDB_;
    std::unique_ptr<DeviceDBIF> deviceDB_;
    std::unique_ptr<HelpDB> helpDB_;
    std::unique_ptr<MediaTypeDB> mediaTypeDB_;
    std::unique_ptr<HookModuleManager> hookManager_;
    std::unique_ptr<FeatureHookIF> featureHook_;
    std::unique_ptr<DialogHookIF> dialogHook_;
    std::unique_ptr<BroadcastHookIF> broadcastHook_;
    std::unique_ptr<UiEventHookIF> uiEventHook_;
};
