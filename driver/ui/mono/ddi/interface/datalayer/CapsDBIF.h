// What the driver data layer asks of the capability database: the client interface that both
// the real client (over tonvexcd's exports) and the dummy client of the database module's own
// wording and paper databases implement. Streams and lists belong to the capability database
// and go back through the release operations named, except the client's cached ones below.
#pragma once

#include <cstdint>

#include "common/include/CdbRecords.h"

struct HostCallbacks;

class CapsDBIF {
  public:
    virtual ~CapsDBIF() = default;
    virtual void attachDataCallback(const HostCallbacks* callbacks) { (void)callbacks; }
    // New on every call: the caller returns it with releaseList.
    virtual CDB_Name_S* getExtendDllFileNameList() = 0;
    // The three name lists are cached and owned by the client, valid until the next update or
    // reload. Callers must not release them; releaseList ignores them, so a caller that does
    // cannot free them under the client.
    virtual CDB_Name_S* getFeatureNameList() = 0;
    virtual CDB_Name_S* getOptionNameList() = 0;
    virtual CDB_Name_S* getAttributeNameList() = 0;
    virtual wchar_t* getItemCurrentValue(const wchar_t* item) = 0;
    virtual CDB_Item_S* getItem(const wchar_t* item) = 0;
    // option may be null: the item's own display string.
    virtual wchar_t* getDisplayString(const wchar_t* item, const wchar_t* option) = 0;
    virtual CDB_ItemInfo_S* getItemStaticInfo(const wchar_t* item) = 0;
    virtual CDB_DataItem_S* getDataItemList(const wchar_t* item) = 0;
    virtual void releaseStream(wchar_t* stream) = 0;
    // Any list handed out except the cached name lists, which it leaves alone.
    virtual void releaseList(void* list) = 0;
    virtual void releaseStaticInfo(CDB_ItemInfo_S* info) = 0;
    virtual void releaseDataItemList(CDB_DataItem_S* list) = 0;
    virtual bool setItemCurrentValue(const wchar_t* item, const wchar_t* value, int32_t flag) = 0;
    virtual void setMultiItemCurrentValue(const wchar_t* members) = 0;
    virtual void resetItemCurrentValue(const wchar_t* item) = 0;
    virtual void resetMultiItemCurrentValue(const wchar_t* names) = 0;
    virtual int32_t doUpdateNow() = 0;
    // Owned by the client.
    virtual const wchar_t* getModelName() = 0;
    virtual bool reload(const wchar_t* modelName) = 0;
};
