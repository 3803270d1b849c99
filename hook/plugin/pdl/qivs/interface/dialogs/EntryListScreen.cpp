/*
 * Settles, when a list dialog closes, what becomes of model values that the selected store entry
 * does not hold. OK runs in a fixed order: input check, the close question if something differs,
 * the store's save, then acceptance and the change notice to the property sheet. A refusal at any
 * of the first three keeps the dialog open. The question goes through the Add or Update
 * coordinator, so edits enter the store just as they do through the buttons.
 */
#include "hook/plugin/pdl/qivs/interface/dialogs/EntryListScreen.h"

#include <prsht.h>

#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"

// The kind is kept by reference and must outlive the screen; the screen templates pass the
// program-wide constants.
EntryListScreen::EntryListScreen(std::wstring name, const ScreenEnvironment& environment,
                                 HWND owner, std::shared_ptr<EntryStore> store,
                                 const ListDialogKind& kind)
    : SubDialog(std::move(name), environment, owner), store(std::move(store)), kind(kind) {}

EntryListScreen::~EntryListScreen() {
    store.reset();
}

std::wstring EntryListScreen::text(const std::wstring& key) {
    LangDB* wordings = metaData ? metaData->getLangDB() : nullptr;
    const wchar_t* found = wordings ? wordings->getText(key.c_str(), 0) : nullptr;
    // A wording that is missing or empty shows its key instead, so the question box is not left
    // blank.
    return found && *found ? found : key;
}

std::wstring EntryListScreen::getCurrentValue(const std::wstring& key) {
    const CDB_Item_S* item = settingsModel ? settingsModel->getItemInfo(key) : nullptr;
    return item && item->currentValue ? item->currentValue : L"";
}

// The type and wording-id columns have no field in the dialog.
bool EntryListScreen::differsFromSelected(const EntryMap& entry) {
    const std::wstring prefix = kind.prefix;
    // Only the keys the entry holds are compared; a model value under another key does not count
    // as an edit.
    for (const auto& value : entry) {
        if (value.first == prefix + L"_type" || value.first == prefix + L"_nameid" ||
            value.first == prefix + L"_textid")
            continue;
        if (value.second != getCurrentValue(value.first))
            return true;
    }
    return false;
}

bool EntryListScreen::anyFieldFilled() {
    const std::wstring type = kind.prefix + std::wstring(L"_type");
    for (const std::wstring& key : store->getFeatureKeys())
        if (key != type && !getCurrentValue(key).empty())
            return true;
    return false;
}

bool EntryListScreen::hasUnsavedChanges() {
    if (!store)
        return false;
    const EntryMap entry = store->getEntry();
    // No entry means nothing to compare with. The watermark kinds then report no edits, and OK
    // closes without asking.
    if (entry.empty())
        return kind.profiles && anyFieldFilled();
    return differsFromSelected(entry);
}

// A preset watermark is not to be updated, so its edits are offered as a new entry. For profiles
// any type but "users", an empty one included, leads to an add.
bool EntryListScreen::closeAdds() {
    const std::wstring type = store->getValue(kind.prefix + std::wstring(L"_type"));
    return kind.profiles ? type != L"users" : type == L"preset";
}

int EntryListScreen::askSaveOnClose() {
    const bool adds = closeAdds();
    const std::wstring prefix = kind.prefix;
    const std::wstring message =
        text(prefix + (adds ? L"_closewarncommentadd" : L"_closewarncommentupdate"));
    const int answer = MessageBoxW(window, message.c_str(),
                                   text(prefix + L"_closewarntitle").c_str(), MB_YESNOCANCEL);
    // The box gives 0 when it fails, which is treated like Cancel.
    if (answer != IDYES && answer != IDNO)
        return IDCANCEL;
    // Exactly one of the two is made, so testing add below also tells which one to use.
    std::shared_ptr<EntryAddCoordinator> add = adds ? makeAdd() : nullptr;
    std::shared_ptr<EntryUpdateCoordinator> update = adds ? nullptr : makeUpdate();
    if (!add && !update)
        return IDCANCEL;
    if (answer == IDNO) {
        add ? add->showEntry() : update->showEntry();
        return IDNO;
    }
    // The edits must be in the store before showEntry writes the selected entry to the model;
    // after a refusal the model keeps them for correction.
    if (!(add ? add->apply() : update->apply()))
        return IDCANCEL;
    add ? add->showEntry() : update->showEntry();
    return IDYES;
}

// A store that cannot be written keeps the dialog open, as every refused OK does.
bool EntryListScreen::ok() {
    try {
        if (!inputValidator || !inputValidator->validate(true))
            return false;
        if (hasUnsavedChanges()) {
            const int answer = askSaveOnClose();
            if (answer != IDYES && answer != IDNO)
                return false;
        }
        // Saving follows the question so that an entry just added or updated is written too.
        if (store && !store->save())
            return false;
        accept();
        HWND owner = ownerWindow();
        // The owner is the page and its parent the property sheet, which takes the changed page's
        // handle in wParam.
        SendMessageW(GetParent(owner), PSM_CHANGED, reinterpret_cast<WPARAM>(owner), 0);
        return true;
    } catch (...) {
        return false;
    }
}

void EntryListScreen::cancel() {
    if (isCancelled())
        return;
    // A failing reset is swallowed so that the dialog itself still gets cancelled.
    try {
        if (store)
            store->reset();
    } catch (...) {
    }
    SubDialog::cancel();
}
