/*
 * Builds pages from layout text and checks what the table and pure button agents make of them:
 * columns, sort mode and button wiring. The fixture registers both agent factories with a layout
 * repository, and build() loads a page, hands its container the screen context, starts the build,
 * shows the components and notifies the model. The tests then reach the list view and push buttons
 * through the groups the agents made. The context has to be in the container before the build
 * starts, since an agent without one makes no component.
 */
#include "driver/ui/mono/gui/dll/agents/TableAgents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "common/script/DIContainer.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/TableMachine.h"

namespace {

// Columns with a given width keep it, and the others split the remainder evenly: with 300 in all
// and 120 given, 180 is left for two columns, so each gets 90.
TEST(TableColumns, GivenWidthsFirstTheRestShareWhatIsLeft) {
    const std::vector<std::wstring> keys{L"a", L"b", L"c"};
    // Given widths beyond the number of keys are ignored, as the fourth one here. The division
    // rounds down, so 100 over three columns gives 33 each and one unit stays unused.
    const struct {
        int32_t width;
        std::vector<int32_t> given;
        std::vector<int32_t> widths;
    } cases[] = {
        {300, {}, {100, 100, 100}},
        {300, {120}, {120, 90, 90}},
        {300, {100, 100, 100, 50}, {100, 100, 100}},
        {100, {}, {33, 33, 33}},
        {100, {150}, {150, 0, 0}},  // never a negative width
    };
    for (const auto& c : cases) {
        std::vector<int32_t> widths;
        for (const ListViewColumn& column : tableColumns(keys, c.given, c.width))
            widths.push_back(column.width);
        EXPECT_EQ(widths, c.widths) << c.width << " " << c.given.size();
    }
    EXPECT_EQ(tableColumns(keys, {}, 90)[2].name, L"c");
}

// Table items and pure buttons built from layout text over the table machine's model.
class TableAgentTest : public guitest::TableMachine {
  protected:
    // The base class goes first because it connects the capability database to the meta data used
    // below.
    void SetUp() override {
        TableMachine::SetUp();
        caps.addTable(L"numbers", L"key:val", 0, -1);
        caps.addItem(L"key", L"string");
        // The current value "a" becomes the second cell of the rows that the sort test adds.
        caps.addItem(L"val", L"string", L"a");
        // The table and its column items have to be in the database by now, because the model is
        // made over what it holds.
        makeModel();
        context->window = window();
        context->metaData = &metaData;
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = model;
        layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
        layouts->registerFactory(L"Gui::Table::Feature", TableAgentFactory::createComponent);
        layouts->registerFactory(L"Gui::PushButton::Pure", PureButtonAgentFactory::createComponent);
    }
    // The build is finished while the layout still exists, and layout and repository go before the
    // base class drops the model. The check covers tests that never load a page.
    void TearDown() override {
        if (layout && layout->getContainer())
            layout->getContainer()->finishBuild();
        layout.reset();
        layouts.reset();
        TableMachine::TearDown();
    }
    // A page of the items, its model notified as when the page opens.
    void build(const std::string& modules) {
        const std::string text =
            R"({"type": "Test::Page", "name": "page", "modules": [)" + modules + "]}";
        layout = layouts->loadFromText(L"page", text, L"");
        ASSERT_NE(layout, nullptr);
        // Agents find the context by this name and type, so it is added before startBuild().
        layout->getContainer()->addInstance({L"context", L"ScreenContext", context});
        layout->getContainer()->startBuild();
        // This lists the names used by all the tests; a name the page lacks yields null and is
        // skipped.
        for (const wchar_t* name : {L"numbers", L"add", L"modify", L"delete", L"deleteall"})
            if (auto component = layout->getComponent(name))
                std::static_pointer_cast<GuiComponent>(component)->show();
        model->notifyObservers();
    }
    // The component of the table agent is the group around the list view, not the list view
    // itself. The cast is unchecked, so the page must hold a table item.
    std::shared_ptr<GuiContainer> group() {
        return std::static_pointer_cast<GuiContainer>(layout->getComponent(L"numbers"));
    }
    std::shared_ptr<ListViewComponent> list() {
        return std::static_pointer_cast<ListViewComponent>(
            group()->findComponent(L"ListViewComponent", L"numbers"));
    }
    // The push button inside the pure button's group.
    std::shared_ptr<GuiComponent> button(const wchar_t* name) {
        auto group = std::static_pointer_cast<GuiComponent>(layout->getComponent(name));
        return group ? group->findComponent(L"PushButtonComponent", name) : nullptr;
    }
    // Asks for the column headers by index until the control reports that there is no such column,
    // so the result also shows how many there are.
    std::vector<std::wstring> columnTitles() {
        std::vector<std::wstring> titles;
        for (int i = 0;; ++i) {
            wchar_t text[64] = {};
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT;
            // The control writes the header into this buffer, so the structure is filled anew for
            // each column.
            column.pszText = text;
            column.cchTextMax = 64;
            if (!SendMessageW(list()->getHandle(), LVM_GETCOLUMNW, i, LPARAM(&column)))
                return titles;
            titles.push_back(text);
        }
    }
    static std::string buttonItem(const char* name) {
        return std::string(R"({"type": "Gui::PushButton::Pure", "name": ")") + name +
               R"(", "params": {"x": 5, "y": 100, "width": 40, "height": 14}})";
    }
    // The extra text follows the last parameter directly, so unless it is empty it must begin with
    // its own comma.
    static std::string tableItem(const std::string& extra) {
        return R"({"type": "Gui::Table::Feature", "name": "numbers",
                   "params": {"x": 5, "y": 20, "width": 150, "height": 70)" +
               extra + "}}";
    }

    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::shared_ptr<LayoutRepository> layouts;
    std::shared_ptr<Layout> layout;
};

