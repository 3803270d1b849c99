// The customisation document in the printer's data, seen through the exports of the real module.
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/tests/CaseText.h"
#include "driver/capsdb/capsdb/tests/CdbModuleFixture.h"
#include "driver/capsdb/capsdb/tests/CustomisationFixture.h"

namespace cdbtest {
namespace {

using customisation::rcf;

// Order matters in these tests: customise writes the document into the printer's data first, and
// createFor then makes an object that takes it up. The objects stay in made_ until TearDown, so a
// test can compare several.
class CdbCustomisationTest : public CdbModuleTest {
  protected:
    void TearDown() override {
        // Released before the base teardown, while the module's exports can still be called.
        for (CDB_ObjectHandle object : made_)
            cdb->ReleaseObject(object);
        CdbModuleTest::TearDown();
    }
    void customise(const std::vector<BYTE>& document) {
        // A failed assertion here leaves this helper but not the calling test. Writing under the
        // same name replaces the document before, so a loop can go through several.
        ASSERT_TRUE(data.write(data.context, L"UI_Customize", document.data(),
                               static_cast<DWORD>(document.size())));
    }
    // An object for the user, released at the end of the test.
    CDB_ObjectHandle createFor(const std::wstring& user, int32_t flag = 0) {
        CDB_ObjectHandle object = cdb->CreateObject(sampleprinter::kSampleModel.c_str(), &data, &info,
                                                    user.c_str(), flag, 0, nullptr);
        // A failed creation is handed on as null and not recorded; the callers check for it.
        if (object)
            made_.push_back(object);
        return object;
    }
    std::vector<std::wstring> lockedOptions(CDB_ObjectHandle object, const wchar_t* name) {
        std::vector<std::wstring> locked;
        CDB_Item_S* item = cdb->GetItem(object, name);
        // The marker keeps a missing item apart from an item with no locked options, which gives
        // an empty list.
        if (!item)
            return {L"<no item>"};
        // The cast is unchecked, so name must be an item whose kind record is a list of pick-one
        // options.
        for (auto* option = static_cast<const CDB_PickOne_S*>(item->kindRecord); option;
             option = option->next) {
            if (option->locked)
                locked.push_back(option->name);
        }
        // The names were copied into strings, so the records can go now.
        cdb->ReleaseList(item);
        return locked;
    }
    bool itemLocked(CDB_ObjectHandle object, const wchar_t* name) {
        CDB_Item_S* item = cdb->GetItem(object, name);
        // A missing item reads the same as an unlocked one.
        if (!item)
            return false;
        const bool locked = item->locked != 0;
        cdb->ReleaseList(item);
        return locked;
    }

  private:
    std::vector<CDB_ObjectHandle> made_;
};

TEST_F(CdbCustomisationTest, TheSampleCustomisationShapesTheObject) {
    customise(customisation::sampleCustomisation());
    CDB_ObjectHandle object = createFor(L"jsmith");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(contains(names(cdb->GetAttributeNameList(object)), L"customize_enable"));
    EXPECT_EQ(currentValue(object, L"customize_enable"), L"on");
    EXPECT_EQ(currentValue(object, L"customerid"), L"NORTHWIND-0042");
    EXPECT_EQ(currentValue(object, L"updatewithbidi_devprop"), L"off");
    EXPECT_EQ(currentValue(object, L"duplex"), L"longedgeleftortop");

    // Locked features refuse a change and keep their value.
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"outputtray", L"finishershifttray", 0), 0);
    EXPECT_EQ(currentValue(object, L"outputtray"), L"internaltray");
    // The tray in use is not among the locked options; the locks sit on the choices that would
    // change it.
    EXPECT_EQ(lockedOptions(object, L"outputtray"),
              (std::vector<std::wstring>{L"finishershifttray", L"finisherprooftray"}));
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"tonersaving", L"off", 0), 0);
    EXPECT_EQ(currentValue(object, L"tonersaving"), L"on");
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"usercode", L"someone", 0), 0);
    EXPECT_EQ(currentValue(object, L"usercode"), L"jsmith");
    EXPECT_TRUE(itemLocked(object, L"usercode"));
    // Unlocked features still change.
    EXPECT_EQ(cdb->SetItemCurrentValue(object, L"duplex", L"off", 0), 1);
}

