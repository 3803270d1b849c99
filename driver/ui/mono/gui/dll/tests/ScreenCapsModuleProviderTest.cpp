/*
 * Runs Lua expressions against the Mogu.CapsDB and Mogu.LangDB modules that the screen provider
 * supplies, and compares the results as text. The fixture puts a model double, wordings and a real
 * storage into a shared context, hands the provider the address of that context and adds the
 * provider to a Lua environment. A test first loads a module, then evaluates calls on it; writes
 * end up in the model double, where they can be counted. Some tests change the context between
 * loads to see what the provider keeps.
 */
#include "driver/ui/mono/gui/dll/ScreenCapsModuleProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/include/LangDB.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/tests/FakeCapsDB.h"
#include "driver/ui/mono/gui/dll/tests/ScriptProbe.h"

using guitest::evaluate;
using guitest::ModelDouble;

namespace {

const wchar_t kArchive[] = L"C:\\Drivers\\QIVS\\qivsdata.cfz";

// Knows one wording, "hello"; any other key gives an empty text, which scripts see as no result.
// The returned pointers are to literals, so they stay valid.
class Wordings : public LangDB {
  public:
    const wchar_t* getText(const wchar_t* key, int) override {
        return std::wstring(key) == L"hello" ? L"Hello" : L"";
    }
    const wchar_t* getOptionText(const wchar_t*, const wchar_t*, int) override { return L""; }
    const wchar_t* getLanguage() override { return L"en-US"; }
    const wchar_t* getDefaultLanguage() override { return L"en-US"; }
};

// Owns the wordings it hands out, so the pointer from getLangDB() is good for as long as this
// object lives.
class WordingMetaData : public guitest::FakeMetaData {
  public:
    LangDB* getLangDB() override { return &wordings; }
    Wordings wordings;
};

// Item records of every kind the detail table reads; the texts live in the fixture.
class ScreenCapsDB : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::SampleDriverData().write(kArchive));
        storage.reset(
            LocalStorage::create(L"QIVS 4536 PCL", L"printer_0001", kArchive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
        model = std::make_shared<ModelDouble>();
        // The name jobcode is a feature, an option and an item at once, so a test can see it
        // withheld from scripts on each of these paths.
        model->features = {L"tonersaving", L"jobcode", L"printquality"};
        model->options = {L"option_lct", L"jobcode"};
        model->items[L"tonersaving"] = item(L"pickone", L"on", &onOption);
        // No current value and no record: get() has nothing to return, and the detail table comes
        // without elements.
        model->items[L"empty"] = item(L"pickone", L"", nullptr);
        model->items[L"jobcode"] = item(L"string", L"1234", &codeLimits);
        model->items[L"comment"] = item(L"string", L"x", &commentLimits);
        model->items[L"offset"] = item(L"range", L"0", &offsetRange);
        model->items[L"stamps"] = item(L"table", L"", &stampTable);
        // Carries a range record under a kind that is not "range"; the expected detail has no min,
        // max or decimalnum, which shows that the kind decides whether the record is read.
        model->items[L"spinner"] = item(L"spinner", L"3", &offsetRange);
        context = std::make_shared<ScreenContext>();
        context->metaData = &metaData;
        context->settingsModel = model;
        context->localStorage = storage;
        ASSERT_TRUE(environment.open());
        // Both Lua environments in these tests run this script before evaluate() is used on them.
        ASSERT_TRUE(environment.runString(guitest::kShowScript));
        provider = ScreenCapsModuleProvider::create(&context);
        environment.addModuleProvider(provider);
    }
    // Closes the Lua state while the provider, the model and the item records still exist.
    void TearDown() override { environment.close(); }

    // Stores bare pointers, so texts and records must outlive the item; literals and fixture
    // members do. The record is untyped and has to fit the kind. The const_casts only satisfy the
    // non-const fields: the literals must not be written to.
    CDB_Item_S item(const wchar_t* kind, const wchar_t* current, void* record) {
        CDB_Item_S result{};
        result.kind = const_cast<wchar_t*>(kind);
        result.currentValue = const_cast<wchar_t*>(current);
        result.defaultValue = const_cast<wchar_t*>(L"dflt");
        result.kindRecord = record;
        return result;
    }

    CDB_PickOne_S offOption{0,       nullptr, const_cast<wchar_t*>(L"off"), nullptr, 0, 1, 0,
                            nullptr, nullptr};
    // Links to offOption, so the chain runs from on to off. The flags 1, 0 here are read as
    // enabled false and locked false, and the 0, 1 of offOption as enabled true and locked true.
    CDB_PickOne_S onOption{0,       &offOption, const_cast<wchar_t*>(L"on"), nullptr, 1, 0, 0,
                           nullptr, nullptr};
    CDB_String_S codeLimits{0, 0, 8, nullptr, 0, 0};
    // The -1 reaches scripts as an unsigned 32-bit number, 4294967295; the -2 in stampTable
    // likewise becomes 4294967294.
    CDB_String_S commentLimits{0, 1, -1, const_cast<wchar_t*>(L"ascii"), 0, 0};
    CDB_Range_S offsetRange{0, -5, 5, 1, 2};
    // The text is text:po\cs; once the C++ escape is resolved. A colon separates columns and \c
    // stands for a colon inside a name, giving "text" and "po:s"; the closing semicolon adds no
    // third column.
    CDB_Table_S stampTable{0, const_cast<wchar_t*>(L"text:po\\cs;"), 0, -2, 0};
    WordingMetaData metaData;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ModelDouble> model;
    std::shared_ptr<ScreenContext> context;
    LuaEnv environment{nullptr};
    std::shared_ptr<ScreenCapsModuleProvider> provider;
};

