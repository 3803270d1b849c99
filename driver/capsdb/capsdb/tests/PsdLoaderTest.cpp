// The model-document reader on small documents: the attribute rules, the item kinds, options,
// constraints, limits, the inner document and the passes after reading.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/OrbisPoeItem.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PsdLoader.h"
#include "driver/capsdb/capsdb/RangeItem.h"
#include "driver/capsdb/capsdb/ReferenceContext.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "platform/testing/Recorder.h"

namespace {

// Each loading test writes a few item elements, has them wrapped into a model document and read
// together with an inner document, then looks up the resulting items by name. The helpers below
// build the XML and turn options and conditions into plain values that can be compared in one
// step. Two parsing rules, for expressions and priorities, are also tested directly on PsdLoader.
// A rejected item normally leaves the model valid and is just absent from it, so the tests check
// the model first and the item afterwards. This root is the inner document for tests that need
// none, because loading takes both.
const char kNoInner[] = "<innerpsd/>";

// The model of id "M" of a document holding the given item elements.
std::unique_ptr<CapsModel> load(const std::string& items, const std::string& inner = kNoInner,
                                const std::wstring& modelId = L"M") {
    // The id in the document is fixed to M. The modelId argument changes only the id that is asked
    // for, so another value there tests a lookup that finds no model element.
    std::unique_ptr<InnerPsdLoader> document =
        InnerPsdLoader::create("<psd version='1.2'><model id='M'>" + items + "</model></psd>");
    std::unique_ptr<InnerPsdLoader> innerDocument = InnerPsdLoader::create(inner);
    if (!document || !innerDocument) {
        // ASSERT macros need a function returning void, so the failure is recorded here and null
        // is returned for the caller's own ASSERT_TRUE to stop on.
        ADD_FAILURE() << "fixture documents do not open";
        return nullptr;
    }
    // The null argument means that there is no reference context, and 0 is the customized flag.
    return CapsModel::loadFromPsd(modelId, *document, *innerDocument, nullptr, 0);
}

// Gives null both for a missing item and for one of another kind, so a non-null result proves the
// name and the kind together.
PickOneItem* pickOne(CapsModel& model, const std::wstring& name) {
    return dynamic_cast<PickOneItem*>(model.findItem(name));
}

// Keeps the order of the item's options, which several tests compare as well as the names.
std::vector<std::wstring> optionNames(const PickOneItem& item) {
    std::vector<std::wstring> names;
    for (PoeItem* option : item.copyOptions()) {
        names.push_back(option->name());
    }
    return names;
}

// Holds the three parts of a condition by value, so whole lists can be compared with == and
// written as literals.
struct ConditionText {
    std::wstring name;
    std::wstring op;
    std::wstring value;
    bool operator==(const ConditionText& o) const {
        return name == o.name && op == o.op && value == o.value;
    }
};

std::vector<ConditionText> conditionsOf(const Constraint& constraint) {
    std::vector<ConditionText> texts;
    for (const auto& condition : constraint.conditions()) {
        texts.push_back({condition->name(), condition->op(), condition->value()});
    }
    return texts;
}

// A pickone element with the given options (no children).
std::string pickOneItem(const std::string& name, const std::string& attributes,
                        std::initializer_list<const char*> options) {
    std::string xml = "<item name='" + name + "' type='pickone' " + attributes + ">";
    for (const char* option : options) {
        xml += std::string("<pickone name='") + option + "'/>";
    }
    return xml + "</item>";
}

}  // namespace

// An expression is cut at single space characters and needs two of them. The first two pieces are
// name and operator, and the value runs up to the next space or the end.
TEST(PsdLoader, ExpressionGrammar) {
    struct Case {
        const wchar_t* expression;
        bool made;
        ConditionText parts;
    };
    // In 'a  == b' the second space closes an empty operator at once, so '==' becomes the value.
    // 'a == ' has its two spaces and is accepted with an empty value, while 'a ==b' has one and is
    // refused. A tab is ordinary text: it separates nothing in front of the operator and stays
    // inside the value 'b\tc'.
    const Case cases[] = {
        {L"duplex == off", true, {L"duplex", L"==", L"off"}},
        {L"a == b c", true, {L"a", L"==", L"b"}},
        {L"a == b c d", true, {L"a", L"==", L"b"}},
        {L"a==b", false, {}},
        {L"a ==b", false, {}},
        {L"a  == b", true, {L"a", L"", L"=="}},
        {L"a == ", true, {L"a", L"==", L""}},
        {L"a\t== b", false, {}},
        {L"a == b\tc", true, {L"a", L"==", L"b\tc"}},
        {L"@base_pickoneelement:x,+y != plain",
         true,
         {L"@base_pickoneelement:x,+y", L"!=", L"plain"}},
        {L"", false, {}},
    };
    for (const Case& c : cases) {
        ConditionText parts;
        EXPECT_EQ(PsdLoader::splitExpression(c.expression, parts.name, parts.op, parts.value),
                  c.made)
            << narrow(c.expression);
        // The parts are compared only after a successful split; what a refused expression leaves
        // in them is not fixed by this test.
        if (c.made) {
            EXPECT_TRUE(parts == c.parts) << narrow(c.expression) << " -> " << narrow(parts.name)
                                          << "|" << narrow(parts.op) << "|" << narrow(parts.value);
        }
    }
}

