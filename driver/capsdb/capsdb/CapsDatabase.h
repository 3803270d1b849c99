// The object behind a CDB_ObjectHandle: the item model of one printer model, prepared for one
// printer (customisation, hook features, action data, custom media types) and kept refreshed
// while the host queries and changes values. One thread uses an object at a time; it takes no
// lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/HookEntry.h"
#include "driver/capsdb/capsdb/ItemInfo.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/ValueEntry.h"

class CapsModel;
class DeviceCommDll;
class DeviceInfoProvider;
class FeatureHookIF;

class CapsDatabase {
  public:
    using NameList = std::vector<std::wstring>;
    using HookEntryList = std::vector<HookEntry*>;

    // Empty lists and texts, all-zero host blocks, no model, not refreshed.
    CapsDatabase();
    // Deletes the model, then sends every hook entry's module the reset event.
    virtual ~CapsDatabase();
    CapsDatabase(const CapsDatabase&) = delete;
    CapsDatabase& operator=(const CapsDatabase&) = delete;

    virtual NameList& extensionDllNames();
    virtual NameList featureNames(CapsModel* model);
    virtual NameList optionNames(CapsModel* model);
    // Refreshes first when needed; empty when no item has the name.
    virtual std::shared_ptr<ItemInfo> getItemInfo(const std::wstring& name);
    // 0 when no item has the name, else the item's answer. Mode 1 is a forced set that leaves
    // the refresh to the next query; any other mode refreshes at once.
    virtual int setItemCurrentValue(const std::wstring& name, const std::wstring& value, int mode);
    virtual std::vector<DataItem> getDataItems(const std::wstring& name);
    virtual int32_t doUpdateNow();
    virtual const std::wstring& modelName();
    virtual int resetItemCurrentValue(const std::wstring& name);
    virtual ItemStaticInfo getItemStaticInfo(const std::wstring& name);
    virtual bool applySecurityPrint(DeviceInfoProvider* provider);
    virtual uint8_t applyDeviceData(DeviceInfoProvider* provider);
    virtual bool applyPaperSettings(DeviceInfoProvider* provider);
    virtual bool notifyPlugins(DeviceCommDll* connection);
    // Installs the new model in place of the current one; false (keeping both) when either is
    // missing. Takes the new model only on success.
    virtual bool replaceModel(std::unique_ptr<CapsModel>& model, const std::wstring& name,
                              const NameList& extensionDllNames);
    virtual void refreshItems(CapsModel* model);
    virtual void commitDefaults(CapsModel* model);
    virtual bool setupAndCommit(const std::wstring& modelName, CapsModel* model,
                                NameList& extensionDllNames, HookEntryList hookEntries, bool flag,
                                int32_t number);
    virtual bool setupModel(const std::wstring& modelName, CapsModel* model,
                            NameList& extensionDllNames, HookEntryList hookEntries, bool flag,
                            int32_t number);
    virtual NameList namesByCategory(CapsModel* model, const std::wstring& category);
    virtual bool applyDeviceDefaults(DeviceInfoProvider* provider, CapsModel* model,
                                     const std::wstring& modelName);
    virtual bool applyPluginOptions(DeviceInfoProvider* provider, CapsModel* model);
    virtual bool applyColorAndMaxPaper(DeviceInfoProvider* provider, CapsModel* model);
    virtual bool applyInputTrays(DeviceInfoProvider* provider, CapsModel* model);
    virtual bool applyMemory(DeviceInfoProvider* provider, CapsModel* model);
    // False when the host has no custom media types stored.
    virtual bool loadCustomMediaTypes();
    virtual void applyCustomMediaTypes(const std::vector<ValueEntry>& mediaTypes);

    // False when the object is unusable: no model of that name, or a failed setup.
    bool initialize(const std::wstring& modelName, const CDB_DataAccess_S* dataAccess,
                    const PrinterInfoAdapter& printerInfo, const std::wstring& userName, bool flag,
                    int32_t number, FeatureHookIF* featureHook);
    // The model from the store over the module's archive and the driver's extension archive;
    // null when there is none.
    std::unique_ptr<CapsModel> loadModel(const std::wstring& modelName);
    NameList attributeNames();
    // Refreshes first when needed; found is false when no item has the name.
    std::wstring getItemCurrentValue(const std::wstring& name, bool* found);
    // The item's text, or its option's; found is false when no item has the name.
    std::wstring getDisplayString(const std::wstring& name, const std::wstring& option,
                                  bool* found);
    // Each pair a forced set, results ignored; the refresh waits for the next query.
    void setMultiItemCurrentValue(const std::vector<std::pair<std::wstring, std::wstring>>& pairs);
    void resetMultiItemCurrentValue(const NameList& names);
    // The current value without a refresh, as a new text freed with CDB_ReleaseStream; null
    // when the database or the name is null or no item has the name.
    static wchar_t* hostGetValue(void* database, const wchar_t* name);

    CapsModel* model() const { return model_.get(); }
    bool isRefreshed() const { return refreshed_; }
    const DataAccessAdapter& dataAccess() const { return dataAccess_; }
    const PrinterInfoAdapter& printerInfo() const { return printerInfo_; }

  private:
    CapsModel* modelOrOwn(CapsModel* model) const { return model ? model : model_.get(); }
    // The device update's two outcomes besides failure: the loaded model updated in place,
    // or the device's model (1) or the generic model (2) installed; 6 when neither loads.
    void updateLoadedModel(DeviceInfoProvider* provider, DeviceCommDll* connection);
    int32_t installReportedModel(DeviceInfoProvider* provider, DeviceCommDll* connection);
    HookEntryList hookEntryList() const;
    void refreshIfNeeded();
    void setColorSpec();

    NameList extensionDllNames_;
    std::wstring modelName_;
    DataAccessAdapter dataAccess_;
    PrinterInfoAdapter printerInfo_;
    std::wstring userName_;
    std::unique_ptr<CapsModel> model_;
    bool refreshed_ = false;
    std::vector<std::unique_ptr<HookEntry>> hookEntries_;
};
