/*
 * Checks how the capability modules are served to scripts and what they make of the database's
 * records. A fake database hands out records that live inside it and notes each list given back; a
 * fake meta data object decides whether there is a database at all. The tests load a module
 * through the provider, run Lua expressions whose results the script function show turns into
 * sorted text, and then look at the fake for what was released or set.
 */
#include "common/script/CapsModuleProvider.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "common/include/CdbRecords.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

using scripttest::global;

namespace {

// A capability database of hand-made records that counts what is given back.
class RecordCapsDB : public CapsDBIF {
  public:
    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override { return nullptr; }
    CDB_Name_S* getOptionNameList() override { return nullptr; }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    wchar_t* getItemCurrentValue(const wchar_t*) override { return nullptr; }
    // The item name picks the record to test: a table kind with its record, an unknown kind with a
    // record, a known kind without one, and null for other names. All answers share one item, so a
    // later call overwrites an earlier result.
    CDB_Item_S* getItem(const wchar_t* name) override {
        const std::wstring item = name;
        if (item == L"columns") {
            table.columns = columns.data();
            table.minRows = 1;
            table.maxRows = 9;
            return itemOf(L"table", &table);
        }
        if (item == L"oddkind")
            return itemOf(L"spinner", &table);
        if (item == L"nooptions")
            return itemOf(L"pickone", nullptr);
        return nullptr;
    }
    wchar_t* getDisplayString(const wchar_t*, const wchar_t*) override { return nullptr; }
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t*) override { return nullptr; }
    CDB_DataItem_S* getDataItemList(const wchar_t* name) override {
        if (std::wstring(name) != L"codes")
            return nullptr;
        // The first record links to the second, and null ends the chain. The texts point into this
        // object's own strings, so the list is valid as long as the fake lives.
        data[0] = {0, &data[1], 1, type.data(), 2, first.data()};
        data[1] = {0, nullptr, 2, type.data(), 2, second.data()};
        return &data[0];
    }
    void releaseStream(wchar_t*) override {}
    // Only noted, never freed: the records are members of this object. The order of the notes is
    // the order of release.
    void releaseList(void* list) override { released.push_back(list); }
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    bool setItemCurrentValue(const wchar_t*, const wchar_t*, int32_t) override { return false; }
    void setMultiItemCurrentValue(const wchar_t* members) override { multi = members; }
    void resetItemCurrentValue(const wchar_t*) override {}
    void resetMultiItemCurrentValue(const wchar_t*) override {}
    int32_t doUpdateNow() override { return 0; }
    const wchar_t* getModelName() override { return L""; }
    bool reload(const wchar_t*) override { return false; }

    CDB_Item_S* itemOf(const wchar_t* kindName, void* record) {
        // The name is stored before its address is taken below, because the assignment can move
        // the string's buffer.
        kind = kindName;
        // Clears what an earlier call left. The fields that stay zero are what the script sees as
        // an empty default and visible=true, while the two flags set below give enabled=false and
        // locked=true.
        item = CDB_Item_S{};
        item.currentValue = current.data();
        item.kind = &kind[0];
        item.kindRecord = record;
        item.disabled = 1;
        item.locked = 1;
        return &item;
    }

    std::wstring current = L"a:b;";
    // In this text ":" separates the columns, "\c" stands for a colon inside a name and "\\" for a
    // backslash, so it reads as name, size:width and note\x.
    std::wstring columns = L"name:size\\cwidth:note\\\\x;";
    std::wstring kind;
    std::wstring type = L"string";
    std::wstring first = L"first";
    std::wstring second = L"second";
    CDB_Table_S table{};
    CDB_Item_S item{};
    CDB_DataItem_S data[2]{};
    std::vector<void*> released;
    std::wstring multi;
};

// Answers null for everything except the capability database, which a test can set after the
// provider was made.
class PartialMetaData : public MetaDataIF {
  public:
    CapsDBIF* getCapsDB() override { return caps; }
    LangDB* getLangDB() override { return nullptr; }
    PaperDB* getPaperDB() override { return nullptr; }
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return nullptr; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }

    CapsDBIF* caps = nullptr;
};