TEST(PsdLoader, PriorityAndFlagTexts) {
    struct Case {
        const wchar_t* priority;  // null: absent
        int32_t expected;
    };
    // A priority is read from its leading number: '12ab' gives 12, leading spaces and a sign are
    // accepted, and text without a number gives 0. A value too large for 32 bits stops at
    // 2147483647. Only a missing attribute gives -1, which keeps it apart from an empty one.
    const Case cases[] = {
        {nullptr, -1}, {L"", 0},   {L"12ab", 12}, {L"-3", -3},
        {L"  7", 7},   {L"+5", 5}, {L"x1", 0},    {L"99999999999", 2147483647},
    };
    // Reading a priority needs no context, so a loader made with null is enough.
    PsdLoader loader(nullptr);
    for (const Case& c : cases) {
        XmlNode node(L"item");
        if (c.priority) {
            node.addAttribute(L"priority", c.priority);
        }
        EXPECT_EQ(loader.readPriority(node), c.expected)
            << (c.priority ? narrow(c.priority) : std::string("absent"));
    }

    // The hidden flag is set by the exact text 'yes' alone; a capital letter or 'true' leaves the
    // item visible.
    std::unique_ptr<CapsModel> model = load(pickOneItem("a", "default='x' hidden='yes'", {"x"}) +
                                            pickOneItem("b", "default='x' hidden='Yes'", {"x"}) +
                                            pickOneItem("c", "default='x' hidden='true'", {"x"}));
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->findItem(L"a")->isHidden());
    EXPECT_FALSE(model->findItem(L"b")->isHidden());
    EXPECT_FALSE(model->findItem(L"c")->isHidden());
}

