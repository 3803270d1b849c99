// A model and one hook entry over the test hook module, whose features the test writes as the
// module's table; the entry is initialised unless the test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CapsDatabase.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/HookEntry.h"
#include "driver/capsdb/capsdb/PluginItem.h"
#include "driver/capsdb/capsdb/PluginItems.h"
#include "driver/capsdb/capsdb/tests/FeatureHookHost.h"

namespace cdbtest {

// One feature of every kind, as the tests below mostly use them.
inline const char kEveryKindTable[] = R"({"features": [
  {"name": "stamp", "default": "draft", "kind": "pickone", "priority": 7, "resettable": 1,
   "choiceCount": 3,
   "options": [{"name": "draft", "text": "Draft", "values": ["d1", "d2"]},
               {"name": "secret", "text": "Secret", "disabled": 1,
                "constraints": [{"active": 1, "conditions": [
                  {"feature": "colorbw", "value": "mono", "op": "=="}]}]},
               {"name": "none", "text": "None"}],
   "constraints": [{"active": 2, "conditions": [
     {"feature": "duplex", "value": "off", "op": "!="}, {"feature": "a", "value": "b", "op": "=="}]}]},
  {"name": "label", "default": "", "kind": "string",
   "string": {"min": 2, "max": 5, "chars": "alphabet", "reserved": 1, "required": 2}},
  {"name": "darkness", "default": "50", "kind": "range", "range": [0, 100, 5, 10]},
  {"name": "codes", "default": "", "kind": "table",
   "table": {"columns": "", "minRows": 1, "maxRows": 2, "flag": 1}}
]})";

class PluginFixture : public ::testing::Test {
  protected:
    // Loads the module over the table and makes the entry.
    void start(const std::string& table, bool initialize = true) {
        FeatureHookHost::writeTable(table);
        host = std::make_unique<FeatureHookHost>();
        ASSERT_TRUE(host->isLoaded());
        entry = std::make_unique<HookEntry>(L"featurehook", host.get());
        if (initialize) {
            entry->initialize(&database, L"QIVS 4536", PrinterInfoAdapter());
        }
    }
    void TearDown() override {
        model.reset();
        if (host) {
            EXPECT_EQ(host->outstanding(), 0) << "a chain the module answered was not handed back";
            EXPECT_EQ(host->strayReleases(), 0);
        }
        entry.reset();
        host.reset();
    }

    // Builds the entry's items into the model; the item of that name that build added.
    bool build() { return PluginItems::build(model.get(), entry.get()); }
    PluginItem* item(const std::wstring& name) {
        for (CapsItem* candidate : model->itemList()) {
            if (candidate->name() == name && candidate->isPluginBacked()) {
                return dynamic_cast<PluginItem*>(candidate);
            }
        }
        return nullptr;
    }
    // What the module holds as the feature's value now.
    std::wstring moduleValue(const std::wstring& name) { return entry->currentValue(name); }

    CapsDatabase database;
    std::unique_ptr<CapsModel> model = std::make_unique<CapsModel>();
    std::unique_ptr<FeatureHookHost> host;
    std::unique_ptr<HookEntry> entry;
};

}  // namespace cdbtest
