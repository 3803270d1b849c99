/*
 * Drives the ShortcutCoordinator through a real list view, over a settings double kept in memory
 * and an installed renderer. The fixture builds a sheet window with a child page, and openList
 * then makes the model, the coordinator and the list in that order and links them. A selection or
 * double click travels as a window message from the list's parent to the coordinator, which works
 * on the model and the settings. The tests read the outcome from the list, the icon files, the
 * recorded message boxes and the global count of page changes. A selection counts as applied only
 * after a pump.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutCoordinator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <prsht.h>

#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/tests/GuiPictures.h"
#include "driver/ui/mono/gui/dll/tests/RenderMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"
#include "driver/ui/mono/gui/dll/tests/ShortcutMachine.h"
#include "platform/testing/Recorder.h"
#include "platform/testing/WindowScript.h"

namespace {

using Ids = std::vector<std::wstring>;

// The sample's set features as the printer's, and the papers of the sample sets.
class IconSettings : public guitest::SetSettings {
  public:
    // The same five names that the SetSettings constructor defines, so each feature listed here
    // has a value behind it.
    std::vector<std::wstring> getFeatureNames() override {
        return {L"documentsize", L"orientation", L"duplex", L"copies", L"layout"};
    }
    // Width comes before height. A paper other than these two gives {0, 0} and not an error.
    std::pair<int32_t, int32_t> getPaperSize(const std::wstring& paper, int32_t) override {
        if (paper == L"a4")
            return {210, 297};
        if (paper == L"a3")
            return {297, 420};
        return {0, 0};
    }
};

// A command that runs a test's function.
class CallCommand : public Command {
  public:
    // A null function is allowed: it makes call_ empty, doExecute skips it, and the command then
    // just counts its runs.
    explicit CallCommand(std::function<void()> call) : call_(std::move(call)) {}
    bool doExecute() override {
        // Counted before the call, so a run shows even when there is no function to call.
        ++runs;
        if (call_)
            call_();
        return true;
    }
    int runs = 0;

  private:
    std::function<void()> call_;
};

// A label that keeps the state it was last given.
class LabelProbe : public GuiComponent {
  public:
    // The label has no parent and createWindow gives no window, so the two state calls below must
    // not touch a handle; they leave a word in state for the test to compare.
    explicit LabelProbe(const std::wstring& name)
        : GuiComponent(name, GeometryRecord{}, 2001, nullptr, {}, nullptr, nullptr) {}
    HWND createWindow() override { return nullptr; }
    std::wstring getTypeName() const override { return L"LabelProbe"; }
    void setEnabled() override { state = L"shown"; }
    void setHidden() override { state = L"hidden"; }
    std::wstring state;
};

// The property sheet around the page: it counts the page's PSM_CHANGED.
int g_pageChanges = 0;
// Replaces the sheet's own procedure and passes nothing on to it: each message is answered with 1.
// The count is a global because a plain window procedure has no fixture to reach.
LRESULT CALLBACK sheetProcedure(HWND, UINT message, WPARAM, LPARAM) {
    if (message == PSM_CHANGED)
        ++g_pageChanges;
    return 1;
}

// The derived fixture adds the renderer, the page with its sheet and the list to the model,
// storage and wordings of ShortcutMachine.
class ShortcutLists : public guitest::ShortcutMachine {
  protected:
    void SetUp() override {
        ShortcutMachine::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so it has to be asked for
        // here before going on with a half-built machine.
        if (HasFatalFailure())
            return;
        renderer.install();
        if (HasFatalFailure())
            return;
        // Has to happen before open() and makeCoordinator(), which both pass on settings. From
        // here both names mean one object, so a test can steer it through iconSettings.
        settings = iconSettings;
        // These go over the texts the base SetUp loaded, so they must come after it. The duplex
        // text has a colon on purpose of the warning test, which expects just the part before it.
        wordingData.wordings.texts[L"shortcuts_icon"] = L"Saved settings";
        wordingData.wordings.texts[L"shortcuts_list"] = L"Saved settings (list)";
        wordingData.wordings.texts[L"warning_shortcut_cannotset"] = L"Not everything was set:";
        wordingData.wordings.texts[L"duplex"] = L"2-Sided Printing: both sides";
        makePage();
        // The count outlives a test, so it starts again from zero for each.
        g_pageChanges = 0;
    }
    // Coordinator and list go first, while the renderer, the page window and the model they were
    // made with still exist. Destroying the sheet also destroys the page, its child window.
    void TearDown() override {
        coordinator.reset();
        list.reset();
        renderer.uninstall();
        DestroyWindow(sheet);
        ShortcutMachine::TearDown();
    }

    // The sheet is made first because it is the page's parent. Its procedure is swapped last, so
    // messages from creating either window do not reach sheetProcedure. The page's user data
    // points to pageScreen, a fixture member that outlives the window.
    void makePage() {
        sheet = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        page = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 200, 100, sheet, nullptr, nullptr,
                               nullptr);
        SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pageScreen));
        SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetProcedure));
    }
    // Takes the model that open() last made, so open() must have run before. Each call gives a new
    // coordinator and leaves the fixture's member alone.
    std::shared_ptr<ShortcutCoordinator> makeCoordinator() {
        return ShortcutCoordinator::create(L"shortcuts", &renderer.lock, settings, page,
                                           &wordingData, model, renderer.printer.get(),
                                           guitest::kRendererConfig, L"qcirender.dll", 32,
                                           renderer.module);
    }
    // The model, the coordinator and its list view, filled.
    void openList() {
        ASSERT_NE(open(), nullptr);
        coordinator = makeCoordinator();
        ASSERT_NE(coordinator, nullptr);
        // The list is asked for with IconView in every case; the view test below still finds
        // ReportView when the stored view is "list", so this flag is a start and not the result.
        list = ListViewComponent::create(
            L"shortcuts", GeometryRecord{5, 5, 230, 140}, window(), coordinator, ids, &wordingData,
            storage, ListViewComponent::IconView, {{L"name", 70}, {L"comment", 150}});
        ASSERT_NE(list, nullptr);
        // List and labels are handed over before the first two notices, because those notices
        // bring the rows, icons and label states that the tests read.
        coordinator->setGui(list);
        coordinator->addControl(L"label_list", labelList);
        coordinator->addControl(L"label_icon", labelIcon);
        screen.root = list;
        list->show();
        coordinator->onModelUpdate();
        coordinator->onValueChanged();
        pump();
    }
    // SendMessageW returns after the window has handled the message, so a selection that waited
    // for it is applied when this returns.
    void pump() { SendMessageW(window(), WM_USER, 0, 0); }
    void select(const std::wstring& id) {
        list->selectValue(id);
        pump();
    }
    // Selects the row first, since the notification built here holds just the header and no row
    // index. It is sent to the parent window, where a list view control sends its own
    // notifications.
    void doubleClick(const std::wstring& id) {
        select(id);
        NMHDR header{list->getHandle(), list->getId(), UINT(NM_DBLCLK)};
        SendMessageW(window(), WM_NOTIFY, list->getId(), reinterpret_cast<LPARAM>(&header));
    }
    // The file name joins the name given to makeCoordinator with the id: "papersaving" is looked
    // up as shortcuts_papersaving.bmp.
    bool icon(const std::wstring& id) {
        return storage->exists(L"gui/img", L"shortcuts_" + id + L".bmp", 1);
    }
    // Writes to the document that ShortcutMachine::SetUp names as a default document. Call it
    // before openList, so that the new coordinator and list find the value.
    void setView(const std::wstring& view) {
        Json::Value* defaults = storage->getDocument(L"gui/main", L"documentproperties_defaults");
        ASSERT_NE(defaults, nullptr);
        JsonPath::setString(*defaults, L".shortcut_view", {}, view);
    }

    guitest::RendererInstall renderer;
    std::shared_ptr<IconSettings> iconSettings = std::make_shared<IconSettings>();
    guitest::ScreenDouble pageScreen{L"PropertyPage"};
    HWND sheet = nullptr;
    HWND page = nullptr;
    std::shared_ptr<ShortcutCoordinator> coordinator;
    std::shared_ptr<ListViewComponent> list;
    std::shared_ptr<LabelProbe> labelList = std::make_shared<LabelProbe>(L"shortcuts_list");
    std::shared_ptr<LabelProbe> labelIcon = std::make_shared<LabelProbe>(L"shortcuts_icon");
};

// The match is exact and minds the case: "List" and an empty text both give the icon view.
TEST_F(ShortcutLists, OnlyTheTextListGivesTheDetailsView) {
    const struct {
        const wchar_t* view;
        const wchar_t* kind;
    } cases[] = {{L"list", L"list"}, {L"icons", L"icon"}, {L"", L"icon"}, {L"List", L"icon"}};
    for (const auto& c : cases) {
        setView(c.view);
        // Each round builds its own model, coordinator and list from the view just written; the
        // resets at the end of the round keep the old pair from meeting the next one.
        openList();
        EXPECT_EQ(coordinator->viewKind(), c.kind) << c.view;
        const bool details = c.kind == std::wstring(L"list");
        // The two checks together demand that exactly one of the view flags is set.
        EXPECT_EQ((list->viewFlags() & ListViewComponent::ReportView) != 0, details) << c.view;
        EXPECT_EQ((list->viewFlags() & ListViewComponent::IconView) != 0, !details) << c.view;
        // Of the two labels, the one that belongs to the view is shown and the other is hidden.
        EXPECT_EQ(labelList->state, details ? L"shown" : L"hidden") << c.view;
        EXPECT_EQ(labelIcon->state, details ? L"hidden" : L"shown") << c.view;
        wchar_t text[64] = {};
        GetWindowTextW(list->getHandle(), text, 64);
        EXPECT_EQ(std::wstring(text), details ? L"Saved settings (list)" : L"Saved settings");
        coordinator.reset();
        list.reset();
    }
}

TEST_F(ShortcutLists, EverySetGetsARenderedIcon) {
    openList();
    // The page list starts with the default set, which the manager dialog does not list.
    EXPECT_EQ(coordinator->shown(), (Ids{L"default", L"standard", L"papersaving"}));
    EXPECT_EQ(list->getSelectedValue(), L"standard");
    EXPECT_EQ(list->getItemCells(L"papersaving"),
              (Ids{L"Paper Saving", L"Two pages on each side of a sheet."}));
    for (const wchar_t* id : {L"default", L"standard", L"papersaving"}) {
        EXPECT_TRUE(icon(id)) << id;
        EXPECT_EQ(model->getText(id, L"bmp_name", false),
                  L"shortcuts_" + std::wstring(id) + L".bmp");
    }
    // An icon there is not rendered again.
    renderer.takeCalls();
    // The takeCalls above threw away the calls made while opening, so whatever is found next comes
    // from this update alone.
    coordinator->onModelUpdate();
    EXPECT_TRUE(renderer.takeCalls().empty());

    EXPECT_TRUE(platform::testing::writeWindowPicture(
        window(), guitest::guiPicturePath("shortcut_icons.png")));
}

TEST_F(ShortcutLists, WithoutARendererTheRowsComeWithoutIcons) {
    // The file must be gone before openList, because the icons are made while the list is opened.
    DeleteFileW((services_test::kDriverFolder + L"plugins.dlz").c_str());
    openList();
    EXPECT_EQ(coordinator->shown(), (Ids{L"default", L"standard", L"papersaving"}));
    for (const wchar_t* id : {L"default", L"standard", L"papersaving"}) {
        EXPECT_FALSE(icon(id)) << id;
        EXPECT_EQ(model->getText(id, L"bmp_name", false), L"") << id;
    }
    EXPECT_EQ(list->getItemCells(L"standard"),
              (Ids{L"Standard", L"Single-sided printing of one copy."}));
}

TEST_F(ShortcutLists, AnotherRowAppliesItsSetAndWarnsOfWhatDidNotTake) {
    // The settings double leaves duplex as it is when asked for this value but still takes the
    // set's other values, which is how a set comes to be applied in part.
    iconSettings->refused[L"duplex"] = {L"longedgeleftortop"};
    openList();
    const int applied = iconSettings->applied;
    select(L"standard");  // the current set: nothing happens
    EXPECT_EQ(iconSettings->applied, applied);
    EXPECT_EQ(g_pageChanges, 0);

    select(L"papersaving");
    // Asks for more and not for an exact number, as setting and resetting several values each add
    // one to the count.
    EXPECT_GT(iconSettings->applied, applied);
    EXPECT_EQ(coordinator->current(), L"papersaving");
    EXPECT_EQ(model->getCurrentName(), L"papersaving");
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The wording, then a line per feature: "2-Sided Printing: both sides" is cut at its colon to
    // "- 2-Sided Printing".
    EXPECT_EQ(boxes[0].text, L"Not everything was set:\n- 2-Sided Printing\n");
    EXPECT_EQ(boxes[0].caption, L"Warning");
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING));
    EXPECT_EQ(boxes[0].owner, page);
    EXPECT_EQ(g_pageChanges, 1);
}

TEST_F(ShortcutLists, UntitledSettingsEndTheListAndRegisterOnADoubleClick) {
    openList();
    auto registerCommand = std::make_shared<CallCommand>(nullptr);
    coordinator->setRegisterButton(registerCommand);
    // No stored set has this layout together with the other values, so the settings count as
    // untitled. The change reaches the coordinator through the observers; the test calls none of
    // its notices.
    iconSettings->change(L"layout", L"4pagespersheet");
    EXPECT_EQ(coordinator->shown(), (Ids{L"default", L"standard", L"papersaving", L"untitled"}));
    EXPECT_EQ(coordinator->current(), L"untitled");
    EXPECT_FALSE(icon(L"untitled"));
    // The ids change at once, but the list's selection follows only after this message.
    pump();
    EXPECT_EQ(list->getSelectedValue(), L"untitled");
    doubleClick(L"untitled");
    EXPECT_EQ(registerCommand->runs, 1);
}

TEST_F(ShortcutLists, ADoubleClickOnAStoredSetOpensTheManager) {
    openList();
    std::wstring initial;
    auto manager = std::make_shared<CallCommand>([&] {
        // Read while the command runs, because the coordinator has cleared the value again by the
        // time doubleClick returns, as the last check shows.
        initial = JsonPath::getString(storage->getTempDocument(), L".shortcut_managed_initial");
    });
    coordinator->setManagerButton(manager);
    // The default set has no place in the manager, so a double click on it runs nothing.
    doubleClick(L"default");
    EXPECT_EQ(manager->runs, 0);
    doubleClick(L"papersaving");
    EXPECT_EQ(manager->runs, 1);
    EXPECT_EQ(initial, L"papersaving");
    EXPECT_EQ(temp(L".shortcut_managed_initial"), L"");
}

TEST_F(ShortcutLists, AnUnchangedListKeepsItsSelection) {
    openList();
    // Another page applies a set: the ids stay, so does the row the user sees.
    model->setCurrent(L"papersaving");
    coordinator->onValueChanged();
    coordinator->onModelUpdate();
    pump();
    // The two checks differ on purpose: the coordinator follows the model, while the row stays.
    // Compare the untitled test, where a new id joins the list and the selection moves.
    EXPECT_EQ(coordinator->current(), L"papersaving");
    EXPECT_EQ(list->getSelectedValue(), L"standard");
}

TEST_F(ShortcutLists, IconsGoWhenWhatTheyShowMayHaveChanged) {
    const Ids all{L"default", L"standard", L"papersaving"};
    // Each case changes one recorded value and names the icons that must outlive it. A new archive
    // time spares the default set's icon, while a new model, size or default value costs all
    // three.
    const struct {
        const char* change;
        Ids kept;
    } cases[] = {
        {"nothing", all}, {"model", {}}, {"size", {}}, {"default", {}}, {"archive", {L"default"}},
    };
    for (const auto& c : cases) {
        // Brings back the icons an earlier case removed, so the cases do not depend on each other.
        openList();
        coordinator.reset();
        list.reset();
        Json::Value& recorded = personal();
        const std::string change = c.change;
        if (change == "model")
            JsonPath::setString(recorded, L".last_modelname", {}, L"QIVS 9999");
        else if (change == "size")
            JsonPath::setInt(recorded, L".icon_size", {}, 48);
        else if (change == "default")
            JsonPath::setString(recorded, L".default_values.duplex", {}, L"longedgeleftortop");
        else if (change == "archive")
            JsonPath::setString(recorded, L".archive_time", {}, L"2000-01-01 00:00:00");
        // Without a list view nothing is rendered again.
        makeCoordinator()->onModelUpdate();
        // Collected in the order of all, since the comparison with the expected ids minds the
        // order.
        Ids kept;
        for (const std::wstring& id : all)
            if (icon(id))
                kept.push_back(id);
        EXPECT_EQ(kept, c.kept) << c.change;
    }
}

}  // namespace
