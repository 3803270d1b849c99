// The machine of the settings-set tests: the control machine's dialog and sample archive, a
// settings model of the sample printer's set features kept in memory (values it refuses can be
// named), the sample's English wordings, and the sheet's settings-set model over them.
#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace guitest {

// Stands in for the printer's settings. Single values, groups and resets change the same items and
// then tell the observers, and the counters let a test see which kind of call was made.
class SetSettings : public Application {
  public:
    SetSettings() : Application(nullptr, nullptr, nullptr) {
        define(L"documentsize", L"a4");
        define(L"orientation", L"portrait");
        define(L"duplex", L"off");
        define(L"copies", L"1");
        define(L"layout", L"1pagepersheet");
    }
    // Current and default value start out equal. Defining a name again replaces its item, which
    // ends the life of a record handed out for it earlier.
    void define(const std::wstring& name, const std::wstring& defaultValue) {
        auto item = std::make_unique<Item>();
        item->current = item->defaultValue = defaultValue;
        items_[name] = std::move(item);
    }
    // After this, getItemInfo gives null for the name and setting it is refused, as for a feature
    // the printer lacks.
    void forget(const std::wstring& name) { items_.erase(name); }

    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = items_.find(name);
        if (found == items_.end())
            return nullptr;
        Item& item = *found->second;
        // The record points into the item's own strings. The pointers are set on each call because
        // assigning a new value may move a string's buffer, so fetch the record again after a
        // change.
        item.record.currentValue = &item.current[0];
        item.record.defaultValue = &item.defaultValue[0];
        return &item.record;
    }
    // The name of the current set is no item: it comes from currentSet and hasCurrentSet. An
    // unknown name gets the result as it was constructed.
    OptionalValue getValue(const std::wstring& name) override {
        OptionalValue result;
        if (name == L"shortcut_current") {
            result.value = currentSet;
            result.absent = !hasCurrentSet;
        } else if (auto found = items_.find(name); found != items_.end()) {
            result.value = found->second->current;
            result.absent = false;
        }
        return result;
    }
    // A refused value returns before anyone is told. An accepted one tells the observers even if
    // it equals the old value.
    bool setValue(const std::wstring& name, const std::wstring& value, bool broadcasting) override {
        if (!take(name, value))
            return false;
        notifyChanged();
        if (broadcasting)
            ++broadcasts;
        return true;
    }
    // Refused or unknown names are passed over and the rest still applies, with no word to the
    // caller; whoever needs to know must read the values back. The observers hear once, when all
    // values are in place.
    void setValues(const Values& values, bool) override {
        ++applied;
        for (const auto& value : values)
            take(value.first, value.second);
        notifyObservers();
    }
    // Puts the named items back to their defaults without asking refused, and skips names it does
    // not know. The current set's name is no item, so it stays.
    void resetValues(const std::vector<std::wstring>& names) override {
        ++applied;
        for (const std::wstring& name : names)
            if (auto found = items_.find(name); found != items_.end())
                found->second->current = found->second->defaultValue;
        notifyObservers();
    }
    std::wstring getModelName() override { return L"QIVS 4536"; }
    void broadcast() override { ++broadcasts; }

    // Sets a value as a page would, telling the observers.
    void change(const std::wstring& name, const std::wstring& value) {
        // Passes false, so a change made this way leaves broadcasts as it was.
        setValue(name, value, false);
    }

    std::wstring currentSet;
    // False makes getValue report the current set as absent, whatever currentSet holds. Setting
    // shortcut_current turns it true again.
    bool hasCurrentSet = true;
    // Per feature, the values this printer does not take.
    std::map<std::wstring, std::set<std::wstring>> refused;
    // Grows with direct broadcast() calls and with each accepted setValue that asks for
    // broadcasting.
    int broadcasts = 0;
    // Calls that set or reset several values at once.
    int applied = 0;

  private:
    struct Item {
        std::wstring current;
        std::wstring defaultValue;
        CDB_Item_S record{};
    };
    // The one place where a value is accepted, shared by single and group calls. The set's name is
    // taken unchecked. With refused[L"duplex"] holding "longedgeleftortop", that value returns
    // false and duplex keeps "off".
    bool take(const std::wstring& name, const std::wstring& value) {
        if (name == L"shortcut_current") {
            currentSet = value;
            hasCurrentSet = true;
            return true;
        }
        auto found = items_.find(name);
        if (found == items_.end() || refused[name].count(value))
            return false;
        found->second->current = value;
        return true;
    }
    std::map<std::wstring, std::unique_ptr<Item>> items_;
};

