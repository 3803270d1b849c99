/*
 * Runs dialogs that are built from JSON layouts and checks what their buttons, pictures and
 * validation do. The fixture registers the agent factories, loads the layouts and fills the
 * environment from which the dialogs are opened. For a modal dialog the user's steps are queued
 * first, because the call that opens it returns only when the dialog has ended. The outcome is
 * then read from recorded message boxes and help calls, and from a fresh settings model that shows
 * what reached the printer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <prsht.h>
#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SampleStorage.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"

namespace {

// The password stands twice among the checked items to show that one refusal gives one warning.
// The action of the OK button changes printquality, so that value tells later whether OK went
// through.
const char kNotice[] = R"({"type": "Screen::Dialog", "name": "dialog_notice",
    "params": {"width": 240, "height": 120, "context_help": false,
               "transition_checked_items": ["password", "password"]},
    "modules": [
        {"type": "Gui::StaticText", "name": "notice_text",
         "params": {"x": 7, "y": 7, "width": 200, "display_string": "Read me"}},
        {"type": "Gui::Line", "name": "notice_rule", "params": {"x": 7, "y": 34, "length": 226}},
        {"type": "Gui::Image", "name": "logo", "params": {"x": 7, "y": 40, "width": 32, "height": 32}},
        {"type": "Gui::PushButton::Ok", "name": "ok",
         "params": {"x": 120, "y": 90, "width": 50,
                    "actions": ["call::application.setValue", "printquality", "text"]}},
        {"type": "Gui::PushButton::Cancel", "name": "cancel",
         "params": {"x": 180, "y": 90, "width": 50}},
        {"type": "Gui::PushButton::Help", "name": "help",
         "params": {"x": 60, "y": 90, "width": 50}}
    ]})";

// Buttons that choose their dialog by the duplex setting; the first also validates the
// password its dialogs edit, and its actions are ignored.
const char kSwitch[] = R"({"type": "Screen::Dialog", "name": "dialog_switch",
    "params": {"width": 200, "height": 100},
    "modules": [
        {"type": "Gui::PushButton::OpenDialog", "name": "by_duplex",
         "params": {"x": 7, "y": 7, "width": 80, "target": "duplex", "check_dialog_items": true,
                    "dialog_name": "dialog_main",
                    "dialog_names": {"off": "dialog_password", "otherwise": "dialog_password_more"},
                    "actions": ["call::application.setValue", "printquality", "text"]}},
        {"type": "Gui::PushButton::OpenDialog", "name": "off_only",
         "params": {"x": 7, "y": 30, "width": 80, "target": "duplex",
                    "dialog_names": {"off": "dialog_notice"}}},
        {"type": "Gui::PushButton::OpenDialog", "name": "no_target",
         "params": {"x": 7, "y": 53, "width": 80,
                    "dialog_names": {"off": "dialog_notice", "otherwise": "dialog_notice"}}},
        {"type": "Gui::PushButton::Ok", "name": "ok", "params": {"x": 100, "y": 76, "width": 50}}
    ]})";
// The edit box names the item password, which is what the check_dialog_items button of the switch
// dialog has to find in this layout.
const char kPassword[] = R"({"type": "Screen::Dialog", "name": "dialog_password", "modules": [
        {"type": "Gui::EditBox::StringFeature", "name": "password", "params": {"x": 7, "y": 7}}
    ]})";
// Names the same password a second time, next to a module that edits nothing, so the check of the
// opening button meets a duplicate.
const char kPasswordMore[] = R"({"type": "Screen::Dialog", "name": "dialog_password_more",
    "modules": [
        {"type": "Gui::EditBox::StringFeature", "name": "password", "params": {"x": 7, "y": 7}},
        {"type": "Gui::StaticText", "name": "password_note", "params": {"x": 7, "y": 30}}
    ]})";
// Compared with the whole text of a recorded box, so the line break at the end belongs to it.
const wchar_t kPasswordWarning[] = L"Enter a password of 4 to 8 characters.\n";

// The meter is 110 wide and 6 high; the pixel test below counts its columns and rows from these
// numbers.
const char kMain[] = R"({"type": "Screen::Dialog", "name": "dialog_main",
    "params": {"width": 300, "height": 160},
    "modules": [
        {"type": "Gui::PushButton::OpenDialog", "name": "open_notice",
         "params": {"x": 30, "y": 10, "width": 80, "dialog_name": "dialog_notice"}},
        {"type": "Gui::PushButton::RestoreDefaults", "name": "defaults",
         "params": {"x": 120, "y": 10, "width": 80}},
        {"type": "Gui::Image::Dynamic", "name": "orientation_picture",
         "params": {"x": 30, "y": 40, "width": 64, "height": 64, "item_name": "orientation"}},
        {"type": "Gui::Meter", "name": "zoom_meter",
         "params": {"x": 120, "y": 60, "width": 110, "height": 6,
                    "image_name": "meter_background", "item_name": "applicationzoomvalue"}}
    ]})";

// Opens the root component and the settings model of SubDialog to the tests, and clicks buttons by
// their names in the layout instead of their control ids.
class OpenedDialog : public SubDialog {
  public:
    using SubDialog::SubDialog;
    const std::shared_ptr<GuiComponent>& root() const { return rootComponent; }
    const std::shared_ptr<Application>& model() const { return settingsModel; }
    // Clicks the push button of that name as the dialog manager reports it.
    void click(const wchar_t* name) {
        // A dialog without a root gives a null button too, so both cases fail with the button's
        // name instead of crashing.
        auto button = root() ? root()->findComponent(L"PushButtonComponent", name) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        // SendMessage returns when the click has been handled. If the click opens a modal dialog,
        // that is after the dialog has closed.
        SendMessageW(getWindow(), WM_COMMAND, MAKEWPARAM(button->getId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->getHandle()));
    }
};

// Records the dialogs it is asked to open instead of opening them.
class SwitchDialog : public OpenedDialog {
  public:
    using OpenedDialog::OpenedDialog;
    // Names are kept in the order of the clicks. As no modal loop starts, a click returns at once
    // and needs no queued steps.
    void openDialog(const std::wstring& name) override { opened.push_back(name); }
    std::vector<std::wstring> opened;
};

class AgentDialogs : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A failed ASSERT in the base class only returns from the base SetUp, so it is asked for
        // here before its objects are used.
        if (HasFatalFailure())
            return;
        storage = guitest::sampleStorage(L"C:\\drivers\\QIVSAGENTS.cfz");
        ASSERT_NE(storage, nullptr);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // Registration comes before the texts are loaded, so the types and the command they name
        // are known by then.
        registerAgents();
        ASSERT_NE(layouts->loadFromText(L"dialog_notice", kNotice, L""), nullptr);
        ASSERT_NE(layouts->loadFromText(L"dialog_main", kMain, L""), nullptr);
        ASSERT_NE(layouts->loadFromText(L"dialog_switch", kSwitch, L""), nullptr);
        ASSERT_NE(layouts->loadFromText(L"dialog_password", kPassword, L""), nullptr);
        ASSERT_NE(layouts->loadFromText(L"dialog_password_more", kPasswordMore, L""), nullptr);
        // A bare pointer: the fixture's metaData must outlive the dialogs opened with this
        // environment.
        environment.metaData = metaData.get();
        environment.layouts = layouts;
        environment.applications = std::make_shared<ApplicationRegistry>();
        environment.localStorage = storage;
        owner = std::make_unique<guitest::StandInDialog>(&ownerScreen, 400, 300);
    }
    // The owner window goes first and the base class comes last, since the dialogs were opened
    // over the base class's model data.
    void TearDown() override {
        owner.reset();
        layouts.reset();
        storage.reset();
        SampleModelMachine::TearDown();
    }
    void registerAgents() {
        layouts->registerFactory(L"Screen::Dialog", DialogAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::StaticText", StaticTextAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Line", LineAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Image", ImageAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Image::Dynamic", ImageAgentFactory::createDynamicComponent);
        layouts->registerFactory(L"Gui::Meter", RangeMeterAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Ok", OkAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Cancel", CancelAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Help", HelpAgentFactory::createComponent);
        // Matches the layouts' call::application.setValue, whose two further strings, such as
        // printquality and text, are the two arguments of the handler.
        layouts->registerCommand(
            L"Application", L"setValue",
            std::make_shared<FunctionCall2Handler<ApplicationCommandTarget>>(setValueHandler));
        // Edit-box features have no agent here; their dialogs are only read for their names.
        layouts->registerFactory(L"Gui::EditBox::StringFeature",
                                 [](const std::wstring&, const std::shared_ptr<DI::Set::Hash>&) {
                                     // A null agent is given on purpose: the type is known to the
                                     // repository, but no edit box is made for it.
                                     return std::shared_ptr<AgentFactory>();
                                 });
        layouts->registerFactory(L"Gui::PushButton::OpenDialog",
                                 OpenDialogAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::RestoreDefaults",
                                 RestoreDefaultsAgentFactory::createComponent);
    }

    // The printer's value as a newly made settings model reads it.
    std::wstring storedValue(const wchar_t* name) {
        auto fresh = Application::create(metaData.get(), nullptr, nullptr, nullptr);
        return fresh ? fresh->getValue(name).value : L"";
    }
    // Counts exact matches, so boxes with other texts do not disturb the result.
    static size_t boxesWithText(const std::wstring& text) {
        size_t found = 0;
        for (const auto& box : platform::recordedMessageBoxes())
            found += box.text == text ? 1 : 0;
        return found;
    }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    ScreenEnvironment environment;
    // Declared before owner, which keeps a pointer to it; members are destroyed in reverse order,
    // so the window goes before its screen.
    guitest::ScreenDouble ownerScreen;
    std::unique_ptr<guitest::StandInDialog> owner;
};

TEST_F(AgentDialogs, TheMainDialogShowsTheMeterAndOpensTheNotice) {
    // A locked print needs its password, which the sample leaves empty.
    ASSERT_TRUE(model->setValue(L"jobtype", L"lockedprint", false));
    auto dialog = std::make_shared<OpenedDialog>(L"dialog_main", environment, owner->window());
    // Opening without a modal loop returns at once, which leaves the dialog on screen while the
    // test looks at its parts.
    HWND window = dialog->openModeless();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(dialog->root(), nullptr);
    EXPECT_TRUE(
        platform::testing::writeWindowPicture(window, guitest::guiPicturePath("agents_main.png")));

    auto meter = dialog->root()->findComponent(L"ImageBoxComponent", L"zoom_meter");
    ASSERT_NE(meter, nullptr);
    LONG width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::testing::windowPixels(meter->getHandle(), width, height, pixels));
    // The row offset and the column numbers below hold for this width.
    ASSERT_EQ(width, 110);
    // Zoom 100 of 25..400: (100 - 25) * 100 / 375 + 1 = 21.
    const size_t row = 2 * static_cast<size_t>(width);
    // Columns 19 and 21 of the third pixel row lie on either side of the meter's edge at 21, so
    // their colours must differ.
    EXPECT_NE(pixels[row + 21], pixels[row + 19]);

    SIZE client{};
    bool helpButton = true;
    // The steps are queued before the click, because they run inside the modal loop of the notice.
    // They write to locals of this test by reference, which works as the click does not return
    // before the notice has ended.
    platform::testing::addStep(platform::testing::checkStep([&](HWND notice) {
        RECT r{};
        GetClientRect(notice, &r);
        client = SIZE{r.right, r.bottom};
        helpButton = (GetWindowLongPtrW(notice, GWL_STYLE) & DS_CONTEXTHELP) != 0;
        EXPECT_TRUE(platform::testing::writeWindowPicture(
            notice, guitest::guiPicturePath("agents_notice.png")));
    }));
    // The empty password is refused: Enter keeps the notice open, Escape ends it. The stand-in
    // leaves the focus with the opener's button, so the user's click into the notice is a step.
    platform::testing::addStep(platform::testing::checkStep([](HWND notice) { SetFocus(notice); }));
    platform::testing::addStep(platform::testing::keyStep(VK_RETURN));
    bool openAfterEnter = false;
    // Looks at the window after Enter has been handled; a closed or hidden notice leaves the flag
    // false.
    platform::testing::addStep(platform::testing::checkStep(
        [&](HWND notice) { openAfterEnter = IsWindow(notice) && IsWindowVisible(notice); }));
    // Help has to work while the password is still refused, and it must leave the notice open for
    // the Escape that follows.
    platform::testing::addStep(platform::testing::clickStep(platform::testing::byId(IDHELP)));
    // Without this step the notice would stay open and the SendMessage below would not return.
    platform::testing::addStep(platform::testing::keyStep(VK_ESCAPE));
    auto open = dialog->root()->findComponent(L"PushButtonComponent", L"open_notice");
    ASSERT_NE(open, nullptr);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(open->getId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(open->getHandle()));
    // The size in the layout is that of the client area in dialog units, so the frame and caption
    // do not count.
    EXPECT_EQ(client.cx, DialogUnits::scaleX(240));
    EXPECT_EQ(client.cy, DialogUnits::scaleY(120));
    EXPECT_FALSE(helpButton);
    EXPECT_TRUE(openAfterEnter);
    // The password, listed twice, is warned about once.
    EXPECT_EQ(boxesWithText(kPasswordWarning), 1u);
    // The actions of OK must not run after a refusal, nor when Escape ends the dialog:
    // printquality keeps its old value.
    EXPECT_EQ(storedValue(L"printquality"), L"standard");
    const auto help = platform::recordedHtmlHelp();
    // Makes sure there is an entry before help[0] is read, and that one click asked for help once.
    ASSERT_EQ(help.size(), 1u);
    EXPECT_NE(help[0].file.find(L"::dialogs/notice.htm"), std::wstring::npos);
    dialog->closeModeless();
}

// The counterpart of the refusal above: 1234 has four characters, the shortest length the warning
// allows, so OK passes, its action runs and the new value is stored.
TEST_F(AgentDialogs, EnterWithAValidPasswordClosesTheNoticeAndRunsTheOkActions) {
    ASSERT_TRUE(model->setValue(L"jobtype", L"lockedprint", false));
    ASSERT_TRUE(model->setValue(L"password", L"1234", false));
    auto notice = std::make_shared<OpenedDialog>(L"dialog_notice", environment, owner->window());
    // Queued ahead of runModal, which returns only after the dialog has closed.
    platform::testing::addStep(platform::testing::keyStep(VK_RETURN));
    notice->runModal();
    EXPECT_TRUE(notice->isAccepted());
    // No step may be left over, which shows that the dialog really took the Enter key.
    EXPECT_EQ(platform::testing::stepsLeft(), 0u);
    EXPECT_EQ(boxesWithText(kPasswordWarning), 0u);
    EXPECT_EQ(storedValue(L"printquality"), L"text");
}

// Clicks the three buttons for two duplex values. With off, by_duplex opens dialog_password and
// off_only opens dialog_notice. With longedgeleftortop, by_duplex takes its otherwise entry, and
// off_only, which has none, opens nothing. no_target opens nothing in either case, and the
// dialog_name of by_duplex is not used.
TEST_F(AgentDialogs, OpenDialogButtonsChooseByTheTargetsValue) {
    auto dialog = std::make_shared<SwitchDialog>(L"dialog_switch", environment, owner->window());
    ASSERT_NE(dialog->openModeless(), nullptr);
    ASSERT_NE(dialog->model(), nullptr);
    const struct {
        const wchar_t* duplex;
        std::vector<std::wstring> opened;
    } cases[] = {
        {L"off", {L"dialog_password", L"dialog_notice"}},
        {L"longedgeleftortop", {L"dialog_password_more"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dialog->model()->setValue(L"duplex", c.duplex, false));
        // The record grows with the clicks, so it is emptied for the next value.
        dialog->opened.clear();
        for (const wchar_t* button : {L"by_duplex", L"off_only", L"no_target"})
            dialog->click(button);
        EXPECT_EQ(dialog->opened, c.opened) << c.duplex;
    }
    // The switcher ignores its actions.
    EXPECT_EQ(dialog->model()->getValue(L"printquality").value, L"standard");

    // Both dialogs of the first button edit the password: it is checked here, and once.
    ASSERT_TRUE(dialog->model()->setValue(L"jobtype", L"lockedprint", false));
    // OK is called directly instead of by a key. The locked print has no password, so the dialog
    // must refuse although the password is edited in other dialogs.
    EXPECT_FALSE(dialog->ok());
    EXPECT_EQ(boxesWithText(kPasswordWarning), 1u);
    dialog->closeModeless();
}

}  // namespace
