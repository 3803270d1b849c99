/*
 * Acts as the client of the capability database module: it opens one database object on demand and
 * passes queries and changes to it. They go through connect first, which loads the module if none
 * was given and creates the object. The feature, option and attribute name lists and the model
 * name are cached until doUpdateNow, a successful reload or disconnect releases them, which also
 * ends the pointers handed out before.
 */
#include "driver/ui/mono/ddi/interface/datalayer/CapsDB.h"

#include <new>
#include <string>

#include "common/foundation/DriverContext.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/SystemUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBDll.h"

CapsDB* CapsDB::create(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printerHandle,
                       CapsDBDll* dll, DriverContext* context, FeatureHookIF* featureHook) {
    // A null dll is allowed: the client then loads its own on the first connect and deletes it at
    // the end. featureHook is not checked either, only passed on.
    if (!module || !lock || !printerHandle || !context)
        return nullptr;
    return new (std::nothrow) CapsDB(module, lock, printerHandle, dll, context, featureHook);
}

CapsDB::CapsDB(HMODULE module, CriticalSectionLock* lock, PrinterHandle* printerHandle,
               CapsDBDll* dll, DriverContext* context, FeatureHookIF* featureHook)
    : module_(module),
      lock_(lock),
      printerHandle_(printerHandle),
      dll_(dll),
      featureHook_(featureHook),
      context_(context),
      ownsDll_(dll == nullptr) {}

CapsDB::~CapsDB() {
    // The object has to go first, because disconnect releases it through dll_. A dll_ given by the
    // caller is left to the caller.
    disconnect();
    if (ownsDll_)
        delete dll_;
    host_.reset();
}

std::wstring CapsDB::storedModelName() {
    RegistryAccess registry(printerHandle_, lock_, L"PrinterDriverData");
    std::wstring name;
    if (!registry.getString(L"PrinterModelName", name, L"common_scope"))
        name.clear();
    return name;
}

void CapsDB::refillHostContext() {
    host_.reset();
    host_.lock = lock_;
    host_.printerHandle = printerHandle_;
    host_.module = module_;
    host_.context = context_;
}

CDB_ObjectHandle CapsDB::createObject(const wchar_t* modelName) {
    // Null means the model name stored for the printer, empty when the registry gives none; an
    // empty text passed in is used as it stands.
    const std::wstring model = modelName ? std::wstring(modelName) : storedModelName();
    refillHostContext();
    // The database copies both blocks during the call.
    std::unique_ptr<CDB_DataAccess_S> data = CapsDBHostBlocks::makeDataAccess(&host_);
    std::unique_ptr<CDB_PrinterInfoAccess_S> info = CapsDBHostBlocks::makePrinterInfo(&host_);
    const std::wstring user = SystemUtil::getEffectiveUserName();
    // Only the lowest bit counts: flags 6 give 0, flags 7 give 1.
    const int32_t releaseFlag = static_cast<int32_t>(context_->getFlags() & 1);
    return dll_->createObject(model.c_str(), data.get(), info.get(), user.c_str(), releaseFlag, 0,
                              featureHook_);
}

bool CapsDB::connect(bool force, const wchar_t* modelName) {
    // With an object open and no force, modelName is not looked at; reload is the way to change
    // the model.
    if (!force && object_)
        return true;
    try {
        if (!dll_ && ownsDll_)
            dll_ = CapsDBDll::create(module_);
        if (!dll_)
            return false;
        CDB_ObjectHandle created = createObject(modelName);
        if (!created)
            return false;
        // The old object is released only once the new one exists, so when creation fails object_
        // and its cached names stay in place.
        disconnect();
        object_ = created;
        return true;
    } catch (...) {
        return false;
    }
}

void CapsDB::releaseCache() {
    if (!dll_)
        return;
    dll_->releaseList(featureNames_);
    dll_->releaseList(optionNames_);
    dll_->releaseList(attributeNames_);
    dll_->releaseStream(modelName_);
    // Cleared so that cachedList and getModelName fetch again instead of returning released
    // memory.
    featureNames_ = optionNames_ = attributeNames_ = nullptr;
    modelName_ = nullptr;
}

void CapsDB::disconnect() {
    if (!object_)
        return;
    // The names are released while the object they were fetched from still exists.
    releaseCache();
    dll_->releaseObject(object_);
    object_ = nullptr;
}

// fetch points to the CapsDBDll member that gets the list, and is used only while cache is null. A
// null answer is not remembered, so the next call asks again. The returned list stays owned by
// this class.
CDB_Name_S* CapsDB::cachedList(CDB_Name_S*& cache, CDB_GetNameListFunc CapsDBDll::*fetch) {
    if (!connect(false, nullptr))
        return nullptr;
    if (!cache)
        cache = (dll_->*fetch)(object_);
    return cache;
}