TEST(PsdLoader, ItemKindsAndStorageItems) {
    // Category 'attribute' decides before the type does: vendor says pickone and has no options,
    // yet it is kept as a storage item. The last two items have a valid default and option, so
    // their type, unknown or missing, is the reason they are skipped.
    std::unique_ptr<CapsModel> model = load(
        "<item name='vendor' category='attribute' type='pickone' default='Velmo' priority='9'/>"
        "<item name='blank' category='attribute'/>"
        "<item name='t' category='feature' type='table' default='x'/>"
        "<item name='s' category='feature' type='storage' default='x'/>"
        "<item name='n' category='feature' type='pickonenoreset' default='x'>"
        "<pickone name='x'/></item>"
        "<item name='none' category='feature' default='x'><pickone name='x'/></item>");
    ASSERT_TRUE(model);
    CapsItem* vendor = model->findItem(L"vendor");
    ASSERT_NE(vendor, nullptr);
    EXPECT_EQ(vendor->kindName(), L"attribute");
    EXPECT_EQ(vendor->currentValue(), L"Velmo");
    // The element says 9, but the priority of an attribute item is not taken from it.
    EXPECT_EQ(vendor->priority(), 0);
    ASSERT_NE(model->findItem(L"blank"), nullptr);
    // A missing default gives an empty value instead of dropping the item.
    EXPECT_EQ(model->findItem(L"blank")->currentValue(), L"");
    for (const wchar_t* skipped : {L"t", L"s", L"n", L"none"}) {
        EXPECT_EQ(model->findItem(skipped), nullptr) << narrow(skipped);
    }
    // No item element declares this one. Its value is the version of the psd root, which the load
    // helper sets to 1.2.
    CapsItem* version = model->findItem(L"psdversion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->currentValue(), L"1.2");
}

TEST(PsdLoader, PickOneDefaultMustNameAnOption) {
    struct Case {
        const char* attributes;
        bool kept;
    };
    // A plain default must equal an option name, including case, so 'A4' does not match a4. Of the
    // two '@' forms, the @measure one that lists option names is kept and the @refitem one is not.
    const Case cases[] = {
        {"default='letter'", true},
        {"default='legal'", false},
        {"", false},
        {"default='A4'", false},
        {"default='@refitem:other'", false},
        {"default='@measure:a4,letter'", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CapsModel> model =
            load(pickOneItem("size", c.attributes, {"a4", "letter"}));
        // Dropping the only declared item does not make the load fail.
        ASSERT_TRUE(model);
        PickOneItem* size = pickOne(*model, L"size");
        EXPECT_EQ(size != nullptr, c.kept) << c.attributes;
        // Only the plain default has a value that can be written down here; for the @measure form
        // the test checks just that the item survives.
        if (size && std::string(c.attributes) == "default='letter'") {
            EXPECT_EQ(size->currentValue(), L"letter");
            EXPECT_EQ(size->defaultValue(), L"letter");
        }
    }
    // Without options there is nothing to default to; an option without a name is skipped.
    std::unique_ptr<CapsModel> model = load(
        "<item name='empty' type='pickone' default=''/>"
        "<item name='unnamed' type='pickone' default='a'><pickone/><pickone name=''/>"
        "<pickone name='a'><option id='3'/></pickone></item>");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->findItem(L"empty"), nullptr);
    ASSERT_NE(pickOne(*model, L"unnamed"), nullptr);
    // Both the missing and the empty option name are skipped, without costing the item its
    // remaining option.
    EXPECT_EQ(optionNames(*pickOne(*model, L"unnamed")), std::vector<std::wstring>{L"a"});
}

TEST(PsdLoader, OptionChildrenAndConstraints) {
    // The fixture mixes complete children with bare ones, to show which are dropped and which are
    // kept with empty values. Of the first constraint's three conditions, one has no spaces and
    // one has no expression, so a single condition remains.
    std::unique_ptr<CapsModel> model = load(
        "<item name='tray' category='option' type='pickone' default='off' priority='10'>"
        "<datainfo id='0' offset='4' type='short' size='2'/><datainfo/>"
        "<constraint hidden='yes' fixvalue=''><condition expression='a == b'/>"
        "<condition expression='nospace'/><condition/></constraint>"
        "<constraint><condition expression='c != d'/></constraint>"
        "<pickone name='off'/>"
        "<pickone name='on'><option id='6'/><option/><localoption id='3'/>"
        "<plgfunc id='f1'/><optionattribute name='capacity' value='500'/>"
        "<datavalue id='2' value='x'/><datavalue value='y'/>"
        "<constraint fixvalue='off'><condition expression='e == f'/></constraint></pickone>"
        "</item>");
    ASSERT_TRUE(model);
    PickOneItem* tray = pickOne(*model, L"tray");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->category(), L"option");
    // The element has no attribute for this; the category 'option' is what accompanies the source
    // 'device'.
    EXPECT_EQ(tray->optionSource(), L"device");
    ASSERT_EQ(tray->dataInfos().size(), 2u);
    EXPECT_EQ(tray->dataInfos()[0].offset, 4);
    EXPECT_EQ(tray->dataInfos()[0].type, L"short");
    EXPECT_EQ(tray->dataInfos()[0].size, 2);
    // A datainfo without attributes still becomes an entry, so the count stays at two.
    EXPECT_EQ(tray->dataInfos()[1].type, L"");

    const ConstraintList& constraints = tray->constraints();
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[0]->hiddenOperand(), ConditionValue(L"yes"));
    // An empty fixvalue is present, unlike the one missing from the second constraint. The two
    // cases must stay distinct.
    EXPECT_EQ(constraints[0]->fixValue(), ConditionValue(L""));
    EXPECT_EQ(conditionsOf(*constraints[0]), (std::vector<ConditionText>{{L"a", L"==", L"b"}}));
    EXPECT_FALSE(constraints[1]->fixValue().present());
    EXPECT_FALSE(constraints[1]->hiddenOperand().present());
    EXPECT_EQ(conditionsOf(*constraints[1]), (std::vector<ConditionText>{{L"c", L"!=", L"d"}}));

    PoeItem* on = tray->findOption(L"on");
    ASSERT_NE(on, nullptr);
    // An option element without an id is not skipped but adds code 0.
    EXPECT_EQ(on->deviceOptionCodes(), (std::vector<int32_t>{6, 0}));
    EXPECT_EQ(on->localDeviceOptionCodes(), std::vector<int32_t>{3});
    EXPECT_EQ(on->pluginValues(), std::vector<std::wstring>{L"f1"});
    EXPECT_EQ(on->attributePairs(), (AttributePairList{{L"capacity", L"500"}}));
    EXPECT_EQ(on->dataValueText(2), L"x");
    // A datavalue without an id is stored under id 0.
    EXPECT_EQ(on->dataValueText(0), L"y");
}

// A constraint whose conditions are all unreadable would hold for good: it is dropped, with a
// debugger line; one readable condition keeps it.
TEST(PsdLoader, AConstraintWithoutAReadableConditionIsDropped) {
    const auto droppedLines = [] {
        int count = 0;
        // Searching backwards from position 0 can match only at the start, so this counts the
        // lines that begin with the prefix.
        for (const std::wstring& line : platform::recordedDebugOutput())
            count += line.rfind(L"constraint dropped", 0) == 0;
        return count;
    };
    // The recorded output may already hold lines from earlier tests, so only the difference is
    // checked.
    const int before = droppedLines();
    // Both constraints contain 'tray==x', which lacks the spaces. The first has nothing readable
    // besides it and goes; the second also has the spaced form and stays with that one condition.
    std::unique_ptr<CapsModel> model = load(
        "<item name='staple' category='feature' type='pickone' default='off'>"
        "<constraint fixvalue='off'><condition expression='tray==x'/><condition/></constraint>"
        "<constraint fixvalue='off'><condition expression='tray==x'/>"
        "<condition expression='tray == x'/></constraint>"
        "<pickone name='off'/><pickone name='on'/></item>");
    ASSERT_TRUE(model);
    PickOneItem* staple = pickOne(*model, L"staple");
    ASSERT_NE(staple, nullptr);
    const ConstraintList& constraints = staple->constraints();
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(conditionsOf(*constraints[0]), (std::vector<ConditionText>{{L"tray", L"==", L"x"}}));
    EXPECT_EQ(droppedLines() - before, 1);
    // Applies the constraints. A condition on an item that does not exist counts as not met, so
    // fixvalue 'off' is not enforced and staple stays enabled.
    model->refreshAll();
    EXPECT_FALSE(staple->isDisabled()) << "no item tray: the kept constraint does not hold";
}