TEST_F(CdbCustomisationTest, TheUserCodeIsTheLoginNameTheObjectWasMadeFor) {
    customise(customisation::sampleCustomisation());
    struct Case {
        const wchar_t* user;
        const wchar_t* usercode;
        bool locked;
    };
    // The third name has 21 characters, so the user code is left empty and unlocked, and 4711 is
    // accepted below; the first two fit, and the same change is refused.
    const Case cases[] = {
        {L"jsmith", L"jsmith", true},
        {L"Anna.Berg", L"Anna.Berg", true},
        {L"a-login-name-of-21-ch", L"", false},  // longer than the widened limit's 20
    };
    for (const Case& c : cases) {
        CDB_ObjectHandle object = createFor(c.user);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(currentValue(object, L"usercode"), c.usercode) << narrow(c.user);
        EXPECT_EQ(itemLocked(object, L"usercode"), c.locked) << narrow(c.user);
        EXPECT_EQ(cdb->SetItemCurrentValue(object, L"usercode", L"4711", 0), c.locked ? 0 : 1)
            << narrow(c.user);
    }
}

TEST_F(CdbCustomisationTest, AnyChangingSectionMarksTheObjectCustomised) {
    struct Case {
        const char* sections;
        bool customised;
    };
    // A section counts by its effect, not by being there. The install timing without a value
    // leaves the object unmarked, and so does independent="no" even with a driver name, while
    // independent="yes" counts with an empty one.
    const Case cases[] = {
        {R"(<customer id="C1"/>)", true},
        {R"(<modifyitem><item name="usercode"><string max="4"/></item></modifyitem>)", true},
        {R"(<devicesettings independent="yes" drivername=""/>)", true},
        {R"(<featurelock><item name="layout" fixvalue="2pagespersheet"/></featurelock>)", true},
        {R"(<updatewithbidi timing="install" value="off"/>)", true},
        {R"(<popupbeforeprint type="usercode"/>)", true},
        {R"(<devicesettings independent="no" drivername="Another Driver"/>)", false},
        {R"(<updatewithbidi timing="install"/>)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        customise(rcf(c.sections));
        CDB_ObjectHandle object = createFor(L"jsmith");
        ASSERT_NE(object, nullptr) << c.sections;
        EXPECT_EQ(contains(names(cdb->GetAttributeNameList(object)), L"customize_enable"),
                  c.customised)
            << c.sections;
    }
    // The rcf element is not closed. Creation must still succeed, and even the complete customer
    // section before the break leaves no mark.
    customise(customisation::bytes("<rcf><customer id=\"C1\">"));
    CDB_ObjectHandle broken = createFor(L"jsmith");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(currentValue(broken, L"customize_enable"), L"<null>");
}

TEST_F(CdbCustomisationTest, TheCreationFlagReleasesThePopupFeaturesLocks) {
    // Both sections name usercode: the lock fixes it to the login name and the popup section turns
    // popup_usercode on, so the two meet on one item.
    customise(rcf(R"(<featurelock><item name="usercode" fixvalue="@loginname"/></featurelock>)"
                  R"(<popupbeforeprint type="usercode"/>)"));
    // With flag 0 the lock stands: usercode is 4711 from the login name, and 1234 is refused.
    CDB_ObjectHandle kept = createFor(L"4711", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(currentValue(kept, L"popup_usercode"), L"on");
    EXPECT_EQ(currentValue(kept, L"usercode"), L"4711");
    EXPECT_EQ(cdb->SetItemCurrentValue(kept, L"usercode", L"1234", 0), 0);

    // Flag 1 on the same document drops the lock: the value is empty instead of 4711, and 1234 is
    // then accepted.
    CDB_ObjectHandle released = createFor(L"4711", 1);
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(currentValue(released, L"usercode"), L"");
    EXPECT_EQ(cdb->SetItemCurrentValue(released, L"usercode", L"1234", 0), 1);
}

}  // namespace
}  // namespace cdbtest
