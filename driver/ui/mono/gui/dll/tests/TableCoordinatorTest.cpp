/*
 * Runs a table coordinator against a list view and push buttons on the test dialog, and checks
 * rows, button states, message boxes and filter scripts. A test first describes the table and its
 * column items in the capability database, then calls build(), which makes the model, the
 * coordinator and the controls and notifies them once. After that it enters values through the
 * model, calls the coordinator's handlers, and compares the stored table text with the rows shown.
 * Message boxes are recorded and answered from a script, so answers are set before the action that
 * asks. A selection counts only after pump().
 */
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/TableMachine.h"
#include "platform/testing/Recorder.h"

namespace {

using Cells = std::vector<std::wstring>;
using guitest::TableMachine;

// A table coordinator over a list view in a group with the buttons the test names, notified
// once as a page's model is when its dialog opens.
class TableCoordinatorTest : public TableMachine {
  protected:
    // The coordinator comes first, because the list view takes it as its coordinator and gets its
    // columns from it. The list and buttons are then handed both to the group, which shows them,
    // and to the coordinator, which drives them. The model is notified last, when everything is
    // connected.
    std::shared_ptr<TableCoordinator> build(const std::wstring& name,
                                            const std::vector<std::wstring>& buttonNames,
                                            int32_t sortMode = TableCoordinator::NoSort,
                                            const std::wstring& filter = L"",
                                            const std::vector<std::wstring>& rangeColumns = {}) {
        // The model is made once and shared by later calls in the same test, so all items have to
        // be added before the first build().
        if (!model)
            makeModel();
        auto table =
            TableCoordinator::create(name, model, window(), &metaData, sortMode, filter, storage);
        EXPECT_NE(table, nullptr);
        if (!table)
            return nullptr;
        // Range columns are declared before the controls exist, so the first notification already
        // finds them.
        for (const std::wstring& column : rangeColumns)
            table->addRangeColumn(column);
        group = GuiContainer::create(name + L"_group", window());
        std::vector<ListViewColumn> columns;
        for (const std::wstring& column : table->getColumns())
            columns.push_back(ListViewColumn{column, 40});
        list = ListViewComponent::create(name, at(5, 5, 150, 80), window(), table, ids, &metaData,
                                         storage, ListViewComponent::ReportView, columns);
        group->addChild(list);
        table->setListView(list);
        table->setGui(group);
        int32_t x = 5;
        // A button's name is also its role for the coordinator: "add", "modify", "delete" or
        // "deleteall".
        for (const std::wstring& button : buttonNames) {
            auto push = PushButtonComponent::create(button, at(x, 90, 30, 14), window(), {}, ids,
                                                    &metaData, GuiComponent::kNoId);
            group->addChild(push);
            table->setButton(button, push);
            buttons[button] = push;
            x += 35;
        }
        // A later build() replaces the group and the list, but each coordinator stays alive until
        // TearDown() clears this.
        held.push_back(table);
        screen.root = group;
        group->show();
        model->notifyObservers();
        pump();
        return table;
    }
    // The list takes a selection with the next message of the dialog.
    void pump() { SendMessageW(window(), WM_USER, 0, 0); }
    // The value is the row's index as text, so "1" selects the second row.
    void choose(const std::wstring& value) {
        list->selectValue(value);
        pump();
    }
    Cells shownRow(int32_t row) { return list->getItemCells(std::to_wstring(row)); }
    std::vector<Cells> shownRows() {
        std::vector<Cells> rows;
        for (int32_t i = 0; i < list->getItemCount(); ++i)
            rows.push_back(shownRow(i));
        return rows;
    }
    void enter(const std::wstring& item, const std::wstring& value) {
        model->setValue(item, value, false);
    }
    // The record grows through a test, so this returns the texts of all boxes so far, oldest
    // first. A text is the name of a message, made of its kind, the table and the action, as in
    // "warning_chapters_add".
    static std::vector<std::wstring> boxTexts() {
        std::vector<std::wstring> texts;
        for (const auto& box : platform::recordedMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    std::shared_ptr<GuiContainer> group;
    std::shared_ptr<ListViewComponent> list;
    std::map<std::wstring, std::shared_ptr<PushButtonComponent>> buttons;
};

// A table keyed by page ranges, with a tray for each.
class PageTable : public TableCoordinatorTest {
  protected:
    // The table must keep at least one row and has no upper limit. The tray's current value "t1"
    // goes into added rows unless a selected row has replaced it.
    void SetUp() override {
        TableCoordinatorTest::SetUp();
        caps.addTable(L"chapters", L"pages:tray", 1, -1);
        caps.addItem(L"pages", L"string");
        caps.addItem(L"tray", L"string", L"t1");
    }
    std::shared_ptr<TableCoordinator> buildPages(const std::wstring& value) {
        // The value is written straight into the database, which works because the model is not
        // made until build().
        caps.items[L"chapters"].current = value;
        return build(L"chapters", {L"add", L"modify", L"delete", L"deleteall"},
                     TableCoordinator::SortAsRange, L"", {L"pages"});
    }
};

// The entered text is split at the comma into two rows, both with the current tray. Sorting by
// range puts 1-3 before 7 although 7 was entered first.
TEST_F(PageTable, OneAddMakesARowPerRange) {
    auto table = buildPages(L"");
    enter(L"pages", L"7, 1-3");
    EXPECT_TRUE(table->onAdd());
    EXPECT_EQ(caps.value(L"chapters"), L"1-3:t1;7:t1;");
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"1-3", L"t1"}, {L"7", L"t1"}}));
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
}

