// The sample package's utility pages built from their layouts over the sample model: the
// current-settings page, the extensions page and the balloon dialog, captured as pictures
// under the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityInputAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityTextAgents.h"
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/LicenseCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "platform/testing/WindowScript.h"

namespace {

// Makes the protected-side rootComponent of SubDialog reachable, so tests can look components up
// in the opened page by type and name. The inherited constructors leave construction exactly as
// SubDialog defines it, and root() returns a reference that lives no longer than the dialog.
class OpenedDialog : public SubDialog {
  public:
    using SubDialog::SubDialog;
    const std::shared_ptr<GuiComponent>& root() const { return rootComponent; }
};

// Reads through a fixed buffer: 4096 counts the terminator, so at most 4095 characters come back
// and longer text is cut. GetWindowTextW returns the length without the terminator, which the
// resize uses to drop the unused tail; a window without text gives an empty string.
std::wstring windowText(HWND window) {
    std::wstring text(4096, L'\0');
    text.resize(size_t(GetWindowTextW(window, &text[0], 4096)));
    return text;
}

class SamplePages : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // An ASSERT in the base SetUp only leaves that function, so without this check the set-up
        // would go on with a null metaData or model.
        if (HasFatalFailure())
            return;
        // Unlike openSampleStorage(), which passes an empty list, this storage is created with two
        // extensions, which the about box test relies on when it looks for the booklet's line.
        storage.reset(LocalStorage::create(L"QIVS 4536 PCL", L"p7k2q1",
                                           besideModule(L"QIVSDRV.cfz"), {L"finisher", L"booklet"},
                                           L"cfz"));
        ASSERT_NE(storage, nullptr);
        layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // Needs layouts to exist already, and must run before a page is opened, since the
        // factories go into that repository.
        registerAgents();
        environment.metaData = metaData.get();
        environment.layouts = layouts;
        environment.applications = std::make_shared<ApplicationRegistry>();
        environment.localStorage = storage;
        // Made last; every page opened by open() gets this window as its owner.
        owner = std::make_unique<guitest::StandInDialog>(&ownerScreen, 400, 300);
    }
    // Takes things down in the reverse order of SetUp, window first. The environment still holds
    // its own references to the layouts and the storage, but only a bare pointer to metaData,
    // which the base TearDown frees, so no page may be opened after this.
    void TearDown() override {
        owner.reset();
        layouts.reset();
        storage.reset();
        SampleModelMachine::TearDown();
    }
    // The pages open as dialogs of their own size.
    void registerAgents() {
        // Maps the type names used in layouts to the functions that build them. Both screen types
        // share one factory, so a property page opens here without a property sheet around it. The
        // three ConfigList entries are separate views, tree, text and list view, and the summary
        // test reads one of each.
        const std::pair<const wchar_t*, ComponentFactory> types[] = {
            {L"Screen::Dialog", DialogAgentFactory::createComponent},
            {L"Screen::PropertyPage", DialogAgentFactory::createComponent},
            {L"Gui::PushButton::Ok", OkAgentFactory::createComponent},
            {L"Gui::Text::Util", TextConfigAgentFactory::createComponent},
            {L"Gui::Text::Util::Enumerate", EnumTextConfigAgentFactory::createComponent},
            {L"Gui::Text::CurrentValue", ValueTextAgentFactory::createComponent},
            {L"Gui::EditBox::Util", EditBoxConfigAgentFactory::createComponent},
            {L"Gui::ListBox::Util", ListBoxConfigAgentFactory::createComponent},
            {L"Gui::ComboBox::Util", ComboBoxConfigAgentFactory::createComponent},
            {L"Gui::ConfigList::Tree", ConfigListAgentFactory::createTreeComponent},
            {L"Gui::ConfigList::Text", ConfigListAgentFactory::createTextComponent},
            {L"Gui::ConfigList::ListView", ConfigListAgentFactory::createListViewComponent},
            {L"Gui::ExtensionList", ExtensionListAgentFactory::createTreeComponent}};
        for (const auto& type : types)
            layouts->registerFactory(type.first, type.second);
    }
    static std::string picturePath(const char* name) { return guitest::guiPicturePath(name); }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // A failed opening therefore still returns the dialog, and callers must check root() with an
    // ASSERT before going through it. The page is modeless, so the caller also closes it.
    std::shared_ptr<OpenedDialog> open(const wchar_t* name) {
        auto dialog = std::make_shared<OpenedDialog>(name, environment, owner->window());
        EXPECT_NE(dialog->openModeless(), nullptr) << name;
        EXPECT_NE(dialog->root(), nullptr) << name;
        return dialog;
    }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<LayoutRepository> layouts;
    ScreenEnvironment environment;
    // Declared before owner, which is given its address: members are destroyed in reverse order,
    // so the screen outlives the dialog.
    guitest::ScreenDouble ownerScreen;
    std::unique_ptr<guitest::StandInDialog> owner;
};

