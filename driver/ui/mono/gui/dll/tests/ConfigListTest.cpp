/*
 * Runs the list coordinator against the model double and checks the rows it hands to its accessor.
 * A test adds entries or names a list file, calls onModelUpdate, and reads what the recorder kept
 * or what a real text, list or tree control shows. Entries are looked up by name in the model and
 * labelled from wordingData, so both are filled before the update. One recorder serves the
 * coordinators of a test, and its rows are those of the latest update.
 */
#include "driver/ui/mono/gui/dll/coordinators/ConfigListCoordinator.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/ListViewAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"
#include "driver/ui/mono/gui/dll/controls/TextListAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TreeViewAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TreeViewComponent.h"
#include "driver/ui/mono/gui/dll/tests/ConfigItemModel.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"
#include "platform/testing/Machine.h"

namespace {

using guitest::ConfigItemModel;

// Every row the coordinator feeds, as "path|key|text".
class RowRecorder : public SimpleAccessor {
  public:
    // Clearing here leaves only the latest update in rows, while the two counters run on across
    // updates, so a test can tell that an update was opened and closed exactly once.
    void begin() override {
        ++begins;
        rows.clear();
    }
    void addItem(const std::wstring& path, const std::wstring& key,
                 const std::wstring& text) override {
        rows.push_back(path + L"|" + key + L"|" + text);
    }
    void finish() override { ++finishes; }

    std::vector<std::wstring> rows;
    int begins = 0;
    int finishes = 0;
};

class ConfigList : public guitest::ListMachine {
  protected:
    void SetUp() override {
        ListMachine::SetUp();
        model->setPickOne(L"duplex", L"longedge", {L"off", L"longedge", L"shortedge"});
        model->setPickOne(L"jobtype", L"normal", {L"normal", L"lockedprint"});
        model->set(L"usercode", L"string", L"TestUser");
        // duplex has a plain text, jobtype only a _detail text, and the job type options have
        // none, so labels and values also go through their fallbacks. The usercode text holds a
        // full-width colon, where its label is cut just as at an ordinary one.
        wordingData.wordings.texts = {{L"duplex", L"Duplex"},
                                      {L"duplex_longedge", L"Long edge"},
                                      {L"jobtype_detail", L"Job type: how to print"},
                                      {L"usercode", L"User code\xFF1A login"},
                                      {L"summary", L"Summary"}};
    }
    std::shared_ptr<ConfigListCoordinator> coordinator(const std::wstring& listFile = L"",
                                                       bool serialized = false,
                                                       std::vector<std::wstring> hidden = {}) {
        auto made = ConfigListCoordinator::create(L"summary", model, window(), &wordingData,
                                                  storage, listFile, serialized, hidden);
        EXPECT_NE(made, nullptr);
        // Attached here so that a test can update at once; the tests of real controls replace it
        // with an accessor of their own.
        made->setAccessor(recorder);
        return made;
    }
    // The rows of one update of a list of the entries.
    std::vector<std::wstring> rowsOf(const std::vector<std::wstring>& names,
                                     const std::vector<std::wstring>& conditions = {},
                                     int32_t flags = 0) {
        // A new coordinator for each call, so entries of an earlier call do not carry over.
        auto list = coordinator();
        for (const std::wstring& name : names)
            list->addEntry(name, conditions, flags, L"nested");
        list->onModelUpdate();
        return recorder->rows;
    }

    std::shared_ptr<ConfigItemModel> model = std::make_shared<ConfigItemModel>();
    std::shared_ptr<RowRecorder> recorder = std::make_shared<RowRecorder>();
};

TEST_F(ConfigList, EachEntryIsALabelRowAndAValueRowUnderTheRoot) {
    // The root has an empty path, and a value row's path is the path of its label row plus the
    // feature name. "Job type: how to print" is cut at its colon to "Job type", and normal, having
    // no wording, is shown as it is stored.
    EXPECT_EQ(rowsOf({L"duplex", L"jobtype", L"usercode"}),
              (std::vector<std::wstring>{
                  L"|summary|Summary: ", L"/summary|duplex|Duplex: ",
                  L"/summary/duplex|longedge|Long edge", L"/summary|jobtype|Job type: ",
                  L"/summary/jobtype|normal|normal", L"/summary|usercode|User code: ",
                  L"/summary/usercode|TestUser|TestUser"}));
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->finishes, 1);
}

