// The "popupbeforeprint" section: the pop-up dialogs before printing, their display and store
// settings, and what they do to the features they ask for.
#include <algorithm>
#include <memory>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/RcfApplier.h"
#include "driver/capsdb/capsdb/RcfDocument.h"

namespace {

// One field of one pop-up type. There is no column for the display setting, because
// applyPopupDefaults gives every record "default".
struct PopupRow {
    const wchar_t* key;
    const wchar_t* feature;
    const wchar_t* store;
    const wchar_t* release;
};

// Rows with the same key form one pop-up, in this order. The two login features appear under two
// keys with different store settings, yet their item names are built from the feature alone, so
// both types would use the same display and store items.
const PopupRow kPopupRows[] = {
    {L"popup_usercode", L"usercode", L"no", L"yes"},
    {L"popup_jobtype", L"userid", L"no", L"yes"},
    {L"popup_jobtype", L"password", L"no", L"yes"},
    {L"popup_jobtype", L"documentserver_password", L"no", L"yes"},
    {L"popup_jobtype", L"filename", L"no", L"yes"},
    {L"popup_jobtype", L"documentserver_filename", L"no", L"yes"},
    {L"popup_jobtype", L"username", L"no", L"yes"},
    {L"popup_billingcode", L"billingcode", L"no", L"yes"},
    {L"popup_authentications", L"loginusername", L"no", L"yes"},
    {L"popup_authentications", L"loginpassword", L"no", L"yes"},
    {L"popup_singlesignon", L"loginusername", L"yes", L"yes"},
    {L"popup_singlesignon", L"loginpassword", L"yes", L"no"},
};

// Joined with a type it gives a table key, "popup_jobtype"; joined with a feature and a suffix it
// gives an item name, "popup_userid_display".
const std::wstring kPopup = L"popup_";

}  // namespace

void RcfApplier::applyPopupDefaults() {
    // The rows are grouped in a local map so that the insert accepts or rejects a whole key.
    // Appending straight to the member would add the six "popup_jobtype" records a second time on
    // a repeated call.
    std::map<std::wstring, std::vector<PopupDefault>> table;
    for (const PopupRow& row : kPopupRows)
        table[row.key].push_back({row.feature, L"default", row.store, row.release});
    // A key present already keeps its records.
    popupDefaults_.insert(table.begin(), table.end());
}

bool RcfApplier::applyPopupBeforePrint(CapsModel* model, const std::vector<BYTE>& document,
                                       const std::wstring& userName, bool releaseFlag) {
    return applyPopupBeforePrint(model, RcfDocument::create(document).get(), userName, releaseFlag);
}

bool RcfApplier::applyPopupBeforePrint(CapsModel* model, const RcfDocument* rcf,
                                       const std::wstring& userName, bool releaseFlag) {
    if (!model)
        return false;
    // The user name is set before the types are applied, because applyDisplayToFeature reads it
    // for "loginname". It is kept even when there is no document.
    setUserName(userName);
    if (!rcf)
        return false;
    bool popupChanged = false;
    // The table has to be filled first: the type items, their fields and the locks to release are
    // all looked up in it.
    applyPopupDefaults();
    applyPopupTypes(*rcf, model, popupChanged, releaseFlag);
    // The flag chooses between two treatments of the features asked for: with it, enablePopupType
    // releases their locks; without it, they lose their required flag here.
    if (!releaseFlag)
        applyPopupDisplay(*rcf, model);
    return popupChanged;
}

// Every type in the table gets its item, starting as "off", so types the document does not list
// can be found in the model as well.
void RcfApplier::addPopupTypeItems(CapsModel* model) {
    for (const auto& entry : popupDefaults_)
        addStorageItem(model, entry.first, L"attribute", L"off");
}

bool RcfApplier::applyPopupTypes(const RcfDocument& document, CapsModel* model, bool& popupChanged,
                                 bool releaseFlag) {
    // This must precede the loop, since enablePopupType only switches items it finds.
    addPopupTypeItems(model);
    const std::vector<XmlNode> nodes = document.selectPopupBeforePrint();
    // Any listed entry counts as a change, even a single sign-on entry that is skipped below.
    popupChanged = !nodes.empty();
    // Authentication asks for the login itself, so single sign-on gives way to it.
    const bool authentications = std::any_of(nodes.begin(), nodes.end(), [](const XmlNode& node) {
        return node.attribute(L"type").text() == L"authentications";
    });
    for (const XmlNode& node : nodes) {
        const std::wstring type = node.attribute(L"type").text();
        // The skipped type keeps its "off" item, and its records do not add a second set of items
        // for the login features.
        if (authentications && type == L"singlesignon")
            continue;
        const std::wstring key = kPopup + type;
        enablePopupType(key, model, releaseFlag);
        // The default items must exist before applyPopupItems runs, because its setters only
        // change items already in the model.
        addPopupDefaultItems(key, model);
        applyPopupItems(document, model, type);
    }
    return true;
}

