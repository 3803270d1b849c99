// The capability database module, loaded at run time by the name in the calling module's
// settings file (CapsDB_DllName in common_scope) with its exports bound by name.
#pragma once

#include <memory>

#include <windows.h>

#include "common/foundation/DllFile.h"
#include "common/include/CdbInterface.h"

class CapsDBDll {
  public:
    // Null for a null module, or when the library or one of its required exports is missing.
    static CapsDBDll* create(HMODULE module);
    ~CapsDBDll();
    CapsDBDll(const CapsDBDll&) = delete;
    CapsDBDll& operator=(const CapsDBDll&) = delete;

    HMODULE module() const { return module_; }

    CDB_CreateObjectFunc createObject = nullptr;
    CDB_ReleaseObjectFunc releaseObject = nullptr;
    CDB_GetNameListFunc getExtendDLLFileNameList = nullptr;
    CDB_GetNameListFunc getFeatureNameList = nullptr;
    CDB_GetNameListFunc getOptionNameList = nullptr;
    CDB_GetNameListFunc getAttributeNameList = nullptr;
    CDB_GetItemCurrentValueFunc getItemCurrentValue = nullptr;
    CDB_GetItemFunc getItem = nullptr;
    CDB_GetDisplayStringFunc getDisplayString = nullptr;
    CDB_GetItemStaticInfoFunc getItemStaticInfo = nullptr;
    CDB_GetDataItemListFunc getDataItemList = nullptr;
    CDB_SetItemCurrentValueFunc setItemCurrentValue = nullptr;
    // Optional: older modules lack the two multi-item calls.
    CDB_SetMultiItemCurrentValueFunc setMultiItemCurrentValue = nullptr;
    CDB_ResetItemCurrentValueFunc resetItemCurrentValue = nullptr;
    CDB_ResetMultiItemCurrentValueFunc resetMultiItemCurrentValue = nullptr;
    CDB_DoUpdateNowFunc doUpdateNow = nullptr;
    CDB_GetModelNameFunc getModelName = nullptr;
    CDB_ReleaseListFunc releaseList = nullptr;
    CDB_ReleaseStreamFunc releaseStream = nullptr;

  private:
    explicit CapsDBDll(HMODULE module) : module_(module) {}
    bool load();
    // True when every required export was found.
    bool bind();
    void clear();

    HMODULE module_;
    std::unique_ptr<DllFile> library_;
};