// Checks the same settings in three views of one page, then the validation of its comment box.
TEST_F(SamplePages, TheSummaryPageListsTheCurrentSettings) {
    auto page = open(L"page_summary");
    ASSERT_NE(page->root(), nullptr);
    HWND window = page->getWindow();
    // The picture is written before the detailed checks, so it is there to look at even when a
    // later ASSERT ends the test.
    EXPECT_TRUE(platform::testing::writeWindowPicture(window, picturePath("page_summary.png")));

    auto tree = page->root()->findComponent(L"TreeViewComponent", L"summary_tree");
    ASSERT_NE(tree, nullptr);
    const std::vector<std::wstring> rows = platform::testing::treeRows(tree->getHandle());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), L"Current Settings: ");
    auto text = page->root()->findComponent(L"TextComponent", L"summary");
    ASSERT_NE(text, nullptr);
    const std::wstring shown = windowText(text->getHandle());
    // With a start position of 0, rfind can only match at the very beginning, so this is a prefix
    // test: the text must open with this heading, its value indented by two spaces on the next
    // line.
    EXPECT_EQ(shown.rfind(L"Original Size: \r\n  ", 0), 0u) << shown;
    EXPECT_NE(shown.find(L"2-Sided Printing: \r\n"), std::wstring::npos) << shown;
    // Staple is disabled without the finisher; the password waits for locked print.
    EXPECT_NE(shown.find(L"\n  Staple: \r\n    Off"), std::wstring::npos) << shown;
    // Staple may appear only as a nested entry: the line above wants it indented by two spaces
    // with its value by four, and this one rules out a Staple line at the left margin.
    EXPECT_EQ(shown.find(L"\nStaple"), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(L"User Code: \r\n  ********"), std::wstring::npos) << shown;
    EXPECT_EQ(shown.find(L"Password"), std::wstring::npos) << shown;
    auto list = page->root()->findComponent(L"ListViewComponent", L"summary_list");
    ASSERT_NE(list, nullptr);
    EXPECT_GT(SendMessageW(list->getHandle(), LVM_GETITEMCOUNT, 0, 0), 3);
    // The comment box refuses the words of the package's list, and entries under 4 characters.
    auto comment = std::dynamic_pointer_cast<EditBoxComponent>(
        page->root()->findComponent(L"EditBoxComponent", L"comment"));
    // Catches both a component that was not found and one of another class, as the cast gives null
    // for either.
    ASSERT_NE(comment, nullptr);
    // The number is the expected hasInvalidInput(): "secret" is a refused word and "abc" has only
    // 3 characters, while "a comment" passes with 9. The empty text passes too, although it is
    // shorter than 4, so the comment may be left blank.
    for (const auto& entry : {std::make_pair(L"secret", 1), std::make_pair(L"abc", 1),
                              std::make_pair(L"a comment", 0), std::make_pair(L"", 0)}) {
        comment->setText(entry.first);
        EXPECT_EQ(comment->hasInvalidInput(), entry.second) << entry.first;
    }
    page->closeModeless();
}

TEST_F(SamplePages, TheAboutPageListsTheExtensions) {
    auto page = open(L"page_about");
    ASSERT_NE(page->root(), nullptr);
    EXPECT_TRUE(
        platform::testing::writeWindowPicture(page->getWindow(), picturePath("page_about.png")));
    auto list = page->root()->findComponent(L"ListViewComponent", L"extensions");
    ASSERT_NE(list, nullptr);
    // Asking for the width alone needs no text buffer. Column indexes start at 0, so a successful
    // answer for index 2 shows that the list has at least three columns.
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    EXPECT_TRUE(
        SendMessageW(list->getHandle(), LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column)));
    page->closeModeless();
}

