// Feature locks read from customisation documents onto the sample model.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RcfDocument.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/CustomisationFixture.h"

namespace {

using customisation::rcf;

// Names the locked options in the order the item describes them. The cast to a reference throws
// for an item that is not a pick-one, so a wrong item name cannot pass as "nothing locked".
std::vector<std::wstring> lockedOptions(CapsItem& item) {
    // The shared pointer is kept in a local so that the options stay alive during the loop.
    std::shared_ptr<ItemInfo> info = item.describe();
    std::vector<std::wstring> locked;
    for (const auto& option : dynamic_cast<PickOneInfo&>(*info->kindData).options) {
        if (option->locked)
            locked.push_back(option->name);
    }
    return locked;
}

class FeatureLockRead : public ::testing::Test {
  protected:
    // Tests with a table of cases call this again to get a fresh model for each case, so locks and
    // values from one case do not reach the next.
    void SetUp() override {
        model = customisation::loadSampleModel();
        ASSERT_TRUE(model);
    }
    // Wraps the given entries in a featurelock section under the document root. The result tells
    // whether such a section was read, not whether anything was locked: an entry that locks
    // nothing still gives true.
    bool read(const std::string& sections, const std::wstring& user = L"jsmith") {
        return FeatureLock::read(model.get(), rcf("<featurelock>" + sections + "</featurelock>"),
                                 user);
    }
    // The name must exist in the sample model, because the pointer is dereferenced unchecked. Use
    // findItem directly for names that may be missing.
    CapsItem& item(const std::wstring& name) { return *model->findItem(name); }

