/*
 * Keeps a list view in step with the settings sets of a ShortcutModel and passes the user's
 * choices back to it. onModelUpdate discards outdated icons and then fills the list; later,
 * onValueChanged takes the model's change bits and updates the rows they concern, while execute
 * applies the selected row. fillList draws a missing icon as it adds a row, so icons must be
 * discarded before it runs. shown_ mirrors the ids in the list view and current_ holds the id of
 * the current set. The event methods swallow their errors, so a failed step leaves the rest of
 * that event undone.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutCoordinator.h"

#include <algorithm>
#include <new>

#include "common/foundation/DateTime.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/foundation/StringUtil.h"
#include "common/include/CdbRecords.h"
#include "common/include/LangDB.h"
#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ImageHack.h"
#include "driver/ui/mono/gui/dll/ThisModule.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/picture/SettingsPreviewImage.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"

namespace {

const wchar_t kShortcutFolder[] = L"gui/shortcut";
const wchar_t kPersonal[] = L"personal_settings";
const wchar_t kImageFolder[] = L"gui/img";
const wchar_t kDefault[] = L"default";
const wchar_t kUntitled[] = L"untitled";
const wchar_t kManagedInitial[] = L".shortcut_managed_initial";
constexpr int32_t kDoubleClick = -3;  // NM_DBLCLK

// Runs a step of the coordinator, whose errors are caught and ignored.
template <class Step>
void guarded(Step step) {
    try {
        step();
    } catch (...) {
    }
}

// Lets std::bad_alloc reach the caller and swallows the rest; create uses it so that running out
// of memory is reported while other errors still yield an object.
template <class Step>
void guardedAllowingBadAlloc(Step step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
}

}  // namespace

ShortcutCoordinator::ShortcutCoordinator(const std::wstring& name,
                                         const std::shared_ptr<Application>& settings,
                                         HWND ownerWindow, MetaDataIF* metaData)
    : Coordinator(name, settings, ownerWindow, metaData) {}

std::shared_ptr<ShortcutCoordinator> ShortcutCoordinator::create(
    const std::wstring& name, CriticalSectionLock* callerContext,
    const std::shared_ptr<Application>& settings, HWND ownerWindow, MetaDataIF* metaData,
    const std::shared_ptr<ShortcutModel>& model, PrinterHandle* printer,
    const std::wstring& configFileUri, const std::wstring& dllName, int32_t size, HMODULE module) {
    auto coordinator =
        makeSharedChecked(new ShortcutCoordinator(name, settings, ownerWindow, metaData));
    coordinator->self_ = coordinator;
    // Allocation failures propagate; other errors leave the coordinator as far as it came.
    guardedAllowingBadAlloc([&] {
        coordinator->shortcuts_ = model;
        coordinator->callerContext_ = callerContext;
        coordinator->printer_ = printer;
        coordinator->module_ = module ? module : thisModule();
        coordinator->configFileUri_ = configFileUri;
        coordinator->dllName_ = dllName;
        coordinator->attach();
        if (model)
            coordinator->subscriberId_ = model->subscribe();
        coordinator->columns_ = {L"name", L"comment"};
        // Icons are square, so the smaller scaled side is taken: if the size scales to 48 across
        // and 52 down, iconSize_ is 48.
        coordinator->iconSize_ = std::min(DialogUnits::scaleX(size), DialogUnits::scaleY(size));
    });
    return coordinator;
}

ShortcutCoordinator::~ShortcutCoordinator() {
    try {
        if (shortcuts_)
            shortcuts_->unsubscribe(subscriberId_);
    } catch (...) {
    }
}

// A component that is not a list view casts to null, which leaves the place free for a later call.
void ShortcutCoordinator::setGui(const std::shared_ptr<GuiComponent>& component) {
    if (!listView_)
        listView_ = std::dynamic_pointer_cast<ListViewComponent>(component);
}

void ShortcutCoordinator::addControl(const std::wstring& name,
                                     const std::shared_ptr<GuiComponent>& control) {
    if (control)
        controls_.emplace(name, control);
}

void ShortcutCoordinator::setManagerButton(const std::shared_ptr<Command>& command) {
    guarded([&] { managerCommand_ = command; });
}

void ShortcutCoordinator::setRegisterButton(const std::shared_ptr<Command>& command) {
    guarded([&] { registerCommand_ = command; });
}

std::wstring ShortcutCoordinator::wording(const std::wstring& key) {
    LangDB* words = metaData() ? metaData()->getLangDB() : nullptr;
    const wchar_t* text = words ? words->getText(key.c_str(), 0) : nullptr;
    return text ? text : L"";
}

// The coordinator's name is part of the file name, so lists with different names keep separate
// icons: name "sets" and id "a" give "sets_a.bmp".
std::wstring ShortcutCoordinator::iconFile(const std::wstring& id) const {
    return name() + L"_" + id + L".bmp";
}

void ShortcutCoordinator::removeIcons(const std::vector<std::wstring>& ids) {
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    for (const std::wstring& id : ids)
        storage->removeFile(kImageFolder, iconFile(id));
}

// Compares each feature's default in the model with the one remembered in the personal settings
// and stores the new value where they differ. It goes on after the first difference so that one
// pass records them all; stopping early would report the others as changed on the next check.
// Saving the document is left to the caller.
bool ShortcutCoordinator::checkDefaultValues(const std::vector<std::wstring>& features) {
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    Json::Value* personal = storage->getDocument(kShortcutFolder, kPersonal);
    bool changed = false;
    for (const std::wstring& feature : features) {
        const CDB_Item_S* item = model() ? model()->getItemInfo(feature) : nullptr;
        if (!item || !item->defaultValue || !personal)
            continue;
        const JsonPath::Args args = JsonPath::keyArgs(feature);
        if (JsonPath::getString(*personal, L".default_values.%", args) == item->defaultValue)
            continue;
        JsonPath::setString(*personal, L".default_values.%", args, item->defaultValue);
        changed = true;
    }
    return changed;
}

// Icons show the sets' values as this model, this size and these defaults draw them; factory
// sets also come from the archive.
void ShortcutCoordinator::checkIconCache() {
    if (!shortcuts_ || !shortcuts_->getLocalStorage())
        return;
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    // Each value the icons depend on is compared with the one remembered here and replaced at
    // once; the document is saved only if something changed.
    Json::Value* personal = storage->getDocument(kShortcutFolder, kPersonal);
    if (!personal)
        return;
    const std::shared_ptr<LocalStorage::ReadOnly> archive = storage->getReadOnly();
    const std::wstring archiveTime = archive ? DateTime::format(archive->getArchiveTime()) : L"";
    const bool archiveChanged = JsonPath::getString(*personal, L".archive_time") != archiveTime;
    if (archiveChanged)
        JsonPath::setString(*personal, L".archive_time", {}, archiveTime);
    const std::wstring modelName = model() ? model()->getModelName() : L"";
    const bool modelChanged = JsonPath::getString(*personal, L".last_modelname") != modelName;
    if (modelChanged)
        JsonPath::setString(*personal, L".last_modelname", {}, modelName);
    const bool sizeChanged = JsonPath::getInt(*personal, L".icon_size") != iconSize_;
    if (sizeChanged)
        JsonPath::setInt(*personal, L".icon_size", {}, iconSize_);
    // Called on its own line rather than inside the condition below, where a true modelChanged
    // would skip it and leave old defaults stored.
    const bool defaultsChanged = checkDefaultValues(shortcuts_->getFeatures());
    // Model, size and defaults affect the picture of any set, so the icons of all listed sets go.
    // A new archive alone concerns only the factory sets, and the icons of the user's own sets are
    // kept. If both apply, the first branch covers both.
    if (modelChanged || sizeChanged || defaultsChanged) {
        storage->saveDocument(kShortcutFolder, kPersonal, false);
        removeIcons(shortcuts_->getNames(false));
    } else if (archiveChanged) {
        storage->saveDocument(kShortcutFolder, kPersonal, false);
        removeIcons(shortcuts_->getFactoryNames());
    }
}

void ShortcutCoordinator::onModelUpdate() {
    guarded([&] {
        // Comes before fillList, which leaves an icon alone if its file still exists.
        checkIconCache();
        if (!shortcuts_)
            return;
        current_ = shortcuts_->getCurrentName();
        fillList(current_);
        updateView();
        // The list keeps every action it is given: the double-click is bound once.
        if (listView_ && !doubleClickBound_) {
            listView_->addNotifyAction(
                kDoubleClick, makeMemberCommand(self_.lock(), &ShortcutCoordinator::onDoubleClick));
            doubleClickBound_ = true;
        }
    });
}

void ShortcutCoordinator::execute() {
    guarded([&] {
        if (!listView_ || !shortcuts_)
            return;
        const std::wstring key = listView_->getSelectedValue();
        if (key == current_)
            return;
        current_ = key;
        shortcuts_->setCurrent(key);
        // Applying notifies this coordinator while the set is half applied, which read the
        // model's current set then: the set is current now.
        current_ = shortcuts_->getCurrentName();
        const std::vector<std::wstring> unavailable = shortcuts_->getUnavailableFeatures(key);
        if (!unavailable.empty())
            warnUnavailable(unavailable);
        notifyPageChanged(window());
    });
}

void ShortcutCoordinator::warnUnavailable(const std::vector<std::wstring>& features) {
    std::wstring text = wording(L"warning_shortcut_cannotset") + L"\n";
    for (const std::wstring& feature : features) {
        // A label may end in a colon, ASCII or full-width (U+FF1A), which does not belong in the
        // list: "Paper size:" becomes "- Paper size". A feature without a label is shown by its
        // own name.
        std::wstring label = StringUtil::truncateAtAny(wording(feature), L":\uFF1A");
        text += L"- " + (label.empty() ? feature : label) + L"\n";
    }
    const std::wstring title = wording(L"dialog_warning");
    centredMessageBox(window(), text.c_str(), title.c_str(), MB_ICONWARNING);
}

void ShortcutCoordinator::onValueChanged() {
    guarded([&] {
        if (!shortcuts_)
            return;
        const uint32_t bits = shortcuts_->takeChanges(subscriberId_);
        if (bits != 0) {
            current_ = shortcuts_->getCurrentName();
            // The list comes first: fillList renews shown_, and updateRowTexts walks shown_ to
            // find the rows to rewrite.
            if (bits & ShortcutModel::ListChanged)
                fillList(current_);
            if (bits & ShortcutModel::TextsChanged)
                updateRowTexts(current_);
        }
        // Runs even without change bits, because the view kind is read from a stored document and
        // has no bit here.
        updateView();
    });
}

std::vector<std::wstring> ShortcutCoordinator::rowTexts(const std::wstring& id) {
    return {shortcuts_->getText(id, L"name", true), shortcuts_->getText(id, L"comment", true)};
}

// Rewrites only the tail of the list, from the first difference on, since rows are taken off at
// the end. With {default, a, b, c} shown and {default, a, c} wanted, the lists part at index 2:
// the rows of c and b are removed and c is added again. A set appended at the end costs a single
// new row.
void ShortcutCoordinator::fillList(const std::wstring& select) {
    if (!listView_ || !shortcuts_)
        return;
    const std::vector<std::wstring> ids = shortcuts_->getNames(false);
    if (ids == shown_)
        return;
    const auto split = std::mismatch(shown_.begin(), shown_.end(), ids.begin(), ids.end());
    const size_t from = static_cast<size_t>(split.first - shown_.begin());
    for (size_t row = shown_.size(); row > from; --row)
        listView_->removeLastItem();
    for (size_t i = from; i < ids.size(); ++i) {
        renderIcon(ids[i]);
        listView_->addItemTexts(ids[i], rowTexts(ids[i]));
    }
    shown_ = ids;
    listView_->selectValue(select);
}

// All rows get their texts again, because the change bit does not say which set changed; id serves
// only to publish the current name.
void ShortcutCoordinator::updateRowTexts(const std::wstring& id) {
    if (listView_)
        for (const std::wstring& shownId : shown_)
            listView_->updateItemTexts(shownId, rowTexts(shownId));
    if (shortcuts_ && model()) {
        shortcuts_->publishCurrentName(id);
        model()->refresh(false, true);
    }
}

// Reads the wanted view kind from the default document. "list" selects the report view; an empty
// or other value selects icons. viewKind_ starts empty, so the first call sets the flags and
// labels whatever is stored.
void ShortcutCoordinator::updateView() {
    if (!listView_ || !shortcuts_ || !shortcuts_->getLocalStorage())
        return;
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    const std::pair<std::wstring, std::wstring> document = storage->getDefaultDocument();
    const std::wstring view =
        storage->getString(document.first, document.second, L".shortcut_view");
    if (!view.empty() && view == viewKind_)
        return;
    if (view == L"list") {
        viewKind_ = L"list";
        listView_->setViewFlags(ListViewComponent::ReportView, ListViewComponent::IconView);
    } else {
        viewKind_ = L"icon";
        listView_->setViewFlags(ListViewComponent::IconView, ListViewComponent::ReportView);
    }
    showLabels(viewKind_);
    fillList(current_);
}

// Gives the list view the wording for its kind, looked up as the coordinator's name plus the kind,
// such as "sets_list", and shows just the label that fits. A label that was not registered is
// passed over.
void ShortcutCoordinator::showLabels(const std::wstring& kind) {
    listView_->setText(wording(name() + L"_" + kind));
    const auto show = [&](const wchar_t* label, bool shown) {
        const auto found = controls_.find(label);
        if (found == controls_.end())
            return;
        if (shown)
            found->second->setEnabled();
        else
            found->second->setHidden();
    };
    show(L"label_list", kind == L"list");
    show(L"label_icon", kind != L"list");
}

// Draws the icon of one set unless its file already exists, so a picture is made once and reused
// until removeIcons deletes it. "untitled" gets none, as it is no stored set.
void ShortcutCoordinator::renderIcon(const std::wstring& id) {
    const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
    if (id == kUntitled || !storage || storage->exists(kImageFolder, iconFile(id), 0))
        return;
    if (!renderer_)
        renderer_ =
            SettingsPreviewImage::create(window(), callerContext_, module_, printer_, model(),
                                         storage, iconSize_, iconSize_, configFileUri_, dllName_);
    if (!renderer_)
        return;
    SettingsPreviewImage::Values values;
    // The model of the sets may list features this printer model lacks; only those the latter
    // knows are passed to the renderer.
    const std::vector<std::wstring> known =
        model() ? model()->getFeatureNames() : std::vector<std::wstring>();
    for (const std::wstring& feature : shortcuts_->getFeatures())
        if (std::find(known.begin(), known.end(), feature) != known.end())
            values[feature] = shortcuts_->getSettingValue(id, feature);
    std::vector<uint8_t> picture;
    // A failed render writes nothing, so the icon is tried again when the row is next added.
    if (!renderer_->render(values, picture))
        return;
    storage->writeFile(picture, kImageFolder, iconFile(id));
    shortcuts_->setText(id, L"bmp_name", iconFile(id));
    storage->saveDocument(kShortcutFolder, id, false);
}

void ShortcutCoordinator::onDoubleClick() {
    guarded([&] {
        if (!listView_ || !shortcuts_)
            return;
        const std::wstring id = listView_->getSelectedValue();
        if (id == kUntitled) {
            if (registerCommand_)
                registerCommand_->execute();
            return;
        }
        const std::shared_ptr<LocalStorage>& storage = shortcuts_->getLocalStorage();
        if (id == kDefault || !managerCommand_ || !storage)
            return;
        // The id must be in place before the command runs, because ShortcutManager reads it in
        // onModelUpdate to choose its first selection. It is cleared afterwards; the manager
        // ignores an empty value and then starts on the first stored set.
        JsonPath::setString(storage->getTempDocument(), kManagedInitial, {}, id);
        managerCommand_->execute();
        JsonPath::setString(storage->getTempDocument(), kManagedInitial, {}, L"");
    });
}