TEST_F(ConfigList, ConditionsTestOtherFeaturesWhenTheyExist) {
    const struct {
        const wchar_t* condition;
        bool shown;
    } cases[] = {{L"jobtype == normal", true},
                 {L" jobtype  ==  lockedprint ", false},
                 {L"jobtype != normal", false},
                 {L"jobtype!=lockedprint", true},
                 {L"nosuchfeature == x", true},
                 // Texts of another form add no condition.
                 {L"jobtype = lockedprint", true},
                 {L"jobtype == locked print", true},
                 {L"job-type == lockedprint", true},
                 {L"", true}};
    for (const auto& c : cases) {
        const std::vector<std::wstring> rows = rowsOf({L"usercode"}, {c.condition});
        // Three rows are the root, the label and the value; one row is the root alone, with
        // usercode left out. jobtype holds normal, so "== normal" is met and "== lockedprint" is
        // not, whatever the blanks around the parts. A condition on a feature the model lacks
        // counts as met.
        EXPECT_EQ(rows.size(), c.shown ? 3u : 1u) << c.condition;
    }
}

TEST_F(ConfigList, AnEntryLeftOutTakesItsChildrenWithIt) {
    model->set(L"blank", L"string", L"");
    model->set(L"off", L"string", L"x");
    // set clears the flags, so they are written into the entry afterwards; getItemInfo copies them
    // into the record at the next lookup.
    model->items[L"off"].disabled = 1;
    model->set(L"hidden", L"string", L"x");
    model->items[L"hidden"].hidden = 1;
    // Five rows are the root, then a label and a value for the parent and for duplex. A disabled
    // or blank parent is dropped only under the matching flag, while a hidden or unknown one goes
    // even with flags 0. duplex would be shown on its own, so its absence comes from the parent.
    const struct {
        const wchar_t* parent;
        int32_t flags;
        size_t rows;
    } cases[] = {{L"hidden", 0, 1}, {L"nosuch", 0, 1},
                 {L"off", 0, 5},    {L"off", ConfigListEntry::EnabledOnly, 1},
                 {L"blank", 0, 5},  {L"blank", ConfigListEntry::NoBlankOnly, 1}};
    for (const auto& c : cases) {
        auto list = coordinator();
        list->openEntry(c.parent, {}, c.flags, L"nested");
        list->addEntry(L"duplex", {}, 0, L"nested");
        list->closeEntry();
        list->onModelUpdate();
        EXPECT_EQ(recorder->rows.size(), c.rows) << c.parent << " " << c.flags;
    }
    auto list = coordinator();
    // Entries added after openEntry become children until closeEntry, and the list can be updated
    // with one still open. Rows 0 to 2 are the root and jobtype's label and value, so the child
    // begins at row 3, under jobtype's path and not under its value.
    list->openEntry(L"jobtype", {}, 0, L"nested");
    list->addEntry(L"duplex", {}, 0, L"nested");
    list->onModelUpdate();
    EXPECT_EQ(recorder->rows[3], L"/summary/jobtype|duplex|Duplex: ");
    EXPECT_EQ(recorder->rows[4], L"/summary/jobtype/duplex|longedge|Long edge");
}

TEST_F(ConfigList, PrivateValuesAreMaskedAndRangesShowTheirDecimals) {
    model->set(L"password", L"string", L"abcdefghijk");
    model->setRange(L"gamma", L"125", 1);
    // With this locale the decimal sign is a comma: 125 with one decimal is shown as 12,5, while
    // the row's key keeps the stored 125.
    platform::setMachineSetting(L"UserLocale", L"1031");
    auto list = coordinator(L"", false, {L"password"});
    list->addEntry(L"password", {}, 0, L"nested");
    list->addEntry(L"gamma", {}, 0, L"nested");
    list->onModelUpdate();
    // Eleven characters become eleven stars in the key as well as in the text, so neither carries
    // the stored characters.
    EXPECT_EQ(recorder->rows[2], L"/summary/password|***********|***********");
    EXPECT_EQ(recorder->rows[4], L"/summary/gamma|125|12,5");
}