// The range 1-3 would fit, but 7 lies within 6-9, so the whole entry is refused with a single
// warning and the table text stays as it was.
TEST_F(PageTable, AnOverlappingRangeKeepsNoneOfTheAddedRows) {
    auto table = buildPages(L"6-9:t2;");
    enter(L"pages", L"1-3, 7");
    EXPECT_FALSE(table->onAdd());
    EXPECT_EQ(caps.value(L"chapters"), L"6-9:t2;");
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"6-9", L"t2"}}));
    ASSERT_EQ(boxTexts(), (std::vector<std::wstring>{L"warning_chapters_add"}));
    EXPECT_EQ(platform::recordedMessageBoxes()[0].caption, L"dialog_warning");
    EXPECT_EQ(platform::recordedMessageBoxes()[0].type, UINT(MB_ICONWARNING));

    // Nothing readable as pages adds nothing either.
    enter(L"pages", L"x");
    EXPECT_FALSE(table->onAdd());
    EXPECT_EQ(caps.value(L"chapters"), L"6-9:t2;");
}

// Taking the added rows back is no deletion: the minimum row count does not keep them.
TEST_F(PageTable, ARefusedAddLeavesNoRowAlsoAtTheMinimum) {
    // The table starts with one row, below its minimum of two. Adding 1-3 brings it to two, and an
    // ordinary deletion would then be refused, so the row would stay behind when 7 fails.
    caps.addTable(L"sections", L"pages:tray", 2, -1, L"6-9:t2;");
    auto table = build(L"sections", {L"add"}, TableCoordinator::NoSort, L"", {L"pages"});
    enter(L"pages", L"1-3, 7");
    EXPECT_FALSE(table->onAdd());
    EXPECT_EQ(caps.value(L"sections"), L"6-9:t2;");
    enter(L"pages", L"10");
    EXPECT_TRUE(table->onAdd());
    // The new row's tray is t2, taken over from the row already there and not the t1 of SetUp().
    // Without sorting, the row goes to the end.
    EXPECT_EQ(caps.value(L"sections"), L"6-9:t2;10:t2;");
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"6-9", L"t2"}, {L"10", L"t2"}}));
}

// Add needs valid pages that touch no row, and Modify needs the key of an existing row. So 3-4
// enables neither: it shares page 3 with the row 1-3 but is not its key.
TEST_F(PageTable, ButtonsFollowTheEnteredPages) {
    buildPages(L"1-3:t1;");
    const struct {
        const wchar_t* pages;
        bool add;
        bool modify;
    } cases[] = {
        {L"5", true, false},     // new and apart
        {L"3-4", false, false},  // overlaps
        {L"1-3", false, true},   // the row's own key
        {L"0-2", false, false},  // outside the bounds: not valid
        {L"", false, false},
    };
    for (const auto& c : cases) {
        // Entering the value is enough to update the buttons.
        enter(L"pages", c.pages);
        EXPECT_EQ(buttons[L"add"]->isEnabled(), c.add) << c.pages;
        EXPECT_EQ(buttons[L"modify"]->isEnabled(), c.modify) << c.pages;
        // Delete depends on the table having a row, not on what is entered.
        EXPECT_TRUE(buttons[L"delete"]->isEnabled());
    }
}