TEST_F(SamplePages, TheBalloonDialogShowsTheLockReasons) {
    auto page = open(L"page_summary");
    ASSERT_NE(page->root(), nullptr);
    std::shared_ptr<Screen> screen = page;
    // The command is built from a member of Screen, hence the conversion of the page to a Screen
    // pointer above. It carries the name of the dialog to open, and the coordinator receives it
    // ready-made.
    auto openBalloon =
        makeMemberCommandWithArgument(screen, &Screen::openDialog, std::wstring(L"dialog_balloon"));
    auto staple = BalloonCoordinator::create(L"staple", model, page->getWindow(), metaData.get(),
                                             storage, openBalloon, true);
    ASSERT_NE(staple, nullptr);
    model->notifyObservers();
    std::wstring shown;
    // Both steps must be queued before execute(): the check runs while the balloon is open, and
    // the Return key then dismisses it. The lambda fills shown by reference, so the text can be
    // compared once execute() is back.
    platform::testing::addStep(platform::testing::checkStep([&](HWND dialog) {
        // Walks the direct children of the dialog in window order; should there be several edit
        // controls, the last one's text is kept.
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t type[32] = {};
            GetClassNameW(child, type, 32);
            if (std::wstring(type) == L"Edit")
                shown = windowText(child);
        }
        EXPECT_TRUE(
            platform::testing::writeWindowPicture(dialog, picturePath("dialog_balloon.png")));
    }));
    platform::testing::addStep(platform::testing::keyStep(VK_RETURN));
    staple->execute();
    // The finisher is among the storage's extensions, yet the model has it as Not Installed, and
    // that setting is the one reason listed.
    EXPECT_EQ(shown,
              L"Staple cannot be changed because:\r\n- Finisher is set to Not Installed  \r\n");
    page->closeModeless();
}

TEST_F(SamplePages, TheAboutBoxNamesTheDriverItsCoreModulesAndTheLicences) {
    std::shared_ptr<DriverInfo> info(DriverInfo::create(&lock, module, printer.get()));
    ASSERT_NE(info, nullptr);
    // This list is created directly in the owner window instead of coming from a layout. It starts
    // with an empty coordinator pointer; the link is made from the other side by setGui().
    auto list = ListBoxComponent::create(L"about", GeometryRecord{5, 5, 380, 200}, owner->window(),
                                         std::weak_ptr<Coordinator>(), nullptr, metaData.get());
    ASSERT_NE(list, nullptr);
    ownerScreen.root = list;
    list->show();
    auto about = LicenseCoordinator::create(L"about", model, owner->window(), storage,
                                            metaData.get(), info, L"");
    // The list has to be attached before the update, which fills it with the lines read below.
    about->setGui(list);
    about->onModelUpdate();
    EXPECT_TRUE(
        platform::testing::writeWindowPicture(owner->window(), picturePath("about_box.png")));
    std::vector<std::wstring> lines;
    const auto count = SendMessageW(list->getHandle(), LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // getSelectedValue() answers for the selected line, so each line is selected before its
        // value is read.
        SendMessageW(list->getHandle(), LB_SETCURSEL, WPARAM(i), 0);
        wchar_t text[512] = {};
        SendMessageW(list->getHandle(), LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        // Joins the hidden value and the visible text, for example "modelname" and "QIVS 4536 PCL"
        // into "modelname=QIVS 4536 PCL".
        lines.push_back(list->getSelectedValue() + L"=" + text);
    }
    // Also guards the access to lines[0] that follows.
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"modelname=QIVS 4536 PCL");
    // Prefix search over all lines. The version lines are matched only up to the tab, so a new
    // version number does not break the test; a line shorter than the prefix simply does not
    // match.
    auto has = [&](const std::wstring& start) {
        for (const std::wstring& line : lines)
            if (line.compare(0, start.size(), start) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has(L"uicore_version=User interface core\t"));
    EXPECT_TRUE(has(L"tulmex_version=Graphics core\t"));
    EXPECT_TRUE(has(L"oss0=QIVS printer driver"));
    // The same value, oss0, stands before the driver's line and the extension's, so the value
    // alone does not identify a licence line.
    EXPECT_TRUE(has(L"oss0=Booklet extension"));
    // The sample's customisation document turns customisation on and names its customer.
    EXPECT_TRUE(has(L"configured=Configured: Yes"));
    EXPECT_TRUE(has(L"customerid=Customer ID: NORTHWIND-0042"));
}

}  // namespace
