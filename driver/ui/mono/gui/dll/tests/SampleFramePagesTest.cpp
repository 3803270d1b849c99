// The sample package's pages with tables, menus, frames and display switches, built from its
// layouts and wordings over a settings model whose items the test keeps in memory, and over the
// sample printer's own settings model; their pictures written under the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "common/foundation/LocalStorage.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/ChoiceAgents.h"
#include "driver/ui/mono/gui/dll/agents/DisplaySwitchAgents.h"
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/agents/TableAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/SampleStorage.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"
#include "driver/ui/mono/gui/dll/tests/TableMachine.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"

namespace {

// The sample printer's wordings and papers over the test's own items.
class SampleWordingsMetaData : public MetaDataIF {
  public:
    // Keeps references only, so both the sample model and the test's items must outlive this
    // object.
    SampleWordingsMetaData(MetaDataIF& sample, CapsDBIF& caps) : sample_(sample), caps_(caps) {}
    CapsDBIF* getCapsDB() override { return &caps_; }
    LangDB* getLangDB() override { return sample_.getLangDB(); }
    PaperDB* getPaperDB() override { return sample_.getPaperDB(); }
    // A page built over this model has no device data, help, hooks or driver context to draw on;
    // the nulls leave it with items, wordings, papers and media types.
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return sample_.getMediaTypeDB(); }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return nullptr; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }

  private:
    MetaDataIF& sample_;
    CapsDBIF& caps_;
};

// Ties a command name in the layouts, such as "add", to a TableCoordinator method. The commands
// are registered under the table's own component type, the same name its agent factory has in
// registerAgents().
template <class Member>
void registerTableCommand(LayoutRepository& layouts, const wchar_t* name, Member member) {
    layouts.registerCommand(L"Gui::Table::Feature", name,
                            std::make_shared<ReportingCoordinatorCallHandler<TableCoordinator>>(
                                member, L"TableCoordinator"));
}

