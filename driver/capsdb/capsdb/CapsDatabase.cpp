/*
 * Keeps the items of one printer model ready for the host. After initialize has loaded, set up,
 * refreshed and committed the model, queries look items up by name and setters change them. The
 * refreshed_ flag ties the two together: a forced set or a reset clears it, and the next value
 * query refreshes the model before it answers, so a run of forced sets costs one refresh. Items
 * belong to the model, so a pointer to one must not be kept across replaceModel.
 */
#include "driver/capsdb/capsdb/CapsDatabase.h"

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CdbRecordList.h"
#include "driver/capsdb/capsdb/PsdStore.h"

CapsDatabase::CapsDatabase() = default;

CapsDatabase::~CapsDatabase() {
    // The model goes first, while the hook entries that setupModel was given along with it still
    // exist.
    model_.reset();
    for (std::unique_ptr<HookEntry>& entry : hookEntries_) {
        entry->reset();
        entry.reset();
    }
}

bool CapsDatabase::initialize(const std::wstring& modelName, const CDB_DataAccess_S* dataAccess,
                              const PrinterInfoAdapter& printerInfo, const std::wstring& userName,
                              bool flag, int32_t number, FeatureHookIF* featureHook) {
    dataAccess_ = dataAccess ? DataAccessAdapter(*dataAccess) : DataAccessAdapter();
    printerInfo_ = printerInfo;
    userName_ = userName;
    // loadModel reads printerInfo_ and dataAccess_, so both must be set by now.
    model_ = loadModel(modelName);
    if (!model_) {
        return false;
    }
    hookEntries_ = HookEntry::createAll(featureHook);
    // Borrowed pointers only; hookEntries_ keeps the ownership.
    HookEntryList entries;
    for (const std::unique_ptr<HookEntry>& entry : hookEntries_) {
        entries.push_back(entry.get());
    }
    if (!setupModel(modelName, model_.get(), extensionDllNames_, entries, flag, number)) {
        return false;
    }
    // The result is ignored, because a host with no custom media types stored is no reason to
    // fail.
    loadCustomMediaTypes();
    // The refresh comes before the commit, so that the values committed are those the refresh
    // arrived at.
    refreshItems(model_.get());
    commitDefaults(model_.get());
    refreshed_ = true;
    modelName_ = modelName;
    setColorSpec();
    return true;
}

void CapsDatabase::setColorSpec() {
    CapsItem* colorbw = model_->findItem(L"colorbw");
    // A model without a colorbw item counts as monochrome, like one whose colorbw lacks the color
    // option.
    const std::wstring kind = colorbw && colorbw->hasOption(L"color") ? L"color" : L"monochrome";
    if (CapsItem* colorspec = model_->findItem(L"colorspec")) {
        colorspec->setCurrentValue(kind, kSetByCaller);
    }
}

std::unique_ptr<CapsModel> CapsDatabase::loadModel(const std::wstring& modelName) {
    const std::wstring extension = PsdStore::extBinPath(printerInfo_.driverName());
    const std::wstring inner = PsdStore::modelArchivePath();
    return PsdStore::loadModel(&printerInfo_, dataAccess_, inner, inner, extension, modelName);
}

CapsDatabase::NameList& CapsDatabase::extensionDllNames() {
    return extensionDllNames_;
}

CapsDatabase::NameList CapsDatabase::namesByCategory(CapsModel* model,
                                                     const std::wstring& category) {
    NameList names;
    CapsModel* target = modelOrOwn(model);
    if (!target) {
        return names;
    }
    // Sorted before the walk, so the names come out in the model's sort order.
    target->sortIfNeeded();
    for (CapsItem* item : target->itemList()) {
        if (item->category() == category) {
            names.push_back(item->name());
        }
    }
    return names;
}

CapsDatabase::NameList CapsDatabase::featureNames(CapsModel* model) {
    return namesByCategory(model, L"feature");
}

CapsDatabase::NameList CapsDatabase::optionNames(CapsModel* model) {
    return namesByCategory(model, L"option");
}

CapsDatabase::NameList CapsDatabase::attributeNames() {
    return namesByCategory(nullptr, L"attribute");
}

const std::wstring& CapsDatabase::modelName() {
    return modelName_;
}

// Without a model refreshItems does nothing and the flag stays false, so the queries still test
// model_ themselves.
void CapsDatabase::refreshIfNeeded() {
    if (!refreshed_) {
        refreshItems(model_.get());
    }
}

