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

using platform::window::DialogTemplateWriter;

namespace {

constexpr int kTab = 401, kTree = 402;

struct Heard {
    std::vector<std::pair<int, int>> notes;  // control id, code
    std::map<int, LRESULT> answers;          // code → the dialog's answer
    NMTREEVIEWW tree{};                      // the last tree-view selection record
};
Heard g_heard;

void remember(const NMHDR* hdr) {
    g_heard.notes.emplace_back(int(hdr->idFrom), int(hdr->code));
    if (hdr->code == TVN_SELCHANGINGW || hdr->code == TVN_SELCHANGEDW)
        g_heard.tree = *reinterpret_cast<const NMTREEVIEWW*>(hdr);
}

INT_PTR CALLBACK listenProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    remember(hdr);
    auto answer = g_heard.answers.find(int(hdr->code));
    if (answer == g_heard.answers.end())
        return FALSE;
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, answer->second);
    return TRUE;
}

std::vector<BYTE> controlsTemplate() {
    DialogTemplateWriter::Header h;
    h.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
    h.cx = 240;
    h.cy = 180;
    h.title = L"Common controls";
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    DialogTemplateWriter w(h);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    w.addItem(child, 0, RECT{7, 7, 117, 70}, kTab, WC_TABCONTROLW, L"");
    w.addItem(
        child | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0,
        RECT{127, 7, 233, 70}, kTree, WC_TREEVIEWW, L"");
    return w.bytes();
}

class ControlsCommonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_heard = Heard{};
        tmpl_ = controlsTemplate();
        dialog_ = CreateDialogIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl_.data()), nullptr, listenProc, 0);
        ASSERT_NE(dialog_, nullptr);
        g_heard = Heard{};
    }
    void TearDown() override { DestroyWindow(dialog_); }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }
    platform::testing::TempRoot root_;
    std::vector<BYTE> tmpl_;
    HWND dialog_ = nullptr;
};

// ---- tab control ----

void addTabs(HWND tab, std::initializer_list<const wchar_t*> texts) {
    for (const wchar_t* t : texts) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(t);
        SendMessageW(tab, TCM_INSERTITEMW, SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0),
                     reinterpret_cast<LPARAM>(&item));
    }
}

RECT tabRect(HWND tab, int index) {
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

POINT centreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(ControlsCommonTest, TabSetCurSelIsSilentWhileAUsersClickIsAnnounced) {
    HWND tab = item(kTab);
    addTabs(tab, {L"General", L"Paper", L"Finishing"});
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 2, 0), 0);  // the previous tab
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(g_heard.notes.empty());

    platform::testing::click(tab, centreOf(tabRect(tab, 1)));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    const std::vector<std::pair<int, int>> announced = {{kTab, int(TCN_SELCHANGING)},
                                                        {kTab, int(TCN_SELCHANGE)}};
    EXPECT_EQ(g_heard.notes, announced);

    // A parent answering TCN_SELCHANGING with TRUE keeps the tab.
    g_heard = Heard{};
    g_heard.answers[int(TCN_SELCHANGING)] = TRUE;
    platform::testing::click(tab, centreOf(tabRect(tab, 0)));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(g_heard.notes, (std::vector<std::pair<int, int>>{{kTab, int(TCN_SELCHANGING)}}));

    // The arrow keys pick the neighbour as a click does.
    g_heard = Heard{};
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
    SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.left, client.left);
    EXPECT_EQ(area.top, client.top);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, client.bottom);

    EXPECT_TRUE(SendMessageW(tab, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
    addTabs(tab, {L"Again"});
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(g_heard.notes.empty());
}

// ---- tree view ----

HTREEITEM addNode(HWND tree, HTREEITEM parent, const wchar_t* text, LPARAM param = 0) {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<wchar_t*>(text);
    is.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
}

HTREEITEM next(HWND tree, UINT how, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

std::wstring nodeText(HWND tree, HTREEITEM node) {
    WCHAR text[64] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = text;
    item.cchTextMax = 64;
    return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? text : L"?";
}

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
    EXPECT_EQ(addNode(tree, reinterpret_cast<HTREEITEM>(0x77), L"nowhere"), nullptr);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(next(tree, TVGN_ROOT), first);
    EXPECT_EQ(next(tree, TVGN_NEXT, first), second);
    EXPECT_EQ(next(tree, TVGN_NEXT, second), under);
    EXPECT_EQ(nodeText(tree, next(tree, TVGN_CHILD, first)), L"child 0");

    // Collapsed, the children are not rows; expanded, they come before the second root.
    EXPECT_EQ(next(tree, TVGN_NEXTVISIBLE, first), second);
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first)));
    EXPECT_EQ(nodeText(tree, next(tree, TVGN_NEXTVISIBLE, first)), L"child 0");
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

    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(next(tree, TVGN_ROOT), nullptr);
    EXPECT_EQ(next(tree, TVGN_FIRSTVISIBLE), nullptr);
    HTREEITEM fresh = addNode(tree, TVI_ROOT, L"Fresh");
    EXPECT_EQ(next(tree, TVGN_FIRSTVISIBLE), fresh);
}

