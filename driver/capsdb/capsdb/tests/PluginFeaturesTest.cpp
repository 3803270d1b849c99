// Hook entries over the test hook module: initialisation, the feature list, descriptions and
// their conversion, the items built from the list, and chains a module gets wrong.
#include <cstring>

#include "common/include/HookRecords.h"
#include "common/include/HostBlocks.h"
#include "driver/capsdb/capsdb/PickOneInfo.h"
#include "driver/capsdb/capsdb/PluginFeatureRecord.h"
#include "driver/capsdb/capsdb/PluginPickOneItem.h"
#include "driver/capsdb/capsdb/PluginRangeItem.h"
#include "driver/capsdb/capsdb/PluginStringItem.h"
#include "driver/capsdb/capsdb/PluginTableItem.h"
#include "driver/capsdb/capsdb/RangeInfo.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/StringLimitInfo.h"
#include "driver/capsdb/capsdb/TableInfo.h"
#include "driver/capsdb/capsdb/tests/PluginFixture.h"

namespace cdbtest {
namespace {

using Names = std::vector<std::wstring>;

TEST(HookRecordTags, EveryTagSpellsItsNameInMemory) {
    const struct {
        uint32_t tag;
        const char* name;
    } cases[] = {
        {kHookTagInfo, "INFO"},      {kHookTagItem, "ITEM"},       {kHookTagPick, "PICK"},
        {kHookTagDataValue, "DVAL"}, {kHookTagString, "STRN"},     {kHookTagRange, "RANG"},
        {kHookTagTable, "TABL"},     {kHookTagConstraint, "CONS"}, {kHookTagCondition, "COND"}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::memcmp(&c.tag, c.name, 4), 0) << c.name;
    }
}

// Records a module got wrong, read directly.
TEST(HookRecordReader, ARecordOfAnotherKindCountsAsMissing) {
    // One valid range record is offered under four kind names. It is accepted only as "range"; for
    // the others its tag does not fit, or the kind is unknown, and the reader answers null.
    HookRange_S range{kHookTagRange, {0, 9, 1, 1}};
    EXPECT_EQ(HookRecordReader::readKindRecord(L"string", &range), nullptr);
    EXPECT_EQ(HookRecordReader::readKindRecord(L"table", &range), nullptr);
    EXPECT_NE(HookRecordReader::readKindRecord(L"range", &range), nullptr);
    EXPECT_EQ(HookRecordReader::readKindRecord(L"slider", &range), nullptr);
    // An ITEM with another tag leaves the description as it was.
    HookItem_S item{};
    item.tag = kHookTagInfo;
    // Set so that a reader that skipped the tag check would show up in the result.
    item.currentValue = L"x";
    ItemInfo info;
    HookRecordReader::readItem(&item, info);
    EXPECT_EQ(info.currentValue, L"");
}

// Two chains are broken in different ways. The conditions run first, second, first again, and
// reading stops after two. The constraint is followed by a record with the PICK tag, which ends
// that chain after one. Null texts inside the records are read as empty.
TEST(HookRecordReader, AConstraintChainEndsAtALoopOrAForeignRecord) {
    HookCondition_S second{kHookTagCondition, nullptr, L"b", nullptr, L"=="};
    HookCondition_S first{kHookTagCondition, &second, nullptr, L"v", nullptr};
    // Closes the loop. It has to be done afterwards, because first already needed the address of
    // second.
    second.next = &first;
    HookConstraint_S foreign{kHookTagPick, nullptr, 1, nullptr};
    HookConstraint_S cons{kHookTagConstraint, &foreign, 1, &first};
    ConstraintInfoList list = HookRecordReader::readConstraints(&cons);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->conditions.size(), 2u);
    EXPECT_EQ(list[0]->conditions[0]->matchedName, L"");
    EXPECT_EQ(list[0]->conditions[0]->matchedValue, L"v");
    EXPECT_EQ(list[0]->conditions[1]->matchedValue, L"");
    EXPECT_EQ(list[0]->conditions[1]->op, L"==");
}

class PluginFeaturesTest : public PluginFixture {
  protected:
    // Names in the order of the model's list, with repeats kept, so a comparison checks order and
    // count as well.
    Names itemNames() {
        Names names;
        for (CapsItem* item : model->itemList()) {
            names.push_back(item->name());
        }
        return names;
    }
};

// Without initialisation the entry answers by itself: a null description, an empty value and 0.
// Building still succeeds and adds no items. The event count at the end proves that the module was
// not called for any of this.
TEST_F(PluginFeaturesTest, ANeverInitialisedEntrySendsNoEvent) {
    start(kEveryKindTable, false);
    EXPECT_TRUE(build());
    EXPECT_TRUE(model->itemList().empty());
    EXPECT_EQ(entry->describe(L"stamp"), nullptr);
    EXPECT_EQ(entry->currentValue(L"stamp"), L"");
    EXPECT_EQ(entry->offer(L"stamp", L"none"), 0);
    EXPECT_EQ(entry->resolve(L"stamp"), 0);
    EXPECT_EQ(host->totalEvents(), 0);
}

