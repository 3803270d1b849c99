/*
 * Drives the tab, tree-view, list-view, up-down and extended combo box controls inside a real
 * dialog, through window messages and simulated input, and checks the answers, the notifications
 * sent to the parent and the pixels drawn. The parent's side is listenProc, which logs what it
 * hears into the global g_heard and takes from the same object the answers it gives. A test
 * therefore writes its answers there, acts on a control, then reads the log. Fixtures build a
 * fresh dialog for a test and clear g_heard last, so that messages from the set-up are not
 * counted. Assigning a new Heard clears the log and the scripted answers together, so answers have
 * to be set after such a reset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/tests/TestBitmaps.h"

using platform::window::DialogTemplateWriter;

namespace {

// Control ids shared by the template, GetDlgItem and the logged notes. The up-down and combo
// fixtures add 410, 411 and 420, which stay clear of these so that a note tells its sender.
constexpr int kTab = 401, kTree = 402, kList = 403;

// Half log, half script: listenProc fills notes, tree, changes, activated, drawStages, tipItem,
// deltas, scrolls, commands and commandFrom, while a test sets answers, customDraw and tip to
// decide how the parent replies.
struct Heard {
    std::vector<std::pair<int, int>> notes;  // control id, code
    // Keyed by the notification code alone, so an answer applies to whichever control sends that
    // code. A code with no entry is left unhandled by listenProc.
    std::map<int, LRESULT> answers;          // code → the dialog's answer
    NMTREEVIEWW tree{};                      // the last tree-view selection record
    std::vector<NMLISTVIEW> changes;         // LVN_ITEMCHANGED records
    NMITEMACTIVATE activated{};              // the last NM_CLICK / NM_DBLCLK record
    std::vector<DWORD> drawStages;           // NM_CUSTOMDRAW stages
    bool customDraw = false;                 // answer NM_CUSTOMDRAW as an old-style list does
    std::wstring tip;                        // the tip to answer LVN_GETINFOTIPW with
    // Starts at -2, a value that is no row index and also differs from the usual -1 for no item,
    // so a test can tell that no tip was asked for.
    int tipItem = -2;
    std::vector<NMUPDOWN> deltas;               // UDN_DELTAPOS records
    std::vector<std::pair<int, int>> scrolls;   // WM_VSCROLL code, position
    std::vector<std::pair<int, int>> commands;  // WM_COMMAND control id, code
    HWND commandFrom = nullptr;
};
// Global because listenProc is a bare callback and gets no context pointer: the dialogs are
// created with an init parameter of 0.
Heard g_heard;

// Copies what it is given, because a notification record belongs to its sender and cannot be
// relied on once the message returns. Notes keep the order of arrival, which several tests compare
// exactly.
void remember(const NMHDR* hdr) {
    // Custom draw comes with painting, at moments a test does not choose. Logged among the notes,
    // it would upset the comparisons of whole note lists.
    if (hdr->code != NM_CUSTOMDRAW)
        g_heard.notes.emplace_back(int(hdr->idFrom), int(hdr->code));
    // The code tells which larger structure starts with this header, so it is checked before the
    // cast. TVN_SELCHANGEDW arrives after TVN_SELCHANGINGW and overwrites it, so an accepted
    // change leaves the later record here.
    if (hdr->code == TVN_SELCHANGINGW || hdr->code == TVN_SELCHANGEDW)
        g_heard.tree = *reinterpret_cast<const NMTREEVIEWW*>(hdr);
    if (hdr->code == LVN_ITEMCHANGED)
        g_heard.changes.push_back(*reinterpret_cast<const NMLISTVIEW*>(hdr));
    if (hdr->code == UDN_DELTAPOS)
        g_heard.deltas.push_back(*reinterpret_cast<const NMUPDOWN*>(hdr));
    if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK)
        g_heard.activated = *reinterpret_cast<const NMITEMACTIVATE*>(hdr);
}

// The grey selection an old-style list draws itself: every row asked for, the selected one
// given its colours.
LRESULT customDraw(NMHDR* hdr) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    g_heard.drawStages.push_back(cd->nmcd.dwDrawStage);
    // Asking for item drawing here is what makes the list send CDDS_ITEMPREPAINT for its rows.
    // With the default answer the branch below would not be reached.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    // The colours go into the sender's own record, which the list reads again after the answer.
    // Rows that are not selected keep the colours they came with.
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (cd->nmcd.uItemState & CDIS_SELECTED)) {
        cd->clrText = 0;
        // A COLORREF keeps red in its low byte: 0xC8D0D4 is red 0xD4 = 212, green 0xD0 = 208, blue
        // 0xC8 = 200, the RGB(212, 208, 200) that the custom draw test looks for.
        cd->clrTextBk = 0xC8D0D4;
    }
    return CDRF_DODEFAULT;
}

// Notes the row asked about even when there is no tip to give, so a test can see the question by
// itself.
void answerTip(NMHDR* hdr) {
    auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(hdr);
    g_heard.tipItem = tip->iItem;
    // cchTextMax counts the terminator, so it must exceed the length: a tip of 15 characters needs
    // room for 16, and size() + 1 characters are copied. A tip that does not fit is not cut short,
    // the buffer is just left as it came.
    if (!g_heard.tip.empty() && tip->cchTextMax > int(g_heard.tip.size()))
        std::copy(g_heard.tip.c_str(), g_heard.tip.c_str() + g_heard.tip.size() + 1, tip->pszText);
}

// The parent side of the tests. A dialog procedure's return value says only whether a message was
// handled; the result a control sees for WM_NOTIFY travels through DWLP_MSGRESULT.
INT_PTR CALLBACK listenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // TRUE lets the dialog manager give the focus to the first control that can take it.
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        // The low word is the control's id, the high word its notification code, and lParam the
        // window that sent it. The combo test uses the last to prove that the outer control speaks
        // for its inner box.
        g_heard.commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        g_heard.commandFrom = reinterpret_cast<HWND>(lParam);
        return TRUE;
    }
    if (message == WM_VSCROLL) {
        // HIWORD yields an unsigned word, so the cast to short brings back negative positions:
        // 0xFFFF becomes -1. The up-down's range of -5 to 5 needs this.
        g_heard.scrolls.emplace_back(LOWORD(wParam), short(HIWORD(wParam)));
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Logged before any answer is looked up, so a change the parent refuses still shows in the
    // notes.
    remember(hdr);
    if (hdr->code == NM_CUSTOMDRAW && g_heard.customDraw) {
        // customDraw runs first, as an argument, and its result is stored just before returning
        // TRUE. Returning the CDRF_ value itself would only say that the message was handled.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, customDraw(hdr));
        return TRUE;
    }
    // No return here: the filled buffer is the reply, and the lookup below still decides whether
    // the message counts as handled.
    if (hdr->code == LVN_GETINFOTIPW)
        answerTip(hdr);
    // Notification codes are unsigned numbers near the top of the range, so the cast makes them
    // negative: NM_CLICK becomes -2. Tests must cast in the same way when they set an answer or
    // the key will not match.
    auto answer = g_heard.answers.find(int(hdr->code));
    if (answer == g_heard.answers.end())
        return FALSE;
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer->second);
    return TRUE;
}

// Builds the dialog in memory, so the tests need no resource file. Positions are in dialog units,
// which are scaled by the font, and so the tests ask the controls for their rectangles instead of
// assuming pixels.
std::vector<BYTE> controlsTemplate() {
    DialogTemplateWriter::Header h;
    // DS_SETFONT announces that a point size and a face name follow in the template, which is why
    // both are set below.
    h.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
    h.cx = 240;
    h.cy = 180;
    h.title = L"Common controls";
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    DialogTemplateWriter w(h);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    w.addItem(child, 0, RECT{7, 7, 117, 70}, kTab, WC_TABCONTROLW, L"");
    // TVS_SHOWSELALWAYS keeps the tree's selection drawn without the focus. The list below has no
    // such style, and the custom draw test depends on that difference.
    const DWORD tree = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    w.addItem(child | WS_BORDER | tree, 0, RECT{127, 7, 233, 70}, kTree, WC_TREEVIEWW, L"");
    // LVS_SINGLESEL is why selecting one row drops another. LVS_SHAREIMAGELISTS leaves an image
    // list with whoever made it, so the tests destroy theirs themselves.
    const DWORD list = LVS_REPORT | LVS_SINGLESEL | LVS_SHAREIMAGELISTS;
    w.addItem(child | WS_BORDER | list, 0, RECT{7, 80, 117, 150}, kList, WC_LISTVIEWW, L"");
    return w.bytes();
}

// Base of the other fixtures, which call its SetUp first and then add their own control to
// dialog_.
class ControlsCommonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Cleared before the dialog exists as well as after: answers left from an earlier test
        // would otherwise reply to the messages that creation sends.
        g_heard = Heard{};
        tmpl_ = controlsTemplate();
        dialog_ = CreateDialogIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl_.data()), nullptr, listenProc, 0);
        // A failure here skips the test body, yet TearDown still runs; DestroyWindow then merely
        // fails on the null handle.
        ASSERT_NE(dialog_, nullptr);
        // Drops what creating the controls made the dialog hear.
        g_heard = Heard{};
    }
    // Destroying the dialog destroys its child windows too, including those a test created in it.
    void TearDown() override { DestroyWindow(dialog_); }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }
    platform::testing::TempRoot root_;
    std::vector<BYTE> tmpl_;
    HWND dialog_ = nullptr;
};

// Reads one pixel of a dialog picture at a point given in a control's client coordinates. The
// point must fall inside the picture, and the dialog must not have moved since the picture was
// taken.
COLORREF pixelAt(const std::vector<uint32_t>& px, LONG width, HWND dialog, HWND control,
                 POINT client) {
    // First step: from the control's client area to the dialog's. Point (10, 10) in a control at
    // (200, 140) becomes (210, 150).
    MapWindowPoints(control, dialog, &client, 1);
    // The picture holds the whole window: the client area starts after the frame.
    RECT window{};
    GetWindowRect(dialog, &window);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    // Second step: add the offset of the client area from the window's corner. With a frame of 3
    // and a frame plus caption of 22, (210, 150) becomes (213, 172).
    const LONG x = client.x + origin.x - window.left, y = client.y + origin.y - window.top;
    // Rows lie top down, one after another, with width pixels each. A pixel is 0xRRGGBB, while a
    // COLORREF has red lowest, so the channels are taken apart and put together again by RGB.
    const uint32_t p = px[size_t(y * width + x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// ---- tab control ----

void addTabs(HWND tab, std::initializer_list<const wchar_t*> texts) {
    for (const wchar_t* t : texts) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The structure's pointer is not const because reading an item uses it as a buffer.
        // Inserting only reads the text.
        item.pszText = const_cast<wchar_t*>(t);
        // The current count is the index after the last tab, so each tab is appended and the texts
        // keep their order.
        SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0),
                     reinterpret_cast<LPARAM>(&item));
    }
}

// In the tab control's client coordinates, ready for a click. If the message fills nothing in, the
// rectangle stays all zero.
RECT tabRect(HWND tab, int index) {
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Halves in whole pixels. An empty rectangle gives (0, 0), so clicking the centre of something
// hidden would hit the control's top left corner instead.
POINT centreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(ControlsCommonTest, TabSetCurSelIsSilentWhileAUsersClickIsAnnounced) {
    HWND tab = item(kTab);
    addTabs(tab, {L"General", L"Paper", L"Finishing"});
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 2, 0), 0);  // the previous tab
    // With three tabs, index 7 does not exist: the answer is -1 and tab 2 stays current, as the
    // next line checks.
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(g_heard.notes.empty());

    // Tab 2 is current, so a click on tab 1 is a true change and has something to announce.
    platform::testing::click(tab, centreOf(tabRect(tab, 1)));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    // Order matters: TCN_SELCHANGING asks before the change, TCN_SELCHANGE reports it after.
    // Comparing the whole vector also rules out further notes.
    const std::vector<std::pair<int, int>> announced = {{kTab, int(TCN_SELCHANGING)},
                                                        {kTab, int(TCN_SELCHANGE)}};
    EXPECT_EQ(g_heard.notes, announced);

    // A parent answering TCN_SELCHANGING with TRUE keeps the tab.
    g_heard = Heard{};
    // Set after the reset above, which would have wiped it.
    g_heard.answers[int(TCN_SELCHANGING)] = TRUE;
    platform::testing::click(tab, centreOf(tabRect(tab, 0)));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    // The question alone is heard. A TCN_SELCHANGE here would mean that the refusal came too late.
    EXPECT_EQ(g_heard.notes, (std::vector<std::pair<int, int>>{{kTab, int(TCN_SELCHANGING)}}));

    // The arrow keys pick the neighbour as a click does.
    g_heard = Heard{};
    // The reset above also removed the refusal, so the key may move the selection from tab 1 to
    // its right neighbour, 2.
    platform::testing::pressKey(VK_RIGHT);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(g_heard.notes, announced);
}

TEST_F(ControlsCommonTest, TabItemsAdjustRectAndDeleteAll) {
    HWND tab = item(kTab);
    addTabs(tab, {L"One", L"Two"});
    WCHAR text[8] = {};
    TCITEMW got{};
    got.mask = TCIF_TEXT;
    got.pszText = text;
    // Four characters hold the three letters of "Two" and the terminator, the tightest limit that
    // still returns the text whole, although the buffer has room for eight.
    got.cchTextMax = 4;
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&got)));
    EXPECT_STREQ(text, L"Two");
    EXPECT_LT(tabRect(tab, 0).right, tabRect(tab, 1).right);

    // FALSE: the window rectangle to the display area inside it; TRUE turns it back.
    RECT client{};
    GetClientRect(tab, &client);
    RECT area = client;
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GT(area.left, client.left);
    EXPECT_GE(area.top, tabRect(tab, 0).bottom);
    EXPECT_LT(area.right, client.right);
    EXPECT_LT(area.bottom, client.bottom);
    // The grown rectangle must match the original on all four sides, which shows that both
    // directions use the same margins and tab height.
    SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.left, client.left);
    EXPECT_EQ(area.top, client.top);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, client.bottom);

    EXPECT_TRUE(SendMessageW(tab, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 0);
    // With no tabs left there is no selection. The first tab added afterwards becomes current by
    // itself, and the last check shows that none of this is announced.
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
    addTabs(tab, {L"Again"});
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(g_heard.notes.empty());
}

// ---- tree view ----

HTREEITEM addNode(HWND tree, HTREEITEM parent, const wchar_t* text, LPARAM param = 0) {
    // Returns the new node's handle, or null when the parent is not a node of the tree. TVI_LAST
    // makes siblings keep the order in which they are added.
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    // The mask decides which fields count: without TVIF_PARAM the lParam would be ignored, and the
    // selection records could not be told apart by it.
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<wchar_t*>(text);
    is.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
}

// Asks for a node by its relation to another. The start node stays null for the relations that
// belong to the whole tree, such as TVGN_ROOT, TVGN_CARET and TVGN_FIRSTVISIBLE.
HTREEITEM next(HWND tree, UINT how, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

// Gives "?" when the item cannot be read, so a bad handle differs from a node with empty text. The
// limit of 64 includes the terminator.
std::wstring nodeText(HWND tree, HTREEITEM node) {
    WCHAR text[64] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = text;
    item.cchTextMax = 64;
    return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? text : L"?";
}

// TVM_GETITEMRECT uses one buffer both ways, so the handle's bytes are laid over the start of the
// RECT. TRUE asks for the text's rectangle instead of the whole row, which puts its centre on the
// label. A node that is not shown yields an empty rectangle.
RECT nodeRect(HWND tree, HTREEITEM node) {
    RECT r{};
    std::memcpy(&r, &node, sizeof node);  // the item goes in, the rectangle comes out
    return SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)) ? r : RECT{};
}

TEST_F(ControlsCommonTest, TreeKeepsTheOrderOfAddingAndScrollsToAFirstVisibleNode) {
    HWND tree = item(kTree);
    HTREEITEM first = addNode(tree, TVI_ROOT, L"First");
    HTREEITEM second = addNode(tree, TVI_ROOT, L"Second");
    for (int i = 0; i < 8; ++i)
        addNode(tree, first, (L"child " + std::to_wstring(i)).c_str());
    HTREEITEM under = addNode(tree, nullptr, L"Also a root");  // null is the root too
    // 0x77 is no handle this tree gave out. The insertion must fail and leave the count alone.
    EXPECT_EQ(addNode(tree, reinterpret_cast<HTREEITEM>(0x77), L"nowhere"), nullptr);
    // Two roots, eight children and the third root make 2 + 8 + 1 = 11; the refused node is not
    // among them.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(next(tree, TVGN_ROOT), first);
    EXPECT_EQ(next(tree, TVGN_NEXT, first), second);
    EXPECT_EQ(next(tree, TVGN_NEXT, second), under);
    EXPECT_EQ(nodeText(tree, next(tree, TVGN_CHILD, first)), L"child 0");

    // Collapsed, the children are not rows; expanded, they come before the second root.
    EXPECT_EQ(next(tree, TVGN_NEXTVISIBLE, first), second);
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first)));
    EXPECT_EQ(nodeText(tree, next(tree, TVGN_NEXTVISIBLE, first)), L"child 0");
    // Gives the second root enough rows beneath it. With too few, the scroll range would end
    // before that root reached the top of the window.
    for (int i = 0; i < 6; ++i)
        addNode(tree, second, L"more");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(second));
    // Scrolled so that the second root is the first visible row.
    EXPECT_TRUE(
        SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(second)));
    EXPECT_EQ(next(tree, TVGN_FIRSTVISIBLE), second);
    EXPECT_EQ(nodeRect(tree, second).top, 0);
    EXPECT_EQ(next(tree, TVGN_CARET), nullptr);  // scrolling selects nothing
    EXPECT_TRUE(g_heard.notes.empty());

    // Deleting TVI_ROOT empties the tree. The checks that follow make sure that no stale first
    // visible node survives and that a new node takes that place.
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(next(tree, TVGN_ROOT), nullptr);
    EXPECT_EQ(next(tree, TVGN_FIRSTVISIBLE), nullptr);
    HTREEITEM fresh = addNode(tree, TVI_ROOT, L"Fresh");
    EXPECT_EQ(next(tree, TVGN_FIRSTVISIBLE), fresh);
}

TEST_F(ControlsCommonTest, TreeAnnouncesTheUsersSelectionWithItsItems) {
    HWND tree = item(kTree);
    // The values 10 to 12 mark the nodes, so that a logged record can be matched by lParam as well
    // as by handle.
    HTREEITEM paper = addNode(tree, TVI_ROOT, L"Paper", 10);
    HTREEITEM size = addNode(tree, paper, L"Size", 11);
    HTREEITEM source = addNode(tree, paper, L"Source", 12);
    // The children need to be shown before nodeRect can give a place to click.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));

    SetFocus(tree);
    // Cleared after the focus is set, so that notes caused by the focus change do not come before
    // the two expected from the click.
    g_heard = Heard{};
    platform::testing::click(tree, centreOf(nodeRect(tree, size)));
    EXPECT_EQ(next(tree, TVGN_CARET), size);
    // At least two, because a click may bring other notes as well. Only the first two are fixed,
    // and the indexing below needs them to exist.
    ASSERT_GE(g_heard.notes.size(), 2u);
    EXPECT_EQ(g_heard.notes[0], std::make_pair(kTree, int(TVN_SELCHANGINGW)));
    EXPECT_EQ(g_heard.notes[1], std::make_pair(kTree, int(TVN_SELCHANGEDW)));
    EXPECT_EQ(g_heard.tree.action, TVC_BYMOUSE);
    EXPECT_EQ(g_heard.tree.itemNew.hItem, size);
    EXPECT_EQ(g_heard.tree.itemNew.lParam, 11);
    // Nothing was selected before the click, so the old item is null.
    EXPECT_EQ(g_heard.tree.itemOld.hItem, nullptr);

    // The keyboard moves the caret; a parent refusing the change keeps it.
    platform::testing::pressKey(VK_DOWN);
    EXPECT_EQ(next(tree, TVGN_CARET), source);
    EXPECT_EQ(g_heard.tree.action, TVC_BYKEYBOARD);
    EXPECT_EQ(g_heard.tree.itemOld.lParam, 11);
    g_heard.answers[int(TVN_SELCHANGINGW)] = TRUE;
    platform::testing::pressKey(VK_UP);
    EXPECT_EQ(next(tree, TVGN_CARET), source);
    // The refusal has to go before the collapse, which itself moves the caret and must be free to
    // do so.
    g_heard.answers.clear();

    // Collapsing the parent of the caret moves the caret to it.
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(paper));
    EXPECT_EQ(next(tree, TVGN_CARET), paper);
    EXPECT_EQ(nodeRect(tree, size).bottom, 0);  // hidden: no rectangle
}

TEST_F(ControlsCommonTest, AWindowBelowTheTabInItsDisplayAreaStaysInView) {
    HWND tab = item(kTab);
    addTabs(tab, {L"General"});
    RECT area{};
    GetClientRect(tab, &area);
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // Treats the RECT as two points, top left and bottom right, and converts both from the tab's
    // client area to the dialog's, where the new window's position is counted from.
    MapWindowPoints(tab, dialog_, reinterpret_cast<POINT*>(&area), 2);
    // A sub-screen's viewport goes after the tab in z-order, that is below it.
    HWND page = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, dialog_, nullptr,
                                nullptr, nullptr);
    // The second argument names the window to be placed after, so the page ends up directly below
    // the tab. Position and size are left alone by the flags.
    SetWindowPos(page, tab, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(page, GW_HWNDPREV), tab);
    LONG width = 0, height = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    // The edit is empty, so (10, 10) shows its background. Had the tab painted over the window
    // below it, button face would be found here.
    EXPECT_EQ(pixelAt(px, width, dialog_, page, POINT{10, 10}), GetSysColor(COLOR_WINDOW));
}

// ---- list view ----

void addColumn(HWND list, int index, const wchar_t* title, int width) {
    LVCOLUMNW col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = LVCFMT_LEFT;
    col.cx = width;
    col.pszText = const_cast<wchar_t*>(title);
    // Ties the column to the sub-item of the same number, so text set for sub-item 1 appears in
    // column 1.
    col.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(index), reinterpret_cast<LPARAM>(&col));
}

// Appends a row and returns its index. Two messages are needed, because inserting creates sub-item
// 0 alone and the second column's text has to be set on the existing row.
int addRow(HWND list, const wchar_t* text, const wchar_t* second, LPARAM param) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<wchar_t*>(text);
    // Says outright that the row has no picture: 0 would mean the first image of the list.
    item.iImage = -1;
    item.lParam = param;
    const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW sub{};
    sub.mask = LVIF_TEXT;
    sub.iItem = at;
    sub.iSubItem = 1;
    sub.pszText = const_cast<wchar_t*>(second);
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&sub));
    return at;
}

// The rectangle's left field carries the wanted part in and is overwritten by the result. The
// default part, LVIR_BOUNDS, takes in the whole row.
RECT rowBounds(HWND list, int index, int part = LVIR_BOUNDS) {
    RECT r{};
    r.left = part;
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// The row travels in wParam and the column in the structure. The zeroed buffer makes a cell that
// does not exist read as empty text.
std::wstring cellText(HWND list, int index, int sub) {
    WCHAR text[64] = {};
    LVITEMW item{};
    item.iSubItem = sub;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

// Adds to the dialog's list two columns and three rows whose lParam is 100 plus the index, so a
// record's lParam tells its row.
class ListViewTest : public ControlsCommonTest {
  protected:
    void SetUp() override {
        ControlsCommonTest::SetUp();
        list_ = item(kList);
        // An ASSERT in the base SetUp leaves that function alone, not this one, so the handle is
        // checked again before it is used.
        ASSERT_NE(list_, nullptr);
        addColumn(list_, 0, L"Name", 80);
        addColumn(list_, 1, L"Size", 60);
        addRow(list_, L"Letter", L"8.5 x 11", 100);
        addRow(list_, L"A4", L"210 x 297", 101);
        addRow(list_, L"A3", L"297 x 420", 102);
        // Filling the list can bring notifications of its own, and the tests count from zero.
        g_heard = Heard{};
    }
    // Selects a row by message, as a program would. Both bits are in the mask, so selection and
    // focus change in one step and yield one LVN_ITEMCHANGED record, not two.
    void select(int index) {
        LVITEMW state{};
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list_, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&state));
    }
    HWND list_ = nullptr;
};

TEST_F(ListViewTest, ItemChangedCarriesTheChangeAndTheSingleSelectionDropsTheOldRow) {
    select(1);
    ASSERT_EQ(g_heard.changes.size(), 1u);
    EXPECT_EQ(g_heard.notes.front(), std::make_pair(kList, int(LVN_ITEMCHANGING)));
    // Refers into g_heard.changes, so it must not be used after the reset further down.
    const NMLISTVIEW& first = g_heard.changes[0];
    EXPECT_EQ(first.hdr.hwndFrom, list_);
    EXPECT_EQ(first.iItem, 1);
    EXPECT_EQ(first.uChanged, LVIF_STATE);
    EXPECT_EQ(first.uNewState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(first.uOldState, 0u);
    EXPECT_EQ(first.lParam, 101);
    // Starting from -1 makes the search begin at the first row.
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);

    // A click on the third row: the second loses selection and focus, then the third gains.
    g_heard = Heard{};
    const RECT third = rowBounds(list_, 2);
    platform::testing::click(list_, POINT{third.left + 5, (third.top + third.bottom) / 2});
    // One record for the row that loses its state and one for the row that gains it, each with
    // both bits together.
    ASSERT_EQ(g_heard.changes.size(), 2u);
    EXPECT_EQ(g_heard.changes[0].iItem, 1);
    EXPECT_EQ(g_heard.changes[0].uOldState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(g_heard.changes[0].uNewState, 0u);
    EXPECT_EQ(g_heard.changes[1].iItem, 2);
    EXPECT_EQ(g_heard.changes[1].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(g_heard.activated.iItem, 2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2);
    // The search starts after the given row, so from row 2, the last, nothing more is found. This
    // also shows that row 2 is the last selected one.
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    // Clicking it again changes nothing, so nothing is announced.
    g_heard = Heard{};
    platform::testing::click(list_, POINT{third.left + 5, (third.top + third.bottom) / 2});
    EXPECT_TRUE(g_heard.changes.empty());

    // A parent refusing the change keeps the state; a double click names its row.
    g_heard.answers[int(LVN_ITEMCHANGING)] = TRUE;
    select(0);
    // Row 0 was asked to be selected and the parent said TRUE to LVN_ITEMCHANGING, so its state
    // must be as before.
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
    g_heard = Heard{};
    platform::testing::doubleClick(list_);  // the middle: below the rows
    EXPECT_EQ(g_heard.notes.back(), std::make_pair(kList, int(NM_DBLCLK)));
    // No row lies under the pointer, so the record carries -1.
    EXPECT_EQ(g_heard.activated.iItem, -1);
}

TEST_F(ListViewTest, RowsColumnsAndStylesRoundTrip) {
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(cellText(list_, 1, 0), L"A4");
    EXPECT_EQ(cellText(list_, 1, 1), L"210 x 297");
    // There is no column 5, and the cell reads as empty.
    EXPECT_EQ(cellText(list_, 1, 5), L"");
    LVITEMW text{};
    text.iSubItem = 1;
    text.pszText = const_cast<wchar_t*>(L"8.27 x 11.7");
    EXPECT_TRUE(SendMessageW(list_, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&text)));
    EXPECT_EQ(cellText(list_, 1, 1), L"8.27 x 11.7");
    LVITEMW got{};
    got.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
    got.iItem = 2;
    // Limits the answer to the selected bit, so a focus bit on the row could not disturb the
    // comparison with 0.
    got.stateMask = LVIS_SELECTED;
    ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.lParam, 102);
    EXPECT_EQ(got.iImage, -1);
    EXPECT_EQ(got.state, 0u);
    LVCOLUMNW col{};
    WCHAR title[16] = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = title;
    col.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(list_, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(title, L"Size");
    EXPECT_EQ(col.cx, 60);

    // A row's bounds span the columns; rows follow one another.
    const RECT first = rowBounds(list_, 0), second = rowBounds(list_, 1);
    // The column widths added up: 80 + 60 = 140.
    EXPECT_EQ(first.right - first.left, 140);
    EXPECT_EQ(second.top, first.bottom);

    // The extended style: mask 0 changes every bit; the old style is answered.
    const DWORD ex = LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT;
    EXPECT_EQ(SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex), 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LRESULT(ex));
    // Pins the sum of the four flags: 0x10000 + 0x4000 + 0x400 + 0x20 = 0x14420.
    EXPECT_EQ(DWORD(ex), 0x14420u);

    // The image lists: the previous one answered; the icon spacing likewise.
    HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    EXPECT_EQ(SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons)),
              0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_SMALL, 0),
              reinterpret_cast<LRESULT>(icons));
    // The small and the normal image list are separate slots, so setting one leaves the other
    // empty.
    EXPECT_EQ(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
    // Width in the low word, height in the high one. This call's own answer is not checked, since
    // it is the control's default; the next call must return the 93 by 100 set here.
    SendMessageW(list_, LVM_SETICONSPACING, 0, MAKELONG(93, 100));
    EXPECT_EQ(SendMessageW(list_, LVM_SETICONSPACING, 0, MAKELONG(50, 60)), MAKELONG(93, 100));

    // A view style set after creation takes effect: icons sit in cells of the spacing.
    SetWindowLongPtrW(list_, GWL_STYLE,
                      (GetWindowLongPtrW(list_, GWL_STYLE) & ~LONG_PTR(LVS_TYPEMASK)) | LVS_ICON);
    // In icon view the cells run from left to right, so row 1 sits one cell in: 1 x 50 = 50, with
    // a cell of 50 by 60 pixels.
    const RECT cell = rowBounds(list_, 1);
    EXPECT_EQ(cell.left, 50);
    EXPECT_EQ(cell.right - cell.left, 50);
    EXPECT_EQ(cell.bottom - cell.top, 60);

    EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
    // The rows above the gap move down by one, so "A4" is now row 0.
    EXPECT_EQ(cellText(list_, 0, 0), L"A4");
    EXPECT_TRUE(SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_FALSE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
    DestroyWindow(list_);  // LVS_SHAREIMAGELISTS: the list stays the caller's
    EXPECT_TRUE(ImageList_Destroy(icons));
}

TEST_F(ListViewTest, EnsureVisibleScrollsAndTipsAreAskedOfTheParent) {
    for (int i = 0; i < 10; ++i)
        addRow(list_, L"More", L"", 200 + i);
    EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), 0);
    // Row 12 is the last of 3 + 10 = 13 rows.
    EXPECT_TRUE(SendMessageW(list_, LVM_ENSUREVISIBLE, 12, FALSE));
    const int top = int(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0));
    EXPECT_GT(top, 0);
    // The list scrolls just far enough to make row 12 the bottom one. With 5 rows to a page, for
    // instance, the top would be 8 and rows 8 to 12 would show.
    EXPECT_EQ(top + SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0), 13);
    SetFocus(list_);
    // 120 is one notch of a mouse wheel, and a positive turn goes towards the top.
    platform::testing::turnWheel(list_, 120);  // up three rows
    EXPECT_EQ(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0), top - 3);

    // Resting on a row asks for its tip, once per row, only with LVS_EX_INFOTIP.
    SendMessageW(list_, LVM_ENSUREVISIBLE, 0, FALSE);
    const RECT row = rowBounds(list_, 1);
    const LPARAM at = MAKELPARAM(row.left + 5, row.top + 3);
    SendMessageW(list_, WM_MOUSEMOVE, 0, at);
    // Still the starting value: without the extended style the parent is not asked.
    EXPECT_EQ(g_heard.tipItem, -2);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    g_heard.tip = L"Size:\n210 x 297";
    SendMessageW(list_, WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(g_heard.tipItem, 1);
    // Put back to -2 so that a second question would show. The next move goes one pixel to the
    // right and stays on the same row, so none may come.
    g_heard.tipItem = -2;
    SendMessageW(list_, WM_MOUSEMOVE, 0, MAKELPARAM(row.left + 6, row.top + 3));
    EXPECT_EQ(g_heard.tipItem, -2);
}

// ---- pictures ----

TEST_F(ControlsCommonTest, APictureShowsEachControlTheSameOnEveryRun) {
    HWND tab = item(kTab), tree = item(kTree);
    addTabs(tab, {L"General", L"Paper"});
    HTREEITEM paper = addNode(tree, TVI_ROOT, L"Paper");
    HTREEITEM size = addNode(tree, paper, L"Size");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
    SetFocus(tree);
    // Selected after the focus has been set, because the highlight colour checked below belongs to
    // a focused tree.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(size));

    std::vector<uint8_t> first, second;
    // Two captures of one unchanged dialog have to agree byte for byte, or comparing pictures
    // would prove nothing.
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, first));
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, second));
    EXPECT_EQ(first, second);

    LONG width = 0, height = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    // The focused tree's selected row is highlighted just after its text's left edge.
    const RECT row = nodeRect(tree, size);
    EXPECT_EQ(pixelAt(px, width, dialog_, tree, POINT{row.left + 1, row.top + 2}),
              GetSysColor(COLOR_HIGHLIGHT));
    // Five pixels past the label the background shows again: the highlight covers the text, not
    // the full row.
    EXPECT_EQ(pixelAt(px, width, dialog_, tree, POINT{row.right + 5, row.top + 2}),
              GetSysColor(COLOR_WINDOW));
    // The tab body is button face; the current tab's top edge is its light line.
    RECT body{};
    GetClientRect(tab, &body);
    EXPECT_EQ(pixelAt(px, width, dialog_, tab, POINT{body.right / 2, body.bottom / 2}),
              GetSysColor(COLOR_BTNFACE));
    const RECT current = tabRect(tab, 0);
    // The first tab was never left, so it is the current one. The point is the middle of its top
    // row of pixels, at y = 0.
    EXPECT_EQ(pixelAt(px, width, dialog_, tab, POINT{(current.left + current.right) / 2, 0}),
              GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(ListViewTest, CustomDrawAnsweredThroughTheDialogResultColoursTheSelectedRow) {
    select(1);
    SetFocus(item(kTree));  // unfocused, and without LVS_SHOWSELALWAYS
    LONG width = 0, height = 0;
    std::vector<uint32_t> px;
    // Asks for the label's part, so the sample point just inside its corner hits the row's
    // background and not an icon's space.
    const RECT label = rowBounds(list_, 1, LVIR_LABEL);
    const POINT inside{label.left + 1, label.top + 2};
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    EXPECT_EQ(pixelAt(px, width, dialog_, list_, inside), GetSysColor(COLOR_WINDOW));
    EXPECT_TRUE(g_heard.drawStages.empty() ||
                g_heard.drawStages == std::vector<DWORD>{CDDS_PREPAINT});

    g_heard.customDraw = true;
    // Forgets earlier paints, so the stages compared below belong to the next one.
    g_heard.drawStages.clear();
    // Nothing about the list itself changed, so it has to be told to paint again before the
    // parent's new answers can show.
    InvalidateRect(list_, nullptr, TRUE);
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    // One stage for the list as a whole, then one for each of its three rows. A second paint would
    // add more and fail the comparison.
    const std::vector<DWORD> stages = {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT,
                                       CDDS_ITEMPREPAINT};
    EXPECT_EQ(g_heard.drawStages, stages);
    EXPECT_EQ(pixelAt(px, width, dialog_, list_, inside), RGB(212, 208, 200));
    const RECT other = rowBounds(list_, 2, LVIR_LABEL);
    // Row 2 was asked about too but is not selected, so it keeps the window colour.
    EXPECT_EQ(pixelAt(px, width, dialog_, list_, POINT{other.left + 1, other.top + 2}),
              GetSysColor(COLOR_WINDOW));

    // Focused, the selection is the highlight whatever the parent answered.
    SetFocus(list_);
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    // The parent still answers with grey, since customDraw stays set. With the focus, the list's
    // own highlight wins.
    EXPECT_EQ(pixelAt(px, width, dialog_, list_, inside), GetSysColor(COLOR_HIGHLIGHT));
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, first));
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, second));
    EXPECT_EQ(first, second);
}

// ---- up-down ----

class UpDownTest : public ControlsCommonTest {
  protected:
    void SetUp() override {
        ControlsCommonTest::SetUp();
        // As a spin box is made: the buddy first, then the control over the same rectangle.
        buddy_ =
            CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                            250, 100, 21, dialog_, reinterpret_cast<HMENU>(410), nullptr, nullptr);
        upDown_ =
            CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, UPDOWN_CLASSW, L"",
                            WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 10,
                            250, 100, 21, dialog_, reinterpret_cast<HMENU>(411), nullptr, nullptr);
        ASSERT_NE(upDown_, nullptr);
        // Answers the previous buddy, of which there is none yet. Setting the buddy is also what
        // moves the control to the edit's right edge and narrows the edit.
        EXPECT_EQ(SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy_), 0), 0);
        // The low end goes in wParam and the high end in lParam. The position starts at 0, inside
        // the range, as the first click's record shows.
        SendMessageW(upDown_, UDM_SETRANGE32, WPARAM(-5), 5);
        g_heard = Heard{};
    }
    // Brings a window's outer rectangle from the screen into the dialog's client coordinates, as
    // two points, so that the control and its buddy can be compared with the positions they were
    // created at.
    RECT inDialog(HWND h) const {
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    int pos() const { return int(SendMessageW(upDown_, UDM_GETPOS32, 0, 0)); }
    // Two pixels from the top lies in the upper arrow, and two from the bottom, in clickDown, in
    // the lower one. The x of 5 is within the 17 pixel wide arrows.
    void clickUp() { platform::testing::click(upDown_, POINT{5, 2}); }
    void clickDown() { platform::testing::click(upDown_, POINT{5, clientRectOf().bottom - 2}); }
    RECT clientRectOf() const {
        RECT r{};
        GetClientRect(upDown_, &r);
        return r;
    }
    HWND buddy_ = nullptr, upDown_ = nullptr;
};

TEST_F(UpDownTest, AlignRightSitsOnTheBuddysRightEdgeAndNarrowsIt) {
    const RECT control = inDialog(upDown_), buddy = inDialog(buddy_);
    // The pair was created at x = 10 with a width of 100, so its right edge is 110. The control
    // takes 23 of that, from 87 to 110, and the buddy keeps 10 to 87.
    EXPECT_EQ(control.right, 110);
    EXPECT_EQ(control.right - control.left, 17 + 2 * 3);  // the arrows and the frame
    EXPECT_EQ(buddy.left, 10);
    EXPECT_EQ(buddy.right, control.left);
    EXPECT_EQ(control.top, buddy.top);
    EXPECT_EQ(control.bottom, buddy.bottom);
    EXPECT_EQ(SendMessageW(upDown_, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(buddy_));
}

TEST_F(UpDownTest, DeltaPosAnsweredZeroMovesAndNonzeroKeeps) {
    clickUp();
    ASSERT_EQ(g_heard.deltas.size(), 1u);
    EXPECT_EQ(g_heard.deltas[0].hdr.idFrom, 411u);
    // The record holds the position before the step and the change proposed, so 0 and 1 lead to
    // position 1.
    EXPECT_EQ(g_heard.deltas[0].iPos, 0);
    EXPECT_EQ(g_heard.deltas[0].iDelta, 1);
    EXPECT_EQ(pos(), 1);
    // An accepted step sends the parent two WM_VSCROLL messages, the new position and then the end
    // of scrolling, both with the new value.
    const std::vector<std::pair<int, int>> reported = {{SB_THUMBPOSITION, 1}, {SB_ENDSCROLL, 1}};
    EXPECT_EQ(g_heard.scrolls, reported);

    // Any nonzero answer to UDN_DELTAPOS cancels the step, and the next checks show that the
    // parent is asked but nothing is moved or reported.
    g_heard.answers[int(UDN_DELTAPOS)] = 1;
    clickDown();
    EXPECT_EQ(g_heard.deltas.back().iDelta, -1);
    EXPECT_EQ(pos(), 1);
    EXPECT_EQ(g_heard.scrolls, reported);  // kept: nothing moved
    g_heard.answers.clear();

    // At the bound the parent is still asked; the position stays.
    EXPECT_EQ(SendMessageW(upDown_, UDM_SETPOS32, 0, 9), 1);  // clamped, the old one answered
    EXPECT_EQ(pos(), 5);
    g_heard.deltas.clear();
    clickUp();
    ASSERT_EQ(g_heard.deltas.size(), 1u);
    EXPECT_EQ(g_heard.deltas[0].iPos, 5);
    EXPECT_EQ(pos(), 5);

    // A reversed range: the up arrow still moves towards the high end, so it lowers.
    SendMessageW(upDown_, UDM_SETRANGE32, 10, 0);
    int low = 0, high = 0;
    SendMessageW(upDown_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 0);
    clickUp();
    EXPECT_EQ(g_heard.deltas.back().iDelta, -1);
    EXPECT_EQ(pos(), 4);
}

TEST_F(UpDownTest, TheBuddysArrowKeysStepIt) {
    // The click gives the edit the focus. UDS_ARROWKEYS lets the up-down catch the arrows sent to
    // its buddy: +1, +1, -1 from 0 ends at 1, with the parent asked each time.
    platform::testing::click(buddy_);
    platform::testing::pressKey(VK_UP);
    platform::testing::pressKey(VK_UP);
    platform::testing::pressKey(VK_DOWN);
    ASSERT_EQ(g_heard.deltas.size(), 3u);
    EXPECT_EQ(pos(), 1);
    // Other keys still reach the edit.
    platform::testing::typeText(L"7");
    WCHAR text[8] = {};
    GetWindowTextW(buddy_, text, 8);
    // The steps left the edit's text alone, as the control has no UDS_SETBUDDYINT, so the typed
    // digit stands by itself.
    EXPECT_STREQ(text, L"7");
    // Destroyed, the control gives the buddy its own procedure back.
    const LONG_PTR subclassed = GetWindowLongPtrW(buddy_, GWLP_WNDPROC);
    DestroyWindow(upDown_);
    EXPECT_NE(GetWindowLongPtrW(buddy_, GWLP_WNDPROC), subclassed);
    platform::testing::pressKey(VK_UP);
    // The key now goes to a plain edit, and the parent hears of no fourth step.
    EXPECT_EQ(g_heard.deltas.size(), 3u);
}

// ---- extended combo box ----

constexpr COLORREF kIconInk = RGB(0, 128, 0), kIconKey = RGB(255, 0, 255);

// A 16 x 16 icon: a key-coloured frame around green.
HBITMAP greenIcon() {
    // Columns and rows 0, 1, 14 and 15 are the key colour, which leaves 12 by 12 pixels of green.
    // The bitmap belongs to the caller, who deletes it.
    return platform::window::testing::makeBitmap(16, 16, [](int x, int y) {
        return (x < 2 || y < 2 || x > 13 || y > 13) ? kIconKey : kIconInk;
    });
}

// Adds an extended combo box to the dialog, and an image list with one icon that a test hands to
// the control when it wants pictures.
class ComboBoxExTest : public ControlsCommonTest {
  protected:
    void SetUp() override {
        ControlsCommonTest::SetUp();
        // As a drop-down list of icons is made: the height is the open list's room.
        combo_ = CreateWindowExW(
            WS_EX_NOPARENTNOTIFY, WC_COMBOBOXEXW, L"",
            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP | CBS_DROPDOWNLIST, 200, 140,
            150, 512, dialog_, reinterpret_cast<HMENU>(420), nullptr, nullptr);
        ASSERT_NE(combo_, nullptr);
        icons_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
        HBITMAP icon = greenIcon();
        // Pixels of the key colour become transparent. The image list keeps a copy, so the bitmap
        // can be deleted right after.
        ImageList_AddMasked(icons_, icon, kIconKey);
        DeleteObject(icon);
        g_heard = Heard{};
    }
    // The window goes first, because the control may use the image list for as long as it exists.
    void TearDown() override {
        ControlsCommonTest::TearDown();
        ImageList_Destroy(icons_);  // the control never owns it
    }
    LRESULT insert(int at, const wchar_t* text, int image) {
        COMBOBOXEXITEMW item{};
        // A negative image leaves the image fields out of the mask, so the control does not read
        // the -1 and the item is inserted with its text alone.
        item.mask = image < 0 ? CBEIF_TEXT : CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = at;
        item.pszText = const_cast<wchar_t*>(text);
        // The same picture for both states, so that the item looks alike when it is selected and
        // shown in the field.
        item.iImage = item.iSelectedImage = image;
        return SendMessageW(combo_, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    HWND combo_ = nullptr;
    HIMAGELIST icons_ = nullptr;
};

// Overwrites the caller's handle for each child and returns TRUE to go on, so the last child
// reported remains. With no children the handle keeps the value the caller gave it.
BOOL CALLBACK lastChild(HWND child, LPARAM out) {
    *reinterpret_cast<HWND*>(out) = child;
    return TRUE;
}

TEST_F(ComboBoxExTest, ItemsGoToTheInnerBoxAndItsNotificationsComeFromTheControl) {
    EXPECT_EQ(SendMessageW(combo_, CBEM_GETIMAGELIST, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(icons_)), 0);
    EXPECT_EQ(SendMessageW(combo_, CBEM_GETIMAGELIST, 0, 0), reinterpret_cast<LRESULT>(icons_));
    EXPECT_EQ(insert(0, L"Letter", 0), 0);
    EXPECT_EQ(insert(1, L"A4", -1), 1);
    EXPECT_EQ(insert(1, L"Legal", 0), 1);  // at its position: A4 moves down
    // "A4" is at index 2 since "Legal" took its place, so the 7 belongs to "A4". CBEM_GETITEMW
    // later reads the same value as lParam, so both sets of messages share one store.
    EXPECT_EQ(SendMessageW(combo_, CB_SETITEMDATA, 2, 7), 0);
    EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(combo_, CB_GETITEMDATA, 2, 0), 7);
    WCHAR text[16] = {};
    SendMessageW(combo_, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"A4");
    COMBOBOXEXITEMW got{};
    got.mask = CBEIF_IMAGE | CBEIF_TEXT | CBEIF_LPARAM;
    got.iItem = 2;
    got.pszText = text;
    got.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(combo_, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.iImage, -1);  // inserted with the text alone
    EXPECT_EQ(got.lParam, 7);

    // The window is a field high; its inner "ComboBox" is the last child it reports.
    RECT r{};
    GetWindowRect(combo_, &r);
    // Created 512 high, but that is the room for the open list; the closed window shrinks to its
    // field.
    EXPECT_LT(r.bottom - r.top, 40);
    HWND inner = nullptr;
    EnumChildWindows(combo_, lastChild, reinterpret_cast<LPARAM>(&inner));
    WCHAR cls[32] = {};
    GetClassNameW(inner, cls, 32);
    EXPECT_STREQ(cls, L"ComboBox");
    EXPECT_EQ(SendMessageW(combo_, CBEM_GETCOMBOCONTROL, 0, 0), reinterpret_cast<LRESULT>(inner));
    RECT outerClient{}, innerClient{};
    GetClientRect(combo_, &outerClient);
    GetClientRect(inner, &innerClient);
    EXPECT_EQ(innerClient.right, outerClient.right);  // the field fills the control

    // Set, nobody hears; chosen by the user, the parent hears CBN_SELCHANGE from the control.
    SendMessageW(combo_, CB_SETCURSEL, 0, 0);
    EXPECT_TRUE(g_heard.commands.empty());
    platform::testing::chooseItem(combo_, 2);
    EXPECT_EQ(SendMessageW(combo_, CB_GETCURSEL, 0, 0), 2);
    ASSERT_FALSE(g_heard.commands.empty());
    EXPECT_EQ(g_heard.commands.back(), std::make_pair(420, int(CBN_SELCHANGE)));
    EXPECT_EQ(g_heard.commandFrom, combo_);
    // CBN_DROPDOWN is only required to be somewhere in the log, while CBN_SELCHANGE above has to
    // be the last command.
    EXPECT_NE(std::find(g_heard.commands.begin(), g_heard.commands.end(),
                        std::make_pair(420, int(CBN_DROPDOWN))),
              g_heard.commands.end());
    GetWindowTextW(combo_, text, 16);
    EXPECT_STREQ(text, L"A4");
    SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(ComboBoxExTest, TheFocusGoesToTheInnerBoxAndTabLeavesTheControl) {
    // Created after the combo box, so it comes next in the tab order.
    HWND after = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 200, 80,
                                 21, dialog_, nullptr, nullptr, nullptr);
    // TRUE says that wParam is a window handle and not a direction to move in.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo_), TRUE);
    HWND inner = reinterpret_cast<HWND>(SendMessageW(combo_, CBEM_GETCOMBOCONTROL, 0, 0));
    EXPECT_EQ(GetFocus(), inner);
    // A single Tab must be enough: the inner box and the outer control count as one stop.
    platform::testing::pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), after);
}

TEST_F(ComboBoxExTest, TheFieldShowsTheItemsIconBeforeItsText) {
    SendMessageW(combo_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(icons_));
    insert(0, L"Letter", 0);
    insert(1, L"A4", -1);
    SendMessageW(combo_, CB_SETCURSEL, 0, 0);
    HWND inner = reinterpret_cast<HWND>(SendMessageW(combo_, CBEM_GETCOMBOCONTROL, 0, 0));
    LONG width = 0, height = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    RECT field{};
    GetClientRect(inner, &field);
    const LONG middle = field.bottom / 2;
    // The field starts 2 pixels in; the icon 2 further, its key-coloured frame left out.
    EXPECT_EQ(pixelAt(px, width, dialog_, inner, POINT{4 + 8, middle}), kIconInk);
    // Column 1 of the icon is part of the key-coloured frame, so the field's background shows
    // through. Column 8, checked above, is green.
    EXPECT_EQ(pixelAt(px, width, dialog_, inner, POINT{4 + 1, middle}), GetSysColor(COLOR_WINDOW));
    std::vector<uint8_t> withIcon, again;
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, withIcon));
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, again));
    EXPECT_EQ(withIcon, again);
    // The item without an image shows none.
    SendMessageW(combo_, CB_SETCURSEL, 1, 0);
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, px));
    EXPECT_EQ(pixelAt(px, width, dialog_, inner, POINT{4 + 8, middle}), GetSysColor(COLOR_WINDOW));
}

// The procedure that displayText replaced and forwards to. A window procedure receives no context,
// so it has to be kept here.
WNDPROC g_outerProc = nullptr;

LRESULT CALLBACK displayText(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam is the buffer's size in characters: "Shown as" has 8 and its terminator makes 9, so
    // anything above 8 will do. The answer is the length without the terminator. A smaller buffer
    // goes to the control's own procedure.
    if (message == WM_GETTEXT && wParam > 8) {
        wcscpy(reinterpret_cast<wchar_t*>(lParam), L"Shown as");
        return 8;
    }
    return CallWindowProcW(g_outerProc, h, message, wParam, lParam);
}

TEST_F(ComboBoxExTest, ASubclassChainsToTheControlsOwnProcedure) {
    g_outerProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(combo_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&displayText)));
    ASSERT_NE(g_outerProc, nullptr);
    // The inserting message is not one that displayText handles, so this works only because it is
    // passed on to the control's procedure.
    EXPECT_EQ(insert(0, L"Letter", -1), 0);
    EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), 1);
    WCHAR text[16] = {};
    EXPECT_EQ(GetWindowTextW(combo_, text, 16), 8);
    EXPECT_STREQ(text, L"Shown as");
    // Put back before TearDown, so the control is destroyed under its own procedure.
    SetWindowLongPtrW(combo_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_outerProc));
}

// ---- every control in one picture ----

struct AllControls {
    // Windows here are children of dialog and go with it. The image list is separate, and the
    // caller destroys it after the dialog.
    HWND dialog, list, upDown, buddy, combo;
    HIMAGELIST icons;
};

// Builds the whole scene anew on each call, without a fixture. It does not check the dialog
// itself, so the caller tests that handle.
AllControls showAllControls(const std::vector<BYTE>& tmpl) {
    AllControls a{};
    a.dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                          nullptr, listenProc, 0);
    HWND tab = GetDlgItem(a.dialog, kTab), tree = GetDlgItem(a.dialog, kTree);
    a.list = GetDlgItem(a.dialog, kList);
    addTabs(tab, {L"General", L"Paper"});
    HTREEITEM paper = addNode(tree, TVI_ROOT, L"Paper");
    addNode(tree, paper, L"Size");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
    a.icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    HBITMAP icon = greenIcon();
    ImageList_AddMasked(a.icons, icon, kIconKey);
    DeleteObject(icon);
    addColumn(a.list, 0, L"Name", 100);
    // The list and the combo box share one image list. Neither takes ownership, given
    // LVS_SHAREIMAGELISTS here.
    SendMessageW(a.list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(a.icons));
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.pszText = const_cast<wchar_t*>(L"Stapled");
    row.iImage = 0;
    SendMessageW(a.list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    a.buddy = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"3", WS_CHILD | WS_VISIBLE, 200, 140, 80,
                              21, a.dialog, nullptr, nullptr, nullptr);
    a.upDown = CreateWindowExW(WS_EX_CLIENTEDGE, UPDOWN_CLASSW, L"",
                               WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT, 200, 140, 80, 21,
                               a.dialog, nullptr, nullptr, nullptr);
    SendMessageW(a.upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(a.buddy), 0);
    a.combo = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 200,
                              180, 150, 512, a.dialog, nullptr, nullptr, nullptr);
    SendMessageW(a.combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(a.icons));
    // The zeroed fields matter: item index 0 and image 0 for both states.
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.pszText = const_cast<wchar_t*>(L"Letter");
    SendMessageW(a.combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // Without a selection the closed field would have neither icon nor text to show.
    SendMessageW(a.combo, CB_SETCURSEL, 0, 0);
    return a;
}

TEST(ControlsPictureTest, EveryControlDrawsAndTwoRunsGiveTheSameBytes) {
    platform::testing::TempRoot root;
    const std::vector<BYTE> tmpl = controlsTemplate();
    std::vector<uint8_t> runs[2];
    // Each run makes its own windows and images, so equal bytes at the end also mean that nothing
    // left from the first run affects the second.
    for (std::vector<uint8_t>& png : runs) {
        AllControls a = showAllControls(tmpl);
        ASSERT_NE(a.dialog, nullptr);
        ASSERT_TRUE(platform::testing::captureWindow(a.dialog, png));
        LONG width = 0, height = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(platform::testing::windowPixels(a.dialog, width, height, px));
        // The list's row shows its small icon, the key colour left out.
        const RECT icon = rowBounds(a.list, 0, LVIR_ICON);
        // Eight pixels in is the green middle of the 16 pixel icon. Column 0, checked next, is its
        // transparent frame.
        EXPECT_EQ(pixelAt(px, width, a.dialog, a.list, POINT{icon.left + 8, icon.top + 8}),
                  kIconInk);
        EXPECT_EQ(pixelAt(px, width, a.dialog, a.list, POINT{icon.left, icon.top + 8}),
                  GetSysColor(COLOR_WINDOW));
        // The up-down's buttons are button face with dark arrows.
        RECT arrows{};
        GetClientRect(a.upDown, &arrows);
        EXPECT_EQ(pixelAt(px, width, a.dialog, a.upDown, POINT{2, 2}), GetSysColor(COLOR_BTNFACE));
        // Half the width and a quarter of the height is the middle of the upper button, where its
        // arrow is drawn.
        EXPECT_EQ(
            pixelAt(px, width, a.dialog, a.upDown, POINT{arrows.right / 2, arrows.bottom / 4}),
            GetSysColor(COLOR_BTNTEXT));
        HWND inner = reinterpret_cast<HWND>(SendMessageW(a.combo, CBEM_GETCOMBOCONTROL, 0, 0));
        RECT field{};
        GetClientRect(inner, &field);
        // The same point as in the field test: the icon starts at 4, and 4 + 8 = 12 is its middle.
        EXPECT_EQ(pixelAt(px, width, a.dialog, inner, POINT{12, field.bottom / 2}), kIconInk);
        // The dialog goes before the image list that two of its controls still use.
        DestroyWindow(a.dialog);
        ImageList_Destroy(a.icons);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