// The keys are sorted because pairs has no fixed order. An empty table shows as the empty text,
// which keeps it apart from nil, shown as "nil:nil".
const char kShow[] =
    "function show(v)\n"
    "  if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end\n"
    "  local keys = {}\n"
    "  for k, x in pairs(v) do keys[#keys + 1] = tostring(k) .. '=' .. tostring(x) end\n"
    "  table.sort(keys)\n"
    "  return table.concat(keys, ',')\n"
    "end\n";

class CapsModules : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.open());
        provider = CapsModuleProvider::create(&metaData);
        ASSERT_TRUE(env.runString(kShow));
    }
    std::string eval(const std::string& expression) {
        if (!env.runString("shown = show(" + expression + ")"))
            return "error: " + StringUtil::wideToUtf8(env.takeErrors());
        return global(env.state(), "shown");
    }

    // The databases are declared before the environment, so they are destroyed after it and
    // outlive the Lua state that refers to them.
    RecordCapsDB caps;
    PartialMetaData metaData;
    LuaEnv env{nullptr};
    std::shared_ptr<CapsModuleProvider> provider;
};

// The provider lists all three names whether or not there is a database behind them; only load
// tells the difference.
TEST_F(CapsModules, MissingDatabasesAreNotServed) {
    EXPECT_EQ(provider->names(),
              (std::vector<std::string>{"Mogu.CapsDB", "Mogu.LangDB", "Mogu.PaperDB"}));
    for (const char* name : {"Mogu.CapsDB", "Mogu.LangDB", "Mogu.PaperDB", "Mogu.capsdb", "CapsDB"})
        EXPECT_FALSE(provider->load(env.state(), name)) << name;
    // A refused load must not even leave the outer Mogu table behind.
    EXPECT_EQ(eval("Mogu"), "nil:nil");
    // The provider was made while this was still null, so it has to ask the meta data at each load
    // instead of keeping the first answer.
    metaData.caps = &caps;
    EXPECT_TRUE(provider->load(env.state(), "Mogu.CapsDB"));
    EXPECT_FALSE(provider->load(env.state(), "Mogu.PaperDB"));
    EXPECT_EQ(eval("Mogu.PaperDB"), "nil:nil");
    EXPECT_EQ(lua_gettop(env.state()), 0);
}

TEST_F(CapsModules, DetailsOfTablesAndOtherKindsAndTheirRecordsGivenBack) {
    metaData.caps = &caps;
    ASSERT_TRUE(provider->load(env.state(), "Mogu.CapsDB"));
    EXPECT_EQ(eval("Mogu.CapsDB.get_detail('columns').columns"), "1=name,2=size:width,3=note\\x");
    EXPECT_EQ(eval("Mogu.CapsDB.get_detail('columns').min"), "number:1");
    EXPECT_EQ(eval("Mogu.CapsDB.get_detail('columns').max"), "number:9");
    EXPECT_EQ(eval("Mogu.CapsDB.get_detail('oddkind')"),
              "current=a:b;,default=,enabled=false,locked=true,type=spinner,visible=true");
    EXPECT_EQ(eval("Mogu.CapsDB.get_detail('nooptions')"),
              "current=a:b;,default=,enabled=false,locked=true,type=pickone,visible=true");
    // Five get_detail calls so far, three for columns and one for each other item, and each gave
    // its item back once. This has to be checked before the list calls below add their own
    // entries.
    EXPECT_EQ(caps.released, (std::vector<void*>(5, &caps.item)));

    EXPECT_EQ(eval("Mogu.CapsDB.get_data_item_list('codes')"), "1=first,2=second");
    // The head of the chain is given back through releaseList: releaseDataItemList notes nothing
    // in this fake. One call covers both records.
    EXPECT_EQ(caps.released.back(), &caps.data[0]);
    // A null list reaches the script as an empty table, but the empty model name below as nil.
    EXPECT_EQ(eval("Mogu.CapsDB.get_data_item_list('none')"), "");
    EXPECT_EQ(eval("Mogu.CapsDB.features()"), "");
    EXPECT_EQ(eval("Mogu.CapsDB.model_name()"), "nil:nil");
    EXPECT_EQ(eval("Mogu.CapsDB.set_multi('a=1')"), "boolean:true");
    EXPECT_EQ(caps.multi, L"a=1");
}

}  // namespace
