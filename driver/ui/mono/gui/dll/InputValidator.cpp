/*
 * Runs the registered checks in one pass and turns each failure into a key, a prefix plus the name
 * of the item. An entry with a component asks that component; an entry without one has its current
 * text measured against the limits in the model. Lists are checked after the entries. Keys are
 * collected rather than stopping at the first failure, so a single box can list them all. An
 * exception during the pass counts as a failed validation.
 */
#include "driver/ui/mono/gui/dll/InputValidator.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "common/foundation/Utf16.h"
#include "common/include/CdbRecords.h"
#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"

namespace {

const wchar_t kInvalid[] = L"warning_invalid_";
const wchar_t kDifferent[] = L"warning_different_";
const wchar_t kCaption[] = L"dialog_warning";
// Boxes closer than this to the end of the last one are left out.
constexpr DWORD kBoxInterval = 500;

}  // namespace

std::shared_ptr<InputValidator> InputValidator::create(HWND window, MetaDataIF* metaData,
                                                       const std::shared_ptr<Application>& model) {
    try {
        return std::shared_ptr<InputValidator>(new InputValidator(window, metaData, model));
    } catch (const std::bad_alloc&) {
        // Rethrown here because the handler below would otherwise turn running out of memory into
        // the empty reference.
        throw;
    } catch (...) {
        return nullptr;
    }
}

void InputValidator::addEditBox(const std::shared_ptr<EditBoxComponent>& component) {
    try {
        // The name is read once, at registration, and later serves both the duplicate test and the
        // warning key.
        if (component && !isRegistered(component->getName()))
            entries_.push_back({component->getName(), component});
    } catch (...) {
    }
}

void InputValidator::addListCheck(const std::shared_ptr<ListViewComponent>& component) {
    try {
        if (component)
            listChecks_.push_back(component);
    } catch (...) {
    }
}

void InputValidator::addCheckedItem(const std::wstring& name) {
    try {
        // The null component is what makes checkEntry measure this entry with itemFails.
        if (!isRegistered(name))
            entries_.push_back({name, nullptr});
    } catch (...) {
    }
}

bool InputValidator::validate(bool showMessage) {
    try {
        std::vector<std::wstring> keys;
        bool focusGiven = false;
        for (const Entry& entry : entries_) {
            std::wstring key = checkEntry(entry, focusGiven);
            if (!key.empty())
                keys.push_back(key);
        }
        for (const auto& list : listChecks_) {
            if (!list->validateItemTexts())
                keys.push_back(kInvalid + list->getName());
        }
        if (showMessage && !keys.empty())
            showWarning(keys);
        // The answer rests on the keys alone: a box held back by the interval still leaves the
        // validation failed.
        return keys.empty();
    } catch (...) {
        return false;
    }
}

bool InputValidator::isRegistered(const std::wstring& name) const {
    for (const Entry& entry : entries_) {
        if (entry.name == name)
            return true;
    }
    return false;
}

std::wstring InputValidator::checkEntry(const Entry& entry, bool& focusGiven) {
    if (!entry.component)
        return itemFails(entry.name) ? kInvalid + entry.name : std::wstring();
    const int32_t result = entry.component->hasInvalidInput();
    if (result == 0)
        return std::wstring();
    // Items without a component never set the flag, so an edit box after them can still take the
    // focus.
    if (!focusGiven) {
        entry.component->setFocus();
        focusGiven = true;
    }
    return (result == 2 ? kDifferent : kInvalid) + entry.name;
}

// A string setting with length limits whose current value is too short or too long.
bool InputValidator::itemFails(const std::wstring& name) {
    const CDB_Item_S* item = model_ ? model_->getItemInfo(name) : nullptr;
    // The kind is settled first because kindRecord may be read as a CDB_String_S only for a string
    // item. Items that are missing, disabled or of another kind pass.
    if (!item || item->disabled != 0 || !item->kind || std::wcscmp(item->kind, L"string") != 0)
        return false;
    const auto* limits = static_cast<const CDB_String_S*>(item->kindRecord);
    if (!limits || !limits->required)
        return false;
    const size_t length = Utf16::length(item->currentValue ? item->currentValue : L"");
    // Both limits are inclusive and a negative one counts as 0. With limits 2 and 4, lengths 2 to
    // 4 pass while 1 and 5 fail.
    return length < static_cast<size_t>(std::max(limits->minLength, 0)) ||
           length > static_cast<size_t>(std::max(limits->maxLength, 0));
}

std::wstring InputValidator::wording(const std::wstring& key) const {
    LangDB* wordings = metaData_ ? metaData_->getLangDB() : nullptr;
    const wchar_t* text = wordings ? wordings->getText(key.c_str(), 0) : nullptr;
    return text ? std::wstring(text) : std::wstring();
}

// Timed with the tick count, whose wrap the unsigned difference absorbs.
void InputValidator::showWarning(const std::vector<std::wstring>& keys) {
    // Without boxShown_, the initial time 0 would suppress a first box while the tick count is
    // still at most 500.
    if (boxShown_ && GetTickCount() - lastBoxTime_ <= kBoxInterval)
        return;
    std::wstring text;
    for (const std::wstring& key : keys) {
        const std::wstring line = wording(key);
        text += (line.empty() ? key : line) + L"\n";
    }
    MessageBoxW(window_, text.c_str(), wording(kCaption).c_str(), MB_ICONWARNING | MB_OK);
    // Taken after MessageBoxW returns, so the time the box stays open does not use up the
    // interval.
    lastBoxTime_ = GetTickCount();
    boxShown_ = true;
}