    std::unique_ptr<CapsModel> model;
};

TEST_F(FeatureLockRead, PickOneLocksAsTheDocumentSays) {
    struct Case {
        const char* description;
        const char* entry;  // on "duplex" (off, longedge..., shortedge...)
        bool locked;
        const wchar_t* fixedValue;
        std::vector<std::wstring> allowedValues;
        const wchar_t* current;  // after reading
    };
    // A fix value that names an option decides alone. Otherwise the allowed values that name
    // options are kept: "both" matches nothing and "sideways" is dropped, which leaves
    // longedgerightortop. The current value "off" is not in that list, so it moves to the allowed
    // one. Where "off" is allowed, it stays.
    const Case cases[] = {
        {"fix value naming an option",
         R"(<item name="duplex" fixvalue="shortedgetoporleft"/>)",
         true,
         L"shortedgetoporleft",
         {},
         L"shortedgetoporleft"},
        {"fix value naming no option, one allowed value naming one",
         R"(<item name="duplex" fixvalue="both"><pickone name="sideways"/>)"
         R"(<pickone name="longedgerightortop"/></item>)",
         true,
         L"",
         {L"longedgerightortop"},
         L"longedgerightortop"},
        {"allowed values in option order, the current one kept",
         R"(<item name="duplex"><pickone name="longedgerightortop"/><pickone name="off"/></item>)",
         true,
         L"",
         {L"off", L"longedgerightortop"},
         L"off"},
        {"both a fix value and allowed values: the fix value alone",
         R"(<item name="duplex" fixvalue="longedgeleftortop"><pickone name="off"/></item>)",
         true,
         L"longedgeleftortop",
         {},
         L"longedgeleftortop"},
        {"values naming no option",
         R"(<item name="duplex" fixvalue="x"><pickone name="y"/></item>)",
         false,
         L"",
         {},
         L"off"},
        {"no values at all", R"(<item name="duplex"/>)", false, L"", {}, L"off"},
        {"'@' without the login name",
         R"(<item name="duplex" fixvalue="@off"/>)",
         false,
         L"",
         {},
         L"off"},
        {"fix value in another letter case",
         R"(<item name="duplex" fixvalue="OFF"/>)",
         false,
         L"",
         {},
         L"off"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_TRUE(read(c.entry)) << c.description;
        FeatureLock* lock = item(L"duplex").featureLock();
        // Stops the test on a mismatch, since a lock that is missing or unexpected makes the later
        // checks meaningless.
        ASSERT_EQ(lock != nullptr, c.locked) << c.description;
        if (lock) {
            EXPECT_EQ(lock->fixedValue, c.fixedValue) << c.description;
            EXPECT_EQ(lock->allowedValues, c.allowedValues) << c.description;
        }
        EXPECT_EQ(item(L"duplex").currentValue(), c.current) << c.description;
    }
}

// A fixed pick-one refuses even a forced set, unlike the locked string item further down, which
// still accepts one.
TEST_F(FeatureLockRead, AFixedOptionRefusesEveryOtherAndShowsThemLocked) {
    ASSERT_TRUE(read(R"(<item name="outputtray" fixvalue="internaltray"/>)"));
    CapsItem& tray = item(L"outputtray");
    EXPECT_FALSE(tray.setCurrentValue(L"finishershifttray", kSetForced));
    EXPECT_EQ(tray.currentValue(), L"internaltray");
    EXPECT_TRUE(tray.setCurrentValue(L"internaltray", kSetByCaller));
    // The fixed option itself is not listed, only the ones that can no longer be chosen.
    EXPECT_EQ(lockedOptions(tray),
              (std::vector<std::wstring>{L"finishershifttray", L"finisherprooftray"}));
    // The lock shows on the options. The item as a whole is not described as locked.
    EXPECT_FALSE(tray.describe()->locked);
}

TEST_F(FeatureLockRead, TheCurrentOptionIsShownUnlockedToo) {
    // A constraint in force wins over the lock: resolution 1200 dpi fixes toner saving off.
    item(L"resolution").setCurrentValue(L"1200x1200dpi", kSetByCaller);
    model->refreshAll();
    // The lock asks for "on" while the constraint holds the item at "off". The fixed option and
    // the current option both count as unlocked, so with these two values nothing is left to show
    // as locked.
    ASSERT_TRUE(read(R"(<item name="tonersaving" fixvalue="on"/>)"));
    model->refreshAll();
    EXPECT_EQ(item(L"tonersaving").currentValue(), L"off");
    EXPECT_TRUE(lockedOptions(item(L"tonersaving")).empty());

    // Lifting the constraint lets the lock take effect at the next refresh: the value becomes
    // "on", and "off" is now neither fixed nor current, so it is shown locked.
    item(L"resolution").setCurrentValue(L"600x600dpi", kSetByCaller);
    model->refreshAll();
    EXPECT_EQ(item(L"tonersaving").currentValue(), L"on");
    EXPECT_EQ(lockedOptions(item(L"tonersaving")), std::vector<std::wstring>{L"off"});
}

TEST_F(FeatureLockRead, LoginNameLocksAStringItemWithinItsLimits) {
    // "usercode" admits 0 to 8 digits; "site" 0 to 4 letters, then 0 to 20.
    auto addSite = [this] {
        StringLimitList limits;
        limits.push_back(std::make_unique<StringLimit>(0, 4, L"alphabet", false, ConstraintList()));
        limits.push_back(
            std::make_unique<StringLimit>(0, 20, L"alphabet", false, ConstraintList()));
        model->addItem(new StringItem(L"site", L"feature", L"", false, 0, DataInfoList(),
                                      ConstraintList(), std::move(limits)));
    };
    struct Case {
        const char* itemName;
        const char* fixvalue;
        const wchar_t* user;
        bool locked;
        const wchar_t* current;
    };
    // Whether a lock is made and whether the value is taken over are separate results. "annabella"
    // has 9 letters: too long for the first limit of 4 but within the second of 20, so "site" is
    // locked yet stays empty. "123456789" has 9 digits against a single limit of 8, so "usercode"
    // is not locked at all. "@home" becomes an empty text, which the limit of 0 to 8 admits, and
    // so it locks.
    const Case cases[] = {
        {"usercode", "@loginname", L"4711", true, L"4711"},
        {"usercode", "code:@loginname:x", L"4711", true, L"4711"},  // replaced whole
        {"usercode", "@loginname", L"123456789", false, L""},       // beyond the only limit
        {"usercode", "@loginname", L"jsmith", false, L""},          // not digits
        {"usercode", "@home", L"4711", true, L""},                  // "@" alone: empty
        {"site", "@loginname", L"anna", true, L"anna"},
        {"site", "@loginname", L"annabella", true, L""},  // admitted beyond the first limit only
        {"site", "@loginname", L"anna1", false, L""},
    };
    for (const Case& c : cases) {
        SetUp();
        // The reloaded model has no "site" item, so it must be added again before the document is
        // read.
        addSite();
        const std::string entry =
            std::string("<item name=\"") + c.itemName + "\" fixvalue=\"" + c.fixvalue + "\"/>";
        ASSERT_TRUE(read(entry, c.user)) << entry;
        CapsItem* locked =
            model->findItem(std::wstring(c.itemName, c.itemName + strlen(c.itemName)));
        ASSERT_TRUE(locked) << entry;
        EXPECT_EQ(locked->featureLock() != nullptr, c.locked) << entry << " " << narrow(c.user);
        EXPECT_EQ(locked->currentValue(), c.current) << entry << " " << narrow(c.user);
        // For a string item the description's own locked flag follows the lock, whereas a pick-one
        // marks its options.
        EXPECT_EQ(locked->describe()->locked, c.locked) << entry;
    }
}

TEST_F(FeatureLockRead, ALockedStringRefusesOrdinaryChanges) {
    ASSERT_TRUE(read(R"(<item name="usercode" fixvalue="@loginname"/>)", L"4711"));
    CapsItem& code = item(L"usercode");
    EXPECT_FALSE(code.setCurrentValue(L"1234", kSetByCaller));
    EXPECT_EQ(code.currentValue(), L"4711");
    // A forced set passes the lock.
    EXPECT_TRUE(code.setCurrentValue(L"1234", kSetForced));
}

TEST_F(FeatureLockRead, TheFirstOfTwoEntriesWinsWithTheAllowedValuesOfBoth) {
    ASSERT_TRUE(read(R"(<item name="duplex"><pickone name="longedgeleftortop"/></item>)"
                     R"(<item name="duplex"><pickone name="off"/></item>)"));
    FeatureLock* lock = item(L"duplex").featureLock();
    ASSERT_TRUE(lock);
    // Both entries contribute, and the result follows the order of the item's options, not that of
    // the document: "off" comes first although the second entry names it.
    EXPECT_EQ(lock->allowedValues, (std::vector<std::wstring>{L"off", L"longedgeleftortop"}));
}

TEST_F(FeatureLockRead, OtherKindsAndMissingItemsStayFree) {
    // Entries for an unknown item or for an item that takes no lock are skipped, and the reading
    // still succeeds.
    EXPECT_TRUE(read(R"(<item name="copies" fixvalue="1"/><item name="nosuchitem" fixvalue="1"/>)"
                     R"(<item name="modelcolortype" fixvalue="mono"/>)"));
    EXPECT_EQ(item(L"copies").featureLock(), nullptr);
    EXPECT_EQ(item(L"modelcolortype").featureLock(), nullptr);
}

TEST_F(FeatureLockRead, DocumentsThatLockNothing) {
    struct Case {
        const char* description;
        std::vector<BYTE> document;
        bool result;
    };
    // The section counts only directly under the rcf root and only with at least one entry in it.
    // A wrapper element, another root or text that cannot be parsed gives false.
    const Case cases[] = {
        {"no featurelock section", rcf(R"(<customer id="1"/>)"), false},
        {"an empty featurelock section", rcf("<featurelock/>"), false},
        {"another root",
         customisation::bytes(R"(<modification version="1.0"><featurelock>)"
                              R"(<item name="duplex" fixvalue="off"/>)"
                              R"(</featurelock></modification>)"),
         false},
        {"not well-formed", customisation::bytes("<rcf><featurelock><item name=\"duplex\""), false},
        {"empty bytes", {}, false},
        {"a lock nested too deep",
         rcf(R"(<x><featurelock><item name="duplex" fixvalue="off"/>)"
             R"(</featurelock></x>)"),
         false},
    };
    // The model is not reloaded between cases: none may leave a lock behind, so a stray one would
    // also show in the cases after it.
    for (const Case& c : cases) {
        EXPECT_EQ(FeatureLock::read(model.get(), c.document, L"jsmith"), c.result) << c.description;
        EXPECT_EQ(item(L"duplex").featureLock(), nullptr) << c.description;
    }
    // A missing model is answered with false even though the section is there.
    EXPECT_FALSE(FeatureLock::read(
        nullptr, rcf(R"(<featurelock><item name="duplex"/></featurelock>)"), L"jsmith"));
}

TEST_F(FeatureLockRead, AVersionOtherThanOneDoesNotStopTheReading) {
    // The root is written out here so that the document carries its own version.
    const std::string text = R"(<rcf version="2.0"><featurelock>)"
                             R"(<item name="duplex" fixvalue="off"/></featurelock></rcf>)";
    EXPECT_TRUE(FeatureLock::read(model.get(), customisation::bytes(text), L"jsmith"));
    EXPECT_NE(item(L"duplex").featureLock(), nullptr);
}

TEST_F(FeatureLockRead, NamesWithQuotesSelectTheirOwnEntries) {
    // A name holding both quotes finds its own allowed values; one written to widen the query
    // finds nothing.
    EXPECT_EQ(
        FeatureLock::readAllowedValues(
            *RcfDocument::create(rcf(R"(<featurelock><item name="it's &quot;x&quot;">)"
                                     R"(<pickone name="a"/></item></featurelock>)")),
            L"/rcf/featurelock/item" + RcfDocument::attributePredicate(L"name", L"it's \"x\"")),
        std::vector<std::wstring>{L"a"});
    // Put plainly between single quotes, this name would read as "x, or any name that is not
    // empty", which selects the duplex entry and returns "off". The empty result shows that it is
    // compared as one whole text.
    EXPECT_EQ(
        FeatureLock::readAllowedValues(
            *RcfDocument::create(rcf(R"(<featurelock><item name="duplex">)"
                                     R"(<pickone name="off"/></item></featurelock>)")),
            L"/rcf/featurelock/item" + RcfDocument::attributePredicate(L"name", L"x' or @name!='")),
        std::vector<std::wstring>{});
}

// The text around "@loginname" is dropped, so "user-@loginname" gives just "jsmith". The marker is
// matched by letter case, and a value with some other "@" becomes empty.
TEST(FeatureLockSubstitution, ReplacesTheWholeValue) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"@loginname", L"jsmith"},
        {L"user-@loginname", L"jsmith"},
        {L"@LOGINNAME", L""},
        {L"@", L""},
        {L"a@b", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeatureLock::substituteFixedValue(c.first, L"jsmith"), c.second)
            << narrow(c.first);
}

}  // namespace
