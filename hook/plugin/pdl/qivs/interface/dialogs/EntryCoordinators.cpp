/*
 * Connects the controls of the list dialogs with an entry store and the dialog's model. Choosing a
 * name selects that entry in the store and copies its values into the model. Add and Update go the
 * other way: they collect the model's values, let the store accept or refuse them, and on success
 * copy the store's current entry back. Delete asks first and then shows the entry that the store
 * gives next. The store's check result becomes a single warning, and ListDialogKind carries the
 * differences between the dialogs.
 */
#include "hook/plugin/pdl/qivs/interface/dialogs/EntryCoordinators.h"

#include "common/include/LangDB.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/coordinators/PickOneCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

namespace {

constexpr const wchar_t* kPositionKeys[] = {L"pwmk_positionx_inch", L"pwmk_positiony_inch",
                                            L"pwmk_positionx_mm", L"pwmk_positiony_mm"};
constexpr wchar_t kProfilePrefix[] = L"mcp_";
constexpr wchar_t kWarningCaption[] = L"dialog_warning";

}  // namespace

EntryMap shownEntryValues(const ListDialogKind& kind, const EntryStore& store) {
    // Works on a copy, so the erased positions stay in the store. Keys left out here are not
    // written, and the model keeps the position values it has.
    EntryMap values = store.getEntry();
    if (kind.sparesPositions)
        for (const wchar_t* key : kPositionKeys)
            values.erase(key);
    return values;
}

std::wstring shownEntryName(const ListDialogKind& kind, const std::wstring& name) {
    // Searching backwards from index 0 can match only at the start, so this is a prefix test.
    // "mcp_office" becomes "office", and a bare "mcp_" becomes empty. The 4 below is the length of
    // the prefix and must change with it.
    if (kind.profiles && name.rfind(kProfilePrefix, 0) == 0)
        return name.substr(4);
    return name;
}

void writeEntryValues(Application& model, const EntryMap& values) {
    // The result of setValue is not looked at, so one refused value does not stop the others.
    for (const auto& value : values)
        model.setValue(value.first, value.second, true);
}

// ---- The name list ------------------------------------------------------------------------

WatermarkNamelistCoordinator::WatermarkNamelistCoordinator(const std::wstring& name,
                                                           std::shared_ptr<Application> model,
                                                           HWND window,
                                                           std::shared_ptr<EntryStore> store,
                                                           const ListDialogKind& kind,
                                                           std::shared_ptr<PickOneCoordinator> list)
    : ValueCoordinator(name, std::move(model), window),
      store_(std::move(store)),
      kind_(kind),
      list_(std::move(list)) {}

std::shared_ptr<WatermarkNamelistCoordinator> WatermarkNamelistCoordinator::create(
    const std::wstring& name, const std::shared_ptr<Application>& model, HWND window,
    const std::shared_ptr<EntryStore>& store, const ListDialogKind& kind) {
    return guardedCreate([&] {
        std::shared_ptr<PickOneCoordinator> list = PickOneCoordinator::create(name, model, window);
        // The coordinator passes most of its work to this inner list, so none is made without it.
        if (!list)
            return std::shared_ptr<WatermarkNamelistCoordinator>();
        auto coordinator = makeSharedChecked(
            new WatermarkNamelistCoordinator(name, model, window, store, kind, list));
        coordinator->registerFeature(false);
        return coordinator;
    });
}

void WatermarkNamelistCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    // Both need the component: this coordinator through its base class, and the inner list that
    // works the control.
    ValueCoordinator::setGui(component);
    list_->setGui(component);
}

void WatermarkNamelistCoordinator::setAccessor(const std::shared_ptr<ValueAccessor>& accessor) {
    // Kept in the inner list only; getAccessor reads it back from there, so checkInput sees the
    // same accessor.
    list_->setAccessor(accessor);
}

std::shared_ptr<ValueAccessor> WatermarkNamelistCoordinator::getAccessor() {
    return list_->getAccessor();
}

void WatermarkNamelistCoordinator::revertInput() {
    list_->revertInput();
}

int32_t WatermarkNamelistCoordinator::checkInput() {
    int32_t result = Written;
    try {
        const std::shared_ptr<ValueAccessor> accessor = getAccessor();
        if (!accessor || !model())
            return Written;
        const std::wstring value = accessor->getValue();
        // Choosing the same name again stops here, so the entry's values are not written over
        // edits made in the other fields.
        if (value == savedValue())
            return Unchanged;
        // The model must take the name before the store moves; otherwise a refused name would
        // leave the store on a different entry from the dialog.
        if (!model()->setValue(name(), value, true))
            return Refused;
        if (!store_)
            return Written;
        // Has to come before the values are read, because getEntry answers for the selected entry.
        store_->select(value);
        writeEntryValues(*model(), shownEntryValues(kind_, *store_));
    } catch (...) {
    }
    return result;
}

// ---- What the buttons share ---------------------------------------------------------------

std::wstring EntryCoordinator::getModelValue(const std::wstring& key) const {
    // A missing model, item or current value reads as an empty string.
    const CDB_Item_S* item = model() ? model()->getItemInfo(key) : nullptr;
    return item && item->currentValue ? item->currentValue : L"";
}