TEST_F(ConfigList, TableFeaturesShowNestedSerializedOrCollected) {
    // Colons separate columns and cells, semicolons separate rows. A column name is also a feature
    // name, which supplies the column's label and the wordings of its cells. The bypass row has an
    // empty second cell, which the three forms treat differently.
    model->setTable(L"papersettings_list", L"papersettings_tray:papersettings_papersize",
                    L"tray1:a4;tray2:a3;tray3:a4;bypass:;");
    model->setPickOne(L"papersettings_papersize", L"a4", {L"a3", L"a4", L"letter"});
    model->setPickOne(L"papersettings_tray", L"tray1", {L"tray1", L"tray2"});
    wordingData.wordings.texts[L"papersettings_papersize"] = L"Paper size";
    wordingData.wordings.texts[L"papersettings_papersize_a4"] = L"A4";
    wordingData.wordings.texts[L"papersettings_papersize_a3"] = L"A3";
    wordingData.wordings.texts[L"papersettings_tray"] = L"Tray";
    const std::wstring at = L"/summary/papersettings_list";

    rowsOf({});
    auto nested = coordinator();
    nested->addEntry(L"papersettings_list", {}, 0, L"nested");
    nested->onModelUpdate();
    // The first two rows, the root and the list's own label, are skipped. The first column's cell
    // becomes a row with its value as the key, and the second column's cell nests below it. tray1
    // has no wording and stays raw; bypass gets no nested row because its paper size is blank.
    const std::vector<std::wstring> rows(recorder->rows.begin() + 2, recorder->rows.end());
    EXPECT_EQ(rows, (std::vector<std::wstring>{
                        at + L"|tray1|Tray: tray1", at + L"/tray1|a4|Paper size: A4",
                        at + L"|tray2|Tray: tray2", at + L"/tray2|a3|Paper size: A3",
                        at + L"|tray3|Tray: tray3", at + L"/tray3|a4|Paper size: A4",
                        at + L"|bypass|Tray: bypass"}));

    auto serialized = coordinator();
    serialized->addEntry(L"papersettings_list", {}, 0, L"serialized");
    serialized->onModelUpdate();
    ASSERT_EQ(recorder->rows.size(), 3u);
    // The whole table becomes one text under the fixed key "value". Here the blank cell keeps its
    // label, so the text ends in "Paper size: " with nothing behind it.
    EXPECT_EQ(recorder->rows[2], at + L"|value|Tray: tray1, Paper size: A4, Tray: tray2, "
                                      L"Paper size: A3, Tray: tray3, Paper size: A4, "
                                      L"Tray: bypass, Paper size: ");

    // Collected: the column's label, its options in option order and each once.
    auto collected = coordinator();
    // The name after the colon selects the column to gather. Its cells are a4, a3, a4 and a blank;
    // option order puts a3 first, and the repeated a4 and the blank are dropped. The label row
    // takes the column's name, while the value row stays under the table's path.
    collected->addEntry(L"papersettings_list", {}, 0, L"collected_by:papersettings_papersize");
    collected->onModelUpdate();
    EXPECT_EQ(recorder->rows,
              (std::vector<std::wstring>{L"|summary|Summary: ",
                                         L"/summary|papersettings_papersize|Paper size: ",
                                         at + L"|value|A3, A4"}));
}

TEST_F(ConfigList, CollectedRangeAndTextColumnsAreSorted) {
    model->setTable(L"marks", L"name:width", L"b:30;a:125;c:4;");
    model->setRange(L"width", L"0", 1);
    auto byRange = coordinator();
    byRange->addEntry(L"marks", {}, 0, L"collected_by:width");
    byRange->onModelUpdate();
    // The stored widths 30, 125 and 4 are ordered as numbers, 4, 30, 125, and shown with one
    // decimal. Ordered as text, 12.5 would come before 3.0.
    EXPECT_EQ(recorder->rows.back(), L"/summary/marks|value|0.4, 3.0, 12.5");
    auto byText = coordinator();
    byText->addEntry(L"marks", {}, 0, L"collected_by:name");
    byText->onModelUpdate();
    // A column name that is no feature of the model is gathered as plain text and sorted as such:
    // b, a, c becomes a, b, c.
    EXPECT_EQ(recorder->rows.back(), L"/summary/marks|value|a, b, c");
}

TEST_F(ConfigList, TheListFileIsReadUntilItDefinesAnEntry) {
    auto list = coordinator(L"local:gui/main/mylist.json");
    list->onModelUpdate();
    // The document defines no entries yet, so only the root's row comes out, and a later update
    // still looks at the file.
    EXPECT_EQ(recorder->rows.size(), 1u);
    // A reference to the stored document, so parsing into it changes what the next update reads.
    Json::Value& document = *storage->getDocument(L"gui/main", L"mylist");
    Json::Reader().parse(R"([
        "duplex",
        {"item": "jobtype", "conditions": ["duplex == longedge", 7], "noblank_only": "yes",
         "children": [{"item": "usercode", "enabled_only": true}]},
        {"item": 5},
        {"item": "usercode", "children": []}
    ])",
                         document);
    list->onModelUpdate();
    const ConfigListEntry& root = list->root();
    // The bare string and the three objects make one entry apiece. The object whose item is a
    // number keeps its place but has an empty name.
    ASSERT_EQ(root.children.size(), 4u);
    const ConfigListEntry& jobtype = *std::next(root.children.begin());
    // noblank_only holds a string instead of a boolean, so it sets no flag; the number 7 among the
    // conditions is passed over likewise.
    EXPECT_EQ(jobtype.flags, 0);
    ASSERT_EQ(jobtype.conditions.size(), 1u);
    EXPECT_EQ(jobtype.conditions[0].name, L"duplex");
    ASSERT_EQ(jobtype.children.size(), 1u);
    EXPECT_EQ(jobtype.children.front().flags, ConfigListEntry::EnabledOnly);
    EXPECT_EQ(std::next(root.children.begin(), 2)->name, L"");
    EXPECT_TRUE(std::next(root.children.begin(), 3)->children.empty());
    // One row for the root and two each for duplex, jobtype, its child usercode and the last
    // usercode make 9; the nameless entry adds none.
    EXPECT_EQ(recorder->rows.size(), 9u);
    // Defined now: the file is not read again.
    document = Json::Value(Json::arrayValue);
    list->onModelUpdate();
    EXPECT_EQ(list->root().children.size(), 4u);
}

