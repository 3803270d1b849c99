// The sample package's pages of the device query, the movies and the about box, built from
// their layouts as pages of the stand-in property sheet over the sample printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <vfw.h>
#include <windows.h>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/PropertyPage.h"
#include "driver/ui/mono/gui/dll/PropertySheetHost.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/AnimationAgents.h"
#include "driver/ui/mono/gui/dll/agents/BidiAgents.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"
#include "driver/ui/mono/gui/dll/agents/PrinterAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/ShortcutAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityInputAgents.h"
#include "driver/ui/mono/gui/dll/controls/AnimationComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SheetTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/WindowsPath.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/Video.h"
#include "platform/testing/WindowScript.h"

using platform::testing::addStep;
using platform::testing::checkStep;

namespace {

// WM_USER + 109, that is 0x400 + 0x6D. The query test expects this to be the sole message sent to
// the sheet while the button's click is handled.
constexpr UINT kSheetUnchanged = 0x46D;  // PSM_UNCHANGED

class SamplePage : public PropertyPage {
  public:
    using PropertyPage::PropertyPage;
    std::shared_ptr<GuiComponent> find(const wchar_t* type, const wchar_t* name) const {
        return rootComponent ? rootComponent->findComponent(type, name) : nullptr;
    }
};

// Switches by zero-based index. The message is sent, not posted, so the page change is finished
// when this returns.
void selectPage(HWND sheet, int index) {
    SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
}

class PrinterSheet : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // ASSERT in the base's SetUp leaves just that function; without this check the lines below
        // would go on with a printer that may be missing.
        if (HasFatalFailure())
            return;
        storage = openSampleStorage(L"QIVSPAGES.cfz");
        ASSERT_NE(storage, nullptr);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // The factories must be in place before a page builds its layout, as the layouts name
        // their parts by these types.
        registerAgents();
        driverInfo.reset(DriverInfo::create(&lock, module, printer.get()));
        ASSERT_NE(driverInfo, nullptr);
        environment.printerHandle = printer.get();
        environment.metaData = metaData.get();
        environment.lock = &lock;
        environment.driverInfo = driverInfo;
        environment.layouts = layouts;
        environment.applications = std::make_shared<ApplicationRegistry>();
        environment.localStorage = storage;
        storage->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
        shortcuts = ShortcutModel::create(model, storage, metaData.get());
        ASSERT_NE(shortcuts, nullptr);
        // Pages are given the environment when they are made, so it has to be complete by the end
        // of SetUp.
        environment.shortcutModel = shortcuts;
        resources = LoadLibraryW(windowsPathOf(QIVS_TONVEXUR_MODULE).c_str());
        ASSERT_NE(resources, nullptr);
        // The two nulls at the end are the callback and its context, so no one outside the host
        // hears of an apply or a reset here.
        host = std::make_shared<PropertySheetHost>(metaData.get(), storage, L"deviceproperties",
                                                   &lock, nullptr, nullptr);
    }
    void TearDown() override {
        host.reset();
        shortcuts.reset();
        layouts.reset();
        storage.reset();
        // TearDown runs even after SetUp stopped early, when the library may not have been loaded.
        // The tests' pages are local and gone by now, so none of them still needs the module's
        // templates.
        if (resources)
            FreeLibrary(resources);
        SampleModelMachine::TearDown();
    }
    void registerAgents() {
        layouts->registerFactory(L"Screen::PropertyPage", PageAgentFactory::createComponent);
        layouts->registerFactory(L"Screen::Dialog", DialogAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::StaticText", StaticTextAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Pure", PureButtonAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Animation", AnimationAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::About", AboutAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::MachineImage", MachineImageAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::ExtensionList",
                                 ExtensionListAgentFactory::createTreeComponent);
        layouts->registerFactory(L"Gui::ConfigImage", ConfigImageAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Frame::DeviceSettings",
                                 DeviceFrameAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::ShortcutList", ShortcutAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::OpenDialog",
                                 OpenDialogAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::RegisterShortcut",
                                 ShortcutRegisterAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Ok", OkAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Cancel", CancelAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::EditBox::Util", EditBoxConfigAgentFactory::createComponent);
        // The later registration table's work: the command types "invoke" makes.
        layouts->registerFactory(L"Command::BidiCommunication", BidiAgentFactory::createComponent);
        layouts->registerFactory(L"Command::NetPanelView", NPVAgentFactory::createComponent);
        layouts->registerCommand(
            L"Application", L"invoke",
            std::make_shared<FunctionCall1Handler<ApplicationCommandTarget>>(&invokeHandler));
    }
    // A new page at each call, over the one environment and host; two pages made here are
    // therefore counted by the same host.
    std::shared_ptr<SamplePage> page(const wchar_t* name) {
        return std::make_shared<SamplePage>(name, environment, resources, host);
    }
    // Runs the sheet until it closes, playing the steps queued beforehand. The steps work inside
    // this call, so whatever they capture by reference must outlive it. A step left over means
    // that the sheet ended before the script was through, for instance because an expected dialog
    // did not open.
    void show(const std::vector<std::shared_ptr<SamplePage>>& pages) {
        guitest::SheetPages<SamplePage> sheet{pages};
        sheet.show();
        EXPECT_EQ(platform::testing::stepsLeft(), 0u);
    }
    static std::string picturePath(const char* name) { return guitest::guiPicturePath(name); }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<DriverInfo> driverInfo;
    ScreenEnvironment environment;
    HMODULE resources = nullptr;
    std::shared_ptr<PropertySheetHost> host;
    std::shared_ptr<ShortcutModel> shortcuts;
    // Notes the messages sent to the window in watched and the dialogs that open; the query test
    // empties both lists right before its click.
    guitest::DialogWatch watch;
};

