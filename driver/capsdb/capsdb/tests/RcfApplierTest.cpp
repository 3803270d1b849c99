// The customisation steps on the sample model, one section at a time and the sample document
// as a whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/FeatureLock.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/RcfApplier.h"
#include "driver/capsdb/capsdb/StringItem.h"
#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/CustomisationFixture.h"

namespace {

using customisation::rcf;

const std::wstring kDriver = L"QIVS 4536 PCL";

// The cast to a reference throws if the item is not a pick-one item. A missing option gives a
// marker text, so it cannot be mistaken for an option without data values.
std::vector<std::wstring> dataValues(CapsItem& item, const std::wstring& option) {
    PoeItem* poe = dynamic_cast<PickOneItem&>(item).findOption(option);
    return poe ? poe->describe()->dataValueTexts : std::vector<std::wstring>{L"<no option>"};
}

// Each limit as "min..max chartype" with " required" when it is.
std::vector<std::string> limits(CapsItem& item) {
    // One text per limit in the item's order, for example "0..8 numeric required", so that a whole
    // list can be compared at once.
    std::vector<std::string> out;
    for (StringLimit* limit : dynamic_cast<StringItem&>(item).copyLimits()) {
        StringLimitInfo info = limit->info();
        out.push_back(std::to_string(info.min) + ".." + std::to_string(info.max) + " " +
                      narrow(info.charType) + (info.required ? " required" : ""));
    }
    return out;
}

// Looks at the first limit alone and needs a string item that has at least one.
bool firstRequired(CapsItem& item) {
    return dynamic_cast<StringItem&>(item).copyLimits().front()->info().required;
}

// Fixture for the customisation steps. Tests that run a table of cases call SetUp again for each
// case to get an unchanged model, but that call does not replace the applier member. Where pop-up
// steps are repeated on a new model, the test makes an applier of its own.
class RcfApplierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        model = customisation::loadSampleModel();
        ASSERT_TRUE(model);
    }
    // Returns a reference and so cannot report a missing item by null. It throws instead, which
    // GoogleTest records as a failure of the test.
    CapsItem& item(const std::wstring& name) {
        CapsItem* found = model->findItem(name);
        if (!found)
            throw std::runtime_error("no item");
        return *found;
    }
    std::wstring value(const std::wstring& name) {
        CapsItem* found = model->findItem(name);
        return found ? found->currentValue() : L"<none>";
    }
    // The customisation steps of a model setup, in their order.
    void setUp(const std::vector<BYTE>& document, const std::wstring& user, bool release) {
        // A local applier hides the member, so the pop-up table starts empty for this run.
        RcfApplier applier;
        applier.applyModifyItems(model.get(), document);
        applier.applyCustomer(model.get(), document);
        applier.applyDeviceSettings(model.get(), document, kDriver);
        // The locks must be in place before the pop-up step below, because with the release flag
        // that step takes them off again for the features of a listed pop-up.
        FeatureLock::read(model.get(), document, user);
        applier.applyUpdateWithBidi(model.get(), document);
        applier.applyPopupBeforePrint(model.get(), document, user, release);
    }

    std::unique_ptr<CapsModel> model;
    RcfApplier applier;
};