// Two settings models meet here: the sample printer's from the base class, which supplies wordings
// and papers, and caps, which holds the items and their values. environment decides which one a
// page sees, and a page takes it when open() creates it.
class SampleFramePages : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function. Without this check the
        // code below would go on and dereference a metaData that may not be there.
        if (HasFatalFailure())
            return;
        storage = guitest::sampleStorage(L"C:\\drivers\\QIVSPAGES.cfz");
        ASSERT_NE(storage, nullptr);
        addItems();
        wordings = std::make_unique<SampleWordingsMetaData>(*metaData, caps);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        registerAgents();
        // A plain pointer into wordings, which therefore has to stay alive as long as a page uses
        // the environment.
        environment.metaData = wordings.get();
        environment.layouts = layouts;
        environment.applications = registry;
        environment.localStorage = storage;
    }
    void TearDown() override {
        // The window was given a plain pointer to the page, so it goes first. The layouts and the
        // storage follow, and the base's model comes last.
        window.reset();
        page.reset();
        layouts.reset();
        storage.reset();
        SampleModelMachine::TearDown();
    }
    void addItems() {
        caps.addOption(L"papersettings_inputtray", {L"tray1", L"tray2"});
        caps.addOption(L"papersettings_papersize", {L"unspecified", L"a3", L"a4"});
        caps.addOption(L"papersettings_feeddirection", {L"lef", L"sef"});
        caps.addOption(L"papersettings_mediatype", {L"unspecified", L"plain", L"thick"});
        caps.addOption(L"papersettings_outofautotray", {L"off", L"on"});
        // These five features are the columns of the tray table. Marked hidden, they still hold
        // values and have combos on the page, but the combos are not shown.
        for (const wchar_t* hidden : {L"papersettings_inputtray", L"papersettings_papersize",
                                      L"papersettings_feeddirection", L"papersettings_mediatype",
                                      L"papersettings_outofautotray"})
            caps.hidden.insert(hidden);
        // The second text names the columns, separated by colons; the last one holds the rows,
        // with their values in the same order and a semicolon after each row. So
        // tray2:unspecified:lef:unspecified:off is the row the tests address as "1".
        caps.addTable(
            L"papersettings_list",
            L"papersettings_inputtray:papersettings_papersize:papersettings_feeddirection:"
            L"papersettings_mediatype:papersettings_outofautotray",
            2, 2, L"tray1:a4:lef:plain:off;tray2:unspecified:lef:unspecified:off;");
        caps.addOption(L"staple", {L"off", L"topleft"});
        caps.addOption(L"punch", {L"off", L"2holes"});
        caps.addOption(L"outputtray", {L"standard", L"finisher"});
        caps.addOption(L"jobtype", {L"normal", L"lockedprint"});
        caps.addOption(L"chapterpages", {L"off", L"on"});
        // The page range 1-3 is one row in this model. The printer's own model spreads a range
        // over single pages instead, as the last test shows.
        caps.addTable(L"chapterpages_setting",
                      L"chapterpages_pagenumber:chapterpages_printmode:chapterpages_inputtray", 0,
                      30, L"1-3:multipages:tray1;");
        caps.addItem(L"chapterpages_pagenumber", L"string");
        caps.addOption(L"chapterpages_printmode", {L"leadchapterpage", L"multipages"});
        caps.addOption(L"chapterpages_inputtray", {L"tray1", L"tray2"});
        // Runs after the addOption() calls so that it reaches every option: each starts at its
        // first choice, for example staple at off and jobtype at normal. An option therefore needs
        // at least one choice, since front() of an empty list is undefined.
        for (const auto& option : caps.choices)
            caps.items[option.first].current = option.second.front();
    }
    // The layouts name their components by type; here each type name gets the function that builds
    // it. This has to be done before open(), which builds a page from its layout.
    void registerAgents() {
        // A page and a sub screen are built by the same agent, so the finishing page can hold one
        // inside the other.
        for (const wchar_t* root : {L"Screen::PropertyPage", L"Screen::SubScreen"})
            layouts->registerFactory(root, PageAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::ComboBox::Feature", ComboBoxAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::StaticText", StaticTextAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Pure", PureButtonAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Table::Feature", TableAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::GroupBox", GroupBoxAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Frame", FrameAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::Frame::DeviceSettings",
                                 DeviceFrameAgentFactory::createComponent);
        // Both kinds of menu come from one factory class but from different functions. The
        // finishing page's menu is the tab kind, found as a TabComponent.
        layouts->registerFactory(L"Gui::MenuList::Tab", MenuListAgentFactory::createTabMenuList);
        layouts->registerFactory(L"Gui::MenuList::Icon", MenuListAgentFactory::createIconMenuList);
        layouts->registerFactory(L"Control::DisplaySwitch",
                                 DisplaySwitchAgentFactory::createComponent);
        // What the user-interface module's registration table registers for tables.
        registerTableCommand(*layouts, L"add", &TableCoordinator::onAdd);
        registerTableCommand(*layouts, L"modify", &TableCoordinator::onModify);
        registerTableCommand(*layouts, L"delete", &TableCoordinator::onDelete);
        registerTableCommand(*layouts, L"deleteAll", &TableCoordinator::onDeleteAll);
    }
    // The page in a window of its own size, its first selections taken.
    void open(const wchar_t* name) {
        page = std::make_shared<guitest::TestScreen>(name, environment, journal);
        window = std::make_unique<guitest::ScreenWindow>(page.get(), 252, 218);
        ASSERT_NE(window->window(), nullptr);
        ASSERT_NE(page->root(), nullptr);
        pump();
    }
    // Sends one message to the window and returns when its procedure is done with it. open()
    // relies on this for the first selections, and some tests call it before taking a picture.
    void pump() { SendMessageW(window->window(), WM_USER, 0, 0); }
    // The job type tests pass an empty type for groups and go by the name.
    std::shared_ptr<GuiComponent> find(const wchar_t* type, const wchar_t* name) {
        return page->root()->findComponent(type, name);
    }
    // Sends the page what a pressed button sends its parent: the id in the low word, BN_CLICKED in
    // the high word and the button's handle. A disabled button would not stop this message, so
    // modifyTrayTwoToA3() checks the state before it clicks.
    void click(const wchar_t* button) {
        auto push = find(L"PushButtonComponent", button);
        ASSERT_NE(push, nullptr);
        SendMessageW(window->window(), WM_COMMAND, MAKEWPARAM(push->getId(), BN_CLICKED),
                     LPARAM(push->getHandle()));
    }
    // The cast is sound because the lookup asks for that very component type. A null result stays
    // null, and the callers test for it.
    std::shared_ptr<ListViewComponent> listView(const wchar_t* name) {
        return std::static_pointer_cast<ListViewComponent>(find(L"ListViewComponent", name));
    }
    // Tray 2 on A3: the tray has a row, so Modify takes it, not Add.
    void modifyTrayTwoToA3() {
        // The values are set on the model and not in the combos, and the buttons are expected to
        // follow them.
        page->model()->setValue(L"papersettings_inputtray", L"tray2", false);
        page->model()->setValue(L"papersettings_papersize", L"a3", false);
        EXPECT_TRUE(find(L"PushButtonComponent", L"add_button")->isDisabled());
        EXPECT_TRUE(find(L"PushButtonComponent", L"modify_button")->isEnabled());
        click(L"modify_button");
    }
    void writePicture(const char* name) {
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(window->window(), guitest::guiPicturePath(name)));
    }

    guitest::TableCapsDB caps;
    std::unique_ptr<SampleWordingsMetaData> wordings;
    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    // Drops the page model's cached records after each write.
    std::shared_ptr<ApplicationRegistry> registry = std::make_shared<ApplicationRegistry>();
    ScreenEnvironment environment;
    guitest::Journal journal;
    std::shared_ptr<guitest::TestScreen> page;
    // Declared after page, so that it is also destroyed before it if TearDown() did not get that
    // far.
    std::unique_ptr<guitest::ScreenWindow> window;
};