CDB_Name_S* CapsDB::getExtendDllFileNameList() {
    // Not cached: each call asks the module again.
    return connect(false, nullptr) ? dll_->getExtendDLLFileNameList(object_) : nullptr;
}

CDB_Name_S* CapsDB::getFeatureNameList() {
    return cachedList(featureNames_, &CapsDBDll::getFeatureNameList);
}

CDB_Name_S* CapsDB::getOptionNameList() {
    return cachedList(optionNames_, &CapsDBDll::getOptionNameList);
}

CDB_Name_S* CapsDB::getAttributeNameList() {
    return cachedList(attributeNames_, &CapsDBDll::getAttributeNameList);
}

wchar_t* CapsDB::getItemCurrentValue(const wchar_t* itemName) {
    return connect(false, nullptr) ? dll_->getItemCurrentValue(object_, itemName) : nullptr;
}

CDB_Item_S* CapsDB::getItem(const wchar_t* itemName) {
    return connect(false, nullptr) ? dll_->getItem(object_, itemName) : nullptr;
}

wchar_t* CapsDB::getDisplayString(const wchar_t* itemName, const wchar_t* optionName) {
    return connect(false, nullptr) ? dll_->getDisplayString(object_, itemName, optionName)
                                   : nullptr;
}

CDB_ItemInfo_S* CapsDB::getItemStaticInfo(const wchar_t* itemName) {
    return connect(false, nullptr) ? dll_->getItemStaticInfo(object_, itemName) : nullptr;
}

CDB_DataItem_S* CapsDB::getDataItemList(const wchar_t* itemName) {
    return connect(false, nullptr) ? dll_->getDataItemList(object_, itemName) : nullptr;
}

void CapsDB::releaseStream(wchar_t* stream) {
    if (connect(false, nullptr))
        dll_->releaseStream(stream);
}

// The cached name lists stay the client's: releasing one would leave the cache dangling.
void CapsDB::releaseList(void* list) {
    if (!list || list == featureNames_ || list == optionNames_ || list == attributeNames_)
        return;
    if (connect(false, nullptr))
        dll_->releaseList(list);
}

void CapsDB::releaseStaticInfo(CDB_ItemInfo_S* info) {
    releaseList(info);
}

void CapsDB::releaseDataItemList(CDB_DataItem_S* list) {
    releaseList(list);
}

bool CapsDB::setItemCurrentValue(const wchar_t* itemName, const wchar_t* value, int32_t flag) {
    // Any result but 1 counts as failure, other non-zero values included.
    return connect(false, nullptr) &&
           dll_->setItemCurrentValue(object_, itemName, value, flag) == 1;
}

void CapsDB::setMultiItemCurrentValue(const wchar_t* json) {
    // This entry point may be null; the change is then dropped without a sign to the caller.
    if (connect(false, nullptr) && dll_->setMultiItemCurrentValue)
        dll_->setMultiItemCurrentValue(object_, json);
}

void CapsDB::resetItemCurrentValue(const wchar_t* itemName) {
    if (connect(false, nullptr))
        dll_->resetItemCurrentValue(object_, itemName);
}

void CapsDB::resetMultiItemCurrentValue(const wchar_t* json) {
    if (connect(false, nullptr) && dll_->resetMultiItemCurrentValue)
        dll_->resetMultiItemCurrentValue(object_, json);
}

int32_t CapsDB::doUpdateNow() {
    // No update was tried in this case; otherwise the module's own result is returned.
    if (!connect(false, nullptr))
        return kNotConnected;
    const int32_t result = dll_->doUpdateNow(object_, 1);
    // The update may change the model and its items: fetch the cached names afresh.
    releaseCache();
    featureNames_ = dll_->getFeatureNameList(object_);
    optionNames_ = dll_->getOptionNameList(object_);
    attributeNames_ = dll_->getAttributeNameList(object_);
    modelName_ = dll_->getModelName(object_);
    return result;
}

const wchar_t* CapsDB::getModelName() {
    if (!connect(false, nullptr))
        return nullptr;
    if (!modelName_)
        modelName_ = dll_->getModelName(object_);
    return modelName_;
}

bool CapsDB::reload(const wchar_t* modelName) {
    // Null is refused here, as connect would take it for the stored model name. The forced connect
    // builds a new object even when the name is unchanged.
    return modelName && connect(true, modelName);
}