TEST_F(RcfApplierTest, TheSampleCustomisationSetsUpTheModel) {
    setUp(customisation::sampleCustomisation(), L"jsmith", false);
    model->refreshAll();
    EXPECT_EQ(value(L"customerid"), L"NORTHWIND-0042");
    EXPECT_EQ(value(L"duplex"), L"longedgeleftortop");
    EXPECT_EQ(item(L"duplex").defaultValue(), L"longedgeleftortop");
    EXPECT_TRUE(item(L"jobcode").isHidden());
    // The item has its own limit and the fallback limit added by the reader. The modification is
    // applied to both, hence the same text twice.
    EXPECT_EQ(limits(item(L"usercode")),
              (std::vector<std::string>{"1..20 printableascii", "1..20 printableascii"}));
    EXPECT_EQ(dataValues(item(L"standardpages_inputtray"), L"largecapacitytray"),
              std::vector<std::wstring>{L"263"});
    EXPECT_EQ(value(L"updatewithbidi_devprop"), L"off");

    EXPECT_EQ(value(L"outputtray"), L"internaltray");
    // The pairs from here on check two things about a lock: the item shows the fixed value, and a
    // caller's attempt to change it is refused.
    EXPECT_FALSE(item(L"outputtray").setCurrentValue(L"finishershifttray", kSetByCaller));
    EXPECT_EQ(value(L"tonersaving"), L"on");
    EXPECT_FALSE(item(L"tonersaving").setCurrentValue(L"off", kSetByCaller));
    // The value is the user name given to setUp. It fits the 1..20 printableascii limits set by
    // the modification; the item's original limit, 0..8 numeric, is for digits.
    EXPECT_EQ(value(L"usercode"), L"jsmith");
    EXPECT_FALSE(item(L"usercode").setCurrentValue(L"someone", kSetByCaller));
    EXPECT_TRUE(item(L"usercode").describe()->locked);
    // No pop-up is listed: the types are there, all off.
    EXPECT_EQ(value(L"popup_jobtype"), L"off");
}