TEST_F(SampleFramePages, ModifyWritesTheTraysRowAndThePaperPageShowsIt) {
    open(L"page_paper");
    auto list = listView(L"papersettings_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItemCount(), 2);
    // The filter leaves an unspecified paper type empty; the feature keeps it.
    EXPECT_EQ(list->getItemCells(L"1"),
              (std::vector<std::wstring>{L"tray2", L"unspecified", L"lef", L"", L"off"}));
    // The hidden column features keep their combos hidden.
    EXPECT_TRUE(find(L"ComboBoxComponent", L"papersettings_inputtray")->isHidden());

    // Only the tray and the size are set here, yet the paper type of the row changes from
    // unspecified to plain, the type in tray 1's row. Over the printer's model, where tray 1 has
    // no type, it stays unspecified.
    modifyTrayTwoToA3();
    EXPECT_EQ(caps.value(L"papersettings_list"), L"tray1:a4:lef:plain:off;tray2:a3:lef:plain:off;");
    EXPECT_EQ(list->getItemCells(L"1"),
              (std::vector<std::wstring>{L"tray2", L"a3", L"lef", L"plain", L"off"}));
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());

    // Every tray keeps its row.
    platform::scriptMessageBoxAnswers({IDYES});
    click(L"delete_button");
    EXPECT_EQ(caps.value(L"papersettings_list"), L"tray1:a4:lef:plain:off;tray2:a3:lef:plain:off;");
    ASSERT_EQ(platform::recordedMessageBoxes().size(), 2u);
    EXPECT_EQ(platform::recordedMessageBoxes()[1].text, L"Every tray keeps its row.");
    EXPECT_EQ(platform::recordedMessageBoxes()[1].caption, L"Warning");
    writePicture("page_paper.png");
}

TEST_F(SampleFramePages, TheSecondTabOfTheFinishingPageSwitchesTheSubScreen) {
    open(L"page_finishing");
    auto sub = std::static_pointer_cast<SubScreen>(page->sub());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getName(), L"sub_layout");
    auto tab = find(L"TabComponent", L"finishing_menu");
    ASSERT_NE(tab, nullptr);
    // TCM_SETCURSEL moves the selection without telling the parent. The test therefore sends the
    // TCN_SELCHANGE itself, as the control does when a user picks a tab; index 1 is the second
    // tab.
    SendMessageW(tab->getHandle(), TCM_SETCURSEL, 1, 0);
    // The fields are the sender's handle, its id and the code. The TCN codes are negative numbers,
    // hence the cast to UINT.
    NMHDR change{tab->getHandle(), tab->getId(), UINT(TCN_SELCHANGE)};
    SendMessageW(window->window(), WM_NOTIFY, tab->getId(), LPARAM(&change));
    // The same SubScreen object as before, now under another name: the switch changes its content
    // and does not replace the object.
    EXPECT_EQ(sub->getName(), L"sub_finishing");
    pump();
    writePicture("page_finishing.png");
}

TEST_F(SampleFramePages, TheJobTypePageSwitchesItsGroups) {
    open(L"page_jobtype");
    auto password = find(L"", L"group_password");
    auto userid = find(L"", L"group_userid");
    auto chapters = find(L"", L"group_chapterpages");
    ASSERT_NE(password, nullptr);
    ASSERT_NE(userid, nullptr);
    ASSERT_NE(chapters, nullptr);
    // The second round starts with the checks for the normal job type, so it proves that the
    // groups went back and that they can be switched again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(password->isActive());
        EXPECT_TRUE(userid->isActive());
        page->model()->setValue(L"jobtype", L"lockedprint", false);
        EXPECT_TRUE(password->isActive());
        EXPECT_FALSE(userid->isActive());
        page->model()->setValue(L"jobtype", L"normal", false);
    }
    EXPECT_FALSE(chapters->isActive());
    page->model()->setValue(L"chapterpages", L"on", false);
    EXPECT_TRUE(chapters->isActive());
    auto table = listView(L"chapterpages_setting");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getItemCount(), 1);
}