TEST_F(ConfigList, OnlyLocalDocumentsOfTheStorageAreListFiles) {
    storage->getTempDocument()["list"] = Json::Value(Json::arrayValue);
    storage->getTempDocument()["list"].append("duplex");
    // temp:.list leads to a filled array, so the list stays empty because of the kind of address
    // and not for want of entries.
    for (const wchar_t* address : {L"temp:.list", L"local:../gui/main/x.json", L"nonsense", L""}) {
        auto list = coordinator(address);
        list->onModelUpdate();
        EXPECT_TRUE(list->root().children.empty()) << address;
    }
}

TEST_F(ConfigList, TheTextFormSkipsTheRootAndIndentsByDepth) {
    auto text = TextComponent::create(L"summary", GeometryRecord{5, 5, 200, 80}, window(), ids,
                                      &wordingData, nullptr, nullptr, false, L"");
    screen.root = text;
    text->show();
    for (bool indent : {true, false}) {
        auto list = coordinator();
        list->setAccessor(std::make_shared<TextListAccessor>(text, indent));
        list->openEntry(L"duplex", {}, 0, L"nested");
        list->addEntry(L"usercode", {}, 0, L"nested");
        list->onModelUpdate();
        wchar_t shown[256] = {};
        GetWindowTextW(text->getHandle(), shown, 256);
        // The root's label is left out, so duplex stands at depth 0. Each level adds two spaces:
        // "Long edge" and "User code: " are at depth 1, TestUser at depth 2 with four. Without
        // indenting, the order and line breaks stay the same.
        EXPECT_EQ(std::wstring(shown),
                  indent ? L"Duplex: \r\n  Long edge\r\n  User code: \r\n    TestUser"
                         : L"Duplex: \r\nLong edge\r\nUser code: \r\nTestUser");
    }
}

TEST_F(ConfigList, TheListViewFormMakesOneRowAFeature) {
    auto view = ListViewComponent::create(
        L"summary", GeometryRecord{5, 5, 200, 80}, window(), reader, ids, &wordingData, storage,
        ListViewComponent::ReportView, {{L"item", 60}, {L"value", 140}});
    screen.root = view;
    view->show();
    auto list = coordinator(L"", true);
    list->setAccessor(std::make_shared<ListViewAccessor>(view));
    list->addEntry(L"duplex", {}, 0, L"serialized");
    list->addEntry(L"usercode", {}, 0, L"serialized");
    list->onModelUpdate();
    // The second refresh replaces the rows instead of adding to them, so the count below stays at
    // 2.
    list->onValueChanged();
    EXPECT_EQ(view->getItemCount(), 2);
    // Label and value share one row that is found by the feature's name, and the label cell has no
    // trailing colon.
    EXPECT_EQ(view->getItemCells(L"duplex"), (std::vector<std::wstring>{L"Duplex", L"Long edge"}));
    EXPECT_EQ(view->getItemCells(L"usercode"),
              (std::vector<std::wstring>{L"User code", L"TestUser"}));
}

TEST_F(ConfigList, TheTreeFormNestsValuesUnderTheirFeature) {
    auto tree = TreeViewComponent::create(L"summary", GeometryRecord{5, 5, 200, 80}, window(),
                                          reader, ids, &wordingData);
    screen.root = tree;
    tree->show();
    auto list = coordinator();
    list->setAccessor(std::make_shared<TreeViewAccessor>(tree));
    list->addEntry(L"duplex", {}, 0, L"nested");
    list->onModelUpdate();
    list->onValueChanged();
    // The three tree items are the root, duplex and its value; the refill by onValueChanged leaves
    // no copies behind.
    EXPECT_EQ(SendMessageW(tree->getHandle(), TVM_GETCOUNT, 0, 0), 3);
}

TEST_F(ConfigList, WithoutAModelTheListStaysEmpty) {
    // Created directly, since the fixture's helper passes its own model.
    auto list = ConfigListCoordinator::create(L"summary", nullptr, window(), &wordingData, storage,
                                              L"", false, {});
    list->setAccessor(recorder);
    list->addEntry(L"duplex", {}, 0, L"nested");
    list->onModelUpdate();
    // Without a model not even the root's row is fed, yet finish is still called, so the accessor
    // sees the update end.
    EXPECT_TRUE(recorder->rows.empty());
    EXPECT_EQ(recorder->finishes, 1);
}

}  // namespace
