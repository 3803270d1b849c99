// The sample package's pages "basic" and "page_jobtype" on the stand-in property sheet, built
// from their layouts with the feature agents over the sample printer's model.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <windows.h>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/PropertyPage.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"
#include "driver/ui/mono/gui/dll/agents/ChoiceAgents.h"
#include "driver/ui/mono/gui/dll/agents/DisplaySwitchAgents.h"
#include "driver/ui/mono/gui/dll/agents/EditBoxAgents.h"
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/TableAgents.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ConfirmationEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"
#include "driver/ui/mono/gui/dll/controls/UpDownBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SampleStorage.h"
#include "driver/ui/mono/gui/dll/tests/SheetPages.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"
#include "platform/testing/WindowScript.h"

using platform::testing::addStep;
using platform::testing::checkStep;

namespace {

// Opens the protected parts of a page to the tests: the component tree and the settings model. It
// inherits the constructors and changes no behaviour, so what the tests see is the page class
// itself at work.
class FeaturePage : public PropertyPage {
  public:
    using PropertyPage::PropertyPage;
    const std::shared_ptr<GuiComponent>& root() const { return rootComponent; }
    const std::shared_ptr<Application>& model() const { return settingsModel; }
    // The window of the page's component of that type and name; null when there is none.
    HWND control(const wchar_t* type, const wchar_t* name) const {
        // With no root component the lookup answers null instead of dereferencing it, so a test
        // can assert on the handle.
        auto found = rootComponent ? rootComponent->findComponent(type, name) : nullptr;
        return found ? found->getHandle() : nullptr;
    }
    // The cast is checked at run time, so null means either that no such component exists or that
    // it is of another class. Callers assert on the result before using it.
    template <class T>
    std::shared_ptr<T> component(const wchar_t* type, const wchar_t* name) const {
        return std::dynamic_pointer_cast<T>(rootComponent ? rootComponent->findComponent(type, name)
                                                          : nullptr);
    }
};

// Fills the host's callback argument; these tests look at the pages and the model, not at the
// notices.
void ignoreNotice(void*, int32_t, LPARAM, LPARAM) {}

// The sheet is asked each time because the current page's window changes when another page is
// selected. The answer can be mapped back to its page object with Screen::of.
HWND currentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// At most 127 characters come back, as the last place is kept for the NUL. The zeroed buffer makes
// a failed read an empty string.
std::wstring textOf(HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

std::string picturePath(const char* name) {
    return guitest::guiPicturePath(name);
}

// Each test adds its pages with page(), queues its steps with addStep and only then calls show(),
// which runs the sheet. The steps execute inside show(), while the sheet's windows exist.
class FeaturePages : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the set-up would go on with a half-made machine.
        if (HasFatalFailure())
            return;
        storage = guitest::sampleStorage(L"C:\\drivers\\QIVSPAGES.cfz");
        ASSERT_NE(storage, nullptr);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // The types must be known to the repository before a page builds its layout, so they are
        // registered ahead of any page() call.
        registerAgents();
        driverInfo.reset(DriverInfo::create(nullptr, nullptr, nullptr));
        ASSERT_NE(driverInfo, nullptr);
        // The environment gets a plain pointer here, and so does the host below. The base class's
        // object must therefore outlive the pages, which decides the order in TearDown.
        environment.metaData = metaData.get();
        environment.layouts = layouts;
        environment.applications = std::make_shared<ApplicationRegistry>();
        environment.localStorage = storage;
        environment.driverInfo = driverInfo;
        resources = LoadLibraryW(windowsPathOf(QIVS_TONVEXUR_MODULE).c_str());
        ASSERT_NE(resources, nullptr);
        host = std::make_shared<PropertySheetHost>(metaData.get(), storage, L"documentproperties",
                                                   &lock, &ignoreNotice, nullptr);
    }
    // Pages go first, then the host they were given, and the base class last, because both were
    // set up with its metadata pointer and the host also with its lock.
    void TearDown() override {
        pages.clear();
        host.reset();
        layouts.reset();
        storage.reset();
        SampleModelMachine::TearDown();
    }
    void registerAgents() {
        // Pairs the type names written in the layouts with the functions that make their agents.
        // The signature is shared by all the factories, so a new type needs just one more row; a
        // plain and a range edit box differ only in the create function of the same factory class.
        const struct {
            const wchar_t* type;
            std::shared_ptr<AgentFactory> (*create)(const std::wstring&,
                                                    const std::shared_ptr<DI::Set::Hash>&);
        } agents[] = {
            {L"Screen::PropertyPage", PageAgentFactory::createComponent},
            {L"Gui::CheckBox::Feature", CheckBoxAgentFactory::createComponent},
            {L"Gui::ComboBox::Feature", ComboBoxAgentFactory::createComponent},
            {L"Gui::ListBox::Feature", ListBoxAgentFactory::createComponent},
            {L"Gui::RadioButtons::Feature", RadioButtonAgentFactory::createComponent},
            {L"Gui::EditBox::Feature", EditBoxAgentFactory::createComponent},
            {L"Gui::EditBox::Range::Feature", EditBoxAgentFactory::createRangeComponent},
            {L"Gui::EditBox::Confirm::Feature", ConfirmEditBoxAgentFactory::createComponent},
            {L"Gui::SpinBox::Feature", SpinBoxAgentFactory::createComponent},
            {L"Gui::GroupBox", GroupBoxAgentFactory::createComponent},
            {L"Gui::Table::Feature", TableAgentFactory::createComponent},
            {L"Control::DisplaySwitch", DisplaySwitchAgentFactory::createComponent},
        };
        for (const auto& agent : agents)
            layouts->registerFactory(agent.type, agent.create);
    }
    // The order of the calls is the order of the pages in the sheet, so the second call gives the
    // page with index 1. The vector shares ownership with the caller, and a test may ignore the
    // result, as the first one does for its second page.
    std::shared_ptr<FeaturePage> page(const wchar_t* name) {
        pages.push_back(std::make_shared<FeaturePage>(name, environment, resources, host));
        return pages.back();
    }
    void show() {
        guitest::SheetPages<FeaturePage>{pages}.show();
        // Expectations sit inside the queued steps, so a step that never ran would pass unnoticed.
        // Demanding an empty queue turns that into a failure.
        EXPECT_EQ(platform::testing::stepsLeft(), 0u);
    }
    // The user's choice in a combo box: the selection moves and the box tells its page.
    static void choose(const std::shared_ptr<ComboBoxComponent>& combo, const wchar_t* value) {
        // A selection set from code makes a Windows combo box send no CBN_SELCHANGE. The message
        // is therefore sent to the parent by hand, with the control's id in the low word and the
        // notification in the high word; without it the model would not hear of the choice.
        combo->selectValue(value);
        SendMessageW(GetParent(combo->getHandle()), WM_COMMAND,
                     MAKEWPARAM(combo->getId(), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo->getHandle()));
    }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<DriverInfo> driverInfo;
    // Completed in SetUp before any page exists, since page() passes it to each page's
    // constructor.
    ScreenEnvironment environment;
    HMODULE resources = nullptr;
    std::shared_ptr<PropertySheetHost> host;
    std::vector<std::shared_ptr<FeaturePage>> pages;
};

