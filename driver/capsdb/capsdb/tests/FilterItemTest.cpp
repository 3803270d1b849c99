// Correction, chain and conversion-chain filters over items of the sample model and over
// small test items: what each filter adds, what it passes on, and the cache records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/ChainFilter.h"
#include "driver/capsdb/capsdb/ConversionChainFilter.h"
#include "driver/capsdb/capsdb/CorrectionFilter.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/ItemTestKinds.h"

using testkinds::PlainItem;

namespace {

// Loads the sample model from its two documents and refreshes it once, so that tests start from
// settled values. A document that does not open is reported as a test failure and gives null,
// which is why callers assert the result first.
std::unique_ptr<CapsModel> sampleModel() {
    std::unique_ptr<InnerPsdLoader> model =
        InnerPsdLoader::create(testsupport::readTestdata("sample/models/qivs4536.psd"));
    std::unique_ptr<InnerPsdLoader> inner =
        InnerPsdLoader::create(testsupport::readTestdata("sample/models/innerdata.psd"));
    if (!model || !inner) {
        ADD_FAILURE() << "sample documents do not open";
        return nullptr;
    }
    std::unique_ptr<CapsModel> loaded = CapsModel::loadFromPsd(
        L"QIVS 4536", *model, *inner, static_cast<ReferenceContext*>(nullptr), 1);
    if (loaded) {
        loaded->refreshAll();
    }
    return loaded;
}

// Without a name the list is empty, and an action, link or entry with an empty list applies
// unconditionally.
ConditionList conditions(CapsModel& model, const std::wstring& name = L"",
                         const std::wstring& op = L"==", const std::wstring& value = L"") {
    ConditionList list;
    if (!name.empty()) {
        list.push_back(testkinds::condition(&model, name, op, value));
    }
    return list;
}

std::unique_ptr<CorrectionAction> correction(CapsModel& model, const ConditionValue& value,
                                             ConditionList when = ConditionList()) {
    return std::make_unique<CorrectionAction>(&model, value, std::move(when));
}

// The arguments read as "when the filtered item becomes trigger, set target to value".
std::unique_ptr<ChainLink> link(const std::wstring& trigger, const std::wstring& target,
                                const std::wstring& value, ConditionList when = ConditionList()) {
    return std::make_unique<ChainLink>(trigger, target, value, std::move(when));
}

std::unique_ptr<ConversionEntry> conversion(const std::wstring& target, const std::wstring& type,
                                            ConditionList when = ConditionList()) {
    return std::make_unique<ConversionEntry>(target, type, std::move(when));
}

// Installs a filter made by make(item) over the model's item of that name; answers it.
template <typename Filter, typename Records>
Filter* wrap(CapsModel& model, const std::wstring& name, Records records) {
    // The filter goes over whatever the model currently holds under the name. Wrapping the same
    // name twice therefore stacks the filters, and the last one installed is the outermost.
    std::unique_ptr<Filter> filter =
        Filter::create(name, model.findItem(name), &model, std::move(records));
    EXPECT_TRUE(filter) << narrow(name);
    // The pointer is released before the model gets it, so the local owner does not destroy an
    // installed filter.
    Filter* installed = filter.release();
    model.replaceItem(installed);
    return installed;
}

// The records are move-only, so they cannot be given in an initializer list, which copies its
// elements. They are pushed one by one in argument order.
template <typename List, typename... Records>
List listOf(Records... records) {
    List list;
    (list.push_back(std::move(records)), ...);
    return list;
}

// Looks the item up by name each time, so the answer comes through the filters installed on it.
std::wstring value(CapsModel& model, const std::wstring& name) {
    return model.findItem(name)->currentValue();
}

// Counts refreshes, to see whether a set refreshed the model.
class CountingItem : public PlainItem {
  public:
    using PlainItem::PlainItem;
    // Counts first and then refreshes as a plain item, so the counter changes nothing else in the
    // model.
    bool refresh() override {
        ++refreshes;
        return PlainItem::refresh();
    }
    int refreshes = 0;
};

}  // namespace

// --- the filter base ---