// Switches the type on and, when asked, unlocks its features. For a type outside the table
// addPopupTypeItems made no item, so normally nothing is found and nothing happens.
void RcfApplier::enablePopupType(const std::wstring& key, CapsModel* model, bool releaseFlag) {
    CapsItem* item = model->findItem(key);
    if (!item)
        return;
    item->setCurrentValue(L"on", kSetForced);
    if (!releaseFlag)
        return;
    auto found = popupDefaults_.find(key);
    if (found == popupDefaults_.end())
        return;
    for (const PopupDefault& record : found->second) {
        // Release is decided per field: under "popup_singlesignon" the login user name is unlocked
        // while the login password keeps its lock.
        if (record.releaseFlag != L"yes")
            continue;
        releaseLock(model, record.feature);
        // The companion item is named after the feature, such as "userid_type" for "userid". A
        // feature without one is no problem, as releaseLock ignores names it cannot find.
        releaseLock(model, record.feature + L"_type");
    }
}

void RcfApplier::addPopupDefaultItems(const std::wstring& key, CapsModel* model) {
    auto found = popupDefaults_.find(key);
    if (found == popupDefaults_.end())
        return;
    for (const PopupDefault& record : found->second)
        addPopupItemPair(model, record.feature, record.displayDefault, record.storeDefault);
}

// Adds the two settings of one field. For "usercode" these are "popup_usercode_display" with
// "default" and "popup_usercode_store" with "no".
void RcfApplier::addPopupItemPair(CapsModel* model, const std::wstring& feature,
                                  const std::wstring& display, const std::wstring& store) {
    addStorageItem(model, kPopup + feature + L"_display", L"attribute", display);
    addStorageItem(model, kPopup + feature + L"_store", L"attribute", store);
}

// Works in two passes: the document's entries first overwrite the default settings, then the
// resulting display settings are carried over to the features. Fields the document does not
// mention take part in the second pass with their defaults.
bool RcfApplier::applyPopupItems(const RcfDocument& document, CapsModel* model,
                                 const std::wstring& type) {
    if (!model)
        return false;
    for (const XmlNode& node : document.selectPopupItems(type)) {
        const std::wstring name = node.attribute(L"name").text();
        const std::wstring display = node.attribute(L"defaultstring").text();
        const std::wstring store = node.attribute(L"store").text();
        setPopupDisplay(display, model, kPopup + name + L"_display");
        setPopupStore(store, model, kPopup + name + L"_store");
        // One entry serves two fields here: an entry for "password" also sets
        // "popup_documentserver_password_display" and its store item.
        if (name == L"password" || name == L"filename") {
            setPopupDisplay(display, model, kPopup + L"documentserver_" + name + L"_display");
            setPopupStore(store, model, kPopup + L"documentserver_" + name + L"_store");
        }
    }
    auto found = popupDefaults_.find(kPopup + type);
    if (found != popupDefaults_.end()) {
        for (const PopupDefault& record : found->second) {
            const std::wstring display = kPopup + record.feature + L"_display";
            // When the feature is missing or refuses the value, the display setting goes back to
            // "default", so that it does not announce a value the feature has not taken.
            if (!applyDisplayToFeature(model, display, record.feature))
                setPopupDisplay(L"default", model, display);
        }
    }
    return true;
}

bool RcfApplier::setPopupDisplay(const std::wstring& value, CapsModel* model,
                                 const std::wstring& name) {
    CapsItem* item = model->findItem(name);
    if (!item)
        return false;
    if (value != L"default" && value != L"loginname" && value != L"blank")
        return false;
    return item->setCurrentValue(value, kSetForced);
}

bool RcfApplier::setPopupStore(const std::wstring& value, CapsModel* model,
                               const std::wstring& name) {
    if (value != L"yes" && value != L"no")
        return false;
    CapsItem* item = model->findItem(name);
    return item && item->setCurrentValue(value, kSetForced);
}

// Answers whether the display setting may stand. The feature is changed for "loginname" and
// "blank" only, and the answer is then that of its setter.
bool RcfApplier::applyDisplayToFeature(CapsModel* model, const std::wstring& displayName,
                                       const std::wstring& feature) {
    CapsItem* display = model->findItem(displayName);
    CapsItem* item = model->findItem(feature);
    if (!display || !item)
        return false;
    const std::wstring setting = display->currentValue();
    // With "default" the feature keeps its own value, which counts as success, so the caller has
    // nothing to reset.
    if (setting == L"default")
        return true;
    if (setting == L"loginname")
        return item->setCurrentValue(userName_, kSetByConstraint);
    if (setting == L"blank")
        return item->setCurrentValue(std::wstring(), kSetForced);
    return false;
}

// Runs over all listed types, without the single sign-on exception of applyPopupTypes. That makes
// no difference to the built-in rows, since both login types name the same two features. A type
// without records is passed over.
void RcfApplier::applyPopupDisplay(const RcfDocument& document, CapsModel* model) {
    for (const XmlNode& node : document.selectPopupBeforePrint()) {
        auto found = popupDefaults_.find(kPopup + node.attribute(L"type").text());
        if (found == popupDefaults_.end())
            continue;
        for (const PopupDefault& record : found->second) {
            if (CapsItem* item = model->findItem(record.feature))
                item->setRequired(false);
        }
    }
}

void RcfApplier::releaseLock(CapsModel* model, const std::wstring& name) {
    if (CapsItem* item = model->findItem(name))
        item->releaseLock();
}
