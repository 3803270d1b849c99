/*
 * Exercises the list box and its value table against real Win32 windows. Each list item carries
 * the id that the table gave its value, so the tests compare what the window answers to list box
 * messages with what the component reports. A reading coordinator, built by the fixture's base,
 * records the selected value on each run, which shows the calls that notify it and those that stay
 * silent. The fixture creates and shows the list first; the tests then fill it, since a selection
 * needs items to fall on.
 */
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace {

// Asking for the id of a new value enters it: "b" gets 0, "a" gets 1, and a repeated "b" keeps 0.
// Ids outside the table, 2 and -1 here, answer an empty text instead of failing. Clearing starts
// the numbering again, so "a" then gets 0.
TEST(ValueIds, IdsCountFromZeroInTheOrderValuesAreFirstAsked) {
    ValueIdTable table;
    EXPECT_EQ(table.idFor(L"b"), 0);
    EXPECT_EQ(table.idFor(L"a"), 1);
    EXPECT_EQ(table.idFor(L"b"), 0);
    EXPECT_EQ(table.valueFor(1), L"a");
    EXPECT_EQ(table.valueFor(2), L"");
    EXPECT_EQ(table.valueFor(-1), L"");
    table.clear();
    EXPECT_EQ(table.valueFor(0), L"");
    EXPECT_EQ(table.idFor(L"a"), 0);
}

TEST(ValueIds, ValuesAreOrderedByTheirUtf16CodeUnits) {
    ValueIdTable::Utf16Less less;
    EXPECT_TRUE(less(L"a", L"b"));
    EXPECT_TRUE(less(L"a", L"ab"));
    // U+FF1A is one unit above every surrogate that begins U+1F600.
    EXPECT_TRUE(less(L"\U0001F600", L"\uFF1A"));
    // U+1F600 is the pair D83D DE00 in UTF-16, and D83D is below FF1A, so it sorts first although
    // its code point is the larger one.
    EXPECT_FALSE(less(L"\uFF1A", L"\U0001F600"));
    EXPECT_TRUE(less(L"\u00E9", L"\uFF1A"));
}

// The list box through the operations a coordinator calls on it.
class ListReader : public ValueAccessor {
  public:
    // The selection is read when asked for, not when the reader is built, so each coordinator run
    // records the value current at that moment.
    explicit ListReader(std::shared_ptr<ListBoxComponent> list) : list_(std::move(list)) {}
    std::wstring getValue() override { return list_->getSelectedValue(); }

  private:
    std::shared_ptr<ListBoxComponent> list_;
};

class ListBoxes : public guitest::ListMachine {
  protected:
    void SetUp() override {
        ListMachine::SetUp();
        list = ListBoxComponent::create(L"resolution", GeometryRecord{5, 5, 100, 80}, window(),
                                        reader, ids, &wordingData);
        ASSERT_NE(list, nullptr);
        reader->accessor = std::make_shared<ListReader>(list);
        screen.root = list;
        list->show();
    }
    // Value and text differ on purpose: "600" shows as "text 600", so a test can tell which of the
    // two it got back.
    void fill(const std::vector<std::wstring>& values) {
        for (const std::wstring& value : values)
            list->addItemText(value, L"text " + value);
    }
    std::wstring itemText(int index) {
        // LB_GETTEXT takes no buffer size, so the texts of these tests must stay below 128
        // characters. The zeroed buffer reads as an empty text if the index is wrong.
        wchar_t text[128] = {};
        SendMessageW(list->getHandle(), LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(list->getHandle(), message, wParam, lParam);
    }
    std::shared_ptr<ListBoxComponent> list;
};

TEST_F(ListBoxes, TheWindowIsAnUnsortedNotifyingListWithTabStops) {
    const auto style = DWORD(GetWindowLongPtrW(list->getHandle(), GWL_STYLE));
    // Masking with the expected value itself demands that each of its bits is set and tolerates
    // further ones.
    EXPECT_EQ(style & 0x503301C1u, 0x503301C1u);
    EXPECT_FALSE(style & LBS_SORT);
    EXPECT_EQ(DWORD(GetWindowLongPtrW(list->getHandle(), GWL_EXSTYLE)) & 0x204u, 0x204u);
    fill({L"600", L"300"});
    EXPECT_EQ(itemText(0), L"text 600");
    EXPECT_EQ(list->getTypeName(), L"ListBoxComponent");
}

// Selecting from code never runs the coordinator, as the last check shows.
TEST_F(ListBoxes, AnEmptyOrUnknownValueSelectsTheFirstItemAndTheUnknownOneIsEntered) {
    EXPECT_EQ(list->getSelectedValue(), L"");
    fill({L"600", L"300"});
    list->selectValue(L"300");
    EXPECT_EQ(list->getSelectedValue(), L"300");
    list->selectValue(L"");
    EXPECT_EQ(send(LB_GETCURSEL), 0);
    list->selectValue(L"300");
    list->selectValue(L"1200");
    EXPECT_EQ(send(LB_GETCURSEL), 0);
    // "1200" took id 2: the next new value gets 3.
    fill({L"150"});
    // The item at index 2 is "150", whose data is 3: item data holds the value's id, which need
    // not equal the index.
    EXPECT_EQ(send(LB_GETITEMDATA, 2), 3);
    EXPECT_EQ(reader->runs, 0);
}

TEST_F(ListBoxes, SelectNextWrapsFocusesAndRunsTheCoordinator) {
    fill({L"600", L"300", L"150"});
    list->selectValue(L"150");
    // Dropping the focus first makes the later check prove that selectNext took it.
    SetFocus(nullptr);
    list->selectNext();
    EXPECT_EQ(list->getSelectedValue(), L"600");
    EXPECT_EQ(GetFocus(), list->getHandle());
    list->selectNext();
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"600", L"300"}));

    // Once disabled, the list ignores selectNext: the selection stays on "300" and no third run is
    // counted.
    list->setDisabled(false);
    list->selectNext();
    EXPECT_EQ(list->getSelectedValue(), L"300");
    EXPECT_EQ(reader->runs, 2);
}