EntryMap EntryCoordinator::modelValues() const {
    EntryMap values;
    // The keys come from the store, so each of them gets a value, if only an empty one. The store
    // must not be null; storeValues tests it before calling.
    for (const std::wstring& key : store_->getFeatureKeys())
        values[key] = getModelValue(key);
    return values;
}

std::wstring EntryCoordinator::text(const std::wstring& key) const {
    LangDB* wordings = metaData() ? metaData()->getLangDB() : nullptr;
    const wchar_t* found = wordings ? wordings->getText(key.c_str(), 0) : nullptr;
    // An unknown wording gives an empty string, so a message box still appears, only without that
    // text.
    return found ? found : L"";
}

int EntryCoordinator::ask(const std::wstring& captionKey, const std::wstring& message,
                          UINT flags) const {
    // The caption is a wording key that is looked up here, while the message is shown as it
    // stands. The confirmations use this to show an entry's name.
    return MessageBoxW(window(), message.c_str(), text(captionKey).c_str(), flags);
}

void EntryCoordinator::warn(const std::wstring& message) const {
    ask(kWarningCaption, message, MB_OK | MB_ICONWARNING);
}

// A preset (or, for colour profiles, no selection) hides every other reason; a blank name
// hides an overlap or the entry limit.
std::wstring EntryCoordinator::refusalText(const wchar_t* action,
                                           const EntryCheckResult& result) const {
    // The action and the reason are joined into the wording key: a blank name on Add gives a key
    // ending in "addwarncommentnameblank".
    const std::wstring stem = prefixed(L"_") + action + L"warncomment";
    const bool update = std::wstring(action) == L"update";
    if (update && (result.preset || result.noSelection))
        return text(stem + L"preset");
    std::wstring message;
    // At most one reason about the name or the number of entries is taken. The entry limit applies
    // only to Add, since an update needs no further place.
    if (result.nameBlank)
        message = text(stem + L"nameblank");
    else if (result.nameOverlap)
        message = text(stem + L"overlap");
    else if (!update && result.entryLimit)
        message = text(stem + L"maxentrynum");
    // Chosen apart from the name, so both can appear: a blank name and a blank text give two
    // lines, a blank text alone gives one without a leading line break.
    const wchar_t* third = result.valueBlank    ? L"textblank"
                           : result.fileInvalid ? L"filenotexist"
                                                : nullptr;
    if (third) {
        if (!message.empty())
            message += L"\n";
        message += text(stem + third);
    }
    return message;
}

void EntryCoordinator::showSelected() const {
    if (model() && store_)
        writeEntryValues(*model(), shownEntryValues(kind_, *store_));
}

bool EntryCoordinator::storeValues(bool update) {
    if (!store_)
        return false;
    EntryCheckResult result;
    const EntryMap values = modelValues();
    // Both calls fill the result that the warning is made from. On a refusal the caller gets false
    // and skips showEntry, so the fields keep what the user entered.
    if (update ? store_->updateEntry(values, result) : store_->addEntry(values, result))
        return true;
    warn(refusalText(update ? L"update" : L"add", result));
    return false;
}

// ---- Add ----------------------------------------------------------------------------------

void EntryAddCoordinator::execute() {
    if (apply())
        showEntry();
}

bool EntryAddCoordinator::apply() {
    return storeValues(false);
}

void EntryAddCoordinator::showEntry() {
    showSelected();
}

// ---- Update -------------------------------------------------------------------------------

void EntryUpdateCoordinator::execute() {
    // The order matters: after a No the store is not touched and the fields stay as edited.
    if (confirm() && apply())
        showEntry();
}

bool EntryUpdateCoordinator::confirm() {
    if (!store_)
        return false;
    const std::wstring name = shownEntryName(kind_, store_->getSelectedName());
    // Only Yes confirms. A message box that cannot be shown returns 0 and so counts as No.
    return ask(prefixed(L"_updateconfirmtitle"), name, MB_YESNO) == IDYES;
}

bool EntryUpdateCoordinator::apply() {
    return storeValues(true);
}

void EntryUpdateCoordinator::showEntry() {
    showSelected();
}

// ---- Delete -------------------------------------------------------------------------------

bool EntryDeleteCoordinator::confirm() {
    if (!store_)
        return false;
    const std::wstring name = shownEntryName(kind_, store_->getSelectedName());
    // A colour profile without a name to show is not asked about; the delete ends as on No.
    if (kind_.profiles && name.empty())
        return false;
    return ask(prefixed(L"_deleteconfirmtitle"), name, MB_YESNO) == IDYES;
}

// Every value of the newly selected entry is written, the position values too; a colour
// profile list that became empty clears the dialog's fields.
void EntryDeleteCoordinator::execute() {
    if (!confirm())
        return;
    // A refused deletion ends with a warning and leaves the dialog's fields alone.
    if (!store_->deleteEntry()) {
        warn(text(prefixed(L"_deletewarncomment")));
        return;
    }
    // The entry is already deleted at this point; without a model only the display is skipped.
    if (!model())
        return;
    const EntryMap next = store_->getEntry();
    // For kinds other than profiles an empty entry also comes this way. It has no values to write,
    // so the fields keep what they showed.
    if (!next.empty() || !kind_.profiles) {
        writeEntryValues(*model(), next);
        return;
    }
    // The empty entry has no keys to go through, so the store's own key list says which fields to
    // clear.
    for (const std::wstring& key : store_->getFeatureKeys())
        model()->setValue(key, L"", true);
}
