// The capability database module loaded as the printer interface module loads it (by path,
// with its own folder first for its dependencies), with its exports bound by name.
#pragma once

#include <windows.h>

#include <string>

#include "common/include/CdbInterface.h"

class CdbModule {
  public:
    explicit CdbModule(const std::wstring& path);
    ~CdbModule();
    CdbModule(const CdbModule&) = delete;
    CdbModule& operator=(const CdbModule&) = delete;

    // True when the module loaded and every export was found.
    bool isBound() const { return bound_; }
    HMODULE handle() const { return module_; }

    CDB_CreateObjectFunc CreateObject = nullptr;
    CDB_ReleaseObjectFunc ReleaseObject = nullptr;
    CDB_GetNameListFunc GetExtendDLLFileNameList = nullptr;
    CDB_GetNameListFunc GetFeatureNameList = nullptr;
    CDB_GetNameListFunc GetOptionNameList = nullptr;
    CDB_GetNameListFunc GetAttributeNameList = nullptr;
    CDB_GetItemCurrentValueFunc GetItemCurrentValue = nullptr;
    CDB_GetItemFunc GetItem = nullptr;
    CDB_GetDisplayStringFunc GetDisplayString = nullptr;
    CDB_GetItemStaticInfoFunc GetItemStaticInfo = nullptr;
    CDB_GetDataItemListFunc GetDataItemList = nullptr;
    CDB_SetItemCurrentValueFunc SetItemCurrentValue = nullptr;
    CDB_SetMultiItemCurrentValueFunc SetMultiItemCurrentValue = nullptr;
    CDB_ResetItemCurrentValueFunc ResetItemCurrentValue = nullptr;
    CDB_ResetMultiItemCurrentValueFunc ResetMultiItemCurrentValue = nullptr;
    CDB_DoUpdateNowFunc DoUpdateNow = nullptr;
    CDB_GetModelNameFunc GetModelName = nullptr;
    CDB_ReleaseListFunc ReleaseList = nullptr;
    CDB_ReleaseStreamFunc ReleaseStream = nullptr;
    CDB_UpdateExtPSZFunc UpdateExtPSZ = nullptr;
    CDB_UpdateSSDFunc UpdateSSD = nullptr;

  private:
    template <typename F>
    void bind(F& function, const char* name);

    HMODULE module_ = nullptr;
    bool bound_ = false;
};