// The question comes before the minimum is enforced, so even a refused deletion shows two boxes:
// first the question, then the warning. The scripted Yes answers the question.
TEST_F(PageTable, DeletingTheLastRowAboveNoMinimumIsRefused) {
    auto table = buildPages(L"1-3:t1;");
    platform::scriptMessageBoxAnswers({IDYES});
    choose(L"0");
    EXPECT_FALSE(table->onDelete());
    EXPECT_EQ(caps.value(L"chapters"), L"1-3:t1;");
    EXPECT_EQ(shownRows().size(), 1u);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::wstring>{L"ask_chapters_delete", L"warning_chapters_delete"}));
    EXPECT_EQ(platform::recordedMessageBoxes()[0].type, UINT(MB_ICONINFORMATION | MB_YESNO));

    // Delete All meets the same minimum of one row. Its boxes are recorded after the earlier ones,
    // so the newest is taken from the end.
    platform::scriptMessageBoxAnswers({IDYES});
    EXPECT_FALSE(table->onDeleteAll());
    EXPECT_EQ(boxTexts().back(), L"warning_chapters_deleteall");
    EXPECT_EQ(caps.value(L"chapters"), L"1-3:t1;");
}

// Keys 10, 9 and 100 in each sort mode.
TEST_F(TableCoordinatorTest, SortModes) {
    // As text, "10" comes before "100" and both before "9". By value and by range the numbers
    // count, giving 9, 10, 100, and without sorting the order of adding stays.
    const struct {
        const wchar_t* table;
        int32_t mode;
        const wchar_t* text;
    } cases[] = {
        {L"sorted", TableCoordinator::Sort, L"10:a;100:a;9:a;"},
        {L"by_value", TableCoordinator::SortAsValue, L"9:a;10:a;100:a;"},
        {L"by_range", TableCoordinator::SortAsRange, L"9:a;10:a;100:a;"},
        {L"unsorted", TableCoordinator::NoSort, L"10:a;9:a;100:a;"},
    };
    caps.addItem(L"key", L"string");
    caps.addItem(L"val", L"string", L"a");
    // All four tables are added before the first build(), which fixes the model for the whole
    // loop.
    for (const auto& c : cases)
        caps.addTable(c.table, L"key:val", 0, -1);
    for (const auto& c : cases) {
        // No buttons are put on the page, and onAdd() works all the same, unlike onDelete(), which
        // needs its button.
        auto table = build(c.table, {}, c.mode);
        for (const wchar_t* key : {L"10", L"9", L"100"}) {
            enter(L"key", key);
            EXPECT_TRUE(table->onAdd()) << key;
        }
        EXPECT_EQ(caps.value(c.table), c.text) << c.table;
    }
}

// Rows a, b, c; deleting one selects the row that takes its place, or the one before it.
TEST_F(TableCoordinatorTest, DeleteSelectsTheNeighbour) {
    caps.addTable(L"names", L"name", 0, -1, L"a;b;c;");
    caps.addItem(L"name", L"string");
    auto table = build(L"names", {L"delete", L"deleteall"});
    // Each deletion asks one question and uses up one answer, so the third one meets No.
    platform::scriptMessageBoxAnswers({IDYES, IDYES, IDNO});
    // Row 1 is "b". Once it is gone, "c" moves up to index 1 and is selected there.
    choose(L"1");
    EXPECT_TRUE(table->onDelete());
    pump();
    EXPECT_EQ(caps.value(L"names"), L"a;c;");
    EXPECT_EQ(list->getSelectedValue(), L"1");

    // This deletes "c" through the selection left by the first deletion. No row follows it, so the
    // selection moves back to index 0.
    EXPECT_TRUE(table->onDelete());
    pump();
    EXPECT_EQ(caps.value(L"names"), L"a;");
    EXPECT_EQ(list->getSelectedValue(), L"0");

    // No answers but Yes go on.
    EXPECT_FALSE(table->onDelete());
    EXPECT_EQ(caps.value(L"names"), L"a;");
}

// Without the button, neither the handler nor the Delete key removes a row, and no question is
// asked. The scripted Yes makes sure that a question, if there were one, would let the deletion
// through and be noticed.
TEST_F(TableCoordinatorTest, DeleteWithoutADeleteButtonDoesNothing) {
    caps.addTable(L"names", L"name", 0, -1, L"a;b;");
    caps.addItem(L"name", L"string");
    auto table = build(L"names", {L"add"});
    choose(L"0");
    platform::scriptMessageBoxAnswers({IDYES});
    EXPECT_FALSE(table->onDelete());
    // The key message goes straight to the list's window, so the test does not depend on the
    // focus.
    SendMessageW(list->getHandle(), WM_KEYUP, VK_DELETE, 0);
    EXPECT_EQ(caps.value(L"names"), L"a;b;");
    EXPECT_TRUE(platform::recordedMessageBoxes().empty());
}