// An option whose name starts with '+' becomes an OrbisPoeItem. In a media type item it is also
// linked to the option 'plain' and gets a constraint built from the ordinary options.
TEST(PsdLoader, PlusOptionsOfMediaTypeItems) {
    // This text starts inside the opening tag and ends with the closing one, so the caller
    // supplies only the front part of the item element.
    const std::string options =
        "default='plain'><pickone name='plain'/><pickone name='thick'/>"
        "<pickone name='+custom1'/></item>";
    // The four items vary one thing each: the full case, a name without mediatype, no option
    // 'plain', and no ordinary option at all.
    std::unique_ptr<CapsModel> model =
        load("<item name='standardpages_mediatype' type='pickone' " + options +
             "<item name='paperkind' type='pickone' " + options +
             "<item name='x_mediatype' type='pickone' default='thick'><pickone name='thick'/>"
             "<pickone name='+custom1'/></item>"
             "<item name='y_mediatype' type='pickone' default='+a'><pickone name='+a'/></item>");
    ASSERT_TRUE(model);

    PickOneItem* media = pickOne(*model, L"standardpages_mediatype");
    ASSERT_NE(media, nullptr);
    auto* custom = dynamic_cast<OrbisPoeItem*>(media->findOption(L"+custom1"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->base(), media->findOption(L"plain"));
    ASSERT_EQ(custom->constraints().size(), 1u);
    const Constraint& plus = *custom->constraints()[0];
    // Both operands are present but empty, which differs from a constraint element without these
    // attributes.
    EXPECT_EQ(plus.fixValue(), ConditionValue(L""));
    EXPECT_EQ(plus.hiddenOperand(), ConditionValue(L""));
    const std::wstring reference = L"@base_pickoneelement:standardpages_mediatype,+custom1";
    // One condition is made for each ordinary option, in option order: plain and thick give two,
    // and the '+' option itself gives none.
    EXPECT_EQ(conditionsOf(plus), (std::vector<ConditionText>{{reference, L"!=", L"plain"},
                                                              {reference, L"!=", L"thick"}}));

    auto* unlinked =
        dynamic_cast<OrbisPoeItem*>(pickOne(*model, L"paperkind")->findOption(L"+custom1"));
    ASSERT_NE(unlinked, nullptr);
    // The options are the same as in the first item, so the item's name alone decides about the
    // link and the constraint.
    EXPECT_EQ(unlinked->base(), nullptr);
    EXPECT_TRUE(unlinked->constraints().empty());

    auto* noPlain =
        dynamic_cast<OrbisPoeItem*>(pickOne(*model, L"x_mediatype")->findOption(L"+custom1"));
    ASSERT_NE(noPlain, nullptr);
    EXPECT_EQ(noPlain->base(), nullptr);
    ASSERT_EQ(noPlain->constraints().size(), 1u);
    // Without 'plain' there is no base, but the constraint does not depend on it: the single
    // ordinary option, thick, still gives one condition.
    EXPECT_EQ(conditionsOf(*noPlain->constraints()[0]).size(), 1u);

    // Only "+" options: nothing to compare with, so no extra constraint.
    auto* alone = dynamic_cast<OrbisPoeItem*>(pickOne(*model, L"y_mediatype")->findOption(L"+a"));
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(alone->constraints().empty());
}

// An optionattribute on an option of category 'option' creates a hidden feature named after the
// attribute. Its options are the values found, and its constraints tie each value to the option
// that carries it.
TEST(PsdLoader, OptionAttributesBecomeHiddenFeatures) {
    std::unique_ptr<CapsModel> model = load(
        "<item name='tray3' category='option' type='pickone' default='notinstalled' priority='10'>"
        "<pickone name='notinstalled'/><pickone name='installed'>"
        "<optionattribute name='capacity' value='500'/></pickone></item>"
        "<item name='tray4' category='option' type='pickone' default='notinstalled' priority='10'>"
        "<pickone name='notinstalled'/><pickone name='installed'>"
        "<optionattribute name='capacity' value='1000'/></pickone></item>"
        // A feature's attributes are not gathered.
        "<item name='f' category='feature' type='pickone' default='a'><pickone name='a'>"
        "<optionattribute name='weight' value='1'/></pickone></item>");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->findItem(L"weight"), nullptr);
    PickOneItem* capacity = pickOne(*model, L"capacity");
    ASSERT_NE(capacity, nullptr);
    EXPECT_EQ(capacity->category(), L"feature");
    EXPECT_TRUE(capacity->isHidden());
    // Priorities sort upwards, so 600 places the feature behind the trays with 10.
    EXPECT_EQ(capacity->priority(), 600);
    EXPECT_EQ(capacity->defaultValue(), L"0");
    // The default '0' is put in front of the values collected from the trays, which follow in
    // document order.
    EXPECT_EQ(optionNames(*capacity), (std::vector<std::wstring>{L"0", L"500", L"1000"}));
    EXPECT_FALSE(capacity->findOption(L"0")->hasDataValues());
    // Data values are numbered over the collected values only: 500 gets 0 and 1000 gets 1, while
    // the added option '0' has none.
    EXPECT_EQ(capacity->findOption(L"500")->dataValueText(0), L"0");
    EXPECT_EQ(capacity->findOption(L"1000")->dataValueText(0), L"1");
    ASSERT_EQ(capacity->dataInfos().size(), 1u);
    EXPECT_EQ(capacity->dataInfos()[0].type, L"short");
    EXPECT_EQ(capacity->dataInfos()[0].offset, -1);

    const ConstraintList& constraints = capacity->constraints();
    // Two constraints come from the two installed options, and one more is the fallback.
    ASSERT_EQ(constraints.size(), 3u);
    EXPECT_EQ(constraints[0]->fixValue(), ConditionValue(L"500"));
    EXPECT_FALSE(constraints[0]->hiddenOperand().present());
    EXPECT_EQ(conditionsOf(*constraints[0]),
              (std::vector<ConditionText>{{L"tray3", L"==", L"installed"}}));
    EXPECT_EQ(constraints[1]->fixValue(), ConditionValue(L"1000"));
    EXPECT_EQ(conditionsOf(*constraints[1]),
              (std::vector<ConditionText>{{L"tray4", L"==", L"installed"}}));
    EXPECT_EQ(constraints[2]->fixValue(), ConditionValue(L"0"));
    // With no conditions this constraint holds whatever the trays are set to, so it has to stay
    // last.
    EXPECT_TRUE(constraints[2]->conditions().empty());

    // The feature follows the installed trays.
    model->findItem(L"tray4")->setCurrentValue(L"installed", kSetForced);
    // Changing the tray does not by itself show in the feature; the refresh evaluates the
    // constraints again.
    model->refreshAll();
    // tray3 is still not installed, so the first constraint fails. The second and the fallback
    // both hold, and 1000 rather than 0 shows that the earlier one wins.
    EXPECT_EQ(capacity->currentValue(), L"1000");
}