// With no "columns" the titles are the table's own keys. In a given list the number 3 makes no
// column of its own, while "extra", which is no column of the table, still gets a title.
TEST_F(TableAgentTest, ColumnsAreTheFeaturesOwnUnlessGiven) {
    build(tableItem(""));
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(columnTitles(), (std::vector<std::wstring>{L"key", L"val"}));
    // The second page has the same name, so the first one is finished and removed from the
    // repository before it is loaded.
    layout->getContainer()->finishBuild();
    layouts->remove(L"page");
    build(tableItem(R"(, "columns": ["val", 3, "key", "extra"])"));
    EXPECT_EQ(columnTitles(), (std::vector<std::wstring>{L"val", L"key", L"extra"}));
}

// An order by number would put 9 before 10; with "Sort" the row 10 stays ahead.
TEST_F(TableAgentTest, SortModesAreExactTexts) {
    build(tableItem(R"(, "sort_mode": "Sort")") + "," + buttonItem("add") + "," +
          R"({"type": "Test::Wiring", "name": "unused"})");
    // The agent keeps the coordinator to itself, so the test gets it through the list view it is
    // attached to.
    auto table = std::static_pointer_cast<TableCoordinator>(
        list()->findCoordinator(L"TableCoordinator", L""));
    ASSERT_NE(table, nullptr);
    for (const wchar_t* key : {L"10", L"9"}) {
        model->setValue(L"key", key, false);
        EXPECT_TRUE(table->onAdd());
    }
    EXPECT_EQ(caps.value(L"numbers"), L"10:a;9:a;");
}

// Buttons are wired by name after the whole page exists, wherever they stand; only the named
// ones follow the table.
TEST_F(TableAgentTest, TheNamedButtonsAreWiredWhereverTheyStand) {
    // Add and Delete stand before the table, the other two after it. Delete is not named at all,
    // and Modify is given plain text in place of a "module::" reference, so neither is wired.
    build(buttonItem("add") + "," + buttonItem("delete") + "," +
          tableItem(R"(, "add_button": "module::add", "deleteall_button": "module::deleteall",
                       "modify_button": "plain text")") +
          "," + buttonItem("deleteall") + "," + buttonItem("modify"));
    ASSERT_NE(button(L"add"), nullptr);
    // An empty table: Delete All is disabled; Delete and Modify, not wired, stay as they were.
    EXPECT_TRUE(button(L"add")->isEnabled());
    EXPECT_TRUE(button(L"deleteall")->isDisabled());
    EXPECT_TRUE(button(L"delete")->isEnabled());
    EXPECT_TRUE(button(L"modify")->isEnabled());
    // The change of the value alone reaches both the list and the wired button; no further
    // notification is needed.
    model->setValue(L"numbers", L"1:a;", false);
    EXPECT_TRUE(button(L"deleteall")->isEnabled());
    EXPECT_EQ(list()->getItemCount(), 1);
}

// The container is empty, so the agent exists but has no component, and link() has to cope with
// that too.
TEST_F(TableAgentTest, WithoutAContextNothingIsBuilt) {
    auto agent = TableAgentFactory::createComponent(L"numbers", std::make_shared<DI::Set::Hash>());
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->getComponent(), nullptr);
    agent->link(std::make_shared<DI::Set::Hash>());
}

}  // namespace
