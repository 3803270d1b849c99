#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SampleStorage.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"

namespace {

const char kNotice[] = R"({"type": "Screen::Dialog", "name": "dialog_notice",
    "params": {"width": 240, "height": 120, "context_help": false,
               "transition_checked_items": ["password", "password"]},
    "modules": [
        {"type": "Gui::StaticText", "name": "notice_text",
         "params": {"x": 7, "y": 7, "width": 200, "display_string": "Read me"}},
        {"type": "Gui::Line", "name": "notice_rule", "params": {"x": 7, "y": 34, "length": 226}},
        {"type": "Gui::Image", "name": "logo", "params": {"x": 7, "y": 40, "width": 32, "height": 32}},
        {"type": "Gui::PushButton::Ok", "name": "ok",
         "params": {"x": 120, "y": 90, "width": 50}},
        {"type": "Gui::PushButton::Cancel", "name": "cancel",
         "params": {"x": 180, "y": 90, "width": 50}}
    ]})";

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

class OpenedDialog : public SubDialog {
  public:
    using SubDialog::SubDialog;
    const std::shared_ptr<GuiComponent>& root() const { return rootComponent; }
};

class AgentDialogs : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        if (HasFatalFailure())
            return;
        storage = guitest::sampleStorage(L"C:\\drivers\\QIVSAGENTS.cfz");
        ASSERT_NE(storage, nullptr);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        registerAgents();
        ASSERT_NE(layouts->loadFromText(L"dialog_notice", kNotice, L""), nullptr);
        ASSERT_NE(layouts->loadFromText(L"dialog_main", kMain, L""), nullptr);
        environment.metaData = metaData.get();
        environment.layouts = layouts;
        environment.applications = std::make_shared<ApplicationRegistry>();
        environment.localStorage = storage;
        owner = std::make_unique<guitest::StandInDialog>(&ownerScreen, 400, 300);
    }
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
        layouts->registerFactory(L"Gui::PushButton::OpenDialog",
                                 OpenDialogAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::RestoreDefaults",
                                 RestoreDefaultsAgentFactory::createComponent);
    }
    static std::string picturePath(const char* name) {
        const std::filesystem::path folder = std::filesystem::path(QIVS_GUI_PICTURES);
        std::filesystem::create_directories(folder);
        return (folder / name).string();
    }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    ScreenEnvironment environment;
    guitest::ScreenDouble ownerScreen;
    std::unique_ptr<guitest::StandInDialog> owner;
};

TEST_F(AgentDialogs, TheMainDialogShowsTheMeterAndOpensTheNotice) {
    auto dialog = std::make_shared<OpenedDialog>(L"dialog_main", environment, owner->window());
    HWND window = dialog->openModeless();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(dialog->root(), nullptr);
    EXPECT_TRUE(platform::testing::writeWindowPicture(window, picturePath("agents_main.png")));

    auto meter = dialog->root()->findComponent(L"ImageBoxComponent", L"zoom_meter");
    ASSERT_NE(meter, nullptr);
    LONG width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::testing::windowPixels(meter->getHandle(), width, height, pixels));
    ASSERT_EQ(width, 110);
    // Zoom 100 of 25..400: (100 - 25) * 100 / 375 + 1 = 21.
    const size_t row = 2 * static_cast<size_t>(width);
    EXPECT_NE(pixels[row + 21], pixels[row + 19]);

    SIZE client{};
    bool helpButton = true;
    platform::testing::addStep(platform::testing::checkStep([&](HWND notice) {
        RECT r{};
        GetClientRect(notice, &r);
        client = SIZE{r.right, r.bottom};
        helpButton = (GetWindowLongPtrW(notice, GWL_STYLE) & DS_CONTEXTHELP) != 0;
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(notice, picturePath("agents_notice.png")));
    }));
    // The sample's empty password is refused: Enter keeps the notice open, Escape ends it.
    platform::testing::addStep(platform::testing::keyStep(VK_RETURN));
    bool openAfterEnter = false;
    platform::testing::addStep(platform::testing::checkStep(
        [&](HWND notice) { openAfterEnter = IsWindow(notice) && IsWindowVisible(notice); }));
    platform::testing::addStep(platform::testing::keyStep(VK_ESCAPE));
    auto open = dialog->root()->findComponent(L"PushButtonComponent", L"open_notice");
    ASSERT_NE(open, nullptr);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(open->getId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(open->getHandle()));
    EXPECT_EQ(client.cx, DialogUnits::scaleX(240));
    EXPECT_EQ(client.cy, DialogUnits::scaleY(120));
    EXPECT_FALSE(helpButton);
    EXPECT_TRUE(openAfterEnter);
    dialog->closeModeless();
}

}  // namespace