TEST(PsdLoader, RangeItems) {
    // Only the first range element is used. The second has different values for every field, so
    // any of them leaking through would be noticed.
    std::unique_ptr<CapsModel> model = load(
        "<item name='copies' category='feature' type='range' default='1' priority='5'>"
        "<constraint><condition expression='a == b'/></constraint>"
        "<range min='1' max='999' step='1'/><range min='2' max='3' step='4' magnification='5'/>"
        "</item>"
        "<item name='zoom' type='range' default='100'/>");
    ASSERT_TRUE(model);
    auto* copies = dynamic_cast<RangeItem*>(model->findItem(L"copies"));
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->min(), 1);
    EXPECT_EQ(copies->max(), 999);
    EXPECT_EQ(copies->step(), 1);
    // The first element has no magnification and reads as 0; the 5 of the second must not fill the
    // gap.
    EXPECT_EQ(copies->magnification(), 0);
    EXPECT_EQ(copies->constraints().size(), 1u);
    EXPECT_EQ(copies->currentValue(), L"1");
    // A default alone is not enough: a range item without a range element is dropped.
    EXPECT_EQ(model->findItem(L"zoom"), nullptr);
}

TEST(PsdLoader, StringItemsGetAFallbackLimit) {
    // This text closes the item element too, so the caller writes just its opening tag.
    const std::string limits =
        "<string min='1' max='8' chartype='alphanumeric' required='yes'>"
        "<constraint><condition expression='jobtype == normal'/></constraint></string>"
        "<string min='0' max='20' chartype='printableascii'/></item>";
    std::unique_ptr<CapsModel> model =
        load("<item name='userid' type='string' default=''>" + limits +
             "<item name='code' type='stringlimit' default=''>" + limits +
             "<item name='bare' type='string' default='x'/>");
    ASSERT_TRUE(model);
    // The types 'string' and 'stringlimit' must give the same kind of item with the same limits.
    for (const wchar_t* name : {L"userid", L"code"}) {
        auto* item = dynamic_cast<StringItem*>(model->findItem(name));
        ASSERT_NE(item, nullptr) << narrow(name);
        std::vector<StringLimit*> limits = item->copyLimits();
        // Two limits come from the document and the third is added behind them.
        ASSERT_EQ(limits.size(), 3u) << narrow(name);
        const StringLimitInfo first = limits[0]->info();
        EXPECT_EQ(first.min, 1);
        EXPECT_EQ(first.max, 8);
        EXPECT_EQ(first.charType, L"alphanumeric");
        EXPECT_TRUE(first.required);
        EXPECT_FALSE(first.reservedFlag);
        ASSERT_EQ(limits[0]->constraints().size(), 1u);
        EXPECT_EQ(conditionsOf(*limits[0]->constraints()[0]),
                  (std::vector<ConditionText>{{L"jobtype", L"==", L"normal"}}));
        EXPECT_EQ(limits[1]->info().max, 20);
        EXPECT_EQ(limits[1]->info().charType, L"printableascii");
        const StringLimitInfo fallback = limits[2]->info();
        EXPECT_EQ(fallback.min, 0);
        EXPECT_EQ(fallback.max, 0);
        // The character type agrees with the first declared limit, not with printableascii from
        // the second.
        EXPECT_EQ(fallback.charType, L"alphanumeric");
        EXPECT_FALSE(fallback.required);
        // Without constraints the fallback depends on no other item.
        EXPECT_TRUE(limits[2]->constraints().empty());
    }
    // Without a "string" child only the fallback limit, of no character type.
    auto* bare = dynamic_cast<StringItem*>(model->findItem(L"bare"));
    ASSERT_NE(bare, nullptr);
    // Unlike a range item without its range element, a string item without limits is kept.
    ASSERT_EQ(bare->copyLimits().size(), 1u);
    EXPECT_EQ(bare->copyLimits()[0]->info().charType, L"");
}