TEST_F(ListBoxes, ChoosingAnItemRunsTheCoordinator) {
    fill({L"600", L"300"});
    platform::testing::chooseItem(list->getHandle(), 1);
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"300"}));
}

// An indent applies to items added after it and stays in their text: two levels give four spaces,
// one gives two. Outdent answers the level left and stops at 0, so a surplus call does not wrap
// the unsigned count.
TEST_F(ListBoxes, IndentsPutTwoSpacesALevel) {
    list->indent();
    list->indent();
    fill({L"a"});
    EXPECT_EQ(list->outdent(), 1u);
    fill({L"b"});
    EXPECT_EQ(list->outdent(), 0u);
    EXPECT_EQ(list->outdent(), 0u);
    fill({L"c"});
    EXPECT_EQ(itemText(0), L"    text a");
    EXPECT_EQ(itemText(1), L"  text b");
    EXPECT_EQ(itemText(2), L"text c");
}

TEST_F(ListBoxes, TheExtentGrowsWithTheWidestTextUntilCleared) {
    list->addItemText(L"a", L"wide wide wide wide wide");
    const LRESULT wide = send(LB_GETHORIZONTALEXTENT);
    EXPECT_GT(wide, 0);
    list->addItemText(L"b", L"narrow");
    EXPECT_EQ(send(LB_GETHORIZONTALEXTENT), wide);
    list->clearItems();
    EXPECT_EQ(send(LB_GETHORIZONTALEXTENT), 0);
    EXPECT_EQ(send(LB_GETCOUNT), 0);
    EXPECT_EQ(list->horizontalExtent(), 0u);
}

TEST_F(ListBoxes, AFixedExtentStaysThroughLongerTextsAndClearing) {
    list->setHorizontalExtent(30, true);
    list->addItemText(L"a", L"a text much wider than thirty pixels");
    EXPECT_EQ(send(LB_GETHORIZONTALEXTENT), 30);
    list->clearItems();
    EXPECT_EQ(send(LB_GETHORIZONTALEXTENT), 30);
    // Passing false gives a new width without bringing growth back: the longer text added next
    // leaves the extent at 10.
    list->setHorizontalExtent(10, false);
    list->addItemText(L"a", L"a text much wider than ten pixels");
    EXPECT_EQ(send(LB_GETHORIZONTALEXTENT), 10);
}

TEST_F(ListBoxes, WithTabStopsTheExtentIsTheTabbedWidthAndFifty) {
    const std::vector<int32_t> stops{40, 80};
    list->setTabStops(stops);
    const std::wstring text = L"Model\tQIVS\t4536";
    list->addItemText(L"model", text);
    HDC dc = GetDC(list->getHandle());
    // A fresh device context has the default font, so the list's own font must be selected or the
    // measured width would differ. The old one goes back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(send(WM_GETFONT)));
    const DWORD extent = GetTabbedTextExtentW(dc, text.c_str(), int(text.size()), 2, stops.data());
    SelectObject(dc, old);
    ReleaseDC(list->getHandle(), dc);
    EXPECT_EQ(send(LB_GETHORIZONTALEXTENT), LOWORD(extent) + 50);
}

TEST_F(ListBoxes, TextsSplitAtTheSeparatorBecomeNumberedItems) {
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> items;
    } cases[] = {
        {L"a;b;", {L"a", L"b"}}, {L"a;;b", {L"a", L"", L"b"}}, {L";a", {L"", L"a"}}, {L"", {}},
        {L"a", {L"a"}},
    };
    for (const auto& c : cases) {
        list->clearItems();
        list->addItemsFromText(L"line", c.text, L";");
        ASSERT_EQ(send(LB_GETCOUNT), LRESULT(c.items.size())) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(itemText(int(i)), c.items[i]) << c.text;
            // LB_SETCURSEL sends no notification, so the value is read from the window's
            // selection. For "a;;b" the three items have the values line0, line1 and line2, the
            // empty one included.
            send(LB_SETCURSEL, i);
            EXPECT_EQ(list->getSelectedValue(), L"line" + std::to_wstring(i)) << c.text;
        }
    }
    list->clearItems();
    // The separator matches as a whole; taken colon by colon, this text would give three items.
    list->addItemsFromText(L"v", L"one::two", L"::");
    EXPECT_EQ(send(LB_GETCOUNT), 2);
}

// The list's name is the wording group, so "600" is looked up as "resolution_600". A key without
// wording is shown itself.
TEST_F(ListBoxes, ItemKeysShowTheirWording) {
    wordingData.wordings.texts[L"resolution_600"] = L"600 dpi";
    list->addItemKey(L"600");
    list->addItemKey(L"300");
    EXPECT_EQ(itemText(0), L"600 dpi");
    EXPECT_EQ(itemText(1), L"300");
}

}  // namespace