// Follows one choice from control to model, to the sheet's Apply button and back to the enabled
// state of another control.
TEST_F(FeaturePages, TheBasicPageWritesChoicesAndFollowsTheModel) {
    auto basic = page(L"basic");
    page(L"page_jobtype");
    // The step captures by reference, which holds because show() runs it before this function's
    // locals go.
    addStep(checkStep([&](HWND sheet) {
        ASSERT_EQ(Screen::of(currentPage(sheet)), basic.get());
        // Apply starts disabled and must become enabled through the choice below, which shows that
        // the page told the sheet of the change.
        HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
        EXPECT_FALSE(IsWindowEnabled(apply));
        auto sizes = basic->component<ComboBoxComponent>(L"ComboBoxComponent", L"documentsize");
        ASSERT_NE(sizes, nullptr);
        choose(sizes, L"a3");
        EXPECT_EQ(basic->model()->getValue(L"documentsize").value, L"a3");
        EXPECT_TRUE(IsWindowEnabled(apply));

        // The zoom value can be set only while zoom is on.
        auto zoom =
            basic->component<UpDownBoxComponent>(L"UpDownBoxComponent", L"applicationzoomvalue");
        // The check box is needed only as a window, since BM_CLICK makes the button notify its
        // parent itself, unlike the selection in choose().
        HWND zoomBox = basic->control(L"TwoStateButtonComponent", L"applicationzoom");
        ASSERT_TRUE(zoom && zoomBox);
        // An up-down box consists of the arrows and a buddy edit box holding the text, so the
        // state and the value are read from the buddy.
        EXPECT_FALSE(IsWindowEnabled(zoom->buddy()->getHandle()));
        SendMessageW(zoomBox, BM_CLICK, 0, 0);
        EXPECT_EQ(basic->model()->getValue(L"applicationzoom").value, L"on");
        EXPECT_TRUE(IsWindowEnabled(zoom->buddy()->getHandle()));
        EXPECT_EQ(textOf(zoom->buddy()->getHandle()), L"100");

        // Both orientations have a button; the trays not installed are left out.
        auto orientation =
            basic->component<RadioButtonContainer>(L"RadioButtonContainer", L"orientation");
        ASSERT_NE(orientation, nullptr);
        // Fatal on purpose, because the next line indexes the first button.
        ASSERT_EQ(orientation->buttons().size(), 2u);
        EXPECT_EQ(orientation->buttons()[0].button->getName(), L"portrait");
        EXPECT_EQ(orientation->getSelected(), L"portrait");
        HWND trays = basic->control(L"ComboBoxComponent", L"standardpages_inputtray");
        EXPECT_EQ(SendMessageW(trays, CB_GETCOUNT, 0, 0), 4);
        EXPECT_TRUE(platform::testing::writeWindowPicture(currentPage(sheet),
                                                          picturePath("page_basic.png")));
    }));
    // Cancel closes the sheet as the last step, after the checks have read its windows.
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show();
}

