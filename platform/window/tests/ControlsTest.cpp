/*
 * Drives standard dialog controls with simulated input and raw window messages, then checks both
 * their state and what they report to the dialog. The fixture builds a fresh modeless dialog from
 * an in-memory template for each of its tests, with a procedure that writes what it hears into one
 * global record. A test acts on a control, reads the control back and compares the record. Since
 * the record outlives a single test, it is reset on setup, and some tests clear it again before
 * comparing an exact list. Context help reuses the template but has its own procedure and record.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/DialogTemplate.h"

using platform::window::DialogTemplateWriter;

namespace {

constexpr int kFirst = 301, kSecond = 302, kThird = 303, kLimited = 304, kList = 305, kBar = 306,
              kLabel = 307;

// Filled by listenProc and read by the tests. It lives in a global because the dialog is created
// with a zero init parameter, so the procedure has no other way to reach it.
struct Heard {
    std::vector<std::pair<int, int>> commands;  // control id, code
    std::vector<std::pair<int, int>> scrolls;   // code, position
    int parentClicks = 0;
};
Heard g_heard;

INT_PTR CALLBACK listenProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            g_heard.commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_VSCROLL:
            // HIWORD yields an unsigned 16-bit value, and the cast restores the sign: a position
            // of -1 arrives as 65535 and is stored as -1. The thumb codes carry a position here;
            // the other codes leave it 0.
            g_heard.scrolls.emplace_back(LOWORD(wParam), short(HIWORD(wParam)));
            return TRUE;
        // Counts presses that land on the dialog itself, which is how the static label test sees a
        // click fall through.
        case WM_LBUTTONDOWN:
            ++g_heard.parentClicks;
            return TRUE;
        default:
            return FALSE;
    }
}

// The order of the addItem calls matters: it sets the z-order that ZOrderIsTheTemplatesOrder
// lists, and it decides which radio buttons belong together.
std::vector<BYTE> controlsTemplate() {
    DialogTemplateWriter::Header h;
    h.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
    h.cx = 200;
    h.cy = 150;
    h.title = L"Controls";
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    DialogTemplateWriter w(h);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // WS_GROUP opens a group that runs until the next control with that style. So kFirst and
    // kSecond exclude each other, while kThird opens another group and is left alone by them.
    w.addItem(child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, RECT{7, 7, 80, 17}, kFirst,
              0x80, L"&Portrait");
    w.addItem(child | BS_AUTORADIOBUTTON, 0, RECT{7, 20, 80, 30}, kSecond, 0x80, L"&Landscape");
    w.addItem(child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, RECT{7, 33, 80, 43}, kThird,
              0x80, L"&Other group");
    w.addItem(child | WS_TABSTOP | WS_BORDER, 0, RECT{90, 7, 190, 19}, kLimited, 0x81, L"");
    // LBS_NOTIFY is what makes the list report selection changes. Without LBS_SORT the rows keep
    // the order they were added in, so the tests can address them by index.
    w.addItem(child | WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL, 0, RECT{90, 25, 190, 60}, kList, 0x83,
              L"");
    w.addItem(child | SBS_VERT, 0, RECT{180, 70, 190, 140}, kBar, 0x84, L"");
    // Added without SS_NOTIFY, so the label starts out transparent to the mouse; a test adds the
    // style later.
    w.addItem(child, 0, RECT{7, 70, 80, 80}, kLabel, 0x82, L"Plain label");
    return w.bytes();
}

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_heard = Heard{};
        tmpl_ = controlsTemplate();
        dialog_ = CreateDialogIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl_.data()), nullptr, listenProc, 0);
        // A fatal failure here makes the framework skip the test body, so no test goes on to look
        // up controls in a null dialog.
        ASSERT_NE(dialog_, nullptr);
        // Creating the dialog can already send notifications, for instance when the first control
        // gets the focus. Dropping them lets a test expect exactly what its own actions cause.
        g_heard = Heard{};
    }
    void TearDown() override { DestroyWindow(dialog_); }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }
    // Being a member, it is constructed before SetUp and destroyed after TearDown, so it outlives
    // the dialog window.
    platform::testing::TempRoot root_;
    std::vector<BYTE> tmpl_;
    HWND dialog_ = nullptr;
};

// State carries over from row to row. Clicking kSecond clears kFirst, and clicking kThird then
// leaves kSecond checked, which is why the last row expects two checked buttons.
TEST_F(ControlsTest, AutoRadioButtonsCheckOneOfTheirGroup) {
    const struct {
        int clicked;
        UINT first, second, third;
    } steps[] = {
        {kFirst, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED},
        {kSecond, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED},
        {kThird, BST_UNCHECKED, BST_CHECKED, BST_CHECKED},  // a group of its own
    };
    for (const auto& s : steps) {
        platform::testing::click(item(s.clicked));
        EXPECT_EQ(IsDlgButtonChecked(dialog_, kFirst), s.first) << s.clicked;
        EXPECT_EQ(IsDlgButtonChecked(dialog_, kSecond), s.second) << s.clicked;
        EXPECT_EQ(IsDlgButtonChecked(dialog_, kThird), s.third) << s.clicked;
        // Looks at the last entry alone, so notifications that come before the click do not
        // matter.
        EXPECT_EQ(g_heard.commands.back(), std::make_pair(s.clicked, int(BN_CLICKED)));
    }
    // From the keyboard: the space bar clicks the focused button.
    SetFocus(item(kFirst));
    // The key goes to the focused window, hence the SetFocus before it. The loop left kSecond
    // checked, so the check has to move back to kFirst.
    platform::testing::pressKey(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kFirst), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kSecond), BST_UNCHECKED);
}

// With a limit of 3, "abc" fits and the "d" is refused. The refusal is reported as EN_MAXTEXT,
// which must be the last notification heard.
TEST_F(ControlsTest, TypingStopsAtTheLimitWithMaxText) {
    HWND edit = item(kLimited);
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    platform::testing::click(edit);
    platform::testing::typeText(L"abcd");
    WCHAR text[16] = {};
    GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"abc");
    EXPECT_EQ(g_heard.commands.back(), std::make_pair(kLimited, int(EN_MAXTEXT)));
    // Starts from 9, a value the edit cannot return for three characters, so a message that fills
    // in nothing makes the checks fail. Equal ends at 3 mean an empty selection with the caret
    // after the "c".
    DWORD start = 9, end = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 3u);
    // Set from outside: EN_UPDATE, then EN_CHANGE.
    g_heard.commands.clear();
    SetWindowTextW(edit, L"xy");
    EXPECT_EQ(g_heard.commands,
              (std::vector<std::pair<int, int>>{{kLimited, EN_UPDATE}, {kLimited, EN_CHANGE}}));
    // Removes the character after the caret, so "xy" becomes "y". The edit still has the focus
    // from the earlier click.
    platform::testing::pressKey(VK_DELETE);  // the caret is at 0 after WM_SETTEXT
    GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"y");
}

TEST_F(ControlsTest, ListBoxReportsOnlyTheUsersSelection) {
    HWND list = item(kList);
    for (const wchar_t* s : {L"A4\t210 x 297", L"Letter\t8.5 x 11", L"Legal"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Ties 77 to row 2, "Legal". It is read back after the user's choice to show that selecting a
    // row leaves its data alone.
    SendMessageW(list, LB_SETITEMDATA, 2, 77);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // Adding rows and setting the selection by message must stay silent, which also means the
    // exact comparison below starts from an empty record.
    EXPECT_TRUE(g_heard.commands.empty());
    platform::testing::chooseItem(list, 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 77);
    const std::vector<std::pair<int, int>> expected = {{kList, LBN_SETFOCUS},
                                                       {kList, LBN_SELCHANGE}};
    EXPECT_EQ(g_heard.commands, expected);
    WCHAR text[32] = {};
    // The result counts characters without the terminator: "A4" and the tab make 3, "210 x 297"
    // makes 9, together 12. Index 9 is past the three rows and gives LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 12);
    EXPECT_STREQ(text, L"A4\t210 x 297");
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(text)), LB_ERR);
}

TEST_F(ControlsTest, ChoosingAnItemScrolledOutOfTheListScrollsItInFirst) {
    HWND list = item(kList);
    for (int i = 0; i < 40; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"row"));
    // Puts row 0 above the visible part. Once row 0 has been chosen, row 39 lies below it, so the
    // loop needs scrolling in both directions.
    SendMessageW(list, LB_SETTOPINDEX, 30, 0);
    for (const int index : {0, 39}) {
        platform::testing::chooseItem(list, index);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), index);
    }
}

TEST_F(ControlsTest, ScrollBarTellsItsOwnerAndTracksTheThumb) {
    HWND bar = item(kBar);
    // Range 0 to 99 with a page of 10, starting at position 0, so the thumb sits at the top of the
    // track and there is room below it to click.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    RECT r{};
    GetClientRect(bar, &r);
    platform::testing::click(bar, POINT{r.right / 2, r.bottom - 3});   // the down arrow
    platform::testing::click(bar, POINT{r.right / 2, r.bottom - 30});  // the track below
    // listenProc never sets a new position, so the bar stays at 0 after the line down and the
    // second click still falls below the thumb. Each press ends with SB_ENDSCROLL.
    const std::vector<std::pair<int, int>> expected = {
        {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(g_heard.scrolls, expected);
    // Dragging the thumb: SB_THUMBTRACK with the track position, then SB_THUMBPOSITION.
    g_heard.scrolls.clear();
    const LONG thumbY = 17 + 2;
    // The mouse messages are sent one by one instead of through click, so the bar can be queried
    // while the button is still down. Their coordinates are relative to the bar's client area.
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, thumbY));
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right / 2, thumbY + 20));
    SCROLLINFO tracked{sizeof tracked, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &tracked);
    EXPECT_GT(tracked.nTrackPos, 0);
    EXPECT_EQ(tracked.nPos, 0);  // the owner moves the bar, not the bar itself
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, thumbY + 20));
    // Has to be fatal, because the checks below index the three entries.
    ASSERT_EQ(g_heard.scrolls.size(), 3u);
    EXPECT_EQ(g_heard.scrolls[0], std::make_pair(int(SB_THUMBTRACK), tracked.nTrackPos));
    EXPECT_EQ(g_heard.scrolls[1], std::make_pair(int(SB_THUMBPOSITION), tracked.nTrackPos));
    EXPECT_EQ(g_heard.scrolls[2].first, int(SB_ENDSCROLL));
}

// The edit's own procedure, kept in a global because quietEdit gets no context of its own and must
// pass messages on to it.
WNDPROC g_editProc = nullptr;

LRESULT CALLBACK quietEdit(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    // For WM_GETTEXT, wParam is the buffer size in characters, terminator included. "hidden" needs
    // 7, so the copy is made for sizes above 6; smaller buffers go to the edit's own procedure.
    // The returned 6 leaves the terminator out.
    if (message == WM_GETTEXT && wParam > 6) {
        wcscpy(reinterpret_cast<wchar_t*>(lParam), L"hidden");
        return 6;
    }
    return CallWindowProcW(g_editProc, h, message, wParam, lParam);
}

TEST_F(ControlsTest, ASubclassChainsToTheControlsOwnProcedure) {
    HWND edit = item(kLimited);
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&quietEdit)));
    ASSERT_NE(g_editProc, nullptr);
    platform::testing::click(edit);
    platform::testing::typeText(L"secret");
    WCHAR text[16] = {};
    EXPECT_EQ(GetWindowTextW(edit, text, 16), 6);
    EXPECT_STREQ(text, L"hidden");
    // WM_GETTEXTLENGTH is not intercepted, so this 6 is the length of the typed "secret" and shows
    // that the typing reached the original procedure.
    EXPECT_EQ(GetWindowTextLengthW(edit), 6);
    // Setting a procedure returns the one it replaces. This puts the edit's own back before
    // TearDown and proves that quietEdit was still installed.
    EXPECT_EQ(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc)),
              reinterpret_cast<LONG_PTR>(&quietEdit));
}

TEST_F(ControlsTest, APlainStaticLetsTheMouseThroughToItsParent) {
    platform::testing::click(item(kLabel));
    EXPECT_EQ(g_heard.parentClicks, 1);
    RECT r{};
    GetWindowRect(item(kLabel), &r);
    // GetWindowRect gives screen coordinates, which is what WindowFromPoint expects.
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(middle), dialog_);
    // The new bit is ORed into the current style; writing SS_NOTIFY alone would drop WS_CHILD and
    // WS_VISIBLE.
    SetWindowLongPtrW(item(kLabel), GWL_STYLE,
                      GetWindowLongPtrW(item(kLabel), GWL_STYLE) | SS_NOTIFY);
    EXPECT_EQ(WindowFromPoint(middle), item(kLabel));
    platform::testing::click(item(kLabel));
    EXPECT_EQ(g_heard.commands.back(), std::make_pair(kLabel, int(STN_CLICKED)));
}

TEST_F(ControlsTest, ZOrderIsTheTemplatesOrder) {
    std::vector<int> ids;
    // Child windows are enumerated from the top of the z-order down. The lambda captures nothing
    // so that it can convert to a plain callback, and the vector travels through the LPARAM
    // instead.
    EnumChildWindows(
        dialog_,
        [](HWND h, LPARAM out) -> BOOL {
            reinterpret_cast<std::vector<int>*>(out)->push_back(GetDlgCtrlID(h));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ids));
    EXPECT_EQ(ids, (std::vector<int>{kFirst, kSecond, kThird, kLimited, kList, kBar, kLabel}));
    EXPECT_EQ(GetWindow(item(kSecond), GW_HWNDPREV), item(kFirst));
    // The second argument is the window to be placed behind, so kFirst moves from the top to just
    // below kThird. The flags make the zero position and size ignored.
    SetWindowPos(item(kFirst), item(kThird), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(item(kFirst), GW_HWNDPREV), item(kThird));
    EXPECT_EQ(GetParent(item(kFirst)), dialog_);
    // A handle value that belongs to no window of this test: the call has to return 0.
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x7654), WM_GETTEXTLENGTH, 0, 0), 0);
}

}  // namespace

namespace {

struct HelpSeen {
    std::vector<HANDLE> items;
};
HelpSeen g_help;

INT_PTR CALLBACK helpProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_HELP) {
        // The HELPINFO belongs to the sender of the message, so the control's handle is copied out
        // rather than the pointer kept.
        g_help.items.push_back(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

// Of the four requests, F1 on the edit and the last one on the list get through. The two refused
// ones must add nothing, so the record ends as exactly the edit and then the list.
TEST(ContextHelpTest, F1AndTheQuestionButtonAskTheDialogForTheControlsHelp) {
    platform::testing::TempRoot root;
    g_help = HelpSeen{};
    std::vector<BYTE> tmpl = controlsTemplate();
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr, helpProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, kLimited);
    SetFocus(edit);
    platform::testing::pressKey(VK_F1);
    // The "?" button exists only while the style says so.
    EXPECT_FALSE(platform::testing::askContextHelp(edit));
    SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                      GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    // As on Windows, the caption shows it only beside the system menu.
    EXPECT_FALSE(platform::testing::askContextHelp(GetDlgItem(dialog, kList)));
    SetWindowLongPtrW(dialog, GWL_STYLE, GetWindowLongPtrW(dialog, GWL_STYLE) | WS_SYSMENU);
    EXPECT_TRUE(platform::testing::askContextHelp(GetDlgItem(dialog, kList)));
    EXPECT_EQ(g_help.items, (std::vector<HANDLE>{edit, GetDlgItem(dialog, kList)}));
    DestroyWindow(dialog);
}

}  // namespace