// The same pages over the sample printer's own settings model, whose generated tables hold one
// row per selectable tray and the chapter pages.
class SampleFramePagesOnThePrinter : public SampleFramePages {
  protected:
    // The base fixture is set up in full and then only the model is exchanged. It must happen
    // before open(), because a page is created with the environment as it stands. The items in
    // caps are still filled but the pages no longer read them.
    void SetUp() override {
        SampleFramePages::SetUp();
        environment.metaData = metaData.get();
    }
    // Reads through the open page's model, so open() has to come first. A missing item and an item
    // without a value both give an empty string.
    std::wstring value(const wchar_t* name) {
        const CDB_Item_S* item = page->model()->getItemInfo(name);
        return item && item->currentValue ? item->currentValue : L"";
    }
};

TEST_F(SampleFramePagesOnThePrinter, ThePaperPageEditsThePrintersTrayList) {
    open(L"page_paper");
    auto list = listView(L"papersettings_list");
    ASSERT_NE(list, nullptr);
    // Trays 3, 4 and the large capacity tray are not installed.
    ASSERT_EQ(list->getItemCount(), 3);
    EXPECT_EQ(list->getItemCells(L"0"),
              (std::vector<std::wstring>{L"tray1", L"unspecified", L"lef", L"", L"off"}));
    // The bypass tray is the one row with "on" in its last column, so its defaults differ from
    // those of the other trays.
    EXPECT_EQ(list->getItemCells(L"2"),
              (std::vector<std::wstring>{L"bypasstray", L"unspecified", L"lef", L"", L"on"}));
    EXPECT_TRUE(find(L"ComboBoxComponent", L"papersettings_outofautotray")->isHidden());

    modifyTrayTwoToA3();
    // Only tray 2's row differs from the defaults; the other trays are written back unchanged.
    const std::wstring modified =
        L"tray1:unspecified:lef:unspecified:off;"
        L"tray2:a3:lef:unspecified:off;"
        L"bypasstray:unspecified:lef:unspecified:on;";
    EXPECT_EQ(value(L"papersettings_list"), modified);
    EXPECT_EQ(list->getItemCells(L"1"),
              (std::vector<std::wstring>{L"tray2", L"a3", L"lef", L"", L"off"}));
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
    writePicture("page_paper_printer.png");

    // A deleted tray comes back with its defaults: every tray keeps a row.
    platform::scriptMessageBoxAnswers({IDYES});
    // The delete falls on tray 2's row, just modified. Over the in-memory items the same click
    // ends in a warning and changes nothing; here the row goes back from a3 to unspecified and the
    // count stays at 3.
    click(L"delete_button");
    EXPECT_EQ(value(L"papersettings_list"),
              L"tray1:unspecified:lef:unspecified:off;"
              L"tray2:unspecified:lef:unspecified:off;"
              L"bypasstray:unspecified:lef:unspecified:on;");
    EXPECT_EQ(list->getItemCount(), 3);
}

TEST_F(SampleFramePagesOnThePrinter, TheJobTypePageShowsThePrintersChapterPages) {
    open(L"page_jobtype");
    auto chapters = find(L"", L"group_chapterpages");
    auto table = listView(L"chapterpages_setting");
    ASSERT_NE(chapters, nullptr);
    ASSERT_NE(table, nullptr);
    // The group is off while chapterpages is off; setting the feature on the model brings up both
    // the group and the table in it.
    EXPECT_FALSE(chapters->isActive());
    page->model()->setValue(L"chapterpages", L"on", false);
    EXPECT_TRUE(chapters->isActive());
    EXPECT_TRUE(table->isEnabled());
    // The printer's table spreads a range over its pages; the list follows.
    page->model()->setValue(L"chapterpages_setting", L"3-5:oneside:tray2;", false);
    EXPECT_EQ(value(L"chapterpages_setting"), L"3:oneside:tray2;4:oneside:tray2;5:oneside:tray2;");
    ASSERT_EQ(table->getItemCount(), 3);
    // Row "2" is the third one, since rows count from 0: pages 3, 4 and 5 of the range became rows
    // 0, 1 and 2, each with the same print mode and tray.
    EXPECT_EQ(table->getItemCells(L"2"), (std::vector<std::wstring>{L"5", L"oneside", L"tray2"}));
    pump();
    writePicture("page_jobtype_printer.png");
}

}  // namespace
