/*
 * Tests the list view component through the messages of the common control and through the
 * notifications that its dialog window receives. The fixture's factory creates a view, makes it
 * the screen's root and points the reading coordinator at it; its static helpers then ask the
 * control for cells, images and the selected row. Rows are known by value and keep the cells they
 * were given, so many tests compare the component's record with what the control shows. Selections
 * made from code are deferred, and a test has to send the dialog an ordinary message before it
 * looks at them.
 */
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "common/script/Command.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"
#include "platform/testing/Machine.h"

namespace {

// Stands in for an action bound to a notification; reporting success, it leaves only its count to
// check.
class CountingCommand : public Command {
  public:
    bool doExecute() override {
        ++runs;
        return true;
    }
    int runs = 0;
};

// The list view through the operation a coordinator reads.
class ListViewReader : public ValueAccessor {
  public:
    explicit ListViewReader(std::shared_ptr<ListViewComponent> list) : list_(std::move(list)) {}
    std::wstring getValue() override { return list_->getSelectedValue(); }

  private:
    std::shared_ptr<ListViewComponent> list_;
};

// The names serve as wording keys and, where no wording exists, as the titles themselves. The
// widths add up to 200, which fits the default list width of 220.
const std::vector<ListViewColumn> kColumns{{L"name", 80}, {L"size", 60}, {L"note", 60}};

class ListViews : public guitest::ListMachine {
  protected:
    // Each call takes over both the accessor and the screen's root, so with two views in a test
    // the coordinator reads the one made last.
    std::shared_ptr<ListViewComponent> list(uint32_t flags = ListViewComponent::ReportView,
                                            const std::vector<ListViewColumn>& columns = kColumns,
                                            GeometryRecord geometry = GeometryRecord{5, 5, 220,
                                                                                     120},
                                            const wchar_t* name = L"settings") {
        auto made = ListViewComponent::create(name, geometry, window(), reader, ids, &wordingData,
                                              storage, flags, columns);
        // An ASSERT needs a function returning void, so a failed creation is only recorded here.
        EXPECT_NE(made, nullptr);
        reader->accessor = std::make_shared<ListViewReader>(made);
        screen.root = made;
        made->show();
        return made;
    }
    static LRESULT send(const std::shared_ptr<ListViewComponent>& view, UINT message,
                        WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(view->getHandle(), message, wParam, lParam);
    }
    // The message takes the row as its parameter and the column from the structure. The control
    // writes no more than the 256 characters stated, its NUL included.
    static std::wstring cell(const std::shared_ptr<ListViewComponent>& view, int row, int column) {
        wchar_t text[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        send(view, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Only the image is asked for, so the other members of the structure mean nothing afterwards.
    // A row without an icon answers -1.
    static int image(const std::shared_ptr<ListViewComponent>& view, int row) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        send(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    static int selectedRow(const std::shared_ptr<ListViewComponent>& view) {
        // The search begins after the given index, so -1 includes row 0; the answer is -1 when
        // nothing is selected.
        return int(send(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    }
    // A notification of another control to the dialog.
    void foreignNotification() {
        NMHDR header{nullptr, 999, UINT(NM_CLICK)};
        SendMessageW(window(), WM_NOTIFY, 999, reinterpret_cast<LPARAM>(&header));
    }
    // Sends the dialog the notification that the control would send when a tip is due. The buffer
    // goes both ways: it holds the control's own text on entry and the tip to show on return.
    std::wstring askTip(const std::shared_ptr<ListViewComponent>& view, int row,
                        std::vector<wchar_t>& buffer) {
        NMLVGETINFOTIPW tip{};
        tip.hdr.hwndFrom = view->getHandle();
        tip.hdr.idFrom = view->getId();
        tip.hdr.code = UINT(LVN_GETINFOTIPW);
        tip.pszText = buffer.data();
        tip.cchTextMax = int(buffer.size());
        tip.iItem = row;
        SendMessageW(window(), WM_NOTIFY, view->getId(), reinterpret_cast<LPARAM>(&tip));
        // With an empty buffer there is no character to read, so the result must not be built from
        // its pointer.
        return buffer.empty() ? std::wstring() : std::wstring(buffer.data());
    }
    static POINT rowCentre(const std::shared_ptr<ListViewComponent>& view, int row) {
        RECT r{};
        // The rectangle's left member first tells the control which part of the row is wanted,
        // then is overwritten by the answer. It has to be set again before each request.
        r.left = LVIR_LABEL;
        send(view, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST_F(ListViews, TheWindowIsASingleSelectionReportWithTheExtendedStyles) {
    auto view = list();
    const auto style = DWORD(GetWindowLongPtrW(view->getHandle(), GWL_STYLE));
    // The view type is a field of several bits in which the icon view is 0, so it is compared
    // under its mask rather than tested as a flag.
    EXPECT_EQ(style & (LVS_TYPEMASK | LVS_NOSORTHEADER), LVS_REPORT | LVS_NOSORTHEADER);
    EXPECT_EQ(style & 0x4Cu, 0x4Cu);
    EXPECT_FALSE(view->classicSelection());
    EXPECT_EQ(DWORD(send(view, LVM_GETEXTENDEDLISTVIEWSTYLE)) & 0x14420u, 0x14420u);
    EXPECT_EQ(view->getTypeName(), L"ListViewComponent");
}

TEST_F(ListViews, ColumnTitlesAreCutAtTheFirstColon) {
    wordingData.wordings.texts[L"settings_name"] = L"Paper Size:";
    wordingData.wordings.texts[L"settings_size"] = L"\u7528\u7D19\uFF1AA";
    auto view = list();
    // The third column has no wording and shows its name.
    EXPECT_EQ(view->columnTitles(),
              (std::vector<std::wstring>{L"Paper Size", L"\u7528\u7D19", L"note"}));
    wchar_t text[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 64;
    ASSERT_TRUE(send(view, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(text, L"\u7528\u7D19");
    EXPECT_EQ(column.cx, 60);
}

TEST_F(ListViews, AReportWithoutColumnsShowsOneUntitledColumnAsWideAsTheList) {
    auto view = list(ListViewComponent::ReportView, {});
    // The buffer starts with a letter so that an empty result proves the control wrote an empty
    // title.
    wchar_t text[64] = {L'x'};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 64;
    ASSERT_TRUE(send(view, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(column.cx, 220);
    EXPECT_FALSE(send(view, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
}

// Only the pair of carriage return and line feed is taken out, and nothing is put in its place:
// "210\r\n\r\nx 297" becomes "210x 297", while a lone line feed stays. The component's record
// keeps the text as it was given, breaks included.
TEST_F(ListViews, CellTextsLoseTheirLineBreaks) {
    auto view = list();
    view->addItemTexts(L"a4", {L"A4\r\nportrait", L"210\r\n\r\nx 297", L"plain\ntext"});
    EXPECT_EQ(cell(view, 0, 0), L"A4portrait");
    EXPECT_EQ(cell(view, 0, 1), L"210x 297");
    EXPECT_EQ(cell(view, 0, 2), L"plain\ntext");
    view->updateItemTexts(L"a4", {L"A4\r\nlandscape"});
    EXPECT_EQ(cell(view, 0, 0), L"A4landscape");
    EXPECT_EQ(view->getItemCells(L"a4"), (std::vector<std::wstring>{L"A4\r\nlandscape"}));
}

// A single key fills the whole row: "a4" is looked up in the list's group as "settings_a4", and
// further cells add the column's name, as in "settings_a4_size". With no wording for the last one,
// the key "a4_note" is shown.
TEST_F(ListViews, KeysAreLookedUpInTheirGroups) {
    wordingData.wordings.texts[L"settings_a4"] = L"A4 paper";
    wordingData.wordings.texts[L"settings_a4_size"] = L"210 x 297";
    wordingData.wordings.texts[L"size_big"] = L"Big";
    auto view = list();
    view->addItemKey(L"a4");
    EXPECT_EQ(cell(view, 0, 0), L"A4 paper");
    EXPECT_EQ(cell(view, 0, 1), L"210 x 297");
    EXPECT_EQ(cell(view, 0, 2), L"a4_note");
    EXPECT_EQ(view->getItemCells(L"a4"),
              (std::vector<std::wstring>{L"a4", L"a4_size", L"a4_note"}));
    // Keys given per cell use the column's name as their group: "big" in the column "size" is
    // found as "size_big". The update below has no wording for "small" and so shows the key.
    view->addItemKeys(L"a3", {L"a3", L"big"});
    EXPECT_EQ(cell(view, 1, 1), L"Big");
    EXPECT_EQ(view->getItemCount(), 2);
    view->updateItemKeys(L"a3", {L"a3", L"small"});
    EXPECT_EQ(cell(view, 1, 1), L"small");
    // An unknown value changes nothing.
    view->updateItemKeys(L"b5", {L"x", L"y"});
    EXPECT_EQ(view->getItemCells(L"b5"), std::vector<std::wstring>{});
    EXPECT_EQ(send(view, LVM_GETITEMCOUNT), 2);
}

TEST_F(ListViews, RowsCarrySmallIconsInReportsAndLargeOnesInIconViews) {
    auto report =
        list(ListViewComponent::ReportView, kColumns, GeometryRecord{5, 5, 220, 120}, L"menu");
    report->addItemTexts(L"basic", {L"Basic"});
    report->addItemTexts(L"other", {L"Other"});
    report->addItemTexts(L"paper", {L"Paper"});
    EXPECT_NE(send(report, LVM_GETIMAGELIST, LVSIL_SMALL), 0);
    EXPECT_NE(send(report, LVM_GETIMAGELIST, LVSIL_NORMAL), 0);
    // Image indexes count the icons, not the rows: "other" has none and answers -1, so "paper" in
    // row 2 gets image 1.
    EXPECT_EQ(image(report, 0), 0);
    EXPECT_EQ(image(report, 1), -1);
    EXPECT_EQ(image(report, 2), 1);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(send(report, LVM_GETIMAGELIST, LVSIL_SMALL)),
                          &cx, &cy);
    EXPECT_EQ(cx, 16);

    auto icons = list(ListViewComponent::IconView, {}, GeometryRecord{5, 5, 220, 120}, L"menu");
    // The icon size is set before the first row is added, because adding a row is what gives the
    // control its image list.
    icons->setIconLayout(24, 24, 0, 0);
    icons->addItemTexts(L"basic", {L"Basic"});
    const auto large = reinterpret_cast<HIMAGELIST>(send(icons, LVM_GETIMAGELIST, LVSIL_NORMAL));
    ASSERT_NE(large, nullptr);
    ImageList_GetIconSize(large, &cx, &cy);
    EXPECT_EQ(cx, 24);
    EXPECT_EQ(cy, 24);
    EXPECT_EQ(image(icons, 0), 0);
    EXPECT_TRUE(GetWindowLongPtrW(icons->getHandle(), GWL_STYLE) & LVS_AUTOARRANGE);

    // A new image size drops the old list from the control too; the next row brings the new.
    icons->setIconLayout(40, 40, 0, 0);
    EXPECT_EQ(send(icons, LVM_GETIMAGELIST, LVSIL_NORMAL), 0);
    icons->addItemTexts(L"paper", {L"Paper"});
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(send(icons, LVM_GETIMAGELIST, LVSIL_NORMAL)),
                          &cx, &cy);
    EXPECT_EQ(cx, 40);
}

// Notifications, even repeated ones, do not release the pending selection, so until the ordinary
// message arrives both the control and the component report none. Applying it also moves the
// focused row.
TEST_F(ListViews, ASelectionWaitsForAMessageThatIsNotANotification) {
    auto view = list();
    for (const wchar_t* value : {L"a4", L"a3", L"letter"})
        view->addItemTexts(value, {value});
    view->selectValue(L"a3");
    foreignNotification();
    foreignNotification();
    EXPECT_EQ(selectedRow(view), -1);
    EXPECT_EQ(view->getSelectedValue(), L"");
    SendMessageW(window(), WM_USER, 0, 0);
    EXPECT_EQ(selectedRow(view), 1);
    EXPECT_EQ(view->getSelectedValue(), L"a3");
    EXPECT_EQ(send(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 1);

    // An unknown value falls back to the first row, "a4", and waits for a message in the same way.
    view->selectValue(L"b5");
    SendMessageW(window(), WM_USER, 0, 0);
    EXPECT_EQ(view->getSelectedValue(), L"a4");
    // The coordinator heard of both new selections.
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"a3", L"a4"}));
}

// The second click lands on the row already selected and adds no run; going to row 0 does.
TEST_F(ListViews, AMouseSelectionRunsTheCoordinatorOnlyWhenTheRowIsNew) {
    auto view = list();
    for (const wchar_t* value : {L"a4", L"a3"})
        view->addItemTexts(value, {value});
    platform::testing::click(view->getHandle(), rowCentre(view, 1));
    platform::testing::click(view->getHandle(), rowCentre(view, 1));
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"a3"}));
    platform::testing::click(view->getHandle(), rowCentre(view, 0));
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"a3", L"a4"}));
}

TEST_F(ListViews, InfoTipsShowEveryColumnWithItsTitle) {
    wordingData.wordings.texts[L"settings_name"] = L"Name:";
    auto view = list(ListViewComponent::ReportView | ListViewComponent::InfoTips);
    view->addItemTexts(L"a4", {L"A4", L"210", L"usual"});
    std::vector<wchar_t> buffer(256, L'\0');
    // Each column gives its title, a colon and a space, then the cell on the next line, with a
    // blank line between columns. The wording "Name:" loses its own colon first, so it does not
    // appear twice.
    EXPECT_EQ(askTip(view, 0, buffer), L"Name: \nA4\n\nsize: \n210\n\nnote: \nusual");

    // Cut to the buffer, with its NUL.
    std::vector<wchar_t> small(5, L'x');
    // Five characters hold "Name" and the NUL; the rest of the tip is left out.
    EXPECT_EQ(askTip(view, 0, small), L"Name");
    std::vector<wchar_t> none;
    // There is nothing to compare here; the call only has to return without touching the missing
    // buffer.
    askTip(view, 0, none);
    wchar_t untouched = L'x';
    NMLVGETINFOTIPW tip{};
    tip.hdr = NMHDR{view->getHandle(), view->getId(), UINT(LVN_GETINFOTIPW)};
    tip.pszText = &untouched;
    // The pointer is valid but the stated size is 0, so not even a NUL may be written.
    tip.cchTextMax = 0;
    SendMessageW(window(), WM_NOTIFY, view->getId(), reinterpret_cast<LPARAM>(&tip));
    EXPECT_EQ(untouched, L'x');
}

TEST_F(ListViews, WithoutInfoTipsTheTipStaysAsTheControlMadeIt) {
    auto view = list();
    view->addItemTexts(L"a4", {L"A4", L"210", L"usual"});
    // The test puts the text in itself, as the control would, and expects to get it back
    // unchanged.
    std::vector<wchar_t> buffer{L'A', L'4', L'\0', L'\0'};
    EXPECT_EQ(askTip(view, 0, buffer), L"A4");
}

// Removing from an empty list does nothing, and the count stays at 0 rather than going below it.
// After "letter" and then "a4" are removed, "a3" moves up to row 0 and the next value added
// becomes row 1.
TEST_F(ListViews, RemovingRowsKeepsTheCountInStep) {
    auto view = list();
    view->removeLastItem();
    EXPECT_EQ(view->getItemCount(), 0);
    for (const wchar_t* value : {L"a4", L"a3", L"letter"})
        view->addItemTexts(value, {value});
    view->removeLastItem();
    EXPECT_EQ(view->getItemCount(), 2);
    EXPECT_EQ(send(view, LVM_GETITEMCOUNT), 2);
    EXPECT_TRUE(view->getItemCells(L"letter").empty());

    view->removeItem(L"a4");
    EXPECT_EQ(view->getItemCount(), 1);
    EXPECT_TRUE(view->getItemCells(L"a4").empty());
    view->addItemTexts(L"b5", {L"b5"});
    EXPECT_EQ(cell(view, 0, 0), L"a3");
    EXPECT_EQ(cell(view, 1, 0), L"b5");
    view->clearItems();
    EXPECT_EQ(view->getItemCount(), 0);
    EXPECT_EQ(send(view, LVM_GETITEMCOUNT), 0);
}

// An empty list is valid. The comparison with reserved texts heeds case: "Default" is refused and
// "default" passes. The rows have distinct values v0, v1 and so on, so a repeated text is caught
// by the text alone.
TEST_F(ListViews, FirstColumnTextsMustBeFilledUnreservedAndUnique) {
    const struct {
        std::vector<std::wstring> texts;
        bool valid;
    } cases[] = {
        {{}, true},
        {{L"Office", L"Home"}, true},
        {{L"Office", L"Home", L"Office"}, false},
        {{L"Office", L""}, false},
        {{L"Default"}, false},
        {{L"default"}, true},
    };
    auto view = list();
    view->setReservedTexts({L"Default"});
    for (const auto& c : cases) {
        view->clearItems();
        for (size_t i = 0; i < c.texts.size(); ++i)
            view->addItemTexts(L"v" + std::to_wstring(i), {c.texts[i]});
        EXPECT_EQ(view->validateItemTexts(), c.valid) << c.texts.size();
    }
}

// The argument decides whether the window is touched: with true it stays enabled and the component
// reports itself enabled, with false the window is really disabled.
TEST_F(ListViews, DisablingWithHideKeepsTheListSelectable) {
    auto view = list();
    view->setDisabled(true);
    EXPECT_TRUE(IsWindowEnabled(view->getHandle()));
    EXPECT_TRUE(view->isEnabled());
    view->setDisabled(false);
    EXPECT_FALSE(IsWindowEnabled(view->getHandle()));
}

// Three icons across a width of 302 get 93 each, or 100 each when the list is aligned left. Two
// rows share the height of 202 at 100 each, and a single row takes all 202.
TEST_F(ListViews, TheIconGridSpacesIconsOverTheListsSize) {
    const struct {
        int32_t style;
        int32_t rows;
        int across, down;
    } cases[] = {
        {0, 2, 93, 100},
        {int32_t(LVS_ALIGNLEFT), 2, 100, 100},
        {0, 1, 93, 202},
    };
    for (const auto& c : cases) {
        auto view = list(ListViewComponent::IconView, {}, GeometryRecord{0, 0, 302, 202, c.style});
        view->setIconLayout(0, 0, 3, c.rows);
        // Setting a spacing answers the one before.
        const LRESULT spacing = send(view, LVM_SETICONSPACING, 0, MAKELPARAM(10, 10));
        EXPECT_EQ(LOWORD(spacing), c.across) << c.style << " " << c.rows;
        EXPECT_EQ(HIWORD(spacing), c.down) << c.style << " " << c.rows;
        // The grid is applied again by the next layout call.
        view->setIconLayout(0, 0, 0, 0);
        EXPECT_EQ(LOWORD(send(view, LVM_SETICONSPACING, 0, MAKELPARAM(10, 10))), c.across);
    }
}

TEST_F(ListViews, TheViewFlagsSwitchTheWindowBetweenReportAndIcons) {
    auto view = list();
    // The first argument adds flags and the second removes them, so this leaves only the icon
    // view.
    view->setViewFlags(ListViewComponent::IconView, ListViewComponent::ReportView);
    auto style = DWORD(GetWindowLongPtrW(view->getHandle(), GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_ICON);
    EXPECT_TRUE(style & LVS_AUTOARRANGE);
    view->setViewFlags(ListViewComponent::ReportView, 0);
    style = DWORD(GetWindowLongPtrW(view->getHandle(), GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_FALSE(style & LVS_AUTOARRANGE);
    // The second call removed nothing, so both flags are now set, and the report view wins.
    EXPECT_EQ(view->viewFlags(), ListViewComponent::ReportView | ListViewComponent::IconView);
}

TEST_F(ListViews, NotificationCommandsRunWhileTheListIsEnabled) {
    auto view = list();
    auto command = std::make_shared<CountingCommand>();
    view->addNotifyAction(NM_DBLCLK, command);
    view->addItemTexts(L"a4", {L"A4"});
    platform::testing::doubleClick(view->getHandle());
    // Only one run at least is demanded, so the count is kept and the check after disabling
    // compares with it.
    EXPECT_GE(command->runs, 1);
    const int runs = command->runs;
    view->setDisabled(false);
    // The notification is sent by hand because a disabled window takes no mouse input; it reaches
    // the dialog all the same, and the command must stay still.
    NMHDR header{view->getHandle(), view->getId(), UINT(NM_DBLCLK)};
    SendMessageW(window(), WM_NOTIFY, view->getId(), reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(command->runs, runs);
}

TEST_F(ListViews, OlderSystemsDrawTheSelectedRowBlackOnGrey) {
    // The version has to be set before the view is created, since the check below expects the
    // window to have been made without the style that shows a selection at all times.
    platform::setMachineSetting(L"OsVersion", L"5.1.2600");
    auto view = list();
    ASSERT_TRUE(view->classicSelection());
    EXPECT_FALSE(GetWindowLongPtrW(view->getHandle(), GWL_STYLE) & LVS_SHOWSELALWAYS);
    view->addItemTexts(L"a4", {L"A4 paper"});
    view->addItemTexts(L"a3", {L"A3 paper"});
    view->selectValue(L"a3");
    SendMessageW(window(), WM_USER, 0, 0);
    // Without that style the control does not mark a selection when it has no focus. Taking the
    // focus away means that the grey found below does not come from the control's own marking.
    SetFocus(nullptr);

    LONG width = 0;
    const auto pixels = controlPixels(view->getHandle(), width);
    RECT row{};
    row.left = LVIR_LABEL;
    send(view, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    int grey = 0, black = 0;
    for (LONG y = row.top; y < row.bottom; ++y)
        for (LONG x = row.left; x < row.right; ++x) {
            // Pixels lie row by row, so y times the width comes before x. Grey must be present for
            // the row's ground and black for its text.
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            grey += p == 0xD4D0C8;
            black += p == 0x000000;
        }
    EXPECT_GT(grey, 0);
    EXPECT_GT(black, 0);
}

}  // namespace