// SetUp prepares storage and wordings but no model: the test calls open() itself, after it has
// arranged the settings and documents the model is to find.
class ShortcutMachine : public ControlMachine {
  protected:
    void SetUp() override {
        ControlMachine::SetUp();
        if (HasFatalFailure())
            return;
        loadWordings("sample/driverdata/metadata/wording/common/en-US.json");
        // Belongs to the storage object and not to the files, so reopen() has to repeat it for its
        // new storage.
        storage->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
    }
    void TearDown() override {
        // The model was created over the storage, so it goes before the base class takes its parts
        // down.
        model.reset();
        ControlMachine::TearDown();
    }

    // Replaces an earlier model. A failure is recorded but does not stop the test, so callers also
    // assert that the result is not null.
    std::shared_ptr<ShortcutModel> open() {
        model = ShortcutModel::create(settings, storage, &wordingData);
        EXPECT_NE(model, nullptr);
        return model;
    }
    // The sheet closed and opened again: a new storage over the same files, a new model.
    std::shared_ptr<ShortcutModel> reopen() {
        // The model is dropped before the storage it was created over. What was changed but not
        // stored is lost here, which the tests use to tell stored from unstored changes.
        model.reset();
        storage.reset(
            LocalStorage::create(L"QIVS Test", L"p1", L"C:\\drivers\\QIVSDRV.cfz", {}, L"cfz"));
        storage->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
        return open();
    }

    // For documents that exist: the pointer is used directly. The reference allows a test to
    // change the document in place.
    Json::Value& personal() { return *storage->getDocument(L"gui/shortcut", L"personal_settings"); }
    Json::Value& set(const std::wstring& id) { return *storage->getDocument(L"gui/shortcut", id); }
    // A "%" in the path is filled from args: ".shortcut_current_names[%]" with indexArgs(3) reads
    // the entry at index 3.
    std::wstring temp(const std::wstring& path, const JsonPath::Args& args = {}) {
        return JsonPath::getString(storage->getTempDocument(), path, args);
    }
    bool userFile(const std::wstring& id) { return storage->exists(L"gui/shortcut", id, 1); }
    std::wstring name(const std::wstring& id) { return model->getText(id, L"name", true); }
    std::wstring text(const std::string& key) {
        return wordingData.wordings.getText(StringUtil::utf8ToWide(key).c_str(), 0);
    }

    // A file outside the storage, as the user picks it.
    std::wstring externalFile(const std::wstring& fileName, const std::string& content) {
        // The result is not looked at, because the call fails harmlessly when an earlier file has
        // already made the folder.
        CreateDirectoryW(L"C:\\exchange", nullptr);
        const std::wstring path = L"C:\\exchange\\" + fileName;
        // CREATE_ALWAYS replaces a file of the same name. The content is written byte for byte, so
        // a test can also make a file that is no JSON.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }
    // A file that cannot be opened gives a null value, so a check on a member then fails by
    // comparison.
    static Json::Value readExternal(const std::wstring& path) {
        Json::Value document;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return document;
        // One read of at most 65536 bytes, enough for the small sets written here.
        std::string content(1 << 16, '\0');
        DWORD read = 0;
        ReadFile(file, &content[0], static_cast<DWORD>(content.size()), &read, nullptr);
        CloseHandle(file);
        // Cuts the buffer to the bytes read; otherwise the parser would be given the zeros behind
        // them.
        content.resize(read);
        std::istringstream stream(content);
        Json::parseFromStream(Json::CharReaderBuilder(), stream, &document, nullptr);
        return document;
    }

    // A derived fixture may put its own settings here, as long as it does so before open().
    std::shared_ptr<SetSettings> settings = std::make_shared<SetSettings>();
    WordingMetaData wordingData;
    std::shared_ptr<ShortcutModel> model;

  private:
    // Returns nothing because ASSERT_TRUE needs a void function. Keys and texts are UTF-8 in the
    // file and are widened for the lookup.
    void loadWordings(const std::string& file) {
        std::istringstream stream(testsupport::readTestdata(file));
        Json::Value texts;
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &texts, nullptr));
        for (const std::string& key : texts.getMemberNames())
            wordingData.wordings.texts[StringUtil::utf8ToWide(key)] =
                StringUtil::utf8ToWide(texts[key].asString());
    }
};

}  // namespace guitest