// Host blocks whose database callbacks answer fixed pointers.
struct DatabaseHost {
    // The addresses are mere marks to compare later. No object lies behind them, so they may be
    // passed on but not read through.
    static LangDB* lang(void*, LPCWSTR) { return reinterpret_cast<LangDB*>(0x1000); }
    static PaperDB* paper(void*, LPCWSTR, const HostCallbacks*) {
        return reinterpret_cast<PaperDB*>(0x2000);
    }
};

// Initialisation needs a database and reaches the module once. The databases the module is given
// come from the callbacks in the printer info block.
TEST_F(PluginFeaturesTest, InitialisationIsSentOnceWithTheHostsDatabases) {
    start(kEveryKindTable, false);
    // Zeroed first, so the callbacks that are not set below are null.
    CDB_PrinterInfoAccess_S block{};
    block.getLangDB = &DatabaseHost::lang;
    block.getPaperDB = &DatabaseHost::paper;
    const PrinterInfoAdapter printerInfo(&block);
    EXPECT_FALSE(entry->initialize(nullptr, L"QIVS 4536", printerInfo));
    EXPECT_EQ(host->count(kHookInitialize), 0);

    // False does not mean failure here: the event was sent and the entry is initialised. The
    // result is true when the entry had already been initialised before the call, as the repeated
    // call shows.
    EXPECT_FALSE(entry->initialize(&database, L"QIVS 4536", printerInfo));
    EXPECT_TRUE(entry->initialized);
    EXPECT_EQ(host->langDB(), reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(host->paperDB(), reinterpret_cast<void*>(0x2000));
    EXPECT_TRUE(entry->initialize(&database, L"QIVS 4536", printerInfo));
    EXPECT_EQ(host->count(kHookInitialize), 1);
    // Resetting the entry also ends the module's side, not just the flag in the entry.
    entry->reset();
    EXPECT_FALSE(host->moduleInitialized());
}

// Covers the four known kinds and one unknown kind. "slider" makes no item and does not make the
// build fail; the others keep the order of the list.
TEST_F(PluginFeaturesTest, EveryKnownKindBecomesAnItemOfItsKind) {
    start(R"({"features": [
      {"name": "p", "default": "a", "kind": "pickone", "priority": 9, "hidden": 1, "resettable": 1},
      {"name": "s", "default": "x", "kind": "string", "hidden": 2, "resettable": 2},
      {"name": "r", "default": "1", "kind": "range"},
      {"name": "t", "default": "", "kind": "table"},
      {"name": "slider", "default": "1", "kind": "slider"}]})");
    EXPECT_TRUE(build());
    EXPECT_EQ(itemNames(), (Names{L"p", L"s", L"r", L"t"}));
    EXPECT_NE(dynamic_cast<PluginPickOneItem*>(item(L"p")), nullptr);
    EXPECT_NE(dynamic_cast<PluginStringItem*>(item(L"s")), nullptr);
    EXPECT_NE(dynamic_cast<PluginRangeItem*>(item(L"r")), nullptr);
    EXPECT_NE(dynamic_cast<PluginTableItem*>(item(L"t")), nullptr);
    PluginItem* p = item(L"p");
    EXPECT_EQ(p->category(), L"feature");
    EXPECT_EQ(p->defaultValue(), L"a");
    EXPECT_EQ(p->priority(), 9);
    EXPECT_TRUE(p->isHidden());
    EXPECT_TRUE(p->isResettable());
    EXPECT_EQ(p->kindName(), L"pickone");
    EXPECT_EQ(p->entry(), entry.get());
    // Only a word of 1 counts.
    EXPECT_FALSE(item(L"s")->isHidden());
    EXPECT_FALSE(item(L"s")->isResettable());
    // The list went back, also for the feature that made no item.
    EXPECT_EQ(host->count(kHookListFeatures), 1);
    // One release returns the whole list; features are not handed back one by one.
    EXPECT_EQ(host->count(kHookReleaseRecord), 1);
}

// An empty list is a success, and it is released like any other. False is the answer when the
// model or the entry is missing.
TEST_F(PluginFeaturesTest, AModuleWithoutFeaturesAddsNothingAndGetsTheEmptyListBack) {
    start(R"({"features": []})");
    EXPECT_TRUE(build());
    EXPECT_TRUE(model->itemList().empty());
    EXPECT_EQ(host->count(kHookListFeatures), 1);
    EXPECT_EQ(host->count(kHookReleaseRecord), 1);
    EXPECT_FALSE(PluginItems::build(nullptr, entry.get()));
    EXPECT_FALSE(PluginItems::build(model.get(), nullptr));
}

