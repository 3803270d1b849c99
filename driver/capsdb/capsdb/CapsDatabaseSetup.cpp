// Preparing a loaded model for the printer: the customisation document, the hook modules'
// features, the action data and the custom media types the device reported.
#include <cwctype>

#include "driver/capsdb/capsdb/ActionData.h"
#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/PluginItems.h"
#include "driver/capsdb/capsdb/RcfApplier.h"
#include "driver/capsdb/capsdb/RcfDocument.h"
#include "driver/capsdb/capsdb/StorageItem.h"

namespace {

const char kCustomizeValue[] = "UI_Customize";
const wchar_t kCustomMediaTypeValue[] = L"CDB_CUSTOM_MEDIA_TYPE";

}  // namespace

// The hook modules, action data and lock settings are applied after the document's changes to the
// items. Each step adds to one flag, which starts from the model's own, so a model already marked
// as customised stays so even without a document. The unnamed parameters have no effect.
bool CapsDatabase::setupModel(const std::wstring& modelName, CapsModel* model, NameList&,
                              HookEntryList hookEntries, bool flag, int32_t) {
    RcfApplier applier;
    bool customized = model->customized() != 0;
    // Every step queries the one parse of the document; null when there is none or it does
    // not parse, which each step answers with false.
    std::unique_ptr<RcfDocument> rcf;
    std::vector<BYTE> document;
    if (dataAccess_.readBinary(kCustomizeValue, document)) {
        rcf = RcfDocument::create(document);
    }
    // The |= operator does not short-circuit, so each step runs even when the flag is already
    // true.
    customized |= applier.applyModifyItems(model, rcf.get());
    customized |= applier.applyCustomer(model, rcf.get());
    for (HookEntry* entry : hookEntries) {
        entry->initialize(this, modelName, printerInfo_);
    }
    // A second loop, so that every module is initialised before the items of the first are built.
    for (HookEntry* entry : hookEntries) {
        PluginItems::build(model, entry);
    }
    ActionData::load(printerInfo_, model, dataAccess_, modelName);
    if (rcf) {
        customized |= applier.applyDeviceSettings(model, rcf.get(), printerInfo_.driverName());
    }
    customized |= FeatureLock::read(model, rcf.get(), userName_);
    refreshed_ = false;
    customized |= applier.applyUpdateWithBidi(model, rcf.get());
    if (rcf) {
        customized |= applier.applyPopupBeforePrint(model, rcf.get(), userName_, flag);
    }
    // One item tells the rest of the model that something was customised, whichever step did it.
    // The model takes ownership of it.
    if (customized) {
        model->addItem(new StorageItem(L"customize_enable", L"attribute", L"on"));
    }
    return true;
}

bool CapsDatabase::setupAndCommit(const std::wstring& modelName, CapsModel* model,
                                  NameList& extensionDllNames, HookEntryList hookEntries, bool flag,
                                  int32_t number) {
    if (!setupModel(modelName, model, extensionDllNames, hookEntries, flag, number)) {
        return false;
    }
    // The refresh comes first, so that commitDefaults works on refreshed items.
    refreshItems(model);
    commitDefaults(model);
    return true;
}

namespace {

// Reads up to the next "\n" (or the end); false when nothing is left.
bool readLine(const std::wstring& text, size_t& at, std::wstring& line) {
    // A final "\n" does not start another line: "a\n" gives "a" and then false. On false the
    // caller's line is left untouched.
    if (at >= text.size()) {
        return false;
    }
    const size_t end = text.find(L'\n', at);
    line = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    at = end == std::wstring::npos ? text.size() : end + 1;
    return true;
}

// A decimal number after optional white space, and the one character after it.
int32_t readNumber(const std::wstring& text, size_t& at) {
    while (at < text.size() && std::iswspace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) {
        negative = text[at++] == L'-';
    }
    int64_t value = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
        value = value * 10 + (text[at++] - L'0');
        // Limiting after each digit keeps the next multiplication far inside 64 bits. "3000000000"
        // gives 2147483647, and with a minus sign -2147483647. Text without digits gives 0.
        if (value > INT32_MAX) {
            value = INT32_MAX;
        }
    }
    // In a well-formed record this is the "\n" after the number, so the next read starts at the
    // next record.
    if (at < text.size()) {
        ++at;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// A record is four lines: base type, type, display name and character set number.
// "plain\ncustom1\nThick\n1\n" gives one entry with charsetIndex 1.
std::vector<ValueEntry> parseCustomMediaTypes(const std::wstring& text) {
    std::vector<ValueEntry> entries;
    size_t at = 0;
    ValueEntry entry;
    while (readLine(text, at, entry.baseMediaType)) {
        readLine(text, at, entry.mediaType);
        readLine(text, at, entry.displayName);
        entry.charsetIndex = readNumber(text, at);
        // A record without a base type is dropped, but its lines have been consumed, so the
        // records after it stay aligned.
        if (!entry.baseMediaType.empty()) {
            entries.push_back(entry);
        }
        // A read at the end of the text assigns nothing, so without this a cut-off record would
        // inherit fields from the one before.
        entry = ValueEntry();
    }
    return entries;
}

}  // namespace

// Feeds the stored text into the same step that applyDeviceData uses for the device's list. True
// means that the text was read, even if it held no entries.
bool CapsDatabase::loadCustomMediaTypes() {
    std::wstring text;
    if (!dataAccess_.readString(kCustomMediaTypeValue, &text)) {
        return false;
    }
    applyCustomMediaTypes(parseCustomMediaTypes(text));
    return true;
}

void CapsDatabase::applyCustomMediaTypes(const std::vector<ValueEntry>& mediaTypes) {
    // An empty list is no request to clear: earlier information and links stay.
    if (mediaTypes.empty() || !model_) {
        return;
    }
    if (CapsItem* info = model_->findItem(L"custommediatype_info")) {
        std::wstring value;
        for (const ValueEntry& entry : mediaTypes) {
            // One entry "Thick" with character set 1 ends up as "Thick\n1\n\n\n\n", counting the
            // two line ends added after the loop.
            value += entry.displayName + L"\n" + std::to_wstring(entry.charsetIndex) + L"\n\n";
        }
        info->setCurrentValue(value + L"\n\n", kSetByCaller);
    }
    for (CapsItem* item : model_->itemList()) {
        // The underscore keeps "custommediatype_info" itself out of this loop.
        if (item->name().find(L"_mediatype") == std::wstring::npos) {
            continue;
        }
        for (const ValueEntry& entry : mediaTypes) {
            // The base class accepts this call and does nothing, so only kinds that override
            // linkOption react.
            item->linkOption(entry.mediaType, entry.baseMediaType, entry.displayName);
        }
    }
}
