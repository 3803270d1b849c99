// The data layer's client of the capability database module: one database object, created
// on first use with the host blocks over the caller's printer, every query and update
// forwarded to it, the three name lists and the model name cached until an update or a
// reload. Used from the thread of the driver call that made it; takes no lock of its own.
#pragma once

#include <cstdint>

#include <windows.h>

#include "common/include/HookDispatcherIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBHostContext.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

class CriticalSectionLock;
class DriverContext;
class PrinterHandle;

class CapsDB : public CapsDBIF {
  public:
    // An unconnected client; null when the module, lock, printer handle or context is null.
    // Without a wrapper the client loads the module itself, once, through the module's own
    // settings file.
    static CapsDB* create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printerHandle,
                          CapsDBDll* dll, DriverContext* context, FeatureHookIF* featureHook);
    ~CapsDB() override;
    CapsDB(const CapsDB&) = delete;
    CapsDB& operator=(const CapsDB&) = delete;

    CDB_Name_S* getExtendDllFileNameList() override;
    CDB_Name_S* getFeatureNameList() override;
    CDB_Name_S* getOptionNameList() override;
    CDB_Name_S* getAttributeNameList() override;
    wchar_t* getItemCurrentValue(const wchar_t* itemName) override;
    CDB_Item_S* getItem(const wchar_t* itemName) override;
    wchar_t* getDisplayString(const wchar_t* itemName, const wchar_t* optionName) override;
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t* itemName) override;
    CDB_DataItem_S* getDataItemList(const wchar_t* itemName) override;
    void releaseStream(wchar_t* stream) override;
    void releaseList(void* list) override;
    void releaseStaticInfo(CDB_ItemInfo_S* info) override;
    void releaseDataItemList(CDB_DataItem_S* list) override;
    bool setItemCurrentValue(const wchar_t* itemName, const wchar_t* value, int32_t flag) override;
    void setMultiItemCurrentValue(const wchar_t* json) override;
    void resetItemCurrentValue(const wchar_t* itemName) override;
    void resetMultiItemCurrentValue(const wchar_t* json) override;
    int32_t doUpdateNow() override;

    // What doUpdateNow answers without a database object.
    static constexpr int32_t kNotConnected = 6;
    const wchar_t* getModelName() override;
    // A new object for the model; the current one stays when that fails or the name is null.
    bool reload(const wchar_t* modelName) override;

    // The host context the database's callbacks reach.
    CapsDBHostContext& hostContext() { return host_; }

  private:
    CapsDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printerHandle, CapsDBDll* dll,
           DriverContext* context, FeatureHookIF* featureHook);
    // True when an object exists; with force a new one replaces it only once it exists.
    bool connect(bool force, const wchar_t* modelName);
    CDB_ObjectHandle createObject(const wchar_t* modelName);
    std::wstring storedModelName();
    void refillHostContext();
    void disconnect();
    void releaseCache();
    CDB_Name_S* cachedList(CDB_Name_S*& cache, CDB_GetNameListFunc CapsDBDll::*fetch);

    HMODULE module_;
    CriticalSectionLock* lock_;
    PrinterHandle* printerHandle_;
    CapsDBDll* dll_;
    FeatureHookIF* featureHook_;
    DriverContext* context_;
    bool ownsDll_;
    CapsDBHostContext host_;
    CDB_ObjectHandle object_ = nullptr;
    CDB_Name_S* featureNames_ = nullptr;
    CDB_Name_S* optionNames_ = nullptr;
    CDB_Name_S* attributeNames_ = nullptr;
    wchar_t* modelName_ = nullptr;
};
