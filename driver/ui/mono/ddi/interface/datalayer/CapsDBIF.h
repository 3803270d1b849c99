// The capability database as the data layer sees it: one object of the capability database
// module, its name lists, items and current values. Streams go back through releaseStream,
// record chains through the release operation named beside each getter.
#pragma once

#include <cstdint>

#include "driver/capsdb/capsdb/CdbRecords.h"
#include "driver/capsdb/capsdb/HostBlocks.h"

class CapsDBIF {
  public:
    virtual ~CapsDBIF() = default;
    virtual void attachDataCallback(const HostCallbacks* callbacks) { (void)callbacks; }
    // New on every call; returned with releaseList.
    virtual CDB_Name_S* getExtendDllFileNameList() = 0;
    // Cached and owned by the client: never released by the caller.
    virtual CDB_Name_S* getFeatureNameList() = 0;
    virtual CDB_Name_S* getOptionNameList() = 0;
    virtual CDB_Name_S* getAttributeNameList() = 0;
    virtual wchar_t* getItemCurrentValue(const wchar_t* itemName) = 0;
    virtual CDB_Item_S* getItem(const wchar_t* itemName) = 0;
    virtual wchar_t* getDisplayString(const wchar_t* itemName, const wchar_t* optionName) = 0;
    virtual CDB_ItemInfo_S* getItemStaticInfo(const wchar_t* itemName) = 0;
    virtual CDB_DataItem_S* getDataItemList(const wchar_t* itemName) = 0;
    virtual void releaseStream(wchar_t* stream) = 0;
    virtual void releaseList(void* list) = 0;
    virtual void releaseStaticInfo(CDB_ItemInfo_S* info) = 0;
    virtual void releaseDataItemList(CDB_DataItem_S* list) = 0;
    // True only when the database took the value.
    virtual bool setItemCurrentValue(const wchar_t* itemName, const wchar_t* value,
                                     int32_t flag) = 0;
    virtual void setMultiItemCurrentValue(const wchar_t* json) = 0;
    virtual void resetItemCurrentValue(const wchar_t* itemName) = 0;
    virtual void resetMultiItemCurrentValue(const wchar_t* json) = 0;
    // The database's update result; 6 when there is no database to ask.
    virtual int32_t doUpdateNow() = 0;
    // Cached and owned by the client.
    virtual wchar_t* getModelName() = 0;
    virtual bool reload(const wchar_t* modelName) = 0;

    static constexpr int32_t kNotConnected = 6;
};
