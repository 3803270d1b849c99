// A client that answers almost nothing: it carries a model name and, once attached, the
// database's own current-value callbacks, so that databases made for the capability database
// module read values back from it instead of through a second client.
#pragma once

#include "common/include/HostBlocks.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

class DummyCapsDB : public CapsDBIF {
  public:
    // Null for a null or empty name, or when memory runs out.
    static DummyCapsDB* create(const wchar_t* modelName);
    ~DummyCapsDB() override;

    // Copies the three fields; a null block changes nothing.
    void attachDataCallback(const HostCallbacks* callbacks) override;
    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override { return nullptr; }
    CDB_Name_S* getOptionNameList() override { return nullptr; }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    wchar_t* getItemCurrentValue(const wchar_t* itemName) override;
    CDB_Item_S* getItem(const wchar_t*) override { return nullptr; }
    wchar_t* getDisplayString(const wchar_t*, const wchar_t*) override { return nullptr; }
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t*) override { return nullptr; }
    CDB_DataItem_S* getDataItemList(const wchar_t*) override { return nullptr; }
    void releaseStream(wchar_t* stream) override;
    void releaseList(void*) override {}
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    bool setItemCurrentValue(const wchar_t*, const wchar_t*, int32_t) override { return false; }
    void setMultiItemCurrentValue(const wchar_t*) override {}
    void resetItemCurrentValue(const wchar_t*) override {}
    void resetMultiItemCurrentValue(const wchar_t*) override {}
    int32_t doUpdateNow() override { return 6; }
    const wchar_t* getModelName() override { return modelName_; }
    bool reload(const wchar_t*) override { return false; }

  private:
    explicit DummyCapsDB(wchar_t* modelName) : modelName_(modelName) {}
    bool hasCallbacks() const { return callbacks_.getValue && callbacks_.release; }

    wchar_t* modelName_;
    HostCallbacks callbacks_{};
};
