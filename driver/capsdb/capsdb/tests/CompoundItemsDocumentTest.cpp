// The document pass of the generated items: the collate, platform and encryption items and
// the support flags derived from the features' elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/StorageItem.h"
#include "driver/capsdb/capsdb/tests/GeneratedModel.h"

namespace {

using generated::loadModel;

// An item that is null or not a pickone gives an empty list, so a wrong kind shows up as a failed
// comparison and not as a crash.
std::vector<std::wstring> optionNames(CapsItem* item) {
    std::vector<std::wstring> names;
    auto* pickOne = dynamic_cast<PickOneItem*>(item);
    for (PoeItem* option : pickOne ? pickOne->copyOptions() : std::vector<PoeItem*>())
        names.push_back(option->name());
    return names;
}

// Its category is "option", which makes a constraint on it count for the support flags. It starts
// at "notinstalled", so conditions testing for that hold at first.
const std::string kFinisher =
    "<item name='option_finisher' category='option' type='pickone' default='notinstalled'>"
    "<pickone name='notinstalled'/><pickone name='installed'/></item>";
// Its category is "feature", so a constraint that tests it must not reach a support flag.
const std::string kMedia =
    "<item name='mediatype' category='feature' type='pickone' default='plain'>"
    "<pickone name='plain'/><pickone name='labels'/></item>";

// Builds the feature that "supportstaple" is derived from. With both arguments empty the element
// would still exist, so the case without a staple element passes an empty text instead.
std::string staple(const std::string& constraints, const std::string& options) {
    return "<item name='staple' category='feature' type='pickone' default='off'>" + constraints +
           options + "</item>";
}
// Builds a constraint with one condition: offWhen("mediatype == labels") fixes the item to "off"
// while labels are chosen. Both texts land inside single quotes, so they must not contain one.
std::string offWhen(const std::string& expression, const std::string& fix = "off") {
    return "<constraint fixvalue='" + fix + "'><condition expression='" + expression +
           "'/></constraint>";
}
const std::string kStapleOptions = "<pickone name='off'/><pickone name='topleft'/>";

// A feature counts as supported when it has a named choice other than "off". Its flag then gets
// copies of the "off" constraints whose conditions all test option items, followed by an
// unconditional "on".
TEST(CompoundItemsDocument, SupportFlagsCopyTheOptionOnlyOffConstraints) {
    struct Case {
        const char* what;
        std::string staple;
        std::wstring defaultValue;
        std::vector<std::wstring> options;
        size_t constraints;  // copied "off" constraints and the final "on"
    };
    // The constraint count is the copies plus the final "on": a condition on the finisher gives 1
    // + 1 = 2, one on the media only the final 1. One feature condition beside an option condition
    // keeps the whole constraint out, as does an unknown item or an expression without a blank. An
    // "off" without conditions is copied, as nothing in it tests a feature. An unsupported flag
    // has no constraints.
    const Case cases[] = {
        {"no staple element", "", L"off", {L"off"}, 0},
        {"only an off choice", staple("", "<pickone name='off'/>"), L"off", {L"off"}, 0},
        {"a choice without a name",
         staple("", "<pickone name='off'/><pickone/>"),
         L"off",
         {L"off"},
         0},
        {"no constraints", staple("", kStapleOptions), L"on", {L"on", L"off"}, 1},
        {"an option constraint",
         staple(offWhen("option_finisher == notinstalled"), kStapleOptions),
         L"on",
         {L"on", L"off"},
         2},
        {"a feature constraint",
         staple(offWhen("mediatype == labels"), kStapleOptions),
         L"on",
         {L"on", L"off"},
         1},
        {"a constraint fixing another value",
         staple(offWhen("option_finisher == notinstalled", "topleft"), kStapleOptions),
         L"on",
         {L"on", L"off"},
         1},
        {"an expression without a blank",
         staple(offWhen("option_finisher"), kStapleOptions),
         L"on",
         {L"on", L"off"},
         1},
        {"an unknown item",
         staple(offWhen("option_nothing == x"), kStapleOptions),
         L"on",
         {L"on", L"off"},
         1},
        {"mixed conditions",
         staple("<constraint fixvalue='off'><condition expression='option_finisher == "
                "notinstalled'/><condition expression='mediatype == labels'/></constraint>",
                kStapleOptions),
         L"on",
         {L"on", L"off"},
         1},
        {"an unconditional off",
         staple("<constraint fixvalue='off'/>", kStapleOptions),
         L"on",
         {L"on", L"off"},
         2},
        {"the second of two",
         staple(offWhen("mediatype == labels") + offWhen("option_finisher == notinstalled"),
                kStapleOptions),
         L"on",
         {L"on", L"off"},
         2},
    };
    for (const Case& c : cases) {
        // Loading the model also generates the support flags, so the flag can be looked up with no
        // further call.
        std::unique_ptr<CapsModel> model = loadModel(kFinisher + kMedia + c.staple);
        ASSERT_TRUE(model) << c.what;
        CapsItem* flag = model->findItem(L"supportstaple");
        ASSERT_NE(flag, nullptr) << c.what;
        EXPECT_EQ(flag->defaultValue(), c.defaultValue) << c.what;
        EXPECT_EQ(optionNames(flag), c.options) << c.what;
        EXPECT_EQ(flag->constraints().size(), c.constraints) << c.what;
        EXPECT_TRUE(flag->isHidden()) << c.what;
        EXPECT_EQ(flag->priority(), 200) << c.what;
        EXPECT_EQ(flag->category(), L"feature") << c.what;
        // An unsupported flag has an empty constraint list, and back() on that would be undefined.
        if (c.constraints > 0) {
            const Constraint& last = *flag->constraints().back();
            EXPECT_EQ(last.fixValue(), ConditionValue(L"on")) << c.what;
            // The closing "on" must have no conditions and must be last: it applies whenever no
            // copied "off" does, and placed earlier it would hide the copies behind it.
            EXPECT_TRUE(last.conditions().empty()) << c.what;
            EXPECT_FALSE(last.hiddenOperand().present()) << c.what;
        }
    }
}

TEST(CompoundItemsDocument, ASupportFlagReadsOffWhileItsOptionConditionHolds) {
    std::unique_ptr<CapsModel> model = loadModel(
        kFinisher + kMedia +
        staple(offWhen("mediatype == labels") + offWhen("option_finisher == notinstalled"),
               kStapleOptions));
    CapsItem* flag = model->findItem(L"supportstaple");
    model->refreshAll();
    // The finisher is not installed, so the copied "off" holds and comes before the closing "on".
    EXPECT_EQ(flag->currentValue(), L"off");
    EXPECT_TRUE(flag->isDisabled());

    // With the finisher installed the copied condition fails, and the flag falls through to its
    // last constraint.
    ASSERT_TRUE(model->findItem(L"option_finisher")->setCurrentValue(L"installed", 0));
    model->refreshAll();
    EXPECT_EQ(flag->currentValue(), L"on");
    EXPECT_TRUE(flag->isDisabled()) << "a supported flag is fixed by its last constraint";

    // Labels switch the staple feature itself off, but that constraint was not copied, so the flag
    // stays "on".
    ASSERT_TRUE(model->findItem(L"mediatype")->setCurrentValue(L"labels", 0));
    model->refreshAll();
    EXPECT_EQ(flag->currentValue(), L"on") << "features do not decide support";
}

TEST(CompoundItemsDocument, CollateIsGeneratedAndSupportedUnlessDeclared) {
    std::unique_ptr<CapsModel> model = loadModel(kMedia);
    CapsItem* collate = model->findItem(L"enablecollate");
    ASSERT_NE(collate, nullptr);
    // The generated item has the single choice "printer". As that is not "off", collate counts as
    // supported, and "supportcollate" gets just the closing "on" as its one constraint.
    EXPECT_EQ(collate->currentValue(), L"printer");
    EXPECT_EQ(optionNames(collate), (std::vector<std::wstring>{L"printer"}));
    EXPECT_TRUE(collate->isHidden());
    EXPECT_FALSE(collate->hasPriority());
    CapsItem* support = model->findItem(L"supportcollate");
    EXPECT_EQ(support->defaultValue(), L"on");
    EXPECT_EQ(optionNames(support), (std::vector<std::wstring>{L"on", L"off"}));
    ASSERT_EQ(support->constraints().size(), 1u);

    // Declared: not generated, and the flag follows the declared options and constraints.
    model = loadModel(kFinisher +
                      "<item name='enablecollate' category='feature' type='pickone' "
                      "default='off'>" +
                      offWhen("option_finisher == notinstalled") +
                      "<pickone name='off'/><pickone name='driver'/></item>");
    // Loading again destroyed the previous model and its items, so the pointers taken from it are
    // dead and the item has to be looked up anew.
    collate = model->findItem(L"enablecollate");
    EXPECT_EQ(optionNames(collate), (std::vector<std::wstring>{L"off", L"driver"}));
    // One constraint is copied from the declared item's finisher condition, and the other is the
    // closing "on".
    EXPECT_EQ(model->findItem(L"supportcollate")->constraints().size(), 2u);
    model = loadModel(
        "<item name='enablecollate' category='feature' type='pickone' "
        "default='off'><pickone name='off'/></item>");
    // A declared item whose only choice is "off" makes collate unsupported, just as for staple.
    EXPECT_EQ(model->findItem(L"supportcollate")->defaultValue(), L"off");
}

TEST(CompoundItemsDocument, DeclaredItemsAreKept) {
    std::unique_ptr<CapsModel> model =
        loadModel(kFinisher + staple("", kStapleOptions) +
                  "<item name='supportduplex' category='attribute' default='maybe'/>"
                  "<item name='supportstaple' category='attribute' default='off'/>");
    EXPECT_EQ(model->findItem(L"supportduplex")->currentValue(), L"maybe");
    // The staple feature has a real choice, so a generated flag would be "on"; "off" shows that
    // the declared one was left alone.
    EXPECT_EQ(model->findItem(L"supportstaple")->currentValue(), L"off");
    size_t flags = 0;
    for (CapsItem* item : model->itemList())
        flags += item->name().rfind(L"support", 0) == 0;
    EXPECT_EQ(flags, 3u) << "two declared, one generated";
}

TEST(CompoundItemsDocument, EncryptionOnlyOnPlatformTwo) {
    struct Case {
        std::string items;
        bool encryption;
    };
    // The platform value is compared as exact text, so "2 " with a trailing blank does not count
    // as 2. In the last case the platform fits, but a declared "withencryption" stops the
    // generated one.
    const Case cases[] = {
        {"", false},
        {generated::attribute("controllerplatformtype", "2"), true},
        {generated::attribute("controllerplatformtype", "2 "), false},
        {generated::attribute("controllerplatformtype", "3"), false},
        {generated::attribute("controllerplatformtype", "2") +
             "<item name='withencryption' category='attribute' default='off'/>",
         false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CapsModel> model = loadModel(c.items);
        CapsItem* platform = model->findItem(L"controllerplatformtype");
        ASSERT_NE(platform, nullptr) << c.items;
        CapsItem* encryption = model->findItem(L"withencryption");
        // The kind tells the two apart: the generated item is a pickone, while the declared one is
        // a plain attribute of the same name.
        const bool generatedOne = encryption && encryption->kindName() == L"pickone";
        EXPECT_EQ(generatedOne, c.encryption) << c.items;
        if (generatedOne) {
            EXPECT_EQ(encryption->currentValue(), L"on");
            EXPECT_TRUE(encryption->isHidden());
            EXPECT_EQ(optionNames(encryption), (std::vector<std::wstring>{L"on"}));
        }
    }
    // With nothing declared, the platform item is generated as a hidden attribute with the value
    // "1", which is why the empty case above has no encryption item.
    std::unique_ptr<CapsModel> model = loadModel("");
    CapsItem* platform = model->findItem(L"controllerplatformtype");
    EXPECT_EQ(platform->currentValue(), L"1");
    EXPECT_EQ(platform->category(), L"attribute");
    EXPECT_TRUE(platform->isHidden());
    EXPECT_EQ(dynamic_cast<StorageItem*>(platform) != nullptr, true);
}

TEST(CompoundItemsDocument, AnUnknownKindMakesNoItem) {
    // The caller gets null for a kind that is not known, so it has to check before using the
    // result.
    EXPECT_EQ(CompoundItems::createFromSsdUnknownKind(L"papersettings"), nullptr);
}

}  // namespace
