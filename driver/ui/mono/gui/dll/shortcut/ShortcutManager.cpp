/*
 * Lets the user rename, comment, order, delete, import and export stored settings sets. Rows are
 * keyed by position: shown_ maps a row key to a set id and back, while selected_ holds the id and
 * so survives reordering. The edit fields work through temporary values: publishSelection writes
 * the selected set's texts there, and onValueChanged copies edits back into the set in selected_.
 * So after selected_ changes, publishSelection must run before the next notification, or one set
 * gets another's texts. store and rollBack hand the outcome to the model.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutManager.h"

#include <algorithm>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/FileDialog.h"
#include "driver/ui/mono/gui/dll/ImageHack.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"

namespace {

const wchar_t* const kDefault = L"default";
const wchar_t* const kUntitled = L"untitled";

bool isBuiltIn(const std::wstring& id) {
    return id == kDefault || id == kUntitled;
}

bool contains(const std::vector<std::wstring>& list, const std::wstring& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Acts on the key's release, which comes once per press; a held key repeats WM_KEYDOWN and would
// ask again and again.
bool isDeleteKeyUp(UINT message, WPARAM wParam, LPARAM) {
    return message == WM_KEYUP && wParam == VK_DELETE;
}

// The temporary value an edit field of the column shows.
JsonPath::Args editedValue(const std::wstring& column) {
    return JsonPath::keyArgs(L"shortcut_changed_" + column);
}

}  // namespace

ShortcutManager::ShortcutManager(const std::wstring& name,
                                 const std::shared_ptr<Application>& settings, HWND ownerWindow,
                                 MetaDataIF* metaData, std::shared_ptr<ShortcutModel> shortcuts)
    : Coordinator(name, settings, ownerWindow, metaData), shortcuts_(std::move(shortcuts)) {}

std::shared_ptr<ShortcutManager> ShortcutManager::create(
    const std::wstring& name, const std::shared_ptr<Application>& settings, HWND ownerWindow,
    MetaDataIF* metaData, const std::shared_ptr<ShortcutModel>& shortcuts) {
    return guardedCreate([&]() -> std::shared_ptr<ShortcutManager> {
        // The other methods and the destructor use shortcuts_ unchecked, so a manager without a
        // model is not created.
        if (!shortcuts)
            return nullptr;
        auto manager = makeSharedChecked(
            new ShortcutManager(name, settings, ownerWindow, metaData, shortcuts));
        manager->self_ = manager;
        manager->attach();
        manager->subscriberId_ = shortcuts->subscribe();
        manager->columns_ = {L"name", L"comment"};
        return manager;
    });
}

ShortcutManager::~ShortcutManager() {
    try {
        shortcuts_->unsubscribe(subscriberId_);
    } catch (...) {
    }
}

void ShortcutManager::setListView(const std::shared_ptr<ListViewComponent>& listView) {
    try {
        if (listView_ || !listView)
            return;
        listView_ = listView;
        listView_->setViewFlags(ListViewComponent::ReportView, ListViewComponent::IconView);
        // The Delete key in the list asks as the delete button does.
        listView_->addMessageAction(
            isDeleteKeyUp,
            makeMemberCommand(std::weak_ptr<void>(self_),
                              makeMemberCall<ShortcutManager>(&ShortcutManager::deleteSelected)));
    } catch (...) {
    }
}

// Refresh and selection.

void ShortcutManager::onModelUpdate() {
    try {
        shortcuts_->setExclusiveSubscriber(subscriberId_);
        const std::vector<std::wstring> stored = shortcuts_->getNames(true);
        selected_ = stored.empty() ? kDefault : stored.front();
        if (const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage()) {
            // The page list names the set the dialog opens on.
            const std::wstring initial =
                JsonPath::getString(storage->getTempDocument(), L".shortcut_managed_initial");
            // An id that is not among the stored sets is ignored, and the selection made above
            // stays.
            if (!initial.empty() && contains(stored, initial))
                selected_ = initial;
        }
        factoryIds_ = shortcuts_->getFactoryNames();
        if (listView_)
            listView_->setReservedTexts({shortcuts_->getText(kDefault, L"name", true),
                                         shortcuts_->getText(kUntitled, L"name", true)});
        publishSelection();
        fillList(selected_);
        updateControls();
    } catch (...) {
    }
}

void ShortcutManager::execute() {
    try {
        if (!listView_)
            return;
        // The list's value is a row position, so it is turned into an id before use; the edit
        // fields and buttons then follow the new selection.
        selected_ = nameOfRow(listView_->getSelectedValue());
        publishSelection();
        updateControls();
    } catch (...) {
    }
}

// Copies edits from the temporary values into the selected set, then reacts to the model's change
// bits. The edits go in first so that change bits they raise are taken in this same call.
void ShortcutManager::onValueChanged() {
    try {
        if (const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage()) {
            for (const std::wstring& column : columns_) {
                const std::wstring edited =
                    JsonPath::getString(storage->getTempDocument(), L".%", editedValue(column));
                if (edited != shortcuts_->getText(selected_, column, true))
                    shortcuts_->setText(selected_, column, edited);
            }
        }
        const uint32_t changes = shortcuts_->takeChanges(subscriberId_);
        // The rows are brought up to date first, because updateRowTexts finds its row through
        // shown_.
        if (changes & ShortcutModel::ListChanged)
            fillList(selected_);
        if (changes & ShortcutModel::TextsChanged) {
            shortcuts_->publishNameList();
            updateRowTexts(selected_);
        }
    } catch (...) {
    }
}

void ShortcutManager::publishSelection() {
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    if (!storage)
        return;
    for (const std::wstring& column : columns_)
        JsonPath::setString(storage->getTempDocument(), L".%", editedValue(column),
                            shortcuts_->getText(selected_, column, true));
    if (model())
        model()->refresh(false, false);
}

// The list's rows: position j shows the j-th stored set.

void ShortcutManager::fillList(const std::wstring& select) {
    if (!listView_)
        return;
    const std::vector<std::wstring> ids = shortcuts_->getNames(true);
    // A negative count is taken as 0; cast to size_t directly, it would become a huge number of
    // rows.
    const size_t shownRows = static_cast<size_t>(std::max(listView_->getItemCount(), 0));
    // Rows are reused in place, since their keys are positions. With three rows shown and two sets
    // left, the last row goes and rows 0 and 1 are rewritten where their cells differ; with two
    // rows shown and four sets, keys "2" and "3" are added.
    for (size_t row = shownRows; row > ids.size(); --row)
        listView_->removeLastItem();
    for (size_t j = 0; j < ids.size(); ++j) {
        const std::wstring key = std::to_wstring(j);
        const std::vector<std::wstring> texts = rowTexts(ids[j]);
        if (j >= shownRows)
            listView_->addItemTexts(key, texts);
        else if (listView_->getItemCells(key) != texts)
            listView_->updateItemTexts(key, texts);
    }
    // Must be set before rowKeyOf, which looks the selection up in shown_.
    shown_ = ids;
    listView_->selectValue(rowKeyOf(select));
}

std::vector<std::wstring> ShortcutManager::rowTexts(const std::wstring& id) {
    std::vector<std::wstring> texts;
    for (const std::wstring& column : columns_)
        texts.push_back(shortcuts_->getText(id, column, true));
    return texts;
}

// An id that is not shown gives "0", so the first row is selected instead.
std::wstring ShortcutManager::rowKeyOf(const std::wstring& id) const {
    auto found = std::find(shown_.begin(), shown_.end(), id);
    return found == shown_.end() ? L"0" : std::to_wstring(found - shown_.begin());
}

// Turns a row key back into an id. A position outside the list gives the first set, and an empty
// list gives an empty id.
std::wstring ShortcutManager::nameOfRow(const std::wstring& key) const {
    if (shown_.empty())
        return std::wstring();
    const int32_t row = StringUtil::parseFixed(key, 0);
    if (row < 0 || static_cast<size_t>(row) >= shown_.size())
        return shown_.front();
    return shown_[static_cast<size_t>(row)];
}

void ShortcutManager::updateRowTexts(const std::wstring& id) {
    if (listView_)
        listView_->updateItemTexts(rowKeyOf(id), rowTexts(id));
}

// Enables what suits the selected set. Built-in ids are never editable, and factory sets only if
// the settings allow it. In a list of a, b and c, selecting a disables "up" and selecting c
// disables "down"; a single set disables both.
void ShortcutManager::updateControls() {
    const std::vector<std::wstring> stored = shortcuts_->getNames(true);
    const bool empty = stored.empty();
    bool editable = false;
    if (!isBuiltIn(selected_))
        editable = !contains(factoryIds_, selected_) || editFactorySets();
    for (const wchar_t* control : {L"delete", L"name", L"comment"})
        controls_.enable(control, editable && !empty);
    // Also guards the next two lines: with nothing stored, movable is false, and front() and
    // back() are not called on the empty vector.
    const bool movable = !empty && selected_ != kDefault;
    controls_.enable(L"up", movable && selected_ != stored.front());
    controls_.enable(L"down", movable && selected_ != stored.back());
    controls_.enable(L"import", true);
    controls_.enable(L"export", !empty && !isBuiltIn(selected_));
}

// Missing storage or a missing settings document counts as not allowed, so factory sets then stay
// read-only.
bool ShortcutManager::editFactorySets() {
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    const Json::Value* settings =
        storage ? storage->getDocument(L"gui/shortcut", L"shortcut_settings") : nullptr;
    return settings && JsonPath::getBool(*settings, L".edit_factory_shortcuts");
}

// Commands.

void ShortcutManager::store() {
    try {
        publishSelection();
        shortcuts_->store();
    } catch (...) {
    }
}

void ShortcutManager::rollBack() {
    try {
        shortcuts_->rollBack();
    } catch (...) {
    }
}

void ShortcutManager::up() {
    move(-1);
}

void ShortcutManager::down() {
    move(1);
}

// Swaps the selected set with its neighbour and gives the model the new order: moving b down in
// {a, b, c} gives {a, c, b}. At either end nothing happens. selected_ keeps the id, so fillList
// selects the set in its new row.
void ShortcutManager::move(int32_t step) {
    try {
        std::vector<std::wstring> ids = shortcuts_->getNames(true);
        auto found = std::find(ids.begin(), ids.end(), selected_);
        if (found == ids.end())
            return;
        const ptrdiff_t at = found - ids.begin();
        const ptrdiff_t to = at + step;
        if (to < 0 || to >= static_cast<ptrdiff_t>(ids.size()))
            return;
        std::swap(ids[static_cast<size_t>(at)], ids[static_cast<size_t>(to)]);
        shortcuts_->setNames(ids);
        fillList(selected_);
        updateControls();
    } catch (...) {
    }
}

// Reached by the Delete key too, so it checks for itself what updateControls expresses by
// disabling the button: without a registered "delete" control, or for a built-in or protected
// factory set, nothing is asked or deleted.
void ShortcutManager::deleteSelected() {
    try {
        const bool deletable =
            controls_.has(L"delete") &&
            (editFactorySets() || !contains(shortcuts_->getFactoryNames(), selected_));
        if (isBuiltIn(selected_) || !deletable)
            return;
        const std::wstring question = wordingOrKey(L"ask_shortcut_delete");
        if (centredMessageBox(window(), question.c_str(), L"", MB_ICONINFORMATION | MB_YESNO) !=
            IDYES)
            return;
        const std::vector<std::wstring> ids = shortcuts_->getNames(true);
        auto found = std::find(ids.begin(), ids.end(), selected_);
        if (found == ids.end())
            return;
        // The selection passes to the following set, or to the previous one if the last was
        // deleted: in {a, b, c}, deleting b selects c and deleting c selects b. Deleting the sole
        // set leaves the id empty.
        std::wstring next;
        if (ids.size() > 1)
            next = found + 1 == ids.end() ? *(found - 1) : *(found + 1);
        shortcuts_->remove(selected_);
        selected_ = next;
        fillList(selected_);
        updateControls();
        publishSelection();
    } catch (...) {
    }
}

void ShortcutManager::importSet() {
    try {
        const std::wstring path = FileDialog::selectFile(0, window(), fileFilter(), L"");
        if (path.empty())
            return;
        // The result is the id of the new set when importResultKind gives 0, and otherwise tells
        // what went wrong. Kinds 1 and 2 have their own warnings; other kinds end silently.
        const std::wstring result = shortcuts_->importFile(path);
        switch (ShortcutModel::importResultKind(result)) {
            case 0:
                selected_ = result;
                fillList(selected_);
                updateControls();
                // The edit fields still show the set selected before: the next notification
                // would write its texts into the new set.
                publishSelection();
                break;
            case 1:
                warn(L"warning_shortcut_import");
                break;
            case 2:
                warn(L"warning_shortcut_import_syntax");
                break;
            default:
                break;
        }
    } catch (...) {
    }
}

void ShortcutManager::exportSet() {
    try {
        // A set's name may hold characters a file name cannot, so it is escaped before the file
        // dialog offers it.
        const std::wstring initialName =
            StringUtil::escapeFileName(shortcuts_->getText(selected_, L"name", true));
        const std::wstring path = FileDialog::selectFile(1, window(), fileFilter(), initialName);
        if (!path.empty())
            shortcuts_->exportFile(selected_, path);
    } catch (...) {
    }
}

// Falls back to the key so that the delete question is not an empty box when no wording exists.
std::wstring ShortcutManager::wordingOrKey(const std::wstring& key) {
    const std::wstring text = wording::text(metaData(), key);
    return text.empty() ? key : text;
}

void ShortcutManager::warn(const std::wstring& key) {
    const std::wstring text = wording::text(metaData(), key);
    const std::wstring title = wording::text(metaData(), L"dialog_warning");
    centredMessageBox(window(), text.c_str(), title.c_str(), MB_ICONWARNING);
}