TEST_F(ControlsCommonTest, TreeAnnouncesTheUsersSelectionWithItsItems) {
    HWND tree = item(kTree);
    HTREEITEM paper = addNode(tree, TVI_ROOT, L"Paper", 10);
    HTREEITEM size = addNode(tree, paper, L"Size", 11);
    HTREEITEM source = addNode(tree, paper, L"Source", 12);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));

    SetFocus(tree);
    g_heard = Heard{};
    platform::testing::click(tree, centreOf(nodeRect(tree, size)));
    EXPECT_EQ(next(tree, TVGN_CARET), size);
    ASSERT_GE(g_heard.notes.size(), 2u);
    EXPECT_EQ(g_heard.notes[0], std::make_pair(kTree, int(TVN_SELCHANGINGW)));
    EXPECT_EQ(g_heard.notes[1], std::make_pair(kTree, int(TVN_SELCHANGEDW)));
    EXPECT_EQ(g_heard.tree.action, TVC_BYMOUSE);
    EXPECT_EQ(g_heard.tree.itemNew.hItem, size);
    EXPECT_EQ(g_heard.tree.itemNew.lParam, 11);
    EXPECT_EQ(g_heard.tree.itemOld.hItem, nullptr);

    // The keyboard moves the caret; a parent refusing the change keeps it.
    platform::testing::pressKey(VK_DOWN);
    EXPECT_EQ(next(tree, TVGN_CARET), source);
    EXPECT_EQ(g_heard.tree.action, TVC_BYKEYBOARD);
    EXPECT_EQ(g_heard.tree.itemOld.lParam, 11);
    g_heard.answers[int(TVN_SELCHANGINGW)] = TRUE;
    platform::testing::pressKey(VK_UP);
    EXPECT_EQ(next(tree, TVGN_CARET), source);
    g_heard.answers.clear();

    // Collapsing the parent of the caret moves the caret to it.
    SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(paper));
    EXPECT_EQ(next(tree, TVGN_CARET), paper);
    EXPECT_EQ(nodeRect(tree, size).bottom, 0);  // hidden: no rectangle
}

// ---- pictures ----

COLORREF pixelAt(const std::vector<uint32_t>& px, LONG width, HWND dialog, HWND control,
                 POINT client) {
    MapWindowPoints(control, dialog, &client, 1);
    // The picture holds the whole window: the client area starts after the frame.
    RECT window{};
    GetWindowRect(dialog, &window);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    const LONG x = client.x + origin.x - window.left, y = client.y + origin.y - window.top;
    const uint32_t p = px[size_t(y * width + x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(ControlsCommonTest, APictureShowsEachControlTheSameOnEveryRun) {
    HWND tab = item(kTab), tree = item(kTree);
    addTabs(tab, {L"General", L"Paper"});
    HTREEITEM paper = addNode(tree, TVI_ROOT, L"Paper");
    HTREEITEM size = addNode(tree, paper, L"Size");
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
    SetFocus(tree);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(size));

    std::vector<uint8_t> first, second;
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
    EXPECT_EQ(pixelAt(px, width, dialog_, tree, POINT{row.right + 5, row.top + 2}),
              GetSysColor(COLOR_WINDOW));
    // The tab body is button face; the current tab's top edge is its light line.
    RECT body{};
    GetClientRect(tab, &body);
    EXPECT_EQ(pixelAt(px, width, dialog_, tab, POINT{body.right / 2, body.bottom / 2}),
              GetSysColor(COLOR_BTNFACE));
    const RECT current = tabRect(tab, 0);
    EXPECT_EQ(pixelAt(px, width, dialog_, tab, POINT{(current.left + current.right) / 2, 0}),
              GetSysColor(COLOR_BTNHIGHLIGHT));
}

}  // namespace