// A private name behaves as if it did not exist: it is left out of the lists without a gap in the
// numbering, so printquality moves up to index 2. Reads give nothing, and a write returns false
// before the model is watched or written.
TEST_F(ScreenCapsDB, PrivateFeaturesAreUnknownToScripts) {
    ASSERT_TRUE(environment.loadFromProvider("Mogu.CapsDB"));
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.features()"),
              "{1=string:tonersaving,2=string:printquality}");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.options()"), "{1=string:option_lct}");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.options(1)"), "{1=string:option_lct}");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.get_detail('jobcode')"), "none");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.get('jobcode')"), "none");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.set('jobcode', '99')"), "boolean:false");
    EXPECT_TRUE(model->watched.empty());
    EXPECT_TRUE(model->writes.empty());
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.model_name()"), "string:QIVS 4536");
}

TEST_F(ScreenCapsDB, ReadsValuesAndDetailsOfTheModel) {
    ASSERT_TRUE(environment.loadFromProvider("Mogu.CapsDB"));
    // A failed lookup, including one with a number for a name, shows as "none", whereas a field
    // absent from a returned table shows as "nil:nil", since Lua yields nil for it.
    const struct {
        const char* expression;
        std::string shown;
    } cases[] = {
        {"get('tonersaving')", "string:on"},
        {"get('empty')", "none"},
        {"get('unknown')", "none"},
        {"get(5)", "none"},
        {"get_detail(5)", "none"},
        {"get_detail('unknown')", "none"},
        {"get_detail('tonersaving')",
         "{current=string:on,default=string:dflt,elements={off={enabled=boolean:true,"
         "locked=boolean:true},on={enabled=boolean:false,locked=boolean:false}},"
         "enabled=boolean:true,locked=boolean:false,type=string:pickone,visible=boolean:true}"},
        {"get_detail('empty').elements", "nil:nil"},
        {"get_detail('offset')",
         "{current=string:0,decimalnum=number:2,default=string:dflt,enabled=boolean:true,"
         "locked=boolean:false,max=number:5,min=number:-5,type=string:range,visible=boolean:true}"},
        {"get_detail('comment').max", "number:4294967295"},
        {"get_detail('comment').chartype", "string:ascii"},
        {"get_detail('stamps').columns", "{1=string:text,2=string:po:s}"},
        {"get_detail('stamps').max", "number:4294967294"},
        {"get_detail('spinner')",
         "{current=string:3,default=string:dflt,enabled=boolean:true,locked=boolean:false,"
         "type=string:spinner,visible=boolean:true}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(environment, std::string("Mogu.CapsDB.") + c.expression), c.shown)
            << c.expression;
}

// A write with a string value first reaches the model even if the model then refuses it: newname
// is recorded and only the result is false. The number 1 for tonersaving is turned down earlier,
// so both records stay at two entries.
TEST_F(ScreenCapsDB, SetWatchesTheNameAndBroadcasts) {
    ASSERT_TRUE(environment.loadFromProvider("Mogu.CapsDB"));
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.set('comment', 'abc')"), "boolean:true");
    model->accept = false;
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.set('newname', 'v')"), "boolean:false");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.set('tonersaving', 1)"), "boolean:false");
    ASSERT_EQ(model->watched.size(), 2u);
    EXPECT_EQ(model->watched[0], std::make_pair(std::wstring(L"comment"), true));
    EXPECT_EQ(model->watched[1], std::make_pair(std::wstring(L"newname"), false));
    ASSERT_EQ(model->writes.size(), 2u);
    EXPECT_EQ(model->writes[0].value, L"abc");
    EXPECT_TRUE(model->writes[0].broadcast);
    EXPECT_EQ(model->writes[1].name, L"newname");
}

