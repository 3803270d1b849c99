// The generated chapter-page items: the setting's filters, page expansion and page check, the
// combination's merge rules, and the re-check on every read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/ChapterPagesCombination.h"
#include "driver/capsdb/capsdb/ChapterPagesSetting.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/GeneratedModel.h"

namespace {

using generated::attribute;
using generated::pickOne;
using generated::rowsOf;

// "tray3" can be chosen only while "option_tray3" is "installed".
std::string chapterModel(const std::string& extra = "") {
    // The tests count on "chapterpages" starting at "on", its first option, because the setting is
    // disabled otherwise. The "!" part of an option names the item and value that rule it out.
    return pickOne("chapterpages", {"on", "off"}) +
           pickOne("option_tray3", {"installed", "notinstalled"}) +
           pickOne("chapterpages_inputtray",
                   {"tray1", "tray2", "tray3!option_tray3=notinstalled"}) +
           extra;
}

// The model owns both generated items, and the two raw pointers are only borrowed from it, so they
// are valid as long as the fixture lives.
struct Fixture {
    explicit Fixture(const std::string& extra = "")
        : model(generated::loadModel(chapterModel(extra))) {
        // release() hands the new item over to the model. create() answers null for a model
        // without "chapterpages", so chapterModel must go on declaring that item.
        model->addItem(ChapterPagesSetting::create(model.get()).release());
        model->addItem(ChapterPagesCombination::create(model.get()).release());
        setting = model->findItem(L"chapterpages_setting");
        combination = model->findItem(L"chapterpages_combination");
        model->refreshAll();
    }
    std::unique_ptr<CapsModel> model;
    CapsItem* setting = nullptr;
    CapsItem* combination = nullptr;
};

TEST(ChapterPagesTest, OnlyForAModelWithChapterPages) {
    std::unique_ptr<CapsModel> model = generated::loadModel(attribute("x", "y"));
    // Neither item is generated when the model has no "chapterpages", and null is the normal
    // answer here, not an error.
    EXPECT_EQ(ChapterPagesSetting::create(model.get()), nullptr);
    EXPECT_EQ(ChapterPagesCombination::create(model.get()), nullptr);
    Fixture f;
    // Only the setting is shown to the user. The combination is hidden, as its value is derived
    // from the setting's rows.
    EXPECT_FALSE(f.setting->isHidden());
    EXPECT_TRUE(f.combination->isHidden());
    EXPECT_EQ(f.setting->currentValue(), L"");
}

TEST(ChapterPagesTest, SetRowsBecomeOneRowPerPage) {
    struct Case {
        std::wstring given;
        std::wstring stored;
        std::wstring combination;
    };
    // A oneside or bothsides range becomes a row per page, so 3-5 gives 3, 4 and 5, and 5-3 gives
    // the same pages in rising order. A multipages range stays one row. In "2,9-10" only the 2
    // counts. A leadchapterpage row loses its tray and adds nothing to the combination. Rows with
    // a page that is no number, an unknown tray or a missing field are dropped.
    const Case cases[] = {
        {L"3-5:oneside:tray1;", L"3:oneside:tray1;4:oneside:tray1;5:oneside:tray1;",
         L"oneside:tray1;"},
        {L"3-5:multipages:tray2;", L"3-5:multipages:tray2;", L"multipages:tray2;"},
        {L"5-3:bothsides:tray2;", L"3:bothsides:tray2;4:bothsides:tray2;5:bothsides:tray2;",
         L"bothsides:tray2;"},
        {L"7:leadchapterpage:tray2;", L"7:leadchapterpage:;", L""},
        {L"2,9-10:oneside:tray1;", L"2:oneside:tray1;", L"oneside:tray1;"},
        {L"x:oneside:tray1;2:oneside:tray1;", L"2:oneside:tray1;", L"oneside:tray1;"},
        {L"2:oneside:tray9;3:leaveblank:tray2;", L"3:leaveblank:tray2;", L"leaveblank:tray2;"},
        {L"2:leaveblank:tray1;4:oneside:tray1;", L"2:leaveblank:tray1;4:oneside:tray1;",
         L"oneside:tray1;"},
        {L"2:oneside:tray1;4:leaveblank:tray1;", L"2:oneside:tray1;4:leaveblank:tray1;",
         L"oneside:tray1;"},
        {L"2:oneside:tray1;4:oneside:tray1;6:leaveblank:tray2;",
         L"2:oneside:tray1;4:oneside:tray1;6:leaveblank:tray2;",
         L"oneside:tray1;leaveblank:tray2;"},
        {L"1:oneside;", L"", L""},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Dropping bad rows is not a refusal: the set succeeds even for "1:oneside;", which leaves
        // nothing to store.
        ASSERT_TRUE(f.setting->setCurrentValue(c.given, 0)) << narrow(c.given);
        EXPECT_EQ(f.setting->currentValue(), c.stored) << narrow(c.given);
        // The combination is never set here; setting the rows has filled it in.
        EXPECT_EQ(f.combination->currentValue(), c.combination) << narrow(c.given);
    }
}

TEST(ChapterPagesTest, CombinationMergeRules) {
    struct Case {
        TableRows rows;
        TableRows merged;
    };
    // A leaveblank row gives way to a printing row with the same tray, whichever comes first, but
    // stays beside a row with another tray: leaveblank on t and oneside on u are both kept. Equal
    // rows merge into one, bothsides and oneside on one tray stay apart, and a leadchapterpage row
    // adds nothing.
    const Case cases[] = {
        {{{L"leaveblank", L"t"}, {L"oneside", L"t"}}, {{L"oneside", L"t"}}},
        {{{L"oneside", L"t"}, {L"leaveblank", L"t"}}, {{L"oneside", L"t"}}},
        {{{L"leaveblank", L"t"}, {L"bothsides", L"t"}, {L"oneside", L"t"}},
         {{L"bothsides", L"t"}, {L"oneside", L"t"}}},
        {{{L"leaveblank", L"t"}, {L"oneside", L"u"}}, {{L"leaveblank", L"t"}, {L"oneside", L"u"}}},
        {{{L"multipages", L"t"}, {L"multipages", L"t"}, {L"leadchapterpage", L""}},
         {{L"multipages", L"t"}}},
    };
    for (const Case& c : cases) {
        TableRows merged;
        // Rows go in one at a time, so a later row may have to replace one already merged, as when
        // oneside on t follows leaveblank on t.
        for (const TableRow& row : c.rows)
            ChapterPagesCombination::mergeRow(merged, row);
        EXPECT_EQ(merged, c.merged) << narrow(joinTableText(c.rows));
    }
    Fixture f;
    // The combination's rows have two fields, mode and tray, so an unforced value with three is
    // refused.
    EXPECT_FALSE(f.combination->setCurrentValue(L"a:b:c;", 0));
}

TEST(ChapterPagesTest, ARuledOutTrayDropsOutOnTheNextRead) {
    Fixture f;
    // Tray3 is still installed at this point, so both rows pass the check when they are set.
    ASSERT_TRUE(f.setting->setCurrentValue(L"2:oneside:tray3;4:oneside:tray1;", 0));
    ASSERT_TRUE(f.model->findItem(L"option_tray3")->setCurrentValue(L"notinstalled", 0));
    // No refreshAll comes between the change and this read, so the read itself has to check the
    // rows again. The setting is read before the combination because that read is what rewrites
    // the combination.
    EXPECT_EQ(f.setting->currentValue(), L"4:oneside:tray1;");
    EXPECT_EQ(f.combination->currentValue(), L"oneside:tray1;") << "a read rewrites it";
    EXPECT_EQ(f.setting->describe()->currentValue, L"4:oneside:tray1;");
}

// With a limit of 10, page 10 passes and page 11 does not. A range is judged by its end, so 9-12
// is refused whole and not cut down to 9-10, and one page too high refuses the good rows beside
// it. Without the item even page 999999999 is taken. A limit of " 10" is no number because of its
// leading blank.
TEST(ChapterPagesTest, ThePageLimit) {
    struct Case {
        std::string maxPage;  // empty: no item
        std::wstring given;
        bool taken;
    };
    // A refused set stores nothing; a limit that is not a number refuses every set.
    const Case cases[] = {
        {"10", L"10:oneside:tray1;", true},
        {"10", L"11:oneside:tray1;", false},
        {"10", L"9-12:multipages:tray1;", false},
        {"10", L"1:oneside:tray1;11:leadchapterpage:;", false},
        {"", L"999999999:oneside:tray1;", true},
        {"", L"5-999999999:multipages:tray1;", true},
        {"ten", L"1:oneside:tray1;", false},
        {" 10", L"1:oneside:tray1;", false},
    };
    for (const Case& c : cases) {
        // An empty maxPage leaves the attribute out of the model altogether, which is not the same
        // as declaring it with an empty value.
        Fixture f(c.maxPage.empty() ? "" : attribute("chapterpages_maxpage", c.maxPage));
        EXPECT_EQ(f.setting->setCurrentValue(c.given, 0), c.taken) << c.maxPage << narrow(c.given);
        // A value that is taken can be compared with the given text because these cases use only
        // single pages and multipages ranges, which expansion leaves as they are.
        EXPECT_EQ(f.setting->currentValue(), c.taken ? c.given : L"")
            << c.maxPage << narrow(c.given);
    }
}

TEST(ChapterPagesTest, ARefusedSetKeepsTheValueAndTheCombination) {
    Fixture f(attribute("chapterpages_maxpage", "10"));
    ASSERT_TRUE(f.setting->setCurrentValue(L"1:oneside:tray2;", 0));
    // The first row would be fine alone, but page 11 is over the limit of 10. The whole set is
    // refused before anything is stored, so neither the setting nor the combination may show a
    // trace of page 3.
    EXPECT_FALSE(f.setting->setCurrentValue(L"3:bothsides:tray1;11:oneside:tray1;", 0));
    EXPECT_EQ(f.setting->currentValue(), L"1:oneside:tray2;");
    EXPECT_EQ(f.combination->currentValue(), L"oneside:tray2;");
}

TEST(ChapterPagesTest, RowLimitsBoundTheExpansion) {
    struct Case {
        std::string limits;
        std::wstring given;
        bool taken;
    };
    // Without limits in the model, 100 rows are taken and 101 refused. Rows are counted after
    // expansion: with a limit of 3, 1-2 gives two rows, the multipages range one and page 4
    // another, four in all, so the set is refused, while 1-999999999 as multipages is a single
    // row. The combination limit counts merged rows, so two pages with the same mode and tray need
    // only one.
    const Case cases[] = {
        {"", L"1-100:oneside:tray1;", true},
        {"", L"1-101:oneside:tray1;", false},
        {"", L"1-999999999:oneside:tray1;", false},
        {attribute("chapterpages_maxentries", "3"), L"1-3:oneside:tray1;", true},
        {attribute("chapterpages_maxentries", "3"),
         L"1-2:oneside:tray1;3-4:multipages:tray1;4:oneside:tray2;", false},
        {attribute("chapterpages_maxentries", "3"), L"1-999999999:multipages:tray1;", true},
        {attribute("chapterpages_combinationnumber", "1"), L"1:oneside:tray1;2:oneside:tray2;",
         false},
        {attribute("chapterpages_combinationnumber", "1"), L"1:oneside:tray1;2:oneside:tray1;",
         true},
    };
    for (const Case& c : cases) {
        Fixture f(c.limits);
        EXPECT_EQ(f.setting->setCurrentValue(c.given, 0), c.taken) << c.limits << narrow(c.given);
        // An empty value is proof of refusal here, since every row in these cases is well formed
        // and none is dropped.
        EXPECT_EQ(f.setting->currentValue().empty(), !c.taken) << c.limits << narrow(c.given);
    }
}

TEST(ChapterPagesTest, AForcedValueIsStoredUncheckedAndCheckedOnRead) {
    Fixture f;
    // The combination gets a value of its own first, with a tray the forced rows do not use, so
    // that an update by the forced set would show.
    ASSERT_TRUE(f.combination->setCurrentValue(L"oneside:tray2;", 0));
    // The last argument of 1 forces the value in, although its range is far above the 100 rows an
    // unforced set may expand to.
    ASSERT_TRUE(f.setting->setCurrentValue(L"1-999999999:oneside:tray1;", 1));
    // The combination has to be looked at before the setting, because reading the setting checks
    // its rows and can rewrite the combination.
    EXPECT_EQ(f.combination->currentValue(), L"oneside:tray2;") << "not touched when forced";
    EXPECT_EQ(f.setting->currentValue(), L"") << "the read's re-check fails: the value empties";
}

TEST(ChapterPagesTest, DisabledUnlessChapterPagesIsOn) {
    Fixture f;
    EXPECT_FALSE(f.setting->isDisabled());
    ASSERT_TRUE(f.model->findItem(L"chapterpages")->setCurrentValue(L"off", 0));
    // The refresh lets the setting's constraint see that "chapterpages" is now off.
    f.model->refreshAll();
    EXPECT_TRUE(f.setting->isDisabled());
    // The same row is taken while the setting is enabled, so only the disabled state can refuse
    // it.
    EXPECT_FALSE(f.setting->setCurrentValue(L"1:oneside:tray1;", 0));
    EXPECT_EQ(f.setting->describe()->constraintInfos.size(), 1u);
}

TEST(ChapterPagesTest, WithoutTheTrayItemEveryRowGoes) {
    std::unique_ptr<CapsModel> model = generated::loadModel(pickOne("chapterpages", {"on", "off"}));
    auto setting = ChapterPagesSetting::create(model.get());
    // The set still succeeds without "chapterpages_inputtray". Even the leadchapterpage row goes,
    // although it names no tray. The setting is not added to the model here, so the test owns it.
    ASSERT_TRUE(setting->setCurrentValue(L"1:leadchapterpage:;2:oneside:tray1;", 0));
    EXPECT_EQ(setting->currentValue(), L"");
}

}  // namespace
