/*
 * Loads a module by path, looks up its exports into typed function pointers and frees it on
 * destruction. The bound flag starts as the load's result and drops to false at the first export
 * not found.
 */
#include "tools/cdblist/CdbModule.h"

#include "common/foundation/ProcCast.h"

template <typename F>
void CdbModule::bind(F& function, const char* name) {
    function = procCast<F>(GetProcAddress(module_, name));
    // Once false it stays false, yet the exports after a missing one are still looked up and
    // filled in.
    bound_ = bound_ && function != nullptr;
}

CdbModule::CdbModule(const std::wstring& path) {
    // This flag calls for an absolute path; with a relative one the search behaviour is undefined.
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    bound_ = module_ != nullptr;
    if (!module_) {
        // The function pointers keep their null defaults.
        return;
    }
    bind(CreateObject, "CDB_CreateObject");
    bind(ReleaseObject, "CDB_ReleaseObject");
    bind(GetExtendDLLFileNameList, "CDB_GetExtendDLLFileNameList");
    bind(GetFeatureNameList, "CDB_GetFeatureNameList");
    bind(GetOptionNameList, "CDB_GetOptionNameList");
    bind(GetAttributeNameList, "CDB_GetAttributeNameList");
    bind(GetItemCurrentValue, "CDB_GetItemCurrentValue");
    bind(GetItem, "CDB_GetItem");
    bind(GetDisplayString, "CDB_GetDisplayString");
    bind(GetItemStaticInfo, "CDB_GetItemStaticInfo");
    bind(GetDataItemList, "CDB_GetDataItemList");
    bind(SetItemCurrentValue, "CDB_SetItemCurrentValue");
    bind(SetMultiItemCurrentValue, "CDB_SetMultiItemCurrentValue");
    bind(ResetItemCurrentValue, "CDB_ResetItemCurrentValue");
    bind(ResetMultiItemCurrentValue, "CDB_ResetMultiItemCurrentValue");
    bind(DoUpdateNow, "CDB_DoUpdateNow");
    bind(GetModelName, "CDB_GetModelName");
    bind(ReleaseList, "CDB_ReleaseList");
    bind(ReleaseStream, "CDB_ReleaseStream");
    bind(UpdateExtPSZ, "CDB_UpdateExtPSZ");
    bind(UpdateSSD, "CDB_UpdateSSD");
}

CdbModule::~CdbModule() {
    if (module_) {
        FreeLibrary(module_);
    }
}