// The key takes the same way as the button, including the question, which is why an answer is
// scripted.
TEST_F(TableCoordinatorTest, TheDeleteKeyDeletesTheSelectedRow) {
    caps.addTable(L"names", L"name", 0, -1, L"a;b;");
    caps.addItem(L"name", L"string");
    build(L"names", {L"delete"});
    choose(L"0");
    platform::scriptMessageBoxAnswers({IDYES});
    SendMessageW(list->getHandle(), WM_KEYUP, VK_DELETE, 0);
    EXPECT_EQ(caps.value(L"names"), L"b;");
}

// With a minimum of zero, Delete All may remove the last row. The stored text becomes empty, and
// both buttons follow without a further notification.
TEST_F(TableCoordinatorTest, AnEmptyTableDisablesDeleteAndDeleteAll) {
    caps.addTable(L"names", L"name", 0, -1, L"a;");
    caps.addItem(L"name", L"string");
    auto table = build(L"names", {L"delete", L"deleteall"});
    EXPECT_TRUE(buttons[L"delete"]->isEnabled());
    platform::scriptMessageBoxAnswers({IDYES});
    EXPECT_TRUE(table->onDeleteAll());
    EXPECT_EQ(caps.value(L"names"), L"");
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_TRUE(buttons[L"delete"]->isDisabled());
    EXPECT_TRUE(buttons[L"deleteall"]->isDisabled());
}

// The list first grows from one row to three and then shrinks to one, so rows of the longer value
// must not be left behind.
TEST_F(TableCoordinatorTest, AValueChangedElsewhereReloadsTheList) {
    caps.addTable(L"names", L"name", 0, -1, L"a;");
    caps.addItem(L"name", L"string");
    build(L"names", {});
    model->setValue(L"names", L"x;y;z;", false);
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"x"}, {L"y"}, {L"z"}}));
    model->setValue(L"names", L"y;", false);
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"y"}}));
}

// Selecting a row copies its cells into the column features; the page stays unchanged.
TEST_F(TableCoordinatorTest, SelectingARowFillsTheColumns) {
    caps.addTable(L"trays", L"tray:size", 0, -1, L"t1:a4;t2:a3;");
    caps.addItem(L"tray", L"pickone", L"t1");
    caps.addItem(L"size", L"pickone", L"a4");
    auto table = build(L"trays", {L"add", L"modify"});
    // The second row is t2:a3, and both column features take its cells in place of their initial
    // t1 and a4.
    choose(L"1");
    EXPECT_EQ(caps.value(L"tray"), L"t2");
    EXPECT_EQ(caps.value(L"size"), L"a3");

    // A key that has a row: Modify, not Add.
    EXPECT_TRUE(buttons[L"add"]->isDisabled());
    EXPECT_TRUE(buttons[L"modify"]->isEnabled());
    // Only the size changes, so the entered key t2 still names the row, and Modify replaces that
    // row in its place.
    enter(L"size", L"b5");
    EXPECT_TRUE(table->onModify());
    EXPECT_EQ(caps.value(L"trays"), L"t1:a4;t2:b5;");

    // No row has the key t3, so the two buttons swap their states.
    enter(L"tray", L"t3");
    EXPECT_TRUE(buttons[L"add"]->isEnabled());
    EXPECT_TRUE(buttons[L"modify"]->isDisabled());
}

// The parts are put together by hand because the Add button needs a balloon coordinator, which
// build() does not give it. After the notification the balloon, made for "add", names the table
// whose list is disabled.
TEST_F(TableCoordinatorTest, ADisabledListNamesTheTableInTheButtonsBalloon) {
    caps.addTable(L"names", L"name", 0, -1, L"a;");
    caps.addItem(L"name", L"string");
    // The item is disabled before the model is made, so the first notification already finds it
    // so.
    caps.items[L"names"].disabled = 1;
    makeModel();
    auto balloon =
        BalloonCoordinator::create(L"add", model, window(), &metaData, storage, nullptr, false);
    auto table = TableCoordinator::create(L"names", model, window(), &metaData, 0, L"", storage);
    auto listView =
        ListViewComponent::create(L"names", at(5, 5, 150, 80), window(), table, ids, &metaData,
                                  storage, ListViewComponent::ReportView, {});
    auto add = PushButtonComponent::create(L"add", at(5, 90, 30, 14), window(), balloon, ids,
                                           &metaData, GuiComponent::kNoId);
    auto box = GuiContainer::create(L"box", window());
    box->addChild(listView);
    box->addChild(add);
    // The coordinator has to know the list, the group and the button before the notification, as
    // this test sends only one.
    table->setListView(listView);
    table->setGui(box);
    table->setButton(L"add", add);
    model->notifyObservers();
    EXPECT_FALSE(listView->isEnabled());
    EXPECT_EQ(balloon->itemName(), L"names");
}