TEST_F(RcfApplierTest, OnlyTheFirstCustomerCounts) {
    struct Case {
        const char* sections;
        bool result;
        const wchar_t* id;
    };
    // A first customer without an id still counts: the item is created with an empty value and the
    // step reports true. A customer inside another section is not found, so there is neither an
    // item nor a change.
    const Case cases[] = {
        {R"(<customer id="A1"/><customer id="B2"/>)", true, L"A1"},
        {R"(<customer/>)", true, L""},
        {R"(<customer id="@refitem:duplex"/>)", true, L""},  // a bare item resolves nothing
        {R"(<devicesettings><customer id="A1"/></devicesettings>)", false, L"<none>"},
        {"", false, L"<none>"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(applier.applyCustomer(model.get(), rcf(c.sections)), c.result) << c.sections;
        EXPECT_EQ(value(L"customerid"), c.id) << c.sections;
    }
}

TEST_F(RcfApplierTest, DeviceSettingGroupsApplyToEveryDriverOrToTheirOwn) {
    struct Case {
        const char* group;  // attributes of the devicesettings element
        const char* item;
        bool result;
        const wchar_t* duplex;
    };
    // The result tells whether a group applied, not whether an item changed: an unknown value or
    // item name still gives true and leaves duplex at "off". Both attributes are compared exactly,
    // so "Yes" and a driver name in lower case do not match, and a group without "independent" is
    // passed over even when it names the driver.
    const Case cases[] = {
        {R"(independent="yes" drivername="")", R"(name="duplex" value="shortedgetoporleft")", true,
         L"shortedgetoporleft"},
        {R"(independent="no" drivername="QIVS 4536 PCL")",
         R"(name="duplex" value="shortedgetoporleft")", true, L"shortedgetoporleft"},
        {R"(independent="no" drivername="qivs 4536 pcl")",
         R"(name="duplex" value="shortedgetoporleft")", false, L"off"},
        {R"(independent="no" drivername="Other Driver")",
         R"(name="duplex" value="shortedgetoporleft")", false, L"off"},
        {R"(independent="Yes" drivername="")", R"(name="duplex" value="shortedgetoporleft")", false,
         L"off"},
        {R"(drivername="QIVS 4536 PCL")", R"(name="duplex" value="shortedgetoporleft")", false,
         L"off"},
        // Without drivername the group's items are never selected.
        {R"(independent="yes")", R"(name="duplex" value="shortedgetoporleft")", true, L"off"},
        {R"(independent="yes" drivername="")", R"(name="duplex" value="sideways")", true, L"off"},
        {R"(independent="yes" drivername="")", R"(name="nosuchitem" value="x")", true, L"off"},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string sections =
            std::string("<devicesettings ") + c.group + "><item " + c.item + "/></devicesettings>";
        EXPECT_EQ(applier.applyDeviceSettings(model.get(), rcf(sections), kDriver), c.result)
            << sections;
        EXPECT_EQ(value(L"duplex"), c.duplex) << sections;
        // A device setting replaces the default as well as the current value, so both are compared
        // with the same text.
        EXPECT_EQ(item(L"duplex").defaultValue(), c.duplex) << sections;
    }
}

TEST_F(RcfApplierTest, DeviceSettingsShowAndHideItems) {
    // The item must be hidden at the start, or hidden="no" would have nothing to show.
    ASSERT_TRUE(item(L"colorbw").isHidden());
    // The value "yes" is matched exactly: "YES" leaves usercode visible, though the value in the
    // same entry is still set. One refused value, as for password, does not stop the other entries
    // or turn the result to false.
    const std::string sections = R"(<devicesettings independent="yes" drivername="">)"
                                 R"(<item name="colorbw" hidden="no"/>)"
                                 R"(<item name="jobcode" hidden="yes"/>)"
                                 R"(<item name="usercode" hidden="YES" value="1234"/>)"
                                 R"(<item name="password" value="12ab"/>)"
                                 R"(</devicesettings>)";
    EXPECT_TRUE(applier.applyDeviceSettings(model.get(), rcf(sections), kDriver));
    EXPECT_FALSE(item(L"colorbw").isHidden());
    EXPECT_TRUE(item(L"jobcode").isHidden());
    EXPECT_FALSE(item(L"usercode").isHidden());
    EXPECT_EQ(value(L"usercode"), L"1234");
    EXPECT_EQ(value(L"password"), L"");  // not digits: refused
}

TEST_F(RcfApplierTest, ModifiedStringLimits) {
    // "usercode" has the limit 0..8 "numeric", not required (then the reader's fallback limit).
    struct Case {
        const char* strings;
        const char* expected;
    };
    // Numbers are read like the run time's decimals: "12abc" gives 12, "x" and an empty text give
    // 0, and a number too large stops at 2147483647. An attribute that is absent keeps the old
    // setting, so min="3" alone turns 0..8 into 3..8. Of two string elements the first one counts,
    // and its missing max stays 8 even though the second gives 4.
    const Case cases[] = {
        {R"(<string min="3"/>)", "3..8 numeric"},
        {R"(<string max="12abc"/>)", "0..12 numeric"},
        {R"(<string min="" max="x"/>)", "0..0 numeric"},
        {R"(<string min=" -2" max="+7"/>)", "-2..7 numeric"},
        {R"(<string max="99999999999"/>)", "0..2147483647 numeric"},
        {R"(<string chartype="alphanumeric" required="yes"/>)", "0..8 alphanumeric required"},
        {R"(<string required="YES"/>)", "0..8 numeric"},
        {R"(<string min="1"/><string min="2" max="4"/>)", "1..8 numeric"},
        {R"(<other min="1"/>)", "0..8 numeric"},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string sections = std::string(R"(<modifyitem><item name="usercode">)") +
                                     c.strings + "</item></modifyitem>";
        // True is expected for the ignored element too, since the section does name an item.
        EXPECT_TRUE(applier.applyModifyItems(model.get(), rcf(sections))) << sections;
        // The first limit is the item's own; the reader's fallback limit behind it is left out of
        // the comparison.
        EXPECT_EQ(limits(item(L"usercode")).front(), c.expected) << sections;
    }
}

TEST_F(RcfApplierTest, EveryLimitOfAStringItemGetsTheSameValues) {
    // Two limits that differ in each field, so the check shows that the given minimum reaches both
    // while maximum, character type and required flag stay as they were.
    StringLimitList own;
    own.push_back(std::make_unique<StringLimit>(0, 4, L"alphabet", false, ConstraintList()));
    own.push_back(std::make_unique<StringLimit>(1, 20, L"numeric", true, ConstraintList()));
    model->addItem(new StringItem(L"site", L"feature", L"", false, 0, DataInfoList(),
                                  ConstraintList(), std::move(own)));
    EXPECT_TRUE(applier.applyModifyItems(
        model.get(),
        rcf(R"(<modifyitem><item name="site"><string min="2"/></item></modifyitem>)")));
    EXPECT_EQ(limits(item(L"site")),
              (std::vector<std::string>{"2..4 alphabet", "2..20 numeric required"}));
}

TEST_F(RcfApplierTest, ModifiedDataValuesOfOptions) {
    // "tray1" of "standardpages_inputtray" has the data value "257".
    struct Case {
        const char* pickones;
        std::vector<std::wstring> tray1;
    };
    // The new values replace the old list, so "300" stands alone and "257" is gone. A data value
    // without a value attribute adds nothing, and one nested in another element is still found. An
    // id that is missing or not a plain number, such as "x" or " 1", leaves the option as it was,
    // even if another id beside it is good. An option without a name or with an unknown one
    // changes nothing.
    const Case cases[] = {
        {R"(<pickone name="tray1"><datavalue id="0" value="300"/><datavalue id="1"/></pickone>)",
         {L"300"}},
        {R"(<pickone name="tray1"><datavalue id="0" value="300"/>)"
         R"(<datavalue id="1" value="x"/></pickone>)",
         {L"300", L"x"}},
        {R"(<pickone name="tray1"><group><datavalue id="0" value="301"/></group></pickone>)",
         {L"301"}},
        {R"(<pickone name="tray1"><datavalue id="0" value="1"/><datavalue id="x" value="2"/>)"
         R"(</pickone>)",
         {L"257"}},
        {R"(<pickone name="tray1"><datavalue id=" 1" value="1"/></pickone>)", {L"257"}},
        {R"(<pickone name="tray1"><datavalue value="1"/></pickone>)", {L"257"}},
        {R"(<pickone><datavalue id="0" value="1"/></pickone>)", {L"257"}},
        {R"(<pickone name="tray9"><datavalue id="0" value="1"/></pickone>)", {L"257"}},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string sections =
            std::string(R"(<modifyitem><item name="standardpages_inputtray">)") + c.pickones +
            "</item></modifyitem>";
        EXPECT_TRUE(applier.applyModifyItems(model.get(), rcf(sections))) << sections;
        EXPECT_EQ(dataValues(item(L"standardpages_inputtray"), L"tray1"), c.tray1) << sections;
        // The neighbouring option must keep "258", which shows that a change stays within the
        // option it names.
        EXPECT_EQ(dataValues(item(L"standardpages_inputtray"), L"tray2"),
                  std::vector<std::wstring>{L"258"})
            << sections;
    }
}

// An item named again adds nothing of its own: the first string of all the entries of its name
// decides, and an option takes the data values of all its entries under all of them.
TEST_F(RcfApplierTest, AnItemNamedAgainTakesWhatAllItsEntriesGiveOnce) {
    // Traced for usercode: the first entry has no string, the second gives min="3", the third
    // comes too late with 5 and required, so 3..8 without the flag remains. For tray1 the entries
    // give 300 and then 301; both have the id 0, yet both are kept in document order.
    const std::string sections =
        R"(<modifyitem>)"
        R"(<item name="usercode"><other min="1"/></item>)"
        R"(<item name="standardpages_inputtray"><pickone name="tray1">)"
        R"(<datavalue id="0" value="300"/></pickone></item>)"
        R"(<item name="usercode"><string min="3"/></item>)"
        R"(<item name="standardpages_inputtray"><pickone name="tray2">)"
        R"(<datavalue id="0" value="400"/></pickone><pickone name="tray1">)"
        R"(<datavalue id="0" value="301"/></pickone></item>)"
        R"(<item name="usercode"><string min="5" required="yes"/></item>)"
        R"(</modifyitem>)";
    EXPECT_TRUE(applier.applyModifyItems(model.get(), rcf(sections)));
    EXPECT_EQ(limits(item(L"usercode")).front(), "3..8 numeric");
    EXPECT_EQ(dataValues(item(L"standardpages_inputtray"), L"tray1"),
              (std::vector<std::wstring>{L"300", L"301"}));
    EXPECT_EQ(dataValues(item(L"standardpages_inputtray"), L"tray2"),
              std::vector<std::wstring>{L"400"});
}

TEST_F(RcfApplierTest, ModificationsOfOtherKindsChangeNothing) {
    const std::string sections = R"(<modifyitem>)"
                                 R"(<item name="copies"><string min="5"/></item>)"
                                 R"(<item name="modelcolortype"><string min="5"/></item>)"
                                 R"(<item name="nosuchitem"><string min="5"/></item>)"
                                 R"(</modifyitem>)";
    // The result says that the section lists items, not that one of them could be changed. An
    // empty section gives false, and so does a call without a model.
    EXPECT_TRUE(applier.applyModifyItems(model.get(), rcf(sections)));
    EXPECT_FALSE(applier.applyModifyItems(model.get(), rcf("<modifyitem/>")));
    EXPECT_FALSE(applier.applyModifyItems(nullptr, rcf(sections)));
}

TEST_F(RcfApplierTest, UpdateWithBidiNeedsATimingAndAValue) {
    // The timing becomes the end of the item's name, so an empty one must not create
    // "updatewithbidi_". One usable entry out of the three is enough for true; the call at the end
    // has none and gives false.
    EXPECT_TRUE(applier.applyUpdateWithBidi(model.get(),
                                            rcf(R"(<updatewithbidi timing="devprop" value="off"/>)"
                                                R"(<updatewithbidi timing="" value="off"/>)"
                                                R"(<updatewithbidi timing="install"/>)")));
    EXPECT_EQ(value(L"updatewithbidi_devprop"), L"off");
    EXPECT_EQ(value(L"updatewithbidi_"), L"<none>");
    EXPECT_EQ(value(L"updatewithbidi_install"), L"<none>");
    EXPECT_FALSE(
        applier.applyUpdateWithBidi(model.get(), rcf(R"(<updatewithbidi timing="install"/>)")));
}

TEST_F(RcfApplierTest, AnEmptyDocumentChangesNothing) {
    // The root element is not closed, so the document does not open and the pop-up step ends
    // before it adds its items. That is the difference from the empty but well-formed document
    // below, where the step returns false as well but popup_jobtype exists.
    const std::vector<BYTE> broken = customisation::bytes("<rcf><customer id='1'>");
    EXPECT_FALSE(applier.applyCustomer(model.get(), broken));
    EXPECT_FALSE(applier.applyPopupBeforePrint(model.get(), broken, L"jsmith", false));
    EXPECT_EQ(value(L"popup_jobtype"), L"<none>");

    const std::vector<BYTE> empty = rcf("");
    EXPECT_FALSE(applier.applyModifyItems(model.get(), empty));
    EXPECT_FALSE(applier.applyCustomer(model.get(), empty));
    EXPECT_FALSE(applier.applyDeviceSettings(model.get(), empty, kDriver));
    EXPECT_FALSE(FeatureLock::read(model.get(), empty, L"jsmith"));
    EXPECT_FALSE(applier.applyUpdateWithBidi(model.get(), empty));
    EXPECT_FALSE(applier.applyPopupBeforePrint(model.get(), empty, L"jsmith", false));
    EXPECT_EQ(value(L"customerid"), L"<none>");
    // The pop-up types are always there once the document opens.
    EXPECT_EQ(value(L"popup_jobtype"), L"off");
}

TEST_F(RcfApplierTest, AuthenticationTakesPrecedenceOverSingleSignOn) {
    // The single sign-on entry comes first in the document and still ends up off, so precedence
    // does not depend on the order. The store settings are then the "no" defaults of
    // authentications.
    EXPECT_TRUE(applier.applyPopupBeforePrint(
        model.get(),
        rcf(R"(<popupbeforeprint type="singlesignon"/><popupbeforeprint type="authentications"/>)"),
        L"jsmith", false));
    EXPECT_EQ(value(L"popup_authentications"), L"on");
    EXPECT_EQ(value(L"popup_singlesignon"), L"off");
    EXPECT_EQ(value(L"popup_loginusername_display"), L"default");
    EXPECT_EQ(value(L"popup_loginusername_store"), L"no");
    EXPECT_EQ(value(L"popup_loginpassword_store"), L"no");

    SetUp();
    // A new model and a new applier, so nothing of the first step carries over. With single
    // sign-on alone the same two features take the store default "yes".
    RcfApplier alone;
    EXPECT_TRUE(alone.applyPopupBeforePrint(
        model.get(), rcf(R"(<popupbeforeprint type="singlesignon"/>)"), L"jsmith", false));
    EXPECT_EQ(value(L"popup_singlesignon"), L"on");
    EXPECT_EQ(value(L"popup_authentications"), L"off");
    EXPECT_EQ(value(L"popup_loginusername_store"), L"yes");
    EXPECT_EQ(value(L"popup_loginpassword_store"), L"yes");
}

TEST_F(RcfApplierTest, JobTypePopupBlanksThePassword) {
    // A display setting stays only for a feature the model has.
    StringLimitList own;
    // The step treats this feature as a twin of password: the document names password alone, and
    // the display and store settings checked below appear for both.
    own.push_back(std::make_unique<StringLimit>(0, 8, L"numeric", true, ConstraintList()));
    model->addItem(new StringItem(L"documentserver_password", L"feature", L"", false, 0,
                                  DataInfoList(), ConstraintList(), std::move(own)));
    // Gives the password a value first, so that the check for an empty text proves that "blank"
    // cleared it.
    ASSERT_TRUE(item(L"password").setCurrentValue(L"1234", kSetByCaller));
    EXPECT_TRUE(applier.applyPopupBeforePrint(
        model.get(),
        rcf(R"(<popupbeforeprint type="jobtype">)"
            R"(<item name="password" defaultstring="blank" store="yes"/>)"
            R"(<item name="filename" defaultstring="unknown" store="maybe"/>)"
            R"(</popupbeforeprint>)"),
        L"jsmith", false));
    EXPECT_EQ(value(L"popup_jobtype"), L"on");
    EXPECT_EQ(value(L"popup_usercode"), L"off");
    EXPECT_EQ(value(L"popup_password_display"), L"blank");
    EXPECT_EQ(value(L"popup_documentserver_password_display"), L"blank");
    EXPECT_EQ(value(L"popup_password_store"), L"yes");
    EXPECT_EQ(value(L"popup_documentserver_password_store"), L"yes");
    EXPECT_EQ(value(L"password"), L"");
    // Texts the step does not know fall back: "unknown" becomes the display "default" and "maybe"
    // becomes the store setting "no".
    EXPECT_EQ(value(L"popup_filename_display"), L"default");
    EXPECT_EQ(value(L"popup_documentserver_filename_display"), L"default");
    EXPECT_EQ(value(L"popup_filename_store"), L"no");
    // The document does not mention userid. Its setting comes from the table of defaults for the
    // job type pop-up.
    EXPECT_EQ(value(L"popup_userid_display"), L"default");
    // Without the release flag the features lose their required flags.
    EXPECT_FALSE(firstRequired(item(L"password")));
    EXPECT_FALSE(firstRequired(item(L"userid")));
}

TEST_F(RcfApplierTest, LoginNameDisplayFillsTheUserCode) {
    struct Case {
        const wchar_t* user;
        const wchar_t* usercode;
        const wchar_t* display;
    };
    // usercode takes 0..8 digits. The nine digits of "123456789" are cut to "12345678" and fit,
    // while "jsmith" is refused, which leaves the item empty and sets the display back to
    // "default".
    const Case cases[] = {
        {L"4711", L"4711", L"loginname"},
        {L"123456789", L"12345678", L"loginname"},  // cut to the limit's length
        {L"jsmith", L"", L"default"},               // not digits: the display goes back
    };
    for (const Case& c : cases) {
        SetUp();
        // Made anew in each round together with the model, so the table an applier holds does not
        // pass from one user to the next.
        RcfApplier popups;
        EXPECT_TRUE(popups.applyPopupBeforePrint(
            model.get(),
            rcf(R"(<popupbeforeprint type="usercode">)"
                R"(<item name="usercode" defaultstring="loginname" store="yes"/>)"
                R"(</popupbeforeprint>)"),
            c.user, false));
        EXPECT_EQ(value(L"popup_usercode"), L"on");
        EXPECT_EQ(value(L"usercode"), c.usercode);
        EXPECT_EQ(value(L"popup_usercode_display"), c.display);
        // The store setting stays "yes" even where the display went back; the two are settled
        // separately.
        EXPECT_EQ(value(L"popup_usercode_store"), L"yes");
    }
}

TEST_F(RcfApplierTest, TheReleaseFlagReleasesTheLocksOfThePopupFeatures) {
    // Two locks but one pop-up: userid is among the features of jobtype, usercode is not, so the
    // release may reach the first lock alone.
    const std::vector<BYTE> document = rcf(R"(<featurelock><item name="userid" fixvalue="abc"/>)"
                                           R"(<item name="usercode" fixvalue="99"/></featurelock>)"
                                           R"(<popupbeforeprint type="jobtype"/>)");
    for (bool release : {true, false}) {
        SetUp();
        ASSERT_TRUE(FeatureLock::read(model.get(), document, L"jsmith"));
        RcfApplier popups;
        EXPECT_TRUE(popups.applyPopupBeforePrint(model.get(), document, L"jsmith", release));
        // Comparing with the flag covers both rounds: with release the lock must be gone, without
        // it the lock must still be there.
        EXPECT_EQ(item(L"userid").featureLock() == nullptr, release) << release;
        EXPECT_NE(item(L"usercode").featureLock(), nullptr) << release;  // another pop-up's
        // The required flag goes the other way from the lock: it survives with release and is
        // cleared without.
        EXPECT_EQ(firstRequired(item(L"userid")), release) << release;
    }
}

TEST_F(RcfApplierTest, AnUnknownPopupTypeStillCountsAsAChange) {
    // The entry makes the step report true, but no item is made for the type "fax". The five known
    // types are still added, and as none of them is listed they are off.
    EXPECT_TRUE(applier.applyPopupBeforePrint(model.get(), rcf(R"(<popupbeforeprint type="fax"/>)"),
                                              L"jsmith", false));
    EXPECT_EQ(value(L"popup_fax"), L"<none>");
    EXPECT_EQ(value(L"popup_fax_display"), L"<none>");
    for (const wchar_t* type : {L"popup_authentications", L"popup_billingcode", L"popup_jobtype",
                                L"popup_singlesignon", L"popup_usercode"})
        EXPECT_EQ(value(type), L"off") << type;
}

TEST_F(RcfApplierTest, PopupDefaultsFollowTheTable) {
    // The second call must not append to the records of the first; if it did, the sizes below
    // would be 12 and 2 times 2 instead of 6 and 2.
    applier.applyPopupDefaults();
    applier.applyPopupDefaults();  // a present key keeps its records
    const auto& table = applier.popupDefaults();
    ASSERT_EQ(table.size(), 5u);
    // The first key is the lowest in alphabetical order, so this relies on the table being sorted
    // by type.
    EXPECT_EQ(table.begin()->first, L"popup_authentications");
    const std::vector<PopupDefault>& jobtype = table.at(L"popup_jobtype");
    // The size is asserted before front, back and an index are used, since those are undefined on
    // a list that is too short.
    ASSERT_EQ(jobtype.size(), 6u);
    EXPECT_EQ(jobtype.front().feature, L"userid");
    EXPECT_EQ(jobtype.back().feature, L"username");
    const std::vector<PopupDefault>& sso = table.at(L"popup_singlesignon");
    ASSERT_EQ(sso.size(), 2u);
    EXPECT_EQ(sso[1].feature, L"loginpassword");
    // These two records are what makes single sign-on store the login by default, as the
    // precedence test sees in the model.
    EXPECT_EQ(sso[1].storeDefault, L"yes");
    EXPECT_EQ(sso[1].releaseFlag, L"no");
}

}  // namespace