std::shared_ptr<ItemInfo> CapsDatabase::getItemInfo(const std::wstring& name) {
    refreshIfNeeded();
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    return item ? item->describe() : nullptr;
}

std::wstring CapsDatabase::getItemCurrentValue(const std::wstring& name, bool* found) {
    refreshIfNeeded();
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    *found = item != nullptr;
    return item ? item->currentValue() : std::wstring();
}

std::vector<DataItem> CapsDatabase::getDataItems(const std::wstring& name) {
    refreshIfNeeded();
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    return item ? item->dataItems() : std::vector<DataItem>();
}

std::wstring CapsDatabase::getDisplayString(const std::wstring& name, const std::wstring& option,
                                            bool* found) {
    refreshIfNeeded();
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    *found = item != nullptr;
    if (!item) {
        return std::wstring();
    }
    return option.empty() ? item->auxText() : item->optionText(option);
}

ItemStaticInfo CapsDatabase::getItemStaticInfo(const std::wstring& name) {
    // Unlike the value queries, this does not refresh first.
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    return item ? item->staticInfo() : ItemStaticInfo();
}

wchar_t* CapsDatabase::hostGetValue(void* database, const wchar_t* name) {
    if (!database || !name) {
        return nullptr;
    }
    // The cast from void is unchecked: the host must hand back a pointer that was a CapsDatabase
    // pointer when it was given out.
    CapsModel* model = static_cast<CapsDatabase*>(database)->model();
    CapsItem* item = model ? model->findItem(name) : nullptr;
    if (!item) {
        return nullptr;
    }
    return CdbRecordList::copyText(item->currentValue());
}

int CapsDatabase::setItemCurrentValue(const std::wstring& name, const std::wstring& value,
                                      int mode) {
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    if (!item) {
        return 0;
    }
    const bool taken = item->setCurrentValue(value, mode == 1 ? kSetForced : kSetByCaller);
    // A refused value leaves the refresh state as it was.
    if (!taken) {
        return 0;
    }
    if (mode == 1) {
        // Three forced sets in a row therefore cost one refresh, at the next query; in another
        // mode each would refresh at once.
        refreshed_ = false;
    } else {
        refreshItems(model_.get());
    }
    return 1;
}

void CapsDatabase::setMultiItemCurrentValue(
    const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
    for (const auto& pair : pairs) {
        if (CapsItem* item = model_ ? model_->findItem(pair.first) : nullptr) {
            item->setCurrentValue(pair.second, kSetForced);
        }
    }
    // Cleared even when no name matched; the cost is at most one extra refresh.
    refreshed_ = false;
}

int CapsDatabase::resetItemCurrentValue(const std::wstring& name) {
    CapsItem* item = model_ ? model_->findItem(name) : nullptr;
    if (!item) {
        return 0;
    }
    const bool reset = item->resetToDefault();
    if (reset) {
        refreshed_ = false;
    }
    return reset ? 1 : 0;
}

void CapsDatabase::resetMultiItemCurrentValue(const NameList& names) {
    for (const std::wstring& name : names) {
        if (CapsItem* item = model_ ? model_->findItem(name) : nullptr) {
            item->resetToDefault();
        }
    }
    refreshItems(model_.get());
    // Has to follow refreshItems, which sets the flag; cleared here, it makes the next query
    // refresh once more.
    refreshed_ = false;
}

bool CapsDatabase::replaceModel(std::unique_ptr<CapsModel>& model, const std::wstring& name,
                                const NameList& extensionDllNames) {
    if (!model_ || !model) {
        return false;
    }
    // The new model is refreshed before it is installed. This also sets refreshed_, so the next
    // query answers from it without another refresh.
    refreshItems(model.get());
    // Destroys the old model, so item pointers taken from it end here, and leaves the caller's
    // pointer null.
    model_ = std::move(model);
    modelName_ = name;
    extensionDllNames_ = extensionDllNames;
    return true;
}

void CapsDatabase::refreshItems(CapsModel* model) {
    if (model) {
        model->refreshAll();
        refreshed_ = true;
    }
}

// Commits the values as they stand, without a refresh; a caller that needs them current refreshes
// first, as initialize does.
void CapsDatabase::commitDefaults(CapsModel* model) {
    if (!model) {
        return;
    }
    for (CapsItem* item : model->itemList()) {
        item->commitValue();
    }
}
