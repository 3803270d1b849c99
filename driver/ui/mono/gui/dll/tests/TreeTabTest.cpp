/*
 * The tests fill a tree view and a tab control through their components and then ask the native
 * controls what they hold. Tree nodes are found by a path built from the names above them, and
 * that lookup decides where a new node lands and which node counts as the root. Tabs are filled,
 * selected and read through an accessor, which the fixture also gives to the coordinator so that
 * it can record the value at each run. Both controls must be shown before use, because the checks
 * send messages to their windows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "driver/ui/mono/gui/dll/controls/TabAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TabComponent.h"
#include "driver/ui/mono/gui/dll/controls/TreeViewComponent.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace {

class Trees : public guitest::ListMachine {
  protected:
    void SetUp() override {
        // The base setup comes first, since the window, the ids and the coordinator used below
        // come from it.
        ListMachine::SetUp();
        // Two lines high, so that the tree can scroll.
        tree = TreeViewComponent::create(L"configuration", GeometryRecord{5, 5, 150, 38}, window(),
                                         reader, ids, &wordingData);
        ASSERT_NE(tree, nullptr);
        screen.root = tree;
        tree->show();
    }
    // A null item is right for relations that concern the whole tree, such as the root or the
    // first visible line. The result is null when there is no such item.
    HTREEITEM next(HTREEITEM item, WPARAM relation) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree->getHandle(), TVM_GETNEXTITEM,
                                                        relation, reinterpret_cast<LPARAM>(item)));
    }
    std::wstring text(HTREEITEM item) {
        // Texts of 64 characters or more would be cut to fit the buffer.
        wchar_t buffer[64] = {};
        TVITEMW it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = 64;
        SendMessageW(tree->getHandle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        return buffer;
    }
    // The texts of the item and its later siblings.
    std::vector<std::wstring> siblings(HTREEITEM first) {
        // The walk starts at the given item and leaves out any earlier siblings. A null start
        // gives an empty list.
        std::vector<std::wstring> texts;
        for (HTREEITEM item = first; item; item = next(item, TVGN_NEXT))
            texts.push_back(text(item));
        return texts;
    }
    HTREEITEM top() { return next(nullptr, TVGN_ROOT); }
    std::shared_ptr<TreeViewComponent> tree;
};

TEST_F(Trees, NodesGoUnderTheirParentsPathInTheOrderAdded) {
    // An empty parent path means the top level. The node's own path is the parent path, a slash
    // and the name, so this one becomes "/paper" and the size node below it "/paper/size". The
    // caption plays no part in the path.
    tree->addNode(L"", L"paper", L"Paper");
    tree->addNode(L"/paper", L"size", L"Size: A4");
    tree->addNode(L"/paper", L"type", L"Type: Plain");
    tree->addNode(L"/paper/size", L"unit", L"Unit: mm");
    EXPECT_EQ(siblings(top()), (std::vector<std::wstring>{L"Paper"}));
    const HTREEITEM size = next(top(), TVGN_CHILD);
    EXPECT_EQ(siblings(size), (std::vector<std::wstring>{L"Size: A4", L"Type: Plain"}));
    EXPECT_EQ(siblings(next(size, TVGN_CHILD)), (std::vector<std::wstring>{L"Unit: mm"}));
    EXPECT_EQ(tree->rootNode(), top());
    const auto style = DWORD(GetWindowLongPtrW(tree->getHandle(), GWL_STYLE));
    // Comparing under the mask demands all four styles and ignores whatever others the control
    // has.
    const DWORD lines = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    EXPECT_EQ(style & lines, lines);
}

TEST_F(Trees, AnUnknownParentPathPutsTheNodeAtTheTopWithoutMakingItTheRoot) {
    tree->addNode(L"", L"paper", L"Paper");
    // No node has the path "/finisher", so this one goes to the top level after Paper. The root
    // doesn't move, because the parent path given wasn't empty.
    tree->addNode(L"/finisher", L"staple", L"Staple");
    EXPECT_EQ(siblings(top()), (std::vector<std::wstring>{L"Paper", L"Staple"}));
    EXPECT_EQ(text(tree->rootNode()), L"Paper");
    // Its path is entered all the same.
    tree->addNode(L"/finisher/staple", L"corner", L"Corner");
    // The second top-level item is Staple, and Corner must be its first child.
    EXPECT_EQ(siblings(next(next(top(), TVGN_NEXT), TVGN_CHILD)),
              (std::vector<std::wstring>{L"Corner"}));
}

TEST_F(Trees, AfterChildrenTheLastTopLevelNodeIsTheFirstVisibleLine) {
    tree->addNode(L"", L"paper", L"Paper");
    tree->addNode(L"", L"finisher", L"Finisher");
    for (const wchar_t* name : {L"size", L"type", L"source", L"weight"})
        tree->addNode(L"/paper", name, name);
    tree->addNode(L"/finisher", L"staple", L"Staple");
    tree->addNode(L"/finisher", L"punch", L"Punch");
    // The last child goes under the first top-level node, yet the view must still start at
    // Finisher. The root is the latest node added with an empty parent path, not the first one.
    tree->addNode(L"/paper", L"colour", L"Colour");
    EXPECT_EQ(text(tree->rootNode()), L"Finisher");
    EXPECT_EQ(next(nullptr, TVGN_FIRSTVISIBLE), tree->rootNode());
}

// A repeated path is no error: both nodes are shown. The lookup keeps to the first, so Paper 2
// stays without children.
TEST_F(Trees, TwoNodesOfOnePathAreShownAndLaterChildrenGoUnderTheFirst) {
    tree->addNode(L"", L"paper", L"Paper 1");
    tree->addNode(L"", L"paper", L"Paper 2");
    tree->addNode(L"/paper", L"size", L"Size");
    EXPECT_EQ(siblings(top()), (std::vector<std::wstring>{L"Paper 1", L"Paper 2"}));
    EXPECT_EQ(siblings(next(top(), TVGN_CHILD)), (std::vector<std::wstring>{L"Size"}));
    EXPECT_EQ(next(next(top(), TVGN_NEXT), TVGN_CHILD), nullptr);
}

TEST_F(Trees, ClearingStartsANewTree) {
    tree->addNode(L"", L"paper", L"Paper");
    tree->addNode(L"/paper", L"size", L"Size");
    tree->clearItems();
    EXPECT_EQ(tree->rootNode(), nullptr);
    EXPECT_EQ(SendMessageW(tree->getHandle(), TVM_GETCOUNT, 0, 0), 0);
    // Clearing also forgets the paths. "/paper" is unknown again, so the node lands at the top
    // level and doesn't become the root, which the next call then sets.
    tree->addNode(L"/paper", L"size", L"Orphan");
    tree->addNode(L"", L"finisher", L"Finisher");
    EXPECT_EQ(siblings(top()), (std::vector<std::wstring>{L"Orphan", L"Finisher"}));
    EXPECT_EQ(text(tree->rootNode()), L"Finisher");
}

class Tabs : public guitest::ListMachine {
  protected:
    void SetUp() override {
        ListMachine::SetUp();
        tabs = TabComponent::create(L"menu", GeometryRecord{5, 5, 200, 60}, window(), reader, ids,
                                    &wordingData);
        ASSERT_NE(tabs, nullptr);
        accessor = std::make_shared<TabAccessor>(tabs);
        // The coordinator reads through this accessor when it runs, so it has to be set before any
        // click.
        reader->accessor = accessor;
        screen.root = tabs;
        tabs->show();
    }
    void fill(const std::vector<std::wstring>& values) {
        // Clearing first makes each fill replace the earlier entries instead of adding to them.
        accessor->clearItems();
        for (const std::wstring& value : values)
            accessor->addItem(value, false);
    }
    // Reads the labels from the control in index order, so a mismatch between it and the
    // component's own list would show.
    std::vector<std::wstring> tabTexts() {
        std::vector<std::wstring> texts;
        const LRESULT count = SendMessageW(tabs->getHandle(), TCM_GETITEMCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t buffer[64] = {};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = buffer;
            item.cchTextMax = 64;
            SendMessageW(tabs->getHandle(), TCM_GETITEMW, WPARAM(i),
                         reinterpret_cast<LPARAM>(&item));
            texts.push_back(buffer);
        }
        return texts;
    }
    void clickTab(int index) {
        RECT r{};
        // The control is asked for the tab's rectangle, so the click hits its middle whatever the
        // width of the label.
        SendMessageW(tabs->getHandle(), TCM_GETITEMRECT, WPARAM(index),
                     reinterpret_cast<LPARAM>(&r));
        platform::testing::click(tabs->getHandle(),
                                 POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // The control answers -1 when no tab is selected.
    LRESULT current() { return SendMessageW(tabs->getHandle(), TCM_GETCURSEL, 0, 0); }
    std::shared_ptr<TabComponent> tabs;
    std::shared_ptr<TabAccessor> accessor;
};

TEST_F(Tabs, TabsShowTheirValuesWordingsAndAnswerByIndex) {
    // The wording key is the control's name, an underscore and the value. The value "paper" has no
    // such entry and is shown as it is.
    wordingData.wordings.texts[L"menu_basic"] = L"Basic";
    fill({L"basic", L"paper"});
    // An entry added with true gets no tab, so only two labels are expected.
    accessor->addItemByValue(L"hidden", L"Hidden", true);
    EXPECT_EQ(tabTexts(), (std::vector<std::wstring>{L"Basic", L"paper"}));
    accessor->setValue(L"paper");
    EXPECT_EQ(accessor->getValue(), L"paper");
    // A value that has no tab selects the first one instead of leaving "paper" selected.
    accessor->setValue(L"finishing");
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(accessor->getValue(), L"basic");
    // Asking for the next tab changes nothing here. The run count of 0 also shows that setting a
    // value from code doesn't run the coordinator.
    accessor->selectNext();
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(reader->runs, 0);
    EXPECT_EQ(TabAccessor(nullptr).getValue(), L"");
}

TEST_F(Tabs, AClickOnATabRunsTheCoordinatorOnlyWhileEnabled) {
    fill({L"basic", L"paper", L"layout"});
    clickTab(2);
    // The recorded value is the newly clicked tab, so the selection has already changed when the
    // coordinator reads it.
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"layout"}));
    tabs->setDisabled(false);
    clickTab(1);
    // While disabled, the click neither moves the selection nor runs the coordinator again.
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(reader->runs, 1);
}

TEST_F(Tabs, EachFillAfterClearingShowsExactlyItsOwnEntries) {
    fill({L"basic", L"paper", L"layout"});
    // The second fill is shorter and moves "paper" from index 1 to 0. An index map that wasn't
    // emptied would still hold "layout" at index 2.
    fill({L"paper", L"quality"});
    EXPECT_EQ(tabTexts(), (std::vector<std::wstring>{L"paper", L"quality"}));
    EXPECT_EQ(tabs->valuesByIndex(),
              (std::map<int32_t, std::wstring>{{0, L"paper"}, {1, L"quality"}}));
    accessor->setValue(L"quality");
    EXPECT_EQ(accessor->getValue(), L"quality");
    accessor->clearItems();
    // With no tabs left the value is an empty string.
    EXPECT_EQ(accessor->getValue(), L"");
}

}  // namespace
