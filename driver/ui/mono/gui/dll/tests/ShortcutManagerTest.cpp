/*
 * Drives the ShortcutManager behind a management dialog made of a real list view and one button
 * per control. A test opens the model first, then openDialog creates the manager, links list and
 * controls to it and sends the first screen notification, which fills the rows. Row changes go
 * through the list and a message, edits through temporary values and a notification, and commands
 * are called on the manager directly. Results are read from the rows, the button states, the model
 * and the recorded dialogs. Changes live in memory until a store, which the tests prove by rolling
 * back or by reopening the storage.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/tests/ShortcutMachine.h"
#include "platform/testing/FileDialogs.h"
#include "platform/testing/Recorder.h"

namespace {

using Ids = std::vector<std::wstring>;
namespace pt = platform::testing;

// states() reports in this order, so the expected lists in the tests depend on it.
const wchar_t* const kControls[] = {L"up",     L"down", L"delete", L"import",
                                    L"export", L"name", L"comment"};

// Two settings objects are in play: the model works on the inherited settings, while the dialog
// listens to screenSettings. Notifying one does not notify the other.
class ShortcutManagers : public guitest::ShortcutMachine {
  protected:
    void SetUp() override {
        ShortcutMachine::SetUp();
        if (HasFatalFailure())
            return;
        // The export test writes to this folder without going through externalFile, so it has to
        // be there beforehand.
        CreateDirectoryW(L"C:\\exchange", nullptr);
    }
    void TearDown() override {
        // The manager holds the model it was created with, so it is released before the base class
        // drops the model.
        manager.reset();
        ShortcutMachine::TearDown();
    }

    // The management dialog over the model as it stands: the list, a button for every control
    // (the edit fields too: only their state matters here), the screen's first notification.
    void openDialog(bool withDelete = true) {
        // The test must have called open(), since the dialog shows the model as it stands and
        // makes none of its own.
        ASSERT_NE(model, nullptr);
        manager = ShortcutManager::create(L"sets", screenSettings, window(), &wordingData, model);
        ASSERT_NE(manager, nullptr);
        auto root = GuiContainer::create(L"root", window());
        list = ListViewComponent::create(
            L"sets", GeometryRecord{5, 5, 220, 80, 0}, window(), manager, ids, &wordingData,
            storage, ListViewComponent::IconView, {{L"name", 70}, {L"comment", 150}});
        ASSERT_NE(list, nullptr);
        root->addChild(list);
        int32_t x = 5;
        for (const wchar_t* name : kControls) {
            // Leaves the control out altogether, both for the manager and in controls. Do not ask
            // for states() or enabled(L"delete") after this, as they would look up a button that
            // is not there.
            if (!withDelete && std::wstring(name) == L"delete")
                continue;
            auto button = PushButtonComponent::create(name, GeometryRecord{x, 90, 30, 14, 0},
                                                      window(), manager, ids, &wordingData, 0xFFFF);
            ASSERT_NE(button, nullptr);
            root->addChild(button);
            manager->addControl(name, button);
            controls[name] = button;
            // Buttons are 30 wide and start 32 apart, so they do not overlap.
            x += 32;
        }
        screen.root = root;
        root->show();
        // List and controls are all in place before the notification below, which fills the rows
        // and sets the first button states.
        manager->setListView(list);
        screenSettings->notifyObservers();
        settle();
    }
    // The list applies a selection after the next message that is no notification.
    void settle() { SendMessageW(window(), WM_USER, 0, 0); }
    // The dialog's rows are known by their index as text, "0" for the first, whereas the page's
    // list uses the ids of the sets.
    void selectRow(int row) {
        list->selectValue(std::to_wstring(row));
        settle();
    }
    bool enabled(const std::wstring& name) { return IsWindowEnabled(controls[name]->getHandle()); }
    // The state of the seven controls in kControls order.
    std::vector<bool> states() {
        std::vector<bool> result;
        for (const wchar_t* name : kControls)
            result.push_back(enabled(name));
        return result;
    }
    // Takes the first cell of each row, the name column. It reads what the list shows, so it also
    // proves that the rows were refreshed.
    std::vector<std::wstring> rowNames() {
        std::vector<std::wstring> names;
        for (int32_t row = 0; row < list->getItemCount(); ++row)
            names.push_back(list->getItemCells(std::to_wstring(row)).at(0));
        return names;
    }
    // Changes just the document. The buttons take it up with the next selection, so select a row
    // afterwards.
    void allowFactoryEdits() {
        JsonPath::setBool(set(L"shortcut_settings"), L".edit_factory_shortcuts", {}, true);
    }
    // A user set made from the settings and stored.
    std::wstring userSet(const std::wstring& setName, const std::wstring& comment = L"") {
        // Needs an open model. The store makes the set outlast a rollBack or reopen, unlike a set
        // that was merely created. An open dialog shows it after the next notification.
        const std::wstring id = model->createFromCurrent(setName, comment);
        model->store();
        return id;
    }
    // What a user types into an edit field: its temporary value, then the screen's refresh.
    void type(const std::wstring& column, const std::wstring& text) {
        // The column completes the key: "name" writes shortcut_changed_name. The value alone does
        // nothing until the notification below makes the manager read it.
        JsonPath::setString(storage->getTempDocument(), L".%",
                            JsonPath::keyArgs(L"shortcut_changed_" + column), text);
        screenSettings->notifyChanged();
    }

    std::shared_ptr<guitest::SetSettings> screenSettings = std::make_shared<guitest::SetSettings>();
    std::shared_ptr<ShortcutManager> manager;
    std::shared_ptr<ListViewComponent> list;
    std::map<std::wstring, std::shared_ptr<GuiComponent>> controls;
};

TEST_F(ShortcutManagers, TheControlsFollowTheSelectionAndTheFactoryRule) {
    ASSERT_NE(open(), nullptr);
    // Made before the dialog opens, so it is already the third row, index 2, behind the two
    // factory sets.
    const std::wstring mine = userSet(L"Mine", L"my comment");
    openDialog();
    // openDialog asked for IconView, yet the list ends up in the report view with its two columns.
    EXPECT_EQ(list->viewFlags() & ListViewComponent::ReportView, ListViewComponent::ReportView);
    EXPECT_EQ(rowNames(), (Ids{L"Standard", L"Paper Saving", L"Mine"}));
    EXPECT_EQ(list->getItemCells(L"2"), (Ids{L"Mine", L"my comment"}));
    EXPECT_EQ(manager->selected(), L"standard");
    EXPECT_EQ(temp(L".shortcut_changed_name"), L"Standard");
    //                    up     down   delete import export name   comment
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false, true, true, false, false}));

    selectRow(1);
    EXPECT_EQ(manager->selected(), L"papersaving");
    EXPECT_EQ(temp(L".shortcut_changed_comment"), L"Two pages on each side of a sheet.");
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true, true, false, false}));
    selectRow(2);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, true, true, true, true}));

    // With the flag set, a factory row offers the same as the user's own; only its place in the
    // list still limits up and down.
    allowFactoryEdits();
    selectRow(0);
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true, true, true, true}));
}

TEST_F(ShortcutManagers, AnEmptyListLeavesOnlyImport) {
    ASSERT_NE(open(), nullptr);
    model->remove(L"standard");
    model->remove(L"papersaving");
    model->store();
    openDialog();
    // Opened without any row, the dialog falls back to the default set, which is not listed. After
    // deleting the last row in an open dialog the selection is empty instead, as the deletion test
    // shows.
    EXPECT_EQ(manager->selected(), L"default");
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, true, false, false, false}));
}

TEST_F(ShortcutManagers, TheDialogOpensOnTheSetThePageListNamed) {
    ASSERT_NE(open(), nullptr);
    const std::wstring mine = userSet(L"Mine");
    // Written before openDialog, because the first notification in there is what reads it.
    JsonPath::setString(storage->getTempDocument(), L".shortcut_managed_initial", {}, mine);
    openDialog();
    EXPECT_EQ(manager->selected(), mine);
    EXPECT_EQ(list->getSelectedValue(), L"2");

    // A name without a set leads to the first row and does not keep the selection made before.
    JsonPath::setString(storage->getTempDocument(), L".shortcut_managed_initial", {}, L"gone");
    screenSettings->notifyObservers();
    EXPECT_EQ(manager->selected(), L"standard");
}

TEST_F(ShortcutManagers, DeletingMovesTheSelectionToANeighbour) {
    ASSERT_NE(open(), nullptr);
    // Without this the two factory sets could not be deleted, and the test goes down to an empty
    // list.
    allowFactoryEdits();
    openDialog();
    const std::wstring third = userSet(L"Third");
    // The set was added behind the dialog's back, so the list learns of it through this
    // notification.
    screenSettings->notifyObservers();
    ASSERT_EQ(list->getItemCount(), 3);

    selectRow(2);
    // One answer per question, in order: the first deletion is declined and changes nothing, the
    // second goes through.
    platform::scriptMessageBoxAnswers({IDNO, IDYES});
    manager->deleteSelected();
    EXPECT_EQ(list->getItemCount(), 3);
    manager->deleteSelected();
    EXPECT_EQ(rowNames(), (Ids{L"Standard", L"Paper Saving"}));
    // The last row was deleted, so the selection moves to the row before it. Further down the
    // first row is deleted, and the selection moves to the one that followed.
    EXPECT_EQ(manager->selected(), L"papersaving");
    const auto boxes = platform::recordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"Delete the selected settings set?");
    EXPECT_EQ(boxes[1].caption, L"");
    // MB_YESNO (0x4) together with MB_ICONINFORMATION (0x40).
    EXPECT_EQ(boxes[1].type, 0x44u);
    EXPECT_EQ(boxes[1].owner, window());

    selectRow(0);
    platform::scriptMessageBoxAnswers({IDYES, IDYES});
    manager->deleteSelected();
    EXPECT_EQ(manager->selected(), L"papersaving");
    manager->deleteSelected();
    EXPECT_EQ(manager->selected(), L"");
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, true, false, false, false}));

    // Nothing is final before the store.
    manager.reset();
    // The deletions were not stored, so all three sets are back. The third is among them because
    // userSet had stored it.
    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving", third}));
}

TEST_F(ShortcutManagers, TheDeleteKeyAsksLikeTheButton) {
    ASSERT_NE(open(), nullptr);
    const std::wstring mine = userSet(L"Mine");
    openDialog();
    selectRow(2);
    platform::scriptMessageBoxAnswers({IDYES});
    SendMessageW(list->getHandle(), WM_KEYDOWN, VK_DELETE, 0);
    // The press alone asks nothing; the release does. A held key repeats its press but is released
    // once, so it leads to one question.
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
    SendMessageW(list->getHandle(), WM_KEYUP, VK_DELETE, 0);
    ASSERT_EQ(platform::recordedMessageBoxes().size(), 1u);
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
}

TEST_F(ShortcutManagers, WithoutADeleteControlNothingIsDeleted) {
    ASSERT_NE(open(), nullptr);
    userSet(L"Mine");
    // A dialog without the control refuses deletion altogether: neither the key nor a direct call
    // asks the user or touches the model.
    openDialog(false);
    selectRow(2);
    SendMessageW(list->getHandle(), WM_KEYUP, VK_DELETE, 0);
    manager->deleteSelected();
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
    EXPECT_EQ(model->getNames(true).size(), 3u);
}

TEST_F(ShortcutManagers, ATakenNameIsWrittenAtOnceButTheListRefusesIt) {
    ASSERT_NE(open(), nullptr);
    const int32_t page = model->subscribe();
    const std::wstring mine = userSet(L"Mine");
    // Making the set left a change waiting for this subscriber. It is taken here, so the zero
    // expected further down speaks of the edits alone.
    model->takeChanges(page);
    openDialog();
    auto validator = InputValidator::create(window(), &wordingData, screenSettings);
    ASSERT_NE(validator, nullptr);
    // The validator judges by the list, so the list must be handed over before validate can refuse
    // a name.
    validator->addListCheck(list);
    selectRow(2);
    // Another set's name, two names that no row of this dialog shows, and an empty one. Each is
    // written to the model and the row all the same; refusing is left to the validator.
    for (const wchar_t* taken : {L"Paper Saving", L"Default Settings", L"Untitled", L""}) {
        type(L"name", taken);
        EXPECT_EQ(name(mine), taken);
        EXPECT_EQ(list->getItemCells(L"2").at(0), taken);
        EXPECT_FALSE(validator->validate(false)) << taken;
    }
    type(L"name", L"Weekly");
    type(L"comment", L"Monday reports");
    EXPECT_TRUE(validator->validate(false));
    EXPECT_EQ(list->getItemCells(L"2"), (Ids{L"Weekly", L"Monday reports"}));
    // The set is in row 2 but at index 3 here, so this array does not count by the dialog's rows.
    EXPECT_EQ(temp(L".shortcut_current_names[%]", JsonPath::indexArgs(3)), L"Weekly");

    // The page hears of it only after the store, which makes it last.
    EXPECT_EQ(model->takeChanges(page), 0u);
    // Publishes the edits to subscribers and writes them to the files, which the reopened model
    // then confirms.
    manager->store();
    EXPECT_NE(model->takeChanges(page), 0u);
    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(name(mine), L"Weekly");
}

TEST_F(ShortcutManagers, UpAndDownSwapWithTheNeighbour) {
    ASSERT_NE(open(), nullptr);
    openDialog();
    selectRow(1);
    manager->up();
    EXPECT_EQ(model->getNames(true), (Ids{L"papersaving", L"standard"}));
    EXPECT_EQ(rowNames(), (Ids{L"Paper Saving", L"Standard"}));
    EXPECT_EQ(manager->selected(), L"papersaving");
    EXPECT_FALSE(enabled(L"up"));
    // Already at the top, so nothing moves, even though the call goes past the disabled button.
    manager->up();
    EXPECT_EQ(model->getNames(true), (Ids{L"papersaving", L"standard"}));
    // The first call swaps the set back, the second finds it at the bottom and changes nothing.
    manager->down();
    manager->down();
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));

    manager->rollBack();  // the order is not taken back
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
}

TEST_F(ShortcutManagers, ImportSelectsTheNewSetOrWarns) {
    ASSERT_NE(open(), nullptr);
    openDialog();
    // Four answers for the four imports below, in order: a good file, a name already in use, a
    // file that is no JSON, and a cancelled dialog.
    pt::scriptFileDialogAnswers({externalFile(L"new.json", R"({"name": "Imported"})"),
                                 externalFile(L"taken.json", R"({"name": "Standard"})"),
                                 externalFile(L"bad.json", "not json"), L""});
    manager->importSet();
    // A notification before the list shows the new selection keeps the new set's name.
    screenSettings->notifyChanged();
    // The new set is put at the end and becomes the selection. Its name must survive the
    // notification, which would otherwise write the edit value of the set selected before into it.
    EXPECT_EQ(rowNames(), (Ids{L"Standard", L"Paper Saving", L"Imported"}));
    EXPECT_EQ(name(manager->selected()), L"Imported");
    EXPECT_EQ(temp(L".shortcut_changed_name"), L"Imported");
    const auto dialogs = pt::recordedFileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].filters.at(0).first, L"Settings set files");

    manager->importSet();
    manager->importSet();
    manager->importSet();  // cancelled
    const auto boxes = platform::recordedMessageBoxes();
    // Two warnings for three calls: cancelling is no error and shows nothing.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"A settings set of this name exists already.");
    EXPECT_EQ(boxes[1].text, L"The file is no settings set.");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, L"Warning");
        // MB_ICONWARNING with a plain OK button, the same type as the page's warning.
        EXPECT_EQ(box.type, 0x30u);
    }
    EXPECT_EQ(list->getItemCount(), 3);

    // The import was not stored, so it is taken back, whereas an exchange of rows stays, as the
    // test of up and down shows.
    manager->rollBack();
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
}

TEST_F(ShortcutManagers, ExportProposesTheEscapedNameAndWritesTheSet) {
    ASSERT_NE(open(), nullptr);
    // The name holds two characters that Windows does not allow in a file name, so the proposal
    // cannot use it as it is.
    const std::wstring odd = userSet(L"a/b:c", L"odd");
    openDialog();
    selectRow(2);
    pt::scriptFileDialogAnswers({L"C:\\exchange\\odd.json"});
    manager->exportSet();
    const auto dialogs = pt::recordedFileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].save);
    // Each such character becomes an underscore and its hexadecimal code: "/" is 2F and ":" is 3A,
    // so "a/b:c" turns into "a_2Fb_3Ac".
    EXPECT_EQ(dialogs[0].proposedName, L"a_2Fb_3Ac.json");
    // The file is read under the path the user chose, not the proposed one, which shows that the
    // answer of the dialog decides.
    EXPECT_EQ(readExternal(L"C:\\exchange\\odd.json")["comment"].asString(), "odd");
}

}  // namespace
