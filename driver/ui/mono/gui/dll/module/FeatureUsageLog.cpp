/*
 * Adds one sheet's choices to a stored JSON document of counters. write does the whole pass: it
 * compiles the exclusion pattern, takes the file's lock, reloads, counts and saves. Both counting
 * steps change the document in memory through increase, so nothing lasts until saveDocument runs.
 */
#include "driver/ui/mono/gui/dll/module/FeatureUsageLog.h"

#include <cstdint>
#include <cwchar>
#include <limits>
#include <utility>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/include/CdbRecords.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

// The metadata pointer is kept but not owned, so it must stay valid until write has returned.
FeatureUsageLog::FeatureUsageLog(MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage,
                                 std::wstring scope, std::wstring documentName,
                                 std::wstring exclusionPattern)
    : scope_(std::move(scope)),
      documentName_(std::move(documentName)),
      metaData_(metaData),
      storage_(std::move(storage)),
      exclusionPattern_(std::move(exclusionPattern)) {}

FeatureUsageLog::~FeatureUsageLog() = default;

void FeatureUsageLog::write() {
    if (!storage_)
        return;
    // The pattern is compiled before the lock is taken, so a malformed one throws before the
    // document is touched.
    std::unique_ptr<std::wregex> exclusion;
    if (!exclusionPattern_.empty())
        exclusion = std::make_unique<std::wregex>(exclusionPattern_, std::regex::ECMAScript);
    // The storage's own reads and writes of the file take the same mutex again.
    const StorageFileAccess::PathLock lock(storage_->getUserFolder() +
                                           LocalStorage::nativeFolder(scope_) +
                                           LocalStorage::documentFileName(documentName_));
    // Reloading has to happen under the lock; counting on an older copy would overwrite what
    // another sheet saved in the meantime.
    storage_->reloadDocument(scope_, documentName_);
    Json::Value* document = storage_->getDocument(scope_, documentName_);
    if (!document)
        return;
    // Without a capabilities database the model name is empty and no feature is counted, but the
    // initial settings set still is, under that empty name.
    CapsDBIF* caps = metaData_ ? metaData_->getCapsDB() : nullptr;
    const wchar_t* name = caps ? caps->getModelName() : nullptr;
    const std::wstring model = name ? name : L"";
    countFeatures(*document, caps, model, exclusion.get());
    countInitialSettingsSet(*document, model);
    storage_->saveDocument(scope_, documentName_, false);
}

void FeatureUsageLog::countFeatures(Json::Value& document, CapsDBIF* caps,
                                    const std::wstring& model, const std::wregex* exclusion) {
    if (!caps)
        return;
    for (const CDB_Name_S* entry = caps->getFeatureNameList(); entry; entry = entry->next) {
        if (!entry->name)
            continue;
        const std::wstring feature = entry->name;
        // regex_match needs the whole name to fit, so the pattern btn_.+ skips btn_ok but not
        // my_btn_ok.
        if (exclusion && std::regex_match(feature, *exclusion))
            continue;
        CDB_Item_S* item = caps->getItem(entry->name);
        if (!item)
            continue;
        // A feature without a current value is counted under the empty string. The four
        // placeholders take the four arguments in order.
        if (item->kind && std::wcscmp(item->kind, L"pickone") == 0)
            increase(document, L".%.%.%.%",
                     {model, L"pickone", feature, item->currentValue ? item->currentValue : L""});
        caps->releaseList(item);
    }
}

// Counted on every write, the empty name too.
void FeatureUsageLog::countInitialSettingsSet(Json::Value& document, const std::wstring& model) {
    // The default document is the one makeLocalStorage names when the sheet is built. storage_
    // needs no check here, since write returns early without it.
    const std::pair<std::wstring, std::wstring> defaults = storage_->getDefaultDocument();
    const std::wstring initial =
        storage_->getString(defaults.first, defaults.second, L".shortcut_initial");
    increase(document, L".%.%.%", {model, L"shortcut", initial});
}

void FeatureUsageLog::increase(Json::Value& document, const std::wstring& path,
                               const JsonPath::Args& args) {
    // A first use reads 0 and stores 1. At 2147483647 the value is written back unchanged, because
    // adding one would overflow a signed integer.
    const int32_t count = JsonPath::getInt(document, path, args);
    JsonPath::setInt(document, path, args,
                     count < std::numeric_limits<int32_t>::max() ? count + 1 : count);
}