TEST(PsdLoader, InnerDocumentCompletesAndAdds) {
    // Elements marked inneritem='yes' are new items; the others only complete a model item of the
    // same name. The second 'fixed' element is therefore an addition, although the name is already
    // taken.
    const std::string inner =
        "<innerpsd>"
        "<item name='fixed' priority='50'><datainfo id='1' offset='2' type='short' size='1'/>"
        "<pickone name='b'><datavalue id='0' value='20'/></pickone></item>"
        "<item name='open' priority='30'><datainfo id='0' offset='8' type='short' size='1'/>"
        "<pickone name='nosuch'><datavalue id='0' value='1'/></pickone>"
        "<pickone name='b'><datavalue id='0' value='2'/></pickone>"
        "<pickone name='a'><datavalue id='0' value='1'/></pickone>"
        "<pickone name='c'/></item>"
        "<item name='withvalues'><pickone name='a'><datavalue id='0' value='9'/></pickone></item>"
        "<item name='text' priority='x'/>"
        "<item name='absent' priority='1'/>"
        "<item name='added' type='pickone' default='y' inneritem='yes' priority='40'>"
        "<pickone name='y'/></item>"
        "<item name='fixed' type='pickone' default='z' inneritem='yes' priority='1'>"
        "<pickone name='z'/></item>"
        "</innerpsd>";
    std::unique_ptr<CapsModel> model = load(
        "<item name='fixed' type='pickone' default='a' priority='5'>"
        "<datainfo id='0' offset='0' type='char' size='1'/>"
        "<pickone name='a'/><pickone name='b'/></item>"
        "<item name='open' type='pickone' default='a'><pickone name='a'/><pickone name='b'/>"
        "<pickone name='c'/></item>"
        "<item name='withvalues' type='pickone' default='a'>"
        "<datainfo id='0' offset='0' type='char' size='1'/>"
        "<pickone name='a'><datavalue id='0' value='7'/></pickone></item>"
        "<item name='text' type='string' default=''><string max='3'/></item>",
        inner);
    ASSERT_TRUE(model);

    // A model item keeps what it has.
    PickOneItem* fixed = pickOne(*model, L"fixed");
    ASSERT_NE(fixed, nullptr);
    // The inner element offers 50 and a short datainfo, but the model item already has both a
    // priority and data of its own.
    EXPECT_EQ(fixed->priority(), 5);
    ASSERT_EQ(fixed->dataInfos().size(), 1u);
    EXPECT_EQ(fixed->dataInfos()[0].type, L"char");
    // Data values are filled in option by option, so b receives 20 even though the item's datainfo
    // was kept.
    EXPECT_EQ(fixed->findOption(L"b")->dataValueText(0), L"20");

    // A model item without priority or data takes the inner element's.
    PickOneItem* open = pickOne(*model, L"open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->priority(), 30);
    ASSERT_EQ(open->dataInfos().size(), 1u);
    EXPECT_EQ(open->dataInfos()[0].offset, 8);
    // Options are matched by name and not by position: the inner element lists b before a, and its
    // 'nosuch' has no partner and is ignored.
    EXPECT_EQ(open->findOption(L"a")->dataValueText(0), L"1");
    EXPECT_EQ(open->findOption(L"b")->dataValueText(0), L"2");
    // The inner c has no datavalue, so the model option stays without one.
    EXPECT_FALSE(open->findOption(L"c")->hasDataValues());

    // The option already has 7 under this id, and the inner 9 does not replace it.
    EXPECT_EQ(pickOne(*model, L"withvalues")->findOption(L"a")->dataValueText(0), L"7");
    EXPECT_EQ(model->findItem(L"text")->priority(), 0);
    // Without the inneritem mark, an element that matches no model item adds nothing.
    EXPECT_EQ(model->findItem(L"absent"), nullptr);

    // New inner items are added; a model item of the same name keeps the name.
    ASSERT_NE(model->findItem(L"added"), nullptr);
    EXPECT_EQ(model->findItem(L"added")->priority(), 40);
    // Counted over the list because a lookup by name can return only one of the two.
    size_t named = 0;
    for (CapsItem* item : model->itemList()) {
        named += item->name() == L"fixed";
    }
    EXPECT_EQ(named, 2u);
    // The added item has priority 1 against 5 and so sorts ahead, yet the name still leads to the
    // model's own item.
    EXPECT_EQ(model->findItem(L"fixed"), fixed);
}

TEST(PsdLoader, SortsAndGivesPickOneDataDefaults) {
    // The items are declared out of order: 20, 3, 3, none, 1. Two of them share a priority, to
    // show that equal ones keep their declared order.
    std::unique_ptr<CapsModel> model = load(
        "<item name='late' type='pickone' default='x' priority='20'><pickone name='x'/></item>"
        "<item name='first' type='pickone' default='b' priority='3'>"
        "<pickone name='a'><datavalue id='4' value='q'/></pickone><pickone name='b'/>"
        "<pickone name='c'/></item>"
        "<item name='sameA' type='range' default='1' priority='3'><range max='9'/></item>"
        "<item name='unset' type='range' default='1'><range max='9'/></item>"
        "<item name='kept' type='pickone' default='a' priority='1'>"
        "<datainfo id='0' offset='3' type='short' size='1'/>"
        "<pickone name='a'><datavalue id='0' value='42'/></pickone></item>");
    ASSERT_TRUE(model);
    // Loading must leave the list sorted without a further call. An item without a priority comes
    // before priority 1.
    ASSERT_TRUE(model->isSorted());
    std::vector<std::wstring> order;
    for (CapsItem* item : model->itemList()) {
        order.push_back(item->name());
    }
    // With the document pass's items, which come after the declared ones.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"unset", L"enablecollate", L"psdversion",
                                                L"controllerplatformtype", L"kept", L"first",
                                                L"sameA", L"late", L"supportduplex",
                                                L"supportcollate", L"supportstaple"}));

    PickOneItem* first = pickOne(*model, L"first");
    // The element declares no datainfo, so one is generated.
    ASSERT_EQ(first->dataInfos().size(), 1u);
    EXPECT_EQ(first->dataInfos()[0].id, 0);
    EXPECT_EQ(first->dataInfos()[0].offset, -1);
    EXPECT_EQ(first->dataInfos()[0].type, L"char");
    EXPECT_EQ(first->dataInfos()[0].size, 1);
    EXPECT_EQ(first->findOption(L"a")->dataValueText(0), L"0");
    // The generated numbering replaces the declared values: a, b and c get their positions 0, 1
    // and 2 under id 0, and the old 'q' under id 4 is gone.
    EXPECT_EQ(first->findOption(L"a")->dataValueText(4), L"");
    EXPECT_EQ(first->findOption(L"c")->dataValueText(0), L"2");
    // This item has its own datainfo, so its value 42 is left alone and not replaced by position
    // 0.
    EXPECT_EQ(pickOne(*model, L"kept")->findOption(L"a")->dataValueText(0), L"42");
    // The generated data is for pickone items; a range item without datainfo stays without it.
    EXPECT_FALSE(model->findItem(L"sameA")->hasDataInfo());
}