// The model's own item is added before the build. The feature does not replace it: both appear in
// the list, and a lookup by name still returns the first.
TEST_F(PluginFeaturesTest, AFeatureNamedLikeAModelItemIsListedButNotFoundByName) {
    auto* own = new StorageItem(L"orientation", L"feature", L"portrait");
    model->addItem(own);
    start(R"({"features": [{"name": "orientation", "default": "up", "kind": "pickone"}]})");
    EXPECT_TRUE(build());
    EXPECT_EQ(itemNames(), (Names{L"orientation", L"orientation"}));
    EXPECT_EQ(model->findItem(L"orientation"), own);
}

// Plug-in items belong to the module that offers them and do not survive the stream. After reading
// a model back, they have to be built again from an entry.
TEST_F(PluginFeaturesTest, AModelReadBackFromItsStreamHasNoPluginItems) {
    model->addItem(new StorageItem(L"psdversion", L"attribute", L"1.0"));
    start(kEveryKindTable);
    ASSERT_TRUE(build());
    // One stored item plus the four that the table adds.
    ASSERT_EQ(model->itemList().size(), 5u);
    SsdStream written;
    model->writeSsd(&written);
    SsdStream stream;
    stream.assign(written.bytes());
    std::unique_ptr<CapsModel> back = CapsModel::readSsd(stream, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->itemList().size(), 1u);
    EXPECT_EQ(back->itemList()[0]->name(), L"psdversion");
}

// The entry keeps no description between calls: two requests cause two fetches and two releases,
// even for the same feature.
TEST_F(PluginFeaturesTest, EachDescriptionIsFetchedAndHandedBackAnew) {
    start(kEveryKindTable);
    EXPECT_NE(entry->describe(L"stamp"), nullptr);
    EXPECT_NE(entry->describe(L"stamp"), nullptr);
    EXPECT_EQ(host->count(kHookDescribeFeature), 2);
    EXPECT_EQ(host->count(kHookReleaseRecord), 2);
    // No record: only the name, and the null answer is handed back too.
    std::shared_ptr<ItemInfo> unknown = entry->describe(L"nosuchfeature");
    ASSERT_NE(unknown, nullptr);
    // The name comes from the request, since there was no record to read it from. The caller gets
    // a description without a kind, not null.
    EXPECT_EQ(unknown->name, L"nosuchfeature");
    EXPECT_EQ(unknown->kind, L"");
    EXPECT_EQ(unknown->kindData, nullptr);
    EXPECT_EQ(host->count(kHookReleaseRecord), 3);
}

// Follows one description down through its nested records: the item, its constraints with their
// conditions, the options, and the options' own constraints and data values.
TEST_F(PluginFeaturesTest, APickoneDescriptionCarriesOptionsValuesAndConstraints) {
    start(kEveryKindTable);
    std::shared_ptr<ItemInfo> info = entry->describe(L"stamp");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, L"stamp");
    EXPECT_EQ(info->currentValue, L"draft");
    EXPECT_EQ(info->kind, L"pickone");
    EXPECT_EQ(info->choiceCount, 3);
    EXPECT_FALSE(info->disabled);
    EXPECT_FALSE(info->hidden);
    ASSERT_EQ(info->constraintInfos.size(), 1u);
    EXPECT_FALSE(info->constraintInfos[0]->active);  // its word is 2
    // This reference points into the description, as do the option references below, so info has
    // to stay alive while they are used.
    const ConditionInfoList& conditions = info->constraintInfos[0]->conditions;
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[0]->matchedName, L"duplex");
    EXPECT_EQ(conditions[0]->matchedValue, L"off");
    EXPECT_EQ(conditions[0]->op, L"!=");
    EXPECT_EQ(conditions[1]->matchedName, L"a");

    auto* pickone = dynamic_cast<PickOneInfo*>(info->kindData.get());
    ASSERT_NE(pickone, nullptr);
    ASSERT_EQ(pickone->options.size(), 3u);
    const OptionInfo& draft = *pickone->options[0];
    EXPECT_EQ(draft.name, L"draft");
    EXPECT_EQ(draft.displayText, L"Draft");
    EXPECT_EQ(draft.dataValueTexts, (Names{L"d1", L"d2"}));
    EXPECT_FALSE(draft.disabled);
    EXPECT_FALSE(draft.locked);
    // The disabled mark and the active constraint belong to this option alone; the item and the
    // first option are not disabled.
    const OptionInfo& secret = *pickone->options[1];
    EXPECT_TRUE(secret.disabled);
    ASSERT_EQ(secret.constraintInfos.size(), 1u);
    EXPECT_TRUE(secret.constraintInfos[0]->active);
    EXPECT_EQ(secret.constraintInfos[0]->conditions[0]->matchedValue, L"mono");
}