TEST(FilterItem, AnswersEveryQueryAsTheItemItWraps) {
    std::unique_ptr<CapsModel> model = sampleModel();
    ASSERT_TRUE(model);
    CapsItem* duplex = model->findItem(L"duplex");
    // Described before the filter goes on, to have the bare item's answers for comparison.
    const std::shared_ptr<ItemInfo> before = duplex->describe();
    auto* filter = wrap<ChainFilter>(*model, L"duplex", ChainLinkList());

    // The model now hands out the filter under the old name, while the pointer taken earlier still
    // leads to the wrapped item.
    EXPECT_EQ(model->findItem(L"duplex"), filter);
    EXPECT_EQ(filter->asItemAlt(), duplex);
    EXPECT_EQ(filter->asItem(), duplex);
    EXPECT_EQ(filter->key(), L"duplex");
    EXPECT_EQ(filter->name(), L"duplex");
    EXPECT_EQ(filter->category(), L"feature");
    EXPECT_EQ(filter->kindName(), L"pickone");
    EXPECT_EQ(filter->priority(), duplex->priority());
    EXPECT_EQ(filter->currentValue(), L"off");
    EXPECT_TRUE(filter->hasOption(L"longedgeleftortop"));
    const std::shared_ptr<ItemInfo> after = filter->describe();
    EXPECT_EQ(after->name, before->name);
    EXPECT_EQ(after->currentValue, before->currentValue);
    EXPECT_EQ(after->kind, L"pickone");
    EXPECT_EQ(after->choiceCount, before->choiceCount);
    EXPECT_EQ(filter->staticInfo().kind, L"pickone");
    EXPECT_EQ(filter->dataItems().size(), duplex->dataItems().size());
    // What the filter keeps for itself.
    EXPECT_TRUE(filter->isSettable());
    EXPECT_FALSE(filter->makeSettable());
    EXPECT_EQ(filter->optionStaticInfos(), nullptr);
    EXPECT_EQ(filter->dataValueText(0), L"");
    EXPECT_EQ(filter->optionSource(), L"nooption");
    filter->setHidden(false);
    EXPECT_EQ(duplex->isHidden(), before->hidden);  // the filter's own base part took it
}

TEST(FilterItem, IsNotMadeWithoutAnItemOrAModel) {
    CapsModel model;
    PlainItem* item = testkinds::addPlain(model, L"a", L"x");
    // Kept in a variable because create takes the list by reference: std::move alone empties
    // nothing, and a refused create must leave the link in place. The same list is therefore
    // offered again below.
    ChainLinkList links = listOf<ChainLinkList>(link(L"x", L"b", L"y"));
    EXPECT_FALSE(ChainFilter::create(L"a", nullptr, &model, std::move(links)));
    ASSERT_EQ(links.size(), 1u);  // still the caller's
    EXPECT_FALSE(ChainFilter::create(L"a", item, nullptr, std::move(links)));
    CorrectionActionList actions;
    EXPECT_FALSE(CorrectionFilter::create(L"a", nullptr, &model, std::move(actions)));
    ConversionEntryList entries;
    EXPECT_FALSE(ConversionChainFilter::create(L"a", item, nullptr, std::move(entries)));
}

// --- correction ---

TEST(CorrectionFilter, EveryApplicableActionSetsTheValueOnRefreshAndTheLastWins) {
    std::unique_ptr<CapsModel> model = sampleModel();
    ASSERT_TRUE(model);
    // The actions run in list order over the same item. Unconditionally 2 and then 4 pages per
    // sheet are set, so 4 stands. Once the orientation is landscape, the last action applies too
    // and 9 replaces it.
    wrap<CorrectionFilter>(
        *model, L"layout",
        listOf<CorrectionActionList>(
            correction(*model, ConditionValue(L"2pagespersheet", true)),
            correction(*model, ConditionValue(L"4pagespersheet", true)),
            // Absent values never apply, whatever their conditions.
            correction(*model, ConditionValue()),
            correction(*model, ConditionValue(L"9pagespersheet", true),
                       conditions(*model, L"orientation", L"==", L"landscape"))));
    EXPECT_EQ(value(*model, L"layout"), L"1pagepersheet");  // not before a refresh
    model->refreshAll();
    EXPECT_EQ(value(*model, L"layout"), L"4pagespersheet");
    // Changing the orientation does not correct the layout by itself. The following refresh does.
    model->findItem(L"orientation")->setCurrentValue(L"landscape", kSetByCaller);
    model->refreshAll();
    EXPECT_EQ(value(*model, L"layout"), L"9pagespersheet");
}