TEST(PsdLoader, UnknownModelIdKeepsTheInnerItems) {
    // The document holds only model M while 'Other' is asked for, so its item a is never read. The
    // inner element a lacks the inneritem mark and adds nothing either.
    std::unique_ptr<CapsModel> model =
        load(pickOneItem("a", "default='x'", {"x"}),
             "<innerpsd><item name='pdl' category='attribute' default='QIVS' inneritem='yes'/>"
             "<item name='a' priority='4'/></innerpsd>",
             L"Other");
    ASSERT_TRUE(model);
    // And the five items of the document pass.
    ASSERT_EQ(model->itemList().size(), 2u + 5u);
    // This item and pdl are the two counted apart from the five.
    EXPECT_NE(model->findItem(L"psdversion"), nullptr);
    EXPECT_NE(model->findItem(L"pdl"), nullptr);
}

// Names from the documents are quoted, so a name with quotes selects its own element and
// children, and cannot widen a query to other elements.
TEST(PsdLoader, QuotesNamesInQueries) {
    // The model id contains both kinds of quote, so it cannot simply be put between one kind in a
    // query. The second item name would, pasted in unquoted, turn its condition into one that is
    // true for every item.
    std::unique_ptr<InnerPsdLoader> document = InnerPsdLoader::create(std::string(
        "<psd version='1.2'><model id=\"Velmo's &quot;A&quot;\">"
        "<item name=\"it's\" type='pickone' default='a'><pickone name=\"a'b\"/><pickone name='a'>"
        "<constraint><condition expression='x == y'/></constraint></pickone></item>"
        "<item name=\"x' or '1'='1\" type='pickone' default='p'><pickone name='p'/></item>"
        "<item name='other' type='pickone' default='q'><pickone name='q'/><pickone name='r'/>"
        "</item></model></psd>"));
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(
        std::string("<innerpsd><item name=\"it's\" priority='7'/></innerpsd>"));
    ASSERT_TRUE(document);
    ASSERT_TRUE(inner);
    std::unique_ptr<CapsModel> model =
        CapsModel::loadFromPsd(L"Velmo's \"A\"", *document, *inner, nullptr, 0);
    ASSERT_TRUE(model);
    PickOneItem* quoted = pickOne(*model, L"it's");
    ASSERT_NE(quoted, nullptr);
    // Both of the item's options are found, including the one whose own name has an apostrophe.
    EXPECT_EQ(optionNames(*quoted), (std::vector<std::wstring>{L"a'b", L"a"}));
    EXPECT_EQ(quoted->findOption(L"a")->constraints().size(), 1u);
    // The name is quoted for the query on the inner document as well, or this priority would not
    // arrive.
    EXPECT_EQ(quoted->priority(), 7);
    PickOneItem* injected = pickOne(*model, L"x' or '1'='1");
    ASSERT_NE(injected, nullptr);
    // A widened query would also bring in a'b, a, q and r from the other items.
    EXPECT_EQ(optionNames(*injected), std::vector<std::wstring>{L"p"});
}