// Follows the binding over three loads: without a model, with the first one, and with another one
// offered later.
TEST_F(ScreenCapsDB, TheFirstBoundModelStays) {
    context->settingsModel.reset();
    ASSERT_TRUE(environment.loadFromProvider("Mogu.CapsDB"));
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.features()"), "none");
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.set('tonersaving', 'off')"), "boolean:false");

    // While no model was found, a load looks again.
    context->settingsModel = model;
    ASSERT_TRUE(environment.loadFromProvider("Mogu.CapsDB"));
    EXPECT_EQ(provider->binding().model, model);

    auto other = std::make_shared<ModelDouble>();
    context->settingsModel = other;
    // With the storage gone as well, jobcode can only still be hidden because the first binding is
    // kept whole, not just its model.
    context->localStorage.reset();
    ASSERT_TRUE(environment.loadFromProvider("Mogu.CapsDB"));
    EXPECT_EQ(provider->binding().model, model);
    EXPECT_EQ(provider->binding().hiddenFeatures.count(L"jobcode"), 1u);
    EXPECT_EQ(evaluate(environment, "Mogu.CapsDB.get('tonersaving')"), "string:on");
}

TEST_F(ScreenCapsDB, WordingsAndPapersAreTheHostProviders) {
    ASSERT_TRUE(environment.loadFromProvider("Mogu.LangDB"));
    EXPECT_FALSE(environment.loadFromProvider("Mogu.PaperDB"));
    // The three results are joined without separators: "string:Hello", "none" for the key without
    // a wording, and "string:en-US".
    const std::string screen = evaluate(environment, "Mogu.LangDB.get('hello')") +
                               evaluate(environment, "Mogu.LangDB.get('none')") +
                               evaluate(environment, "Mogu.LangDB.language()");
    EXPECT_EQ(screen, "string:Hellononestring:en-US");

    // A second environment with the host's provider over the same metadata must give the identical
    // text. TearDown closes only the fixture's environment, so this one is closed here.
    LuaEnv host(nullptr);
    ASSERT_TRUE(host.open());
    ASSERT_TRUE(host.runString(guitest::kShowScript));
    host.addModuleProvider(CapsModuleProvider::create(&metaData));
    ASSERT_TRUE(host.loadFromProvider("Mogu.LangDB"));
    EXPECT_EQ(evaluate(host, "Mogu.LangDB.get('hello')") +
                  evaluate(host, "Mogu.LangDB.get('none')") +
                  evaluate(host, "Mogu.LangDB.language()"),
              screen);
    host.close();
}

}  // namespace