// With two decimal places, 1250 is shown as 12 and 50 around the separator. For -5 the whole part
// is 0, so the sign has to be kept separately to give -0 and 05.
TEST_F(TableCoordinatorTest, DecimalPlacesOfRangeColumns) {
    caps.addTable(L"amounts", L"name:amount", 0, -1, L"a:1250;b:x;c:-5;");
    caps.addItem(L"name", L"string");
    caps.addRange(L"amount", 2);
    build(L"amounts", {});
    // The separator is asked for at run time, so the expected texts do not assume a point or a
    // comma.
    const std::wstring point(1, StringUtil::getDecimalSeparator());
    // A cell that is no integer is shown as it stands.
    EXPECT_EQ(shownRows(),
              (std::vector<Cells>{
                  {L"a", L"12" + point + L"50"}, {L"b", L"x"}, {L"c", L"-0" + point + L"05"}}));
}

// Two rows and a script in an archive of its own; a test writes the script first and then builds
// the table.
class FilteredTable : public TableCoordinatorTest {
  protected:
    void SetUp() override {
        TableCoordinatorTest::SetUp();
        caps.addTable(L"media", L"tray:type", 0, -1, L"t1:plain;t2:unspecified;");
        caps.addItem(L"tray", L"string");
        caps.addItem(L"type", L"string");
    }
    // Scripts run from the driver archive.
    void writeScript(const std::string& source) {
        const std::wstring archive = L"C:\\drivers\\filtered.cfz";
        ASSERT_TRUE(testsupport::SampleDriverData()
                        .set("script/lua/media_filter.lua", source)
                        .write(archive));
        // The storage is opened once the archive is written, and it replaces the fixture's storage
        // before build() hands it to the coordinator and the list.
        storage.reset(LocalStorage::create(L"QIVS Test", L"p1", archive, {}, L"cfz"));
        ASSERT_NE(storage, nullptr);
    }
};

// The script gets one row's cells at a time, counted from 1 as in Lua, and may return fewer than
// it got. The row t2 therefore loses its second cell on screen, while the stored text keeps it.
TEST_F(FilteredTable, TheFilterChangesOnlyWhatIsShown) {
    writeScript(
        "function filter(cells)\n"
        "  if cells[2] == 'unspecified' then return { cells[1] } end\n"
        "  return cells\n"
        "end\n");
    build(L"media", {}, TableCoordinator::NoSort, L"local:script/lua/media_filter.lua");
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"t1", L"plain"}, {L"t2"}}));
    EXPECT_EQ(caps.value(L"media"), L"t1:plain;t2:unspecified;");
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>());
}

// The first row makes the script raise an error and the second gets a string back. Neither result
// is a table, so both rows are shown unfiltered.
TEST_F(FilteredTable, ResultsThatAreNoTableLeaveTheCells) {
    writeScript(
        "function filter(cells)\n"
        "  if cells[1] == 't1' then error('no') end\n"
        "  return 'text'\n"
        "end\n");
    build(L"media", {}, TableCoordinator::NoSort, L"local:script/lua/media_filter.lua");
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"t1", L"plain"}, {L"t2", L"unspecified"}}));
}

// The function lacks its closing "end", so the script cannot be loaded. The later change reloads
// the rows, but it must not bring up a second box, and the rows are shown unfiltered.
TEST_F(FilteredTable, AFailingScriptIsReportedOnceAtCreation) {
    writeScript("function filter(cells) return cells\n");
    build(L"media", {}, TableCoordinator::NoSort, L"local:script/lua/media_filter.lua");
    model->setValue(L"media", L"t3:plain;", false);
    ASSERT_EQ(platform::recordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::recordedMessageBoxes()[0].caption, L"Lua Error");
    EXPECT_EQ(platform::recordedMessageBoxes()[0].type, UINT(MB_TOPMOST | MB_ICONWARNING));
    EXPECT_EQ(platform::recordedMessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(shownRows(), (std::vector<Cells>{{L"t3", L"plain"}}));
}

// The item is of kind "string" and has no table record, so there are no columns. Its value "a;"
// looks like a row but is not read as one, and the handlers refuse to act.
TEST_F(TableCoordinatorTest, AFeatureThatIsNoTableLeavesTheListEmpty) {
    caps.addItem(L"plain", L"string", L"a;");
    auto table = build(L"plain", {L"add"});
    EXPECT_TRUE(table->getColumns().empty());
    EXPECT_FALSE(table->onAdd());
    EXPECT_FALSE(table->onDeleteAll());
    EXPECT_EQ(list->getItemCount(), 0);
}

}  // namespace
