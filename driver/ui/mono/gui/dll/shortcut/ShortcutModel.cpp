/*
 * Keeps the user's settings sets as documents in local storage and tracks which set the sheet's
 * current settings match. Creation prepares the stored list, picks the current set and compares
 * the settings with it; later a notifier attached to the settings repeats that comparison. Edits
 * change loaded documents and raise change bits for the subscribers, which fetch them by polling.
 * Storing saves the list and the documents and then removes the files of deleted sets, while
 * roll-back drops imports. Display names for other pages go into the storage's temporary document.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"

#include <json/value.h>

#include <algorithm>
#include <limits>
#include <new>

#include "common/foundation/DateTime.h"
#include "common/foundation/JsonHelper.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/LocalStorageReadOnly.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

namespace {

const wchar_t* const kFolder = L"gui/shortcut";
const wchar_t* const kIconFolder = L"gui/img";
// Supplies the feature list and the factory set list; both are only read here.
const wchar_t* const kSettings = L"shortcut_settings";
// Holds the user's ordered set list, the factory sets he deleted and the archive time.
const wchar_t* const kPersonal = L"personal_settings";
const wchar_t* const kDefault = L"default";
const wchar_t* const kUntitled = L"untitled";
const wchar_t* const kCurrentValue = L"shortcut_current";
// The leading backslash is what lets importResultKind tell an error from a set id.
const wchar_t* const kSyntaxError = L"\\SyntaxError";
const wchar_t* const kSemanticsError = L"\\SemanticsError";

bool contains(const std::vector<std::wstring>& list, const std::wstring& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// An item's default value may be null, and building a wstring from null is undefined.
std::wstring textOf(const wchar_t* text) {
    return text ? text : L"";
}

}  // namespace

// Re-checks the settings against the current set whenever the settings model changes.
class ShortcutModel::UpdateNotifier : public Coordinator {
  public:
    // The model owns its notifier, so the way back is a weak reference; a shared one would keep
    // both alive for good.
    UpdateNotifier(const std::shared_ptr<Application>& settings, std::weak_ptr<ShortcutModel> model)
        : Coordinator(L"", settings, nullptr, nullptr), model_(std::move(model)) {}

    void onModelUpdate() override {}
    void execute() override {}
    void onValueChanged() override {
        // The model may already be gone when a notification arrives; then nothing is checked.
        if (std::shared_ptr<ShortcutModel> model = model_.lock())
            model->checkModified();
    }
    std::wstring getTypeName() const override { return L"ShortcutModel::UpdateNotifier"; }

  private:
    std::weak_ptr<ShortcutModel> model_;
};

ShortcutModel::ShortcutModel(std::shared_ptr<Application> settings,
                             std::shared_ptr<LocalStorage> storage, MetaDataIF* metaData)
    : metaData_(metaData),
      settings_(std::move(settings)),
      storage_(std::move(storage)),
      subscriberIds_(0, std::numeric_limits<int32_t>::max(), -1, 0) {}

ShortcutModel::~ShortcutModel() = default;

// Attaches the notifier before the storage is prepared, so changes to the settings during start-up
// already lead to a check. The model is handed out only after both start-up steps succeeded.
std::shared_ptr<ShortcutModel> ShortcutModel::create(const std::shared_ptr<Application>& settings,
                                                     const std::shared_ptr<LocalStorage>& storage,
                                                     MetaDataIF* metaData) {
    std::shared_ptr<ShortcutModel> model =
        makeSharedChecked(new ShortcutModel(settings, storage, metaData));
    try {
        if (!settings || !storage)
            return nullptr;
        auto notifier = makeSharedChecked(new UpdateNotifier(settings, model));
        notifier->setSelf(notifier);
        model->notifier_ = notifier;
        notifier->attach();
        model->prepareStore();
        model->initialize();
        return model;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

// Storage preparation and start-up.

void ShortcutModel::prepareStore() {
    // Merges the factory sets into the user's list without disturbing his order: a stored list {a,
    // b} with factory sets {b, c} becomes {a, b, c}. Sets he deleted do not come back, because
    // getFactoryNames leaves them out. Without a personal document the factory order is taken as
    // it is.
    writeBuiltInDocument(kDefault);
    writeBuiltInDocument(kUntitled);
    const std::vector<std::wstring> factory = getFactoryNames();
    if (factory.empty())
        return;
    if (storage_->exists(kFolder, kPersonal, 0)) {
        std::vector<std::wstring> ids = getNames(true);
        const size_t before = ids.size();
        for (const std::wstring& id : factory)
            if (!contains(ids, id))
                ids.push_back(id);
        if (ids.size() != before)
            setNames(ids);
    } else {
        setNames(factory);
    }
    storage_->saveDocument(kFolder, kPersonal, false);
}

// Writes only wording ids, such as "default_name" and "default_comment", so that getText can show
// the texts in the user's language. An existing document is left alone.
void ShortcutModel::writeBuiltInDocument(const std::wstring& id) {
    if (storage_->exists(kFolder, id, 0))
        return;
    Json::Value* document = storage_->getDocument(kFolder, id);
    if (!document)
        return;
    JsonPath::setString(*document, L".name_id", {}, id + L"_name");
    JsonPath::setString(*document, L".comment_id", {}, id + L"_comment");
    storage_->saveDocument(kFolder, id, false);
}

// The order matters: currentKind_ starts as Named, which makes getCurrentName read the stored name
// instead of deriving it from the kind. The initial set must be chosen before checkModified
// compares against it, and the kind is settled only afterwards, since the check may have turned
// the settings untitled.
void ShortcutModel::initialize() {
    dropOutdatedFactoryCopies();
    takeInitialSet();
    checkModified();
    currentKind_ = kindOf(getCurrentName());
    publishCurrentName(getCurrentName());
    publishNameList();
}

// A driver archive of another time brings its own factory sets: the user's copies go.
void ShortcutModel::dropOutdatedFactoryCopies() {
    const std::wstring archiveTime = DateTime::format(storage_->getReadOnly()->getArchiveTime());
    if (storage_->getString(kFolder, kPersonal, L".archive_time") == archiveTime)
        return;
    // Only the files go; the ids stay in the user's list.
    for (const std::wstring& id : getFactoryNames())
        storage_->removeFile(kFolder, id);
}

// Settings that name no set start on the sheet's initial set, without applying it.
void ShortcutModel::takeInitialSet() {
    const OptionalValue current = settings_->getValue(kCurrentValue);
    // An absent value means there is nothing to set, and a name already present wins over the
    // initial one.
    if (current.absent || !current.value.empty())
        return;
    const auto defaults = storage_->getDefaultDocument();
    const std::wstring initial =
        storage_->getString(defaults.first, defaults.second, L".shortcut_initial");
    if (!initial.empty())
        settings_->setValue(kCurrentValue, initial, false);
}

// An empty id counts as the default set, in line with getCurrentName, which never returns an empty
// id.
ShortcutModel::CurrentKind ShortcutModel::kindOf(const std::wstring& id) {
    if (id.empty() || id == kDefault)
        return Default;
    return id == kUntitled ? Untitled : Named;
}

// The current set.

std::wstring ShortcutModel::getCurrentName() {
    std::wstring id;
    // Only a named set needs the stored value; for the other two kinds the kind alone decides the
    // id.
    if (currentKind_ == Named) {
        const OptionalValue current = settings_->getValue(kCurrentValue);
        id = current.absent ? kDefault : current.value;
    } else {
        id = currentKind_ == Untitled ? kUntitled : kDefault;
    }
    return id.empty() ? kDefault : id;
}

// Does nothing for the set that is already current. Otherwise it applies the values, records the
// name, publishes it and broadcasts last, when kind, name and values agree again and a check may
// run.
void ShortcutModel::setCurrent(const std::wstring& id) {
    if (id == getCurrentName())
        return;
    // Leaving the untitled state removes "untitled" from the end of getNames, so the list changes
    // although no set was added or removed.
    if (currentKind_ == Untitled && id != kUntitled)
        markChanged(ListChanged);
    currentKind_ = kindOf(id);
    // The settings pass through values of no set and the stored name is still the old one:
    // nothing may be judged untitled until the set is fully current.
    applying_ = true;
    try {
        apply(id);
        settings_->setValue(kCurrentValue, id, false);
    } catch (...) {
        // The flag must not stay set after a failure, or checkModified would ignore every later
        // change.
        applying_ = false;
        throw;
    }
    applying_ = false;
    publishCurrentName(id);
    settings_->broadcast();
}

// Sets every feature, not just those the set stores: a feature without a value of its own goes to
// its default, so nothing is left over from the previous set. Afterwards it records which stored
// values did not take.
void ShortcutModel::apply(const std::wstring& id) {
    if (id == kUntitled)
        return;
    const std::vector<std::wstring> features = getFeatures();
    if (id == kDefault) {
        settings_->resetValues(features);
    } else {
        // All values are collected first and handed over in one call.
        Application::Values values;
        for (const std::wstring& feature : features)
            values[feature] = getSettingValue(id, feature);
        settings_->setValues(values, true);
    }
    std::vector<std::wstring> unavailable;
    for (const std::wstring& feature : getStoredFeatures(id)) {
        const bool known = settings_->getItemInfo(feature) != nullptr;
        // A feature is unavailable if the settings hold another value than the set asked for, or
        // if it is on the feature list but the settings do not know it. If the set stores "2" and
        // the settings stay at "1", the feature is listed, and checkModified will not take the
        // difference for a user's change.
        if ((known && settings_->getValue(feature).value != getSettingValue(id, feature)) ||
            (!known && contains(features, feature)))
            unavailable.push_back(feature);
    }
    setUnavailableFeatures(id, unavailable);
}

// The features the set holds a value of its own for, in document order.
std::vector<std::wstring> ShortcutModel::getStoredFeatures(const std::wstring& id) {
    std::vector<std::wstring> stored;
    for (const std::wstring& feature : storage_->getShortcutMemberNames(id, L".settings"))
        if (storage_->getString(kFolder, id, L".settings.%", JsonPath::keyArgs(feature)) !=
            L"@default")
            stored.push_back(feature);
    return stored;
}

// A stored value of "@default" or an empty one falls through to the item's default. The result is
// empty when the settings do not know the feature either. The default set's document is not
// consulted at all.
std::wstring ShortcutModel::getSettingValue(const std::wstring& id, const std::wstring& feature) {
    std::wstring value;
    if (id != kDefault) {
        value = storage_->getString(kFolder, id, L".settings.%", JsonPath::keyArgs(feature));
        if (value == L"@default")
            value.clear();
    }
    if (value.empty())
        if (const CDB_Item_S* item = settings_->getItemInfo(feature))
            value = textOf(item->defaultValue);
    return value;
}

void ShortcutModel::checkModified() {
    if (applying_)
        return;
    const std::wstring id = getCurrentName();
    // Untitled is a one-way state here: even if the values return to those of a set, only choosing
    // or creating a set leaves it.
    if (id == kUntitled)
        return;
    const std::vector<std::wstring> unavailable = getUnavailableFeatures(id);
    for (const std::wstring& feature : getFeatures()) {
        // These features cannot match the set on this printer model; comparing them would make the
        // set untitled right after it was applied.
        if (!settings_->getItemInfo(feature) || contains(unavailable, feature))
            continue;
        if (getSettingValue(id, feature) != settings_->getValue(feature).value) {
            becomeUntitled();
            return;
        }
    }
}

// The kind changes before the broadcast, so a check caused by the broadcast sees "untitled" and
// returns at once instead of coming back here.
void ShortcutModel::becomeUntitled() {
    markChanged(ListChanged);
    currentKind_ = Untitled;
    settings_->setValue(kCurrentValue, kUntitled, false);
    publishCurrentName(kUntitled);
    settings_->broadcast();
}

// Lists.

std::vector<std::wstring> ShortcutModel::getNames(bool storedOnly) {
    std::vector<std::wstring> ids = storage_->getStringList(kFolder, kPersonal, L".shortcuts");
    if (storedOnly)
        return ids;
    ids.insert(ids.begin(), kDefault);
    if (currentKind_ == Untitled)
        ids.push_back(kUntitled);
    return ids;
}

// Accepts a list as getNames(false) returns it, since the built-in ids are taken out before
// storing. An unchanged list raises no change bit. The new list stays in the loaded document until
// it is saved.
void ShortcutModel::setNames(const std::vector<std::wstring>& ids) {
    std::vector<std::wstring> stored = ids;
    for (const wchar_t* builtIn : {kDefault, kUntitled}) {
        auto found = std::find(stored.begin(), stored.end(), builtIn);
        if (found != stored.end())
            stored.erase(found);
    }
    if (stored == getNames(true))
        return;
    markChanged(ListChanged);
    writeStoredList(stored);
}

// Writes without marking a change, which rollBack relies on.
void ShortcutModel::writeStoredList(const std::vector<std::wstring>& ids) {
    if (Json::Value* personal = storage_->getDocument(kFolder, kPersonal))
        JsonPath::setStringArray(*personal, L".shortcuts", {}, ids);
}

// Besides returning the list this tidies the loaded personal document. With factory sets {a, b, c}
// and deleted ids {b, x} it returns {a, c} and leaves {b} as the deleted list.
std::vector<std::wstring> ShortcutModel::getFactoryNames() {
    const std::vector<std::wstring> factory =
        storage_->getStringList(kFolder, kSettings, L".factory_shortcuts");
    const std::vector<std::wstring> deleted =
        storage_->getStringList(kFolder, kPersonal, L".deleted_factory_shortcuts");
    std::vector<std::wstring> available;
    std::vector<std::wstring> stillDeleted;
    for (const std::wstring& id : factory)
        (contains(deleted, id) ? stillDeleted : available).push_back(id);
    // Ids the archive no longer lists leave the deleted list.
    if (Json::Value* personal = storage_->getDocument(kFolder, kPersonal))
        JsonPath::setStringArray(*personal, L".deleted_factory_shortcuts", {}, stillDeleted);
    return available;
}

std::vector<std::wstring> ShortcutModel::getFeatures() {
    return storage_->getStringList(kFolder, kSettings, L".features");
}

// Texts.

std::wstring ShortcutModel::getText(const std::wstring& id, const std::wstring& key,
                                    bool translate) {
    // A text of the set's own wins. Otherwise the wording named by the "_id" member is used, and
    // if there is no such wording, its id is shown, so the default set's name is at worst
    // "default_name".
    std::wstring text = storage_->getString(kFolder, id, L".%", JsonPath::keyArgs(key));
    if (!translate || !text.empty())
        return text;
    const std::wstring wordingId =
        storage_->getString(kFolder, id, L".%", JsonPath::keyArgs(key + L"_id"));
    const std::wstring wording = wording::optionText(metaData_, L"shortcut", wordingId);
    return wording.empty() ? wordingId : wording;
}

void ShortcutModel::setText(const std::wstring& id, const std::wstring& key,
                            const std::wstring& text) {
    // Compares with the text as shown: writing back an untouched translated name must not freeze
    // it in the present language.
    if (getText(id, key, true) == text)
        return;
    Json::Value* document = storage_->getDocument(kFolder, id);
    if (!document)
        return;
    JsonPath::setString(*document, L".%", JsonPath::keyArgs(key), text);
    // A typed text replaces the translated one for good.
    const JsonPath::Args wordingKey = JsonPath::keyArgs(key + L"_id");
    // If the wording id stayed, a text the user emptied would be replaced by the translated one
    // again.
    if (!JsonPath::getString(*document, L".%", wordingKey).empty())
        JsonPath::setString(*document, L".%", wordingKey, L"");
    markChanged(TextsChanged);
}

void ShortcutModel::clearIconName(const std::wstring& id) {
    Json::Value* document = storage_->getDocument(kFolder, id);
    // Removing a member needs a JSON object; a document of another type is left as it is.
    if (document && document->isObject()) {
        JsonHelper::removeMember(*document, L"bmp_name");
        JsonHelper::removeMember(*document, L"bmp_name_id");
    }
    markChanged(TextsChanged);
}

// The list is kept per printer model and set, so what failed on one model does not excuse
// differences on another.
std::vector<std::wstring> ShortcutModel::getUnavailableFeatures(const std::wstring& id) {
    return storage_->getTempStringArray(L".unavailable_features.%.%",
                                        JsonPath::twoKeyArgs(settings_->getModelName(), id));
}

void ShortcutModel::setUnavailableFeatures(const std::wstring& id,
                                           const std::vector<std::wstring>& features) {
    JsonPath::setStringArray(storage_->getTempDocument(), L".unavailable_features.%.%",
                             JsonPath::twoKeyArgs(settings_->getModelName(), id), features);
}

// Publishes the display name, not the id, and leaves the temporary value untouched if it already
// matches.
void ShortcutModel::publishCurrentName(const std::wstring& id) {
    Json::Value& temporary = storage_->getTempDocument();
    const std::wstring name = displayName(id);
    if (JsonPath::getString(temporary, L".shortcut_current_name") != name)
        JsonPath::setString(temporary, L".shortcut_current_name", {}, name);
}

void ShortcutModel::publishNameList() {
    std::vector<std::wstring> names;
    for (const std::wstring& id : getNames(false))
        names.push_back(displayName(id));
    names.push_back(displayName(kUntitled));
    JsonPath::setStringArray(storage_->getTempDocument(), L".shortcut_current_names", {}, names);
}

// Creating, removing, importing and exporting sets.

std::wstring ShortcutModel::newId() {
    // The generator may return an empty string, which cannot serve as an id.
    std::wstring id;
    while (id.empty())
        id = random_.generate();
    const std::vector<std::wstring> stored = getNames(true);
    // Both places are checked because a new set is in the list before its file is written. A taken
    // id grows by one random character per round: if "ab" is taken and the next random text is
    // "xy", "abx" is tried.
    while (storage_->exists(kFolder, id + L".json", 0) || contains(stored, id)) {
        std::wstring more;
        while (more.empty())
            more = random_.generate();
        id += more[0];
    }
    return id;
}

std::wstring ShortcutModel::createFromCurrent(const std::wstring& name,
                                              const std::wstring& comment) {
    const std::wstring id = newId();
    Json::Value* document = storage_->getDocument(kFolder, id);
    if (document) {
        *document = Json::Value(Json::objectValue);
        JsonPath::setString(*document, L".name", {}, name);
        JsonPath::setString(*document, L".comment", {}, comment);
        // Only values that differ from the default are stored; getSettingValue supplies the
        // others.
        for (const std::wstring& feature : getFeatures()) {
            const CDB_Item_S* item = settings_->getItemInfo(feature);
            if (!item)
                continue;
            const std::wstring value = settings_->getValue(feature).value;
            if (value != textOf(item->defaultValue))
                JsonPath::setString(*document, L".settings.%", JsonPath::keyArgs(feature), value);
        }
    }
    std::vector<std::wstring> ids = getNames(true);
    ids.push_back(id);
    // Must precede publishNameList, which would otherwise still count the settings as untitled.
    // The settings keep naming the old set until the caller passes the new id to setCurrent.
    currentKind_ = Named;
    setNames(ids);
    publishNameList();
    markChanged(ListChanged);
    return id;
}

// Takes the set off the list at once but only queues its files for the next store. A factory set
// is also noted as deleted, or the next prepareStore would add it again.
void ShortcutModel::remove(const std::wstring& id) {
    if (id == kDefault || id == kUntitled)
        return;
    std::vector<std::wstring> ids = getNames(true);
    auto found = std::find(ids.begin(), ids.end(), id);
    if (found != ids.end()) {
        ids.erase(found);
        setNames(ids);
        pendingDeletions_.push_back(id);
        if (contains(storage_->getStringList(kFolder, kSettings, L".factory_shortcuts"), id)) {
            std::vector<std::wstring> deleted =
                storage_->getStringList(kFolder, kPersonal, L".deleted_factory_shortcuts");
            deleted.push_back(id);
            if (Json::Value* personal = storage_->getDocument(kFolder, kPersonal))
                JsonPath::setStringArray(*personal, L".deleted_factory_shortcuts", {}, deleted);
        }
    }
    publishNameList();
    markChanged(ListChanged);
}

std::wstring ShortcutModel::importFile(const std::wstring& path) {
    if (path.empty())
        return L"";
    const std::wstring id = newId();
    if (!storage_->importShortcut(path, id))
        return kSyntaxError;
    // The new id is not in the list yet, so the search for a name already in use cannot find the
    // imported set itself.
    const std::wstring result = importedName(id);
    if (importResultKind(result) != 0) {
        storage_->deleteShortcut(id);
        return result;
    }
    std::vector<std::wstring> ids = getNames(true);
    ids.push_back(id);
    // Lets rollBack find the set and remove it again.
    createdSinceStore_.push_back(id);
    setNames(ids);
    publishNameList();
    markChanged(ListChanged);
    return id;
}

// The imported set's id, or the error its display name gives.
std::wstring ShortcutModel::importedName(const std::wstring& id) {
    // A set without a name could not be told apart in the list, and a name shown twice is refused,
    // including that of the default set.
    const std::wstring name = displayName(id);
    if (name.empty())
        return kSyntaxError;
    for (const std::wstring& other : getNames(false))
        if (displayName(other) == name)
            return kSemanticsError;
    return id;
}

int32_t ShortcutModel::importResultKind(const std::wstring& result) {
    if (result.empty())
        return 3;
    // Any result without a leading backslash is an id; so is one with a backslash that matches
    // neither error.
    if (result[0] != L'\\')
        return 0;
    if (result == kSemanticsError)
        return 1;
    return result == kSyntaxError ? 2 : 0;
}

// Exports a temporary copy, so the icon name can be left out of the file while the set itself
// keeps it. The copy is deleted whether or not the export succeeded.
bool ShortcutModel::exportFile(const std::wstring& id, const std::wstring& path) {
    if (id == kDefault || id == kUntitled)
        return false;
    const std::wstring copy = newId();
    storage_->copyShortcut(id, copy);
    clearIconName(copy);
    storage_->saveDocument(kFolder, copy, false);
    const bool exported = storage_->exportShortcut(path, copy);
    storage_->deleteShortcut(copy);
    return exported;
}

// Store and roll-back.

void ShortcutModel::store() {
    // Ends the exclusive phase before the broadcast, so that pages polling in response receive the
    // bits held back until now.
    exclusiveSubscriber_ = -1;
    storage_->saveDocument(kFolder, kPersonal, false);
    for (const std::wstring& id : getNames(true))
        storage_->saveDocument(kFolder, id, false);
    // Deleted sets have already left the list, so the loop above did not save them again.
    for (const std::wstring& id : pendingDeletions_)
        removeSetFiles(id);
    pendingDeletions_.clear();
    createdSinceStore_.clear();
    settings_->broadcast();
}

// Clears the pending bits as well, so no page reacts to edits of the dialog after it was
// cancelled.
void ShortcutModel::rollBack() {
    exclusiveSubscriber_ = -1;
    for (auto& subscriber : subscribers_)
        subscriber.second = 0;
    // Imported sets leave the list too: kept ids would stand for sets without documents.
    std::vector<std::wstring> ids = getNames(true);
    for (const std::wstring& id : createdSinceStore_) {
        removeSetFiles(id);
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    // Goes past setNames, which would mark the list as changed again for the subscribers just
    // cleared.
    if (!createdSinceStore_.empty())
        writeStoredList(ids);
    createdSinceStore_.clear();
    // With the queue empty, the next store leaves these sets' files in place.
    pendingDeletions_.clear();
}

void ShortcutModel::removeSetFiles(const std::wstring& id) {
    // The icon's name is in the set's document, so it must be read before the document is deleted.
    const std::wstring icon = getText(id, L"bmp_name", false);
    if (!icon.empty())
        storage_->removeFile(kIconFolder, icon);
    storage_->deleteShortcut(id);
}

// Subscribers.

int32_t ShortcutModel::subscribe() {
    // When no id is free, noId is returned without an entry, and takeChanges gives 0 for it.
    const int32_t id = subscriberIds_.acquire();
    if (id != subscriberIds_.noId())
        subscribers_[id] = 0;
    return id;
}

void ShortcutModel::unsubscribe(int32_t id) {
    subscriberIds_.release(id);
    subscribers_.erase(id);
}

// Bits add up until they are fetched: a text change (1) followed by a list change (2) is read as
// 3. The subscriber that caused the change is marked too.
void ShortcutModel::markChanged(uint32_t bits) {
    for (auto& subscriber : subscribers_)
        subscriber.second |= bits;
}

uint32_t ShortcutModel::takeChanges(int32_t id) {
    // The bits are not cleared here, so they wait until the exclusive subscriber is released.
    if (exclusiveSubscriber_ != -1 && exclusiveSubscriber_ != id)
        return 0;
    auto found = subscribers_.find(id);
    if (found == subscribers_.end())
        return 0;
    const uint32_t bits = found->second;
    found->second = 0;
    return bits;
}

// An id of -1 lifts the restriction; store and rollBack do so by themselves.
void ShortcutModel::setExclusiveSubscriber(int32_t id) {
    exclusiveSubscriber_ = id;
}