// Works across two pages that share the settings: a choice on the first changes what the second
// shows. The work is split into two steps so that the second starts on the page selected by the
// first.
TEST_F(FeaturePages, TheJobTypeDecidesWhichEntriesShow) {
    auto basic = page(L"basic");
    auto jobs = page(L"page_jobtype");
    addStep(checkStep([&](HWND sheet) {
        // A custom size on the first page shows its width on the second, in tenths of a mm.
        auto sizes = basic->component<ComboBoxComponent>(L"ComboBoxComponent", L"documentsize");
        ASSERT_NE(sizes, nullptr);
        choose(sizes, L"custompapersize");
        // Index 1 is page_jobtype, as it was the second page added. The assertion is fatal within
        // the step because a refused change of page leaves nothing to check.
        ASSERT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
    }));
    addStep(checkStep([&](HWND sheet) {
        ASSERT_EQ(Screen::of(currentPage(sheet)), jobs.get());
        auto width =
            jobs->component<UpDownBoxComponent>(L"UpDownBoxComponent", L"custompapersize_width_mm");
        ASSERT_NE(width, nullptr);
        EXPECT_TRUE(IsWindowVisible(width->buddy()->getHandle()));
        EXPECT_EQ(textOf(width->buddy()->getHandle()), L"210.0");

        // The user code is the login name, masked as a private feature.
        HWND usercode = jobs->control(L"EditBoxComponent", L"usercode");
        ASSERT_NE(usercode, nullptr);
        EXPECT_EQ(textOf(usercode), L"TestUser");
        // The style masks only what is drawn. Read from the same process, the window text above is
        // still the plain name.
        EXPECT_TRUE(GetWindowLongPtrW(usercode, GWL_STYLE) & ES_PASSWORD);

        // The job type shows one of two groups: the password group for a locked print, the
        // user-id group for the others, whose entry the model itself hides for a normal print.
        auto types = jobs->component<ComboBoxComponent>(L"ComboBoxComponent", L"jobtype");
        HWND userid = jobs->control(L"EditBoxComponent", L"userid");
        auto password = jobs->component<ConfirmationEditBoxComponent>(
            L"ConfirmationEditBoxComponent", L"password");
        ASSERT_TRUE(types && userid && password);
        // IsWindowVisible is true only when the window and all its parents are visible, so it
        // covers an entry hidden by itself as well as one inside a hidden group.
        EXPECT_FALSE(IsWindowVisible(userid));
        EXPECT_FALSE(IsWindowVisible(password->getHandle()));
        choose(types, L"lockedprint");
        EXPECT_EQ(jobs->model()->getValue(L"jobtype").value, L"lockedprint");
        EXPECT_FALSE(IsWindowVisible(userid));
        EXPECT_TRUE(IsWindowVisible(password->getHandle()));
        EXPECT_TRUE(IsWindowVisible(password->confirmation()->getHandle()));
        // The picture is taken while the password group is open, before the next choice hides it
        // again.
        EXPECT_TRUE(platform::testing::writeWindowPicture(currentPage(sheet),
                                                          picturePath("page_jobtype.png")));
        // Swaps the two groups, which shows that the password group is hidden again and not just
        // shown once.
        choose(types, L"holdprint");
        EXPECT_TRUE(IsWindowVisible(userid));
        EXPECT_FALSE(IsWindowVisible(password->getHandle()));
        // Back at the first value both entries are hidden, as they were at the start, so the state
        // depends on the job type and not on the path taken to it.
        choose(types, L"normal");
        EXPECT_FALSE(IsWindowVisible(userid));
        EXPECT_FALSE(IsWindowVisible(password->getHandle()));
    }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show();
}

}  // namespace