TEST(PsdLoader, LoadFromPsdKeepsTheFlagAndContext) {
    class Context : public ReferenceContext {
      public:
        // Supplies a fixed name, so the result does not depend on who is logged in when the test
        // runs.
        std::wstring userName() const override { return L"alice"; }
    } context;
    // This constraint has no condition elements at all and is kept, unlike one whose conditions
    // are all unreadable.
    std::unique_ptr<InnerPsdLoader> document = InnerPsdLoader::create(std::string(
        "<psd version='1.0'><model id='M'><item name='owner' type='pickone' default='alice'>"
        "<constraint fixvalue='@loginname:guest'/><pickone name='alice'/><pickone name='bob'/>"
        "</item></model></psd>"));
    std::unique_ptr<InnerPsdLoader> inner = InnerPsdLoader::create(std::string(kNoInner));
    // The context is declared before the model and so outlives it; the user name may be asked for
    // after loading.
    std::unique_ptr<CapsModel> model = CapsModel::loadFromPsd(L"M", *document, *inner, &context, 1);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->customized(), 1);
    CapsItem* owner = model->findItem(L"owner");
    ASSERT_NE(owner, nullptr);
    // '@loginname:guest' gives two values: the user name from the context first, then the text
    // after the colon.
    EXPECT_EQ(owner->constraints()[0]->fixValues(),
              (std::vector<std::wstring>{L"alice", L"guest"}));
}

// The item query is built from the name, so it selects every element of that name, and
// none for an element without one.
TEST(PsdLoader, ItemQueriesFollowTheName) {
    // Two items share a name, and four have none, one for each kind that the reader makes.
    std::unique_ptr<CapsModel> model = load(
        "<item name='dup' type='pickone' default='a'><pickone name='a'/></item>"
        "<item name='dup' type='pickone' default='b'><pickone name='b'/></item>"
        "<item category='attribute' default='v'/>"
        "<item type='pickone' default='a'><pickone name='a'/></item>"
        "<item type='range' default='1'><range max='9'/></item>"
        "<item type='string' default=''><string max='9' chartype='numeric'/></item>");
    ASSERT_TRUE(model);
    std::vector<PickOneItem*> dups;
    size_t unnamed = 0;
    for (CapsItem* item : model->itemList()) {
        if (item->name() == L"dup") {
            // A dup of another kind would be stored as null, which the later loop reports.
            dups.push_back(dynamic_cast<PickOneItem*>(item));
        } else if (item->name().empty()) {
            // Attribute and string items need no child elements, so they survive without a name.
            // For pickone and range the query finds no options or range element, and both are
            // dropped.
            ++unnamed;
            EXPECT_TRUE(item->kindName() == L"attribute" || item->kindName() == L"string")
                << narrow(item->kindName());
        }
    }
    ASSERT_EQ(dups.size(), 2u);
    for (PickOneItem* dup : dups) {
        ASSERT_NE(dup, nullptr);
        // Each of the two items gets the options of both elements, because the query selects by
        // name and not by element.
        EXPECT_EQ(optionNames(*dup), (std::vector<std::wstring>{L"a", L"b"}));
    }
    // For a shared name, the lookup gives the item that was declared first, with its own default
    // a.
    EXPECT_EQ(model->findItem(L"dup"), dups[0]);
    EXPECT_EQ(dups[0]->currentValue(), L"a");
    EXPECT_EQ(unnamed, 2u);
}