// Each kind has its own class behind kindData, so the cast checks the kind as well as giving
// access to the fields.
TEST_F(PluginFeaturesTest, StringRangeAndTableRecordsBecomeTheirDescriptions) {
    start(kEveryKindTable);
    // The shared pointer has to stay in scope, because limit points to data owned by the
    // description.
    std::shared_ptr<ItemInfo> label = entry->describe(L"label");
    auto* limit = dynamic_cast<StringLimitInfo*>(label->kindData.get());
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->min, 2);
    EXPECT_EQ(limit->max, 5);
    EXPECT_EQ(limit->charType, L"alphabet");
    EXPECT_TRUE(limit->reservedFlag);
    EXPECT_FALSE(limit->required);  // its word is 2

    std::shared_ptr<ItemInfo> darkness = entry->describe(L"darkness");
    auto* range = dynamic_cast<RangeInfo*>(darkness->kindData.get());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min, 0);
    EXPECT_EQ(range->max, 100);
    EXPECT_EQ(range->step, 5);
    EXPECT_EQ(range->magnification, 10);

    std::shared_ptr<ItemInfo> codes = entry->describe(L"codes");
    auto* table = dynamic_cast<TableInfo*>(codes->kindData.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->minRows, 1);
    EXPECT_EQ(table->maxRows, 2);
    EXPECT_EQ(table->columnText, L"");
    EXPECT_TRUE(table->flag);
}

// The two records form a chain that runs back into itself. Each is taken once and reading stops at
// the repeat, both when the list is read directly and when items are built from it.
TEST_F(PluginFeaturesTest, ALoopingFeatureListEndsAtTheFirstRecordSeenAgain) {
    start(R"({"loopFeatures": true, "features": [
      {"name": "a", "default": "1", "kind": "range"},
      {"name": "b", "default": "2", "kind": "range"}]})");
    std::vector<PluginFeatureRecord> records = PluginFeatureRecord::readAll(*entry);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].name, L"b");
    EXPECT_TRUE(build());
    EXPECT_EQ(itemNames(), (Names{L"a", L"b"}));
}

// Null is treated differently by field. A feature without a name is dropped while reading, a null
// default becomes an empty text, and a null kind becomes an empty kind that matches no item class.
TEST_F(PluginFeaturesTest, NullTextsMakeNoItemOrReadAsEmpty) {
    start(R"({"features": [
      {"name": null, "default": "1", "kind": "range"},
      {"name": "nodefault", "default": null, "kind": "table"},
      {"name": "nokind", "default": "1", "kind": null},
      {"name": "unresolved", "default": "@refitem:nosuchitem", "kind": "range"}]})");
    std::vector<PluginFeatureRecord> records = PluginFeatureRecord::readAll(*entry);
    // Four features go in and the nameless one is gone, so index 0 is "nodefault", 1 is "nokind"
    // and 2 is "unresolved".
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].defaultText, L"");
    EXPECT_EQ(records[1].kind, L"");
    EXPECT_TRUE(build());
    // A default that names no value makes no item either.
    EXPECT_EQ(itemNames(), (Names{L"nodefault"}));
}

TEST_F(PluginFeaturesTest, AMissingOrLoopingKindRecordIsReadSafely) {
    // The first feature names a kind but sends no record for it. The second has an option chain
    // that loops and an option whose texts are null.
    start(R"({"features": [
      {"name": "label", "default": "", "kind": "string", "noKindRecord": true},
      {"name": "loop", "default": "a", "kind": "pickone", "loopOptions": true,
       "options": [{"name": "a"}, {"name": null, "text": null}]}]})");
    EXPECT_TRUE(build());
    std::shared_ptr<ItemInfo> label = entry->describe(L"label");
    EXPECT_EQ(label->kind, L"string");
    EXPECT_EQ(label->kindData, nullptr);
    // Without the limits from the kind record, this item refuses the value, and force does not
    // change that.
    EXPECT_FALSE(item(L"label")->acceptsValue(L"abc"));
    EXPECT_FALSE(item(L"label")->setCurrentValue(L"abc", kSetForced));

    std::shared_ptr<ItemInfo> loop = entry->describe(L"loop");
    auto* options = dynamic_cast<PickOneInfo*>(loop->kindData.get());
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->options.size(), 2u);
    // An option with a null name is kept with empty texts, unlike a feature with a null name,
    // which is dropped from the list.
    EXPECT_EQ(options->options[1]->name, L"");
    EXPECT_EQ(options->options[1]->displayText, L"");
}

}  // namespace
}  // namespace cdbtest
