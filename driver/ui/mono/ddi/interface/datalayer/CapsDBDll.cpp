/*
 * Opens the library named in the calling module's settings and turns its exports into typed
 * function pointers. create builds the wrapper, load finds and opens the library, and bind fills
 * the pointers; the caller gets a wrapper only when the required exports were found, and then owns
 * it. The pointers are valid only while library_ keeps the library loaded, so no call may go
 * through them once the wrapper is deleted.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"

#include <new>

#include "common/foundation/ModuleIni.h"
#include "common/foundation/ProcCast.h"

namespace {

// A missing export leaves null in the pointer, which is how callers can detect an optional one.
template <typename F>
bool bindExport(HMODULE library, F& function, const char* name) {
    function = procCast<F>(GetProcAddress(library, name));
    return function != nullptr;
}

}  // namespace

CapsDBDll* CapsDBDll::create(HMODULE module) {
    if (!module)
        return nullptr;
    try {
        // The unique_ptr deletes the half-built wrapper when load fails or throws; release gives
        // it up only on success.
        std::unique_ptr<CapsDBDll> dll(new (std::nothrow) CapsDBDll(module));
        if (!dll)
            throw "Bad Allocation : CapsDBDll.";
        return dll->load() ? dll.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

CapsDBDll::~CapsDBDll() {
    clear();
}

bool CapsDBDll::load() {
    const std::wstring path =
        ModuleIni::getPath(module_, ModuleIniKeys::CapsDB_DllName, ModuleIniKeys::common_scope);
    library_ = DllFile::load(path);
    if (!library_)
        return false;
    if (bind())
        return true;
    clear();
    return false;
}

// A miss does not end the run: &= still evaluates its right side when found is already false, so
// every pointer gets assigned.
bool CapsDBDll::bind() {
    HMODULE library = library_->getHandle();
    bool found = bindExport(library, createObject, "CDB_CreateObject");
    found &= bindExport(library, releaseObject, "CDB_ReleaseObject");
    found &= bindExport(library, getExtendDLLFileNameList, "CDB_GetExtendDLLFileNameList");
    found &= bindExport(library, getFeatureNameList, "CDB_GetFeatureNameList");
    found &= bindExport(library, getOptionNameList, "CDB_GetOptionNameList");
    found &= bindExport(library, getAttributeNameList, "CDB_GetAttributeNameList");
    found &= bindExport(library, getItemCurrentValue, "CDB_GetItemCurrentValue");
    found &= bindExport(library, getItem, "CDB_GetItem");
    found &= bindExport(library, getDisplayString, "CDB_GetDisplayString");
    found &= bindExport(library, getItemStaticInfo, "CDB_GetItemStaticInfo");
    found &= bindExport(library, getDataItemList, "CDB_GetDataItemList");
    found &= bindExport(library, setItemCurrentValue, "CDB_SetItemCurrentValue");
    // The result stays out of found, so a module without this export still loads; test the pointer
    // before calling it.
    bindExport(library, setMultiItemCurrentValue, "CDB_SetMultiItemCurrentValue");
    found &= bindExport(library, resetItemCurrentValue, "CDB_ResetItemCurrentValue");
    bindExport(library, resetMultiItemCurrentValue, "CDB_ResetMultiItemCurrentValue");
    found &= bindExport(library, doUpdateNow, "CDB_DoUpdateNow");
    found &= bindExport(library, getModelName, "CDB_GetModelName");
    found &= bindExport(library, releaseList, "CDB_ReleaseList");
    found &= bindExport(library, releaseStream, "CDB_ReleaseStream");
    return found;
}

// The pointers lead into the library's code, so they are nulled before library_ lets it go.
void CapsDBDll::clear() {
    createObject = nullptr;
    releaseObject = nullptr;
    getExtendDLLFileNameList = nullptr;
    getFeatureNameList = nullptr;
    getOptionNameList = nullptr;
    getAttributeNameList = nullptr;
    getItemCurrentValue = nullptr;
    getItem = nullptr;
    getDisplayString = nullptr;
    getItemStaticInfo = nullptr;
    getDataItemList = nullptr;
    setItemCurrentValue = nullptr;
    setMultiItemCurrentValue = nullptr;
    resetItemCurrentValue = nullptr;
    resetMultiItemCurrentValue = nullptr;
    doUpdateNow = nullptr;
    getModelName = nullptr;
    releaseList = nullptr;
    releaseStream = nullptr;
    library_.reset();
}