TEST_F(PrinterSheet, TheMoviesPlayInTheirModes) {
    auto movies = page(L"page_movies");
    addStep(checkStep([&](HWND sheet) {
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(sheet, picturePath("sheet_page_movies.png")));
        // The plain movie and the looping one look the same at this moment, playing without a bar;
        // the third shows its bar and is not playing.
        const struct {
            const wchar_t* name;
            bool playing;
            bool bar;
        } cases[] = {{L"welcome", true, false},
                     {L"welcome_loop", true, false},
                     {L"welcome_bar", false, true}};
        for (const auto& c : cases) {
            auto movie = std::dynamic_pointer_cast<AnimationComponent>(
                movies->find(L"AnimationComponent", c.name));
            // Ends this step alone. The queued click on Cancel still comes and closes the sheet.
            ASSERT_NE(movie, nullptr) << c.name;
            platform::testing::MovieWindowState state;
            ASSERT_TRUE(platform::testing::movieWindowState(movie->videoWindow(), state));
            EXPECT_TRUE(state.open) << c.name;
            EXPECT_EQ(state.playing, c.playing) << c.name;
            const LONG_PTR style = GetWindowLongPtrW(movie->videoWindow(), GWL_STYLE);
            // The style bit says that there is no play bar, so a cleared bit means the bar is
            // shown.
            EXPECT_EQ((style & MCIWNDF_NOPLAYBAR) == 0, c.bar) << c.name;
        }
    }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show({movies});
}

TEST_F(PrinterSheet, TheAboutPageListsTheDriverAndKeepsTheWebPageForTheButton) {
    auto about = page(L"page_about");
    size_t shellRuns = 0;
    addStep(checkStep([&](HWND sheet) {
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(sheet, picturePath("sheet_page_about.png")));
        auto list = about->find(L"ListBoxComponent", L"about");
        ASSERT_NE(list, nullptr);
        EXPECT_GT(SendMessageW(list->getHandle(), LB_GETCOUNT, 0, 0), 3);
        // LB_GETTEXT takes no buffer size, so the entry must fit in 127 characters and a null.
        wchar_t first[128] = {};
        SendMessageW(list->getHandle(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
        EXPECT_EQ(std::wstring(first), driverInfo->getDriverName());
        EXPECT_NE(about->find(L"ImageBoxComponent", L"printer_picture"), nullptr);
        // Read while the sheet is open and compared after it has closed, so cancelling the sheet
        // must not launch anything.
        shellRuns = platform::recordedShellExecutes().size();
    }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show({about});
    EXPECT_EQ(platform::recordedShellExecutes().size(), shellRuns);
}

TEST_F(PrinterSheet, TheDeviceQueryAppliesTheWholeSheetBeforeItsDialogCloses) {
    auto options = page(L"page_options");
    auto movies = page(L"page_movies");
    HWND queryDialog = nullptr;
    addStep(checkStep([&](HWND sheet) {
        watch.watched = sheet;
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(sheet, picturePath("sheet_page_options.png")));
        // Going to the second tab and back has both pages created, which the host's count of 2
        // confirms; the query page is active again for the click.
        selectPage(sheet, 1);
        selectPage(sheet, 0);
        EXPECT_EQ(host->getPageCount(), 2);
        auto button = options->find(L"PushButtonComponent", L"get_options");
        ASSERT_NE(button, nullptr);
        // Drops what opening and switching the pages left behind, so that the lists show the
        // click's effects alone.
        watch.sentToWatched.clear();
        watch.dialogs.clear();
        // The button's click as its page receives it. SendMessage returns when the handler is
        // done, while messages it posted still wait in the queue; that is the moment examined
        // below.
        SendMessageW(options->getWindow(), WM_COMMAND, MAKEWPARAM(button->getId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->getHandle()));
        // The apply was posted, the page marked unchanged at once; the dialog waits.
        EXPECT_EQ(watch.sentToWatched, (std::vector<UINT>{kSheetUnchanged}));
        ASSERT_EQ(watch.dialogs.size(), 1u);
        queryDialog = watch.dialogs.back();
        EXPECT_TRUE(IsWindow(queryDialog));
        EXPECT_TRUE(platform::testing::writeWindowPicture(queryDialog,
                                                          picturePath("sheet_dialog_bidi.png")));
    }));
    // By this step the queue has been worked off, the posted apply with it, and the dialog has
    // closed by itself; no step clicked it away.
    addStep(checkStep([&](HWND) { EXPECT_FALSE(IsWindow(queryDialog)); }));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show({options, movies});
}

TEST_F(PrinterSheet, TheRegisterDialogStoresASetOnlyWhenConfirmed) {
    auto presets = page(L"page_presets");
    // Settings of no stored set: there is something to register.
    const auto changeSettings = [&](const wchar_t* copies) {
        ASSERT_TRUE(model->setValue(L"copies", copies, false));
        // checkModified comes before getCurrentKind so that the kind reflects the value just set.
        // Refreshing the page last lets the button follow the new state; pressRegister insists
        // that it is enabled.
        shortcuts->checkModified();
        ASSERT_EQ(shortcuts->getCurrentKind(), ShortcutModel::Untitled);
        presets->refreshModel();
    };
    const auto pressRegister = [&] {
        auto button = presets->find(L"PushButtonComponent", L"preset_register");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(IsWindowEnabled(button->getHandle()));
        // Does not return until the registration dialog is closed. The steps for that dialog are
        // therefore played while the first step is still inside this call.
        SendMessageW(presets->getWindow(), WM_COMMAND, MAKEWPARAM(button->getId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->getHandle()));
    };
    // The names in the model's own order, looked up by id, so the comparison also covers where a
    // new set is placed.
    const auto setNames = [&] {
        std::vector<std::wstring> names;
        for (const std::wstring& id : shortcuts->getNames(true))
            names.push_back(shortcuts->getText(id, L"name", true));
        return names;
    };
    std::vector<std::wstring> afterConfirm, afterCancel;
    addStep(checkStep([&](HWND sheet) {
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(sheet, picturePath("sheet_page_presets.png")));
        changeSettings(L"3");
        pressRegister();
        afterConfirm = setNames();
        // Another value than the three copies just stored, so that the settings again belong to no
        // stored set.
        changeSettings(L"4");
        pressRegister();
        afterCancel = setNames();
    }));
    // The first dialog: a name typed and confirmed.
    addStep(checkStep([&](HWND registration) {
        EXPECT_TRUE(platform::testing::writeWindowPicture(
            registration, picturePath("sheet_dialog_shortcut_register.png")));
    }));
    addStep(platform::testing::typeStep(platform::testing::byLabel(L"Name"), L"Four up"));
    // Closes the first dialog, which lets pressRegister return and the first step go on to the
    // second dialog.
    addStep(platform::testing::clickStep(platform::testing::byId(IDOK)));
    // The second: a name typed, then cancelled.
    addStep(platform::testing::typeStep(platform::testing::byLabel(L"Name"), L"Dropped"));
    // Two cancels follow each other: this one drops the second dialog, the next closes the sheet
    // once the first step has finished.
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    addStep(platform::testing::clickStep(platform::testing::byId(IDCANCEL)));
    show({presets});
    // The sample's two sets come first and the confirmed one is added behind them; the name
    // Dropped appears in neither list.
    EXPECT_EQ(afterConfirm, (std::vector<std::wstring>{L"Standard", L"Paper Saving", L"Four up"}));
    EXPECT_EQ(afterCancel, afterConfirm);
}

}  // namespace