TEST(CorrectionFilter, SampleLockedPrintFallsBackWithoutSecurePrinting) {
    std::unique_ptr<CapsModel> model = sampleModel();
    ASSERT_TRUE(model);
    // The correction to "normal" applies only while secure printing is off. The first refresh
    // keeps "lockedprint" because the condition fails, and the second replaces it.
    wrap<CorrectionFilter>(*model, L"jobtype",
                           listOf<CorrectionActionList>(correction(
                               *model, ConditionValue(L"normal", true),
                               conditions(*model, L"printer_securityprint", L"==", L"off"))));
    ASSERT_TRUE(model->findItem(L"jobtype")->setCurrentValue(L"lockedprint", kSetByCaller));
    model->refreshAll();
    EXPECT_EQ(value(*model, L"jobtype"), L"lockedprint");
    // The printer's option is forced, so the test does not depend on an ordinary set being
    // accepted for it.
    model->findItem(L"printer_securityprint")->forceCurrentValue(L"off");
    model->refreshAll();
    EXPECT_EQ(value(*model, L"jobtype"), L"normal");
}

// --- chain ---

TEST(ChainFilter, AnAcceptedOrdinarySetFiresTheLinksOfItsValue) {
    std::unique_ptr<CapsModel> model = sampleModel();
    ASSERT_TRUE(model);
    // Only the first link can take effect. The others differ in trigger case, name a missing
    // target or carry a condition that fails, and they must not disturb the first.
    wrap<ChainFilter>(
        *model, L"documentsize",
        listOf<ChainLinkList>(link(L"sra3", L"standardpages_inputtray", L"bypasstray"),
                              link(L"SRA3", L"duplex", L"longedgeleftortop"),
                              link(L"sra3", L"nosuchitem", L"x"),
                              link(L"sra3", L"layout", L"2pagespersheet",
                                   conditions(*model, L"orientation", L"==", L"landscape"))));
    // Looked up after the wrapping, so the sets below go through the filter. A pointer taken
    // earlier would bypass the links.
    CapsItem* size = model->findItem(L"documentsize");
    struct Case {
        const wchar_t* value;
        int mode;
        bool accepted;
        const wchar_t* tray;
    };
    // All cases share one model, and the one that fires stands last: once the tray is bypasstray,
    // the earlier expectations of autotray could no longer hold.
    const Case cases[] = {
        {L"a0", kSetByCaller, false, L"autotray"},  // refused: nothing fires
        {L"sra3", kSetForced, true, L"autotray"},   // forced: nothing fires
        {L"a4", kSetByCaller, true, L"autotray"},   // no link of that value
        {L"sra3", kSetByCaller, true, L"bypasstray"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(size->setCurrentValue(c.value, c.mode), c.accepted) << narrow(c.value);
        EXPECT_EQ(value(*model, L"standardpages_inputtray"), c.tray) << narrow(c.value);
    }
    // The trigger in other letters, the missing target and the failing condition did nothing.
    EXPECT_EQ(value(*model, L"duplex"), L"off");
    EXPECT_EQ(value(*model, L"layout"), L"1pagepersheet");
}

TEST(ChainFilter, ARefusedValueNeitherRefreshesNorFires) {
    CapsModel model;
    auto* counter = new CountingItem(L"counter");
    model.addItem(counter);
    // The range runs from 1 to 999, so "0" is refused and "2" accepted. Both values have a link,
    // which means that only the refusal can keep "collate" off in the first case.
    auto* range = new RangeItem(L"copies", L"feature", L"1", false, -1, DataInfoList(),
                                ConstraintList(), 1, 999, 1, 1);
    model.addItem(range);
    testkinds::addPlain(model, L"collate", L"off");
    wrap<ChainFilter>(
        model, L"copies",
        listOf<ChainLinkList>(link(L"0", L"collate", L"on"), link(L"2", L"collate", L"on")));
    EXPECT_FALSE(model.findItem(L"copies")->setCurrentValue(L"0", kSetByCaller));
    EXPECT_EQ(counter->refreshes, 0);
    EXPECT_EQ(value(model, L"collate"), L"off");
    EXPECT_TRUE(model.findItem(L"copies")->setCurrentValue(L"2", kSetByCaller));
    // One accepted set refreshes the model once. The count was still 0 after the refused one.
    EXPECT_EQ(counter->refreshes, 1);
    EXPECT_EQ(value(model, L"collate"), L"on");
}

TEST(ChainFilter, AReferenceTakesTheItemsValueWhenTheLinkFires) {
    CapsModel model;
    testkinds::addPlain(model, L"source", L"first");
    testkinds::addPlain(model, L"target", L"none");
    testkinds::addPlain(model, L"trigger", L"idle");
    // The model's refresh before the links corrects "source" to "second".
    wrap<CorrectionFilter>(
        model, L"source",
        listOf<CorrectionActionList>(correction(model, ConditionValue(L"second", true),
                                                conditions(model, L"trigger", L"==", L"go"))));
    // The text after "@refitem:" names an item whose value is read when the link fires. Setting
    // "go" first refreshes the model, which corrects "source" from "first" to "second", and only
    // then is the value copied. Reading it earlier would give "first".
    wrap<ChainFilter>(model, L"trigger",
                      listOf<ChainLinkList>(link(L"go", L"target", L"@refitem:source")));
    model.findItem(L"trigger")->setCurrentValue(L"go", kSetByCaller);
    EXPECT_EQ(value(model, L"target"), L"second");
}

TEST(ChainFilter, ChainsCascadeAndACycleEnds) {
    CapsModel model;
    testkinds::addPlain(model, L"a", L"idle");
    testkinds::addPlain(model, L"b", L"idle");
    testkinds::addPlain(model, L"c", L"idle");
    // a=x sets b=y, b=y sets a=z and c=w: b's set of a comes back into a's chain.
    wrap<ChainFilter>(model, L"a",
                      listOf<ChainLinkList>(link(L"x", L"b", L"y"), link(L"z", L"c", L"never")));
    // Setting a to x sends b to y. The links of b then put a to z and c to w, in that order, so a
    // ends on the value that came back and c on "w".
    wrap<ChainFilter>(model, L"b",
                      listOf<ChainLinkList>(link(L"y", L"a", L"z"), link(L"y", L"c", L"w")));
    EXPECT_TRUE(model.findItem(L"a")->setCurrentValue(L"x", kSetByCaller));
    EXPECT_EQ(value(model, L"a"), L"z");
    EXPECT_EQ(value(model, L"b"), L"y");
    EXPECT_EQ(value(model, L"c"), L"w");
    // The filters fire again on the next set.
    EXPECT_TRUE(model.findItem(L"a")->setCurrentValue(L"z", kSetByCaller));
    EXPECT_EQ(value(model, L"c"), L"never");
}

TEST(ChainFilter, ACorrectionAroundAChainEndsWhenTheRefreshComesBack) {
    CapsModel model;
    testkinds::addPlain(model, L"a", L"x");
    auto* counter = new CountingItem(L"counter");
    model.addItem(counter);
    PlainItem* b = testkinds::addPlain(model, L"b", L"idle");
    // Every refresh corrects a to x, which fires the chain, which refreshes the model.
    wrap<ChainFilter>(model, L"a", listOf<ChainLinkList>(link(L"x", L"b", L"y")));
    // The correction is installed second and lies outside the chain, so the value it sets passes
    // through the chain filter and fires the link.
    wrap<CorrectionFilter>(
        model, L"a", listOf<CorrectionActionList>(correction(model, ConditionValue(L"x", true))));
    model.refreshAll();
    // The refresh started by the chain reaches the correction again while it is still at work.
    // That inner visit must not start another round, or the two filters would call each other
    // without end.
    EXPECT_EQ(counter->refreshes, 2);  // the model's own refresh and the chain's
    EXPECT_EQ(b->currentValue(), L"y");
}

// --- conversion chain ---

TEST(ConversionEntry, ConvertsWholeNumbersRoundingHalfAwayFromZero) {
    struct Case {
        const wchar_t* text;
        const wchar_t* type;
        const wchar_t* converted;
    };
    // One inch is 2.54 in the units used here: 850 gives 2159, -1 gives -2.54 and so -3, and 1 the
    // other way gives 0.39 and so 0. The input must fit a signed 32-bit number, but the result may
    // exceed it: 2147483647 gives 5454608463, while 2147483648 is refused. Refused text and
    // unknown type names, matched by letter case, give an empty text.
    const Case cases[] = {
        {L"850", L"inchtomm_round", L"2159"},
        {L"2159", L"mmtoinch_round", L"850"},
        {L"-1", L"inchtomm_round", L"-3"},
        {L"1", L"mmtoinch_round", L"0"},
        {L"127", L"mmtoinch_round", L"50"},
        {L"-127", L"mmtoinch_round", L"-50"},
        {L"0", L"inchtomm_round", L"0"},
        {L"+10", L"inchtomm_round", L"25"},
        {L"2147483647", L"inchtomm_round", L"5454608463"},
        {L"2147483648", L"inchtomm_round", L""},
        {L"85.0", L"inchtomm_round", L""},
        {L"", L"inchtomm_round", L""},
        {L"-", L"inchtomm_round", L""},
        {L"850", L"inchtocm_round", L""},
        {L"850", L"InchToMm_round", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConversionEntry::convert(c.text, c.type), c.converted)
            << narrow(c.text) << " " << narrow(c.type);
    }
}

TEST(ConversionChainFilter, SampleWidthsConvertIntoEachOtherCutToTheTargetsRange) {
    std::unique_ptr<CapsModel> model = sampleModel();
    ASSERT_TRUE(model);
    // The two filters point at each other, so each conversion sets an item that could convert
    // straight back. The cases below show that this does not happen.
    wrap<ConversionChainFilter>(
        *model, L"custompapersize_width_mm",
        listOf<ConversionEntryList>(conversion(L"custompapersize_width_inch", L"mmtoinch_round")));
    wrap<ConversionChainFilter>(
        *model, L"custompapersize_width_inch",
        listOf<ConversionEntryList>(conversion(L"custompapersize_width_mm", L"inchtomm_round")));
    CapsItem* mm = model->findItem(L"custompapersize_width_mm");
    CapsItem* inch = model->findItem(L"custompapersize_width_inch");
    struct Case {
        CapsItem* set;
        const wchar_t* value;
        const wchar_t* mm;
        const wchar_t* inch;
    };
    // Setting 2970 mm gives 1169.29, so 1169 inch. Converting that back would give 2969, yet mm
    // keeps 2970, so the item that was set is not overwritten. Setting 1169 inch directly does
    // give 2969.
    const Case cases[] = {
        {inch, L"850", L"2159", L"850"},
        {mm, L"2970", L"2970", L"1169"},
        {mm, L"900", L"900", L"355"},  // 354 is below the inch minimum
        {inch, L"1169", L"2969", L"1169"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.set->setCurrentValue(c.value, kSetByCaller)) << narrow(c.value);
        EXPECT_EQ(mm->currentValue(), c.mm) << narrow(c.value);
        EXPECT_EQ(inch->currentValue(), c.inch) << narrow(c.value);
    }
    // Defaults convert too.
    EXPECT_TRUE(inch->setDefaultValue(L"1100"));
    EXPECT_EQ(mm->asItem()->defaultValue(), L"2794");
}

TEST(ConversionChainFilter, AboveTheMaximumIsCutAndAnUnknownTypeHandsAnEmptyText) {
    CapsModel model;
    testkinds::addPlain(model, L"source", L"0");
    // The target's maximum of 2970 is what cuts the converted value.
    model.addItem(new RangeItem(L"target", L"feature", L"100", false, -1, DataInfoList(),
                                ConstraintList(), 0, 2970, 1, 10));
    PlainItem* text = testkinds::addPlain(model, L"text", L"before");
    // An unknown type hands over an empty text, which the plain item takes in place of "before".
    // The entry with a missing target is passed over and does not stop the set.
    wrap<ConversionChainFilter>(
        model, L"source",
        listOf<ConversionEntryList>(conversion(L"target", L"inchtomm_round"),
                                    conversion(L"text", L"cm"), conversion(L"missing", L"cm")));
    model.findItem(L"source")->setCurrentValue(L"2000", kSetByCaller);  // 5080 mm/10
    EXPECT_EQ(value(model, L"target"), L"2970");
    EXPECT_EQ(text->currentValue(), L"");
}

TEST(ConversionChainFilter, ARestoredPairKeepsBothValues) {
    CapsModel model;
    testkinds::addPlain(model, L"mm", L"0");
    testkinds::addPlain(model, L"inch", L"0");
    // Each filter converts into the other, as a stored pair of widths would.
    auto* a = wrap<ConversionChainFilter>(
        model, L"mm", listOf<ConversionEntryList>(conversion(L"inch", L"mmtoinch_round")));
    auto* b = wrap<ConversionChainFilter>(
        model, L"inch", listOf<ConversionEntryList>(conversion(L"mm", L"inchtomm_round")));
    // Stored settings come back forced: mm first, then inch with a value of its own.
    a->setCurrentValue(L"2540", kSetForced);
    EXPECT_FALSE(a->isSettable());
    EXPECT_EQ(value(model, L"inch"), L"1000");
    // 999 would convert to 2537 and spoil the restored 2540. The mm filter turns that one
    // conversion away and becomes settable again, so both stored values survive.
    b->setCurrentValue(L"999", kSetForced);
    EXPECT_EQ(value(model, L"mm"), L"2540");
    EXPECT_EQ(value(model, L"inch"), L"999");
    EXPECT_TRUE(a->isSettable());
    EXPECT_TRUE(b->isSettable());
    // An ordinary set converts and leaves both settable.
    a->setCurrentValue(L"254", kSetByCaller);
    EXPECT_EQ(value(model, L"inch"), L"100");
    EXPECT_TRUE(a->isSettable() && b->isSettable());
    // A forced set that is not converted back; a refresh makes the item settable again.
    a->setCurrentValue(L"508", kSetForced);
    EXPECT_FALSE(a->isSettable());
    a->refresh();
    EXPECT_TRUE(a->isSettable());
}

TEST(ConversionChainFilter, FailingConditionsChangeNothingAndNoEntriesLeaveItSettable) {
    CapsModel model;
    testkinds::addPlain(model, L"unit", L"mm");
    testkinds::addPlain(model, L"inch", L"0");
    testkinds::addPlain(model, L"lone", L"0");
    // The only entry depends on "lone" being 1, and it is 0, so the forced set below converts
    // nothing.
    auto* mm = wrap<ConversionChainFilter>(
        model, L"unit",
        listOf<ConversionEntryList>(
            conversion(L"inch", L"mmtoinch_round", conditions(model, L"lone", L"==", L"1"))));
    // A filter with no entries has no partner to protect itself from, so a forced set leaves it
    // settable.
    auto* lone = wrap<ConversionChainFilter>(model, L"lone", ConversionEntryList());
    mm->setCurrentValue(L"254", kSetForced);
    EXPECT_EQ(value(model, L"inch"), L"0");
    // The entry that did not report counts as a settable target, so the filter stays unset.
    EXPECT_FALSE(mm->isSettable());
    lone->setCurrentValue(L"5", kSetForced);
    EXPECT_TRUE(lone->isSettable());
}

// --- cache records ---

TEST(FilterItem, FiltersWriteAndReadBackTheirRecords) {
    CapsModel model;
    testkinds::addPlain(model, L"a", L"x");
    wrap<ChainFilter>(model, L"a",
                      listOf<ChainLinkList>(
                          link(L"x", L"b", L"@refitem:c", conditions(model, L"c", L"!=", L"off"))));
    // Three filters are stacked on one item: the chain innermost, the correction over it and the
    // conversion outermost.
    wrap<CorrectionFilter>(
        model, L"a",
        listOf<CorrectionActionList>(
            correction(model, ConditionValue(L"y", true), conditions(model, L"b", L"==", L"on")),
            correction(model, ConditionValue())));
    wrap<ConversionChainFilter>(
        model, L"a",
        listOf<ConversionEntryList>(
            conversion(L"b", L"inchtomm_round", conditions(model, L"c", L"==", L"1"))));
    SsdStream written;
    // Steps inwards one filter at a time. An item that is not a filter answers itself from
    // asItemAlt, which ends the loop before the plain item is written.
    for (CapsItem* filter = model.findItem(L"a"); filter != filter->asItemAlt();
         filter = filter->asItemAlt()) {
        filter->writeTo(written);
    }
    // Written outermost first; each read back over a fresh model's item.
    CapsModel copy;
    testkinds::addPlain(copy, L"a", L"x");
    SsdStream bytes;
    // The bytes go into a second stream, so that reading starts at the beginning and the written
    // one stays whole for the comparison.
    bytes.assign(written.bytes());
    std::vector<std::unique_ptr<CapsItem>> read;
    std::wstring keyword;
    using Reader = std::unique_ptr<CapsItem> (*)(SsdStream&, CapsModel*, ReferenceContext*);
    // The order matches the writing, outermost first, and it fixes the indexes used on the read
    // list below. The keywords are part of the record and must match letter for letter, spelling
    // included.
    const std::pair<const wchar_t*, Reader> readers[] = {
        {L"conversionchainfilter", &ConversionChainFilter::read},
        {L"correctfileter", &CorrectionFilter::read},
        {L"chainfilter", &ChainFilter::read},
    };
    for (const auto& [expected, reader] : readers) {
        // The keyword is taken off the stream here, because the readers start right after it.
        ASSERT_TRUE(bytes.readString(keyword));
        EXPECT_EQ(keyword, expected);
        std::unique_ptr<CapsItem> filter = reader(bytes, &copy, nullptr);
        ASSERT_TRUE(filter) << narrow(expected);
        read.push_back(std::move(filter));
    }
    EXPECT_TRUE(bytes.atEnd());
    // Each wrote what the original wrote.
    SsdStream again;
    for (auto& filter : read) {
        // The filters are detached first, so destroying them does not take the model's item along.
        // It also means that writeTo has to work without a wrapped item.
        static_cast<FilterItem*>(filter.get())->setWrapped(nullptr);  // copy's item stays
        filter->writeTo(again);
    }
    // Equal bytes show that no part of the records was lost, while the checks below make sure that
    // the fields landed where they belong.
    EXPECT_EQ(again.bytes(), written.bytes());
    auto* chain = dynamic_cast<ChainFilter*>(read[2].get());
    ASSERT_TRUE(chain && chain->links().size() == 1);
    // The reference is stored as text and not resolved, so it can still be read when a link fires.
    EXPECT_EQ(chain->links()[0]->value(), L"@refitem:c");
    EXPECT_EQ(chain->links()[0]->conditions()[0]->op(), L"!=");
    auto* corrections = dynamic_cast<CorrectionFilter*>(read[1].get());
    ASSERT_TRUE(corrections && corrections->actions().size() == 2);
    EXPECT_EQ(corrections->actions()[0]->valueText(), ConditionValue(L"y", true));
    // An absent value must come back as absent and not as an empty text, or an action that never
    // applies would start to clear the item.
    EXPECT_EQ(corrections->actions()[1]->valueText(), ConditionValue());
}

TEST(FilterItem, EveryCutOfARecordReadsWithoutHarm) {
    CapsModel model;
    testkinds::addPlain(model, L"a", L"x");
    auto* chain = wrap<ChainFilter>(
        model, L"a",
        listOf<ChainLinkList>(link(L"x", L"b", L"y", conditions(model, L"c", L"==", L"1"))));
    SsdStream written;
    chain->writeTo(written);
    // The cuts run from no bytes up to and including the full length, so the complete record is
    // tried as well.
    for (size_t cut = 0; cut <= written.bytes().size(); ++cut) {
        SsdStream bytes;
        bytes.assign(std::vector<BYTE>(written.bytes().begin(), written.bytes().begin() + cut));
        std::wstring keyword;
        // The result is ignored on purpose: the shortest cuts end inside the keyword, and the
        // reader must cope with such a stream too.
        bytes.readString(keyword);
        std::unique_ptr<CapsItem> filter = ChainFilter::read(bytes, &model, nullptr);
        if (filter) {
            // Only a record cut after its name finds the item.
            EXPECT_EQ(filter->asItemAlt(), model.findItem(L"a")) << cut;
            // Detached before the filter goes out of scope, since the model's item is needed for
            // the next cut.
            static_cast<FilterItem*>(filter.get())->setWrapped(nullptr);
        }
    }
}
