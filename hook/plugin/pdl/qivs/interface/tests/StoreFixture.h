// The sample driver archive on a fresh stand-in machine, the local storage of one printer over
// it and a wording database double, for the entry stores' tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StorageFileAccess.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/include/LangDB.h"

namespace storetest {

// Wordings by key; a key it lacks reads as the empty text.
class WordingDouble : public LangDB {
  public:
    const wchar_t* getText(const wchar_t* key, int) override {
        auto found = texts.find(key ? key : L"");
        return found == texts.end() ? L"" : found->second.c_str();
    }
    const wchar_t* getOptionText(const wchar_t*, const wchar_t* option, int flags) override {
        return getText(option, flags);
    }
    const wchar_t* getLanguage() override { return language.c_str(); }
    const wchar_t* getDefaultLanguage() override { return defaultLanguage.c_str(); }

    std::map<std::wstring, std::wstring> texts;
    std::wstring language = L"en-US";
    std::wstring defaultLanguage = L"en-US";
};

class StoreFixture : public ::testing::Test {
  protected:
    // The archive without the sample's own factory lists, unless a test keeps them.
    StoreFixture() {
        std::vector<std::string> lists;
        for (const auto& entry : data.entries())
            if (entry.first.rfind("plugin/", 0) == 0)
                lists.push_back(entry.first);
        for (const std::string& name : lists) {
            sampleLists[name] = data.entry(name);
            data.remove(name);
        }
    }

    // A new storage over the archive as it stands. Each archive written gets a time of its
    // own: the archive index in the common folder goes by the archive's time to the second.
    std::shared_ptr<LocalStorage> openStorage() {
        const std::wstring archive = L"C:\\Drivers\\QIVS\\qivsdata.cfz";
        EXPECT_TRUE(data.write(archive));
        DateTime time;
        time.year = 2020;
        time.month = 1;
        time.day = 1;
        time.minute = static_cast<uint16_t>(++archives_);
        EXPECT_TRUE(StorageFileAccess::setFileTime(archive, time));
        return std::shared_ptr<LocalStorage>(
            LocalStorage::create(L"QIVS 4536 PCL", L"printer_0001", archive, {}, L"cfz"));
    }

    // A document of a list: the factory lists in the archive, the user list on disk.
    void factoryDocument(const std::string& store, const std::string& list, const std::string& name,
                         const std::string& json) {
        data.set("plugin/" + store + "/list/" + list + "/" + name + ".json", json);
    }
    void userDocument(LocalStorage& storage, const std::wstring& store, const std::wstring& name,
                      const std::string& json) {
        ASSERT_TRUE(StorageFileAccess::writeFile(
            userFile(storage, store, name), std::vector<unsigned char>(json.begin(), json.end())));
    }
    // A user list of a store: documents e0, e1, ..., each given by its "settings" members.
    void userList(const std::wstring& store, const std::vector<std::string>& settings) {
        auto storage = openStorage();
        std::string list = "{\"factory_list\":[";
        for (size_t i = 0; i < settings.size(); ++i) {
            list += (i ? ",\"e" : "\"e") + std::to_string(i) + "\"";
            userDocument(*storage, store, L"e" + std::to_wstring(i) + L".json",
                         "{\"settings\":{" + settings[i] + "}}");
        }
        userDocument(*storage, store, L"settings.json", list + "]}");
    }
    std::wstring userFile(LocalStorage& storage, const std::wstring& store,
                          const std::wstring& name) {
        return storage.getUserFolder() + L"plugin\\" + store + L"\\list\\users\\" + name;
    }
    std::string readUser(LocalStorage& storage, const std::wstring& store,
                         const std::wstring& name) {
        std::vector<unsigned char> bytes;
        if (!StorageFileAccess::readFile(userFile(storage, store, name), bytes))
            return "<missing>";
        return std::string(bytes.begin(), bytes.end());
    }

    testsupport::SampleDriverData data;
    std::map<std::string, std::string> sampleLists;
    WordingDouble wording;

  private:
    int archives_ = 0;
};

}  // namespace storetest
