// "SysTreeView32": a tree of texts with item data, expanded and collapsed nodes, one selection
// (the caret) and a first visible row. The user's choice (a click on a row, the arrow keys)
// is announced with TVN_SELCHANGINGW (a nonzero answer keeps the old selection) and
// TVN_SELCHANGEDW; TVM_SELECTITEM sends them too, with the action TVC_UNKNOWN. Rows are drawn
// plainly: lines and +/- buttons as their styles ask, the selection highlighted.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/text.h"
#include "platform/window/CommonControls.h"

namespace platform::window {

namespace {

// Keeps the nodes in a map keyed by handles it hands out itself, with child order held in vectors
// of those handles. The window procedure offers each message to the TVM_ dispatcher first and
// deals with painting, mouse, keys, wheel and focus itself. Drawing, hit testing and scrolling
// rebuild the flat list of visible rows from the expanded flags and count from the top handle, so
// no row index outlives a call. A new caret is set through one routine that asks the parent first,
// while deletion just clears it.
constexpr LONG kRowHeight = 16;
constexpr LONG kIndent = 19;
constexpr LONG kButton = 9;

struct Node {
    std::wstring text;
    LPARAM param = 0;
    UINT state = 0;  // TVIS_EXPANDED; TVIS_SELECTED follows the caret
    // Null for a top-level node, whose handle then stands in the roots list instead of a children
    // list.
    HTREEITEM parent = nullptr;
    std::vector<HTREEITEM> children;
};

struct TreeState : ControlState {
    std::map<HTREEITEM, Node> nodes;
    std::vector<HTREEITEM> roots;
    HTREEITEM caret = nullptr;
    HTREEITEM top = nullptr;  // the first visible row; null: the first row
    // Source of handles: 0x1000, 0x1010 and so on. Deleting nodes does not wind it back, so a
    // stale handle is not matched to a node inserted later.
    uintptr_t next = 0x1000;
    bool focused = false;

    Node* node(HTREEITEM h) {
        auto it = nodes.find(h);
        return it == nodes.end() ? nullptr : &it->second;
    }
    // A null parent has no node and so yields the roots, which lets callers treat top-level and
    // nested nodes alike.
    std::vector<HTREEITEM>& siblings(HTREEITEM parent) {
        Node* p = node(parent);
        return p ? p->children : roots;
    }
};

TreeState& tree(HWND h) {
    return stateOf<TreeState>(h);
}

bool isRoot(HTREEITEM h) {
    return !h || h == TVI_ROOT;
}

// Parents come before their children. With A expanded over B and C, followed by D, the list is A,
// B, C, D; with A collapsed it is A, D.
void appendVisible(TreeState& s, const std::vector<HTREEITEM>& level, std::vector<HTREEITEM>& out) {
    for (HTREEITEM h : level) {
        out.push_back(h);
        const Node* n = s.node(h);
        if (n && (n->state & TVIS_EXPANDED))
            appendVisible(s, n->children, out);
    }
}

// The rows a user can see by scrolling: every node whose ancestors are all expanded.
std::vector<HTREEITEM> visibleRows(TreeState& s) {
    std::vector<HTREEITEM> out;
    appendVisible(s, s.roots, out);
    return out;
}

int indexIn(const std::vector<HTREEITEM>& rows, HTREEITEM h) {
    auto it = std::find(rows.begin(), rows.end(), h);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

// A null top is not in the list, so its index of -1 becomes 0, the first row.
int topIndex(TreeState& s, const std::vector<HTREEITEM>& rows) {
    return std::max(0, indexIn(rows, s.top));
}

int depthOf(TreeState& s, HTREEITEM h) {
    int depth = 0;
    for (Node* n = s.node(h); n && n->parent; n = s.node(n->parent))
        ++depth;
    return depth;
}

// Counts whole rows: a client height of 100 gives 100 / 16 = 6. The minimum of 1 keeps the index
// arithmetic of the callers inside the list when the window is shorter than a row.
int pageRows(HWND h) {
    return std::max<int>(1, int(clientRectOf(h).bottom / kRowHeight));
}

// The left edge of a node's text: one indent per level, one more with lines at the root.
LONG textLeft(HWND h, TreeState& s, HTREEITEM item) {
    const DWORD style = styleOf(h);
    // With TVS_LINESATROOT and buttons, a child of a root has 1 + 1 levels and its text starts at
    // 2 + 2 * 19 = 40; without them it starts at 21.
    const int levels =
        depthOf(s, item) + ((style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS)));
    return 2 + levels * kIndent;
}

RECT rowRect(HWND h, TreeState& s, HTREEITEM item, bool textOnly) {
    std::vector<HTREEITEM> rows = visibleRows(s);
    // Position relative to the first shown row: index 5 with the top at 3 gives 2, so the row
    // spans y 32 to 48. Rows above the top come out negative.
    const int at = indexIn(rows, item) - topIndex(s, rows);
    RECT r{0, at * kRowHeight, clientRectOf(h).right, (at + 1) * kRowHeight};
    if (textOnly) {
        HDC dc = GetDC(h);
        // The width has to be measured in the control's own font, the one painting uses, or the
        // rectangle would not fit the drawn text.
        HGDIOBJ old = SelectObject(dc, fontOf(h));
        const Node* n = s.node(item);
        r.left = textLeft(h, s, item);
        r.right = r.left + (n ? textSize(dc, n->text).cx : 0) + 4;
        SelectObject(dc, old);
        ReleaseDC(h, dc);
    }
    return r;
}

void makeVisible(HWND h, TreeState& s, HTREEITEM item) {
    // Expands the ancestors but not the item itself. The row list is built after this, since an
    // item under a collapsed ancestor would be missing from it.
    for (Node* n = s.node(item); n && n->parent; n = s.node(n->parent))
        if (Node* p = s.node(n->parent))
            p->state |= TVIS_EXPANDED;
    std::vector<HTREEITEM> rows = visibleRows(s);
    const int at = indexIn(rows, item), first = topIndex(s, rows), page = pageRows(h);
    if (at < 0)
        return;
    // Scrolls as little as needed. With a page of 6 and the top at row 0, row 9 makes row 4 the
    // top, which puts the item on the last line of the page; an item above the top becomes the top
    // itself.
    if (at < first)
        s.top = item;
    else if (at >= first + page)
        s.top = rows[size_t(at - page + 1)];
}

void describe(TreeState& s, HTREEITEM item, TVITEMW& out) {
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    out.hItem = item;
    // For no item, or an unknown one, state and param keep the zeros the caller started with.
    if (const Node* n = s.node(item)) {
        out.state = n->state | (item == s.caret ? TVIS_SELECTED : 0);
        out.lParam = n->param;
    }
}

// Moves the caret, asking the parent first; false when it refused.
bool select(HWND h, HTREEITEM item, UINT action) {
    TreeState& s = tree(h);
    if (item && !s.node(item))
        return false;
    // Choosing the current caret again succeeds without notifying the parent or scrolling.
    if (item == s.caret)
        return true;
    NMTREEVIEWW nm{};
    nm.action = action;
    // Both items are described before the caret moves, so the old one carries TVIS_SELECTED and
    // the new one does not.
    describe(s, s.caret, nm.itemOld);
    describe(s, item, nm.itemNew);
    if (notifyCode(h, TVN_SELCHANGINGW, &nm.hdr))
        return false;
    // The parent's handler ran inside the notification and may have deleted nodes, so the state is
    // fetched and the item looked up once more before the caret is set.
    TreeState& after = tree(h);
    if (item && !after.node(item))
        return false;
    after.caret = item;
    if (item)
        makeVisible(h, after, item);
    invalidate(h, nullptr, true);
    // The new item is described again because it is now selected and its flags may have changed.
    // The old one only drops its bit from the earlier snapshot, which works even if its node is
    // gone by now.
    describe(after, item, nm.itemNew);
    nm.itemOld.state &= ~TVIS_SELECTED;
    notifyCode(h, TVN_SELCHANGEDW, &nm.hdr);
    return true;
}

HTREEITEM insert(HWND h, const TVINSERTSTRUCTW* is) {
    TreeState& s = tree(h);
    // Null and TVI_ROOT both mean the top level; any other parent has to exist or nothing is
    // inserted.
    if (!is || (!isRoot(is->hParent) && !s.node(is->hParent)))
        return nullptr;
    const HTREEITEM parent = isRoot(is->hParent) ? nullptr : is->hParent;
    const TVITEMW& item = is->item;
    Node n;
    n.parent = parent;
    if ((item.mask & TVIF_TEXT) && item.pszText)
        n.text = item.pszText;
    if (item.mask & TVIF_PARAM)
        n.param = item.lParam;
    // Only the expanded bit is stored. Selection is worked out from the caret whenever an item is
    // read, so a caller cannot set it here.
    if (item.mask & TVIF_STATE)
        n.state = item.state & item.stateMask & TVIS_EXPANDED;
    auto handle = reinterpret_cast<HTREEITEM>(s.next);
    s.next += 0x10;
    std::vector<HTREEITEM>& level = s.siblings(parent);
    // The end is also the fallback when hInsertAfter names a handle that is not a child of this
    // parent.
    auto at = level.end();
    if (is->hInsertAfter == TVI_FIRST) {
        at = level.begin();
    } else if (is->hInsertAfter == TVI_SORT) {
        // Stops at the first sibling that sorts after the new text, so equal texts keep their
        // order of insertion. This expects the level to be sorted already: "fig" lands between
        // "apple" and "pear".
        at = std::find_if(level.begin(), level.end(), [&](HTREEITEM other) {
            return compareNoCase(n.text, s.nodes[other].text) < 0;
        });
    } else if (is->hInsertAfter != TVI_LAST) {
        auto after = std::find(level.begin(), level.end(), is->hInsertAfter);
        if (after != level.end())
            at = after + 1;
    }
    level.insert(at, handle);
    // The node is moved only now because the sorted search above still reads its text.
    s.nodes.emplace(handle, std::move(n));
    invalidate(h, nullptr, true);
    return handle;
}

// Drops the node and its descendants from the map but leaves the handle in the parent's list, so
// the caller has to unlink it first. If the caret or the top was among them it becomes null,
// without a notification.
void eraseTree(TreeState& s, HTREEITEM item) {
    Node* n = s.node(item);
    if (!n)
        return;
    for (HTREEITEM child : std::vector<HTREEITEM>(n->children))
        eraseTree(s, child);
    if (s.caret == item)
        s.caret = nullptr;
    if (s.top == item)
        s.top = nullptr;
    s.nodes.erase(item);
}

BOOL remove(HWND h, HTREEITEM item) {
    TreeState& s = tree(h);
    // A null handle counts as the root here, so deleting null empties the whole tree.
    if (isRoot(item)) {
        s.nodes.clear();
        s.roots.clear();
        s.caret = s.top = nullptr;
    } else {
        Node* n = s.node(item);
        if (!n)
            return FALSE;
        // The unlinking needs the node's parent, so it has to happen before the node is erased.
        std::vector<HTREEITEM>& level = s.siblings(n->parent);
        level.erase(std::remove(level.begin(), level.end(), item), level.end());
        eraseTree(s, item);
    }
    invalidate(h, nullptr, true);
    return TRUE;
}

BOOL expand(HWND h, UINT action, HTREEITEM item) {
    TreeState& s = tree(h);
    Node* n = s.node(item);
    if (!n)
        return FALSE;
    const UINT was = n->state & TVIS_EXPANDED;
    // The action is in the low two bits; flags above them are ignored, and an action of 0 is
    // refused.
    switch (action & 0x3) {
        case TVE_EXPAND:
            n->state |= TVIS_EXPANDED;
            break;
        case TVE_COLLAPSE:
            n->state &= ~TVIS_EXPANDED;
            break;
        case TVE_TOGGLE:
            n->state ^= TVIS_EXPANDED;
            break;
        default:
            return FALSE;
    }
    // The first visible row and the caret stay on rows the user can see.
    std::vector<HTREEITEM> rows = visibleRows(s);
    // When a collapse hides the top row, the collapsed node takes its place. Otherwise the lookup
    // would fail and the view would jump to the first row.
    if (s.top && indexIn(rows, s.top) < 0)
        s.top = item;
    // The caret goes through the usual selection path, so the parent is asked and told about the
    // move.
    if (s.caret && indexIn(rows, s.caret) < 0)
        select(h, item, TVC_UNKNOWN);
    if (was != (n->state & TVIS_EXPANDED))
        invalidate(h, nullptr, true);
    return TRUE;
}

BOOL selectItem(HWND h, WPARAM how, HTREEITEM item) {
    TreeState& s = tree(h);
    switch (how) {
        case TVGN_CARET:
            return select(h, item, TVC_UNKNOWN);
        case TVGN_FIRSTVISIBLE: {
            if (!s.node(item))
                return FALSE;
            // Once the ancestors are expanded the item is certain to be in the row list, so the
            // index lookup below cannot give -1.
            makeVisible(h, s, item);
            // As high as it goes without leaving empty rows below the last one.
            std::vector<HTREEITEM> rows = visibleRows(s);
            // With 10 rows and a page of 6 the last useful top is 4: asking for row 8 puts row 4
            // on top, asking for row 2 puts row 2 there.
            const int last = std::max(0, int(rows.size()) - pageRows(h));
            s.top = rows[size_t(std::min(indexIn(rows, item), last))];
            invalidate(h, nullptr, true);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

HTREEITEM sibling(TreeState& s, HTREEITEM item, int step) {
    Node* n = s.node(item);
    if (!n)
        return nullptr;
    // Steps through the parent's own list, so the answer does not depend on which rows are
    // expanded or scrolled into view.
    std::vector<HTREEITEM>& level = s.siblings(n->parent);
    const int at = indexIn(level, item) + step;
    return at >= 0 && at < int(level.size()) ? level[size_t(at)] : nullptr;
}

HTREEITEM nextItem(HWND h, WPARAM how, HTREEITEM item) {
    TreeState& s = tree(h);
    std::vector<HTREEITEM> rows = visibleRows(s);
    switch (how) {
        case TVGN_ROOT:
            return s.roots.empty() ? nullptr : s.roots.front();
        case TVGN_NEXT:
            return sibling(s, item, 1);
        case TVGN_PREVIOUS:
            return sibling(s, item, -1);
        case TVGN_PARENT: {
            Node* n = s.node(item);
            return n ? n->parent : nullptr;
        }
        case TVGN_CHILD: {
            if (isRoot(item))
                return s.roots.empty() ? nullptr : s.roots.front();
            Node* n = s.node(item);
            return n && !n->children.empty() ? n->children.front() : nullptr;
        }
        case TVGN_FIRSTVISIBLE:
            return rows.empty() ? nullptr : rows[size_t(topIndex(s, rows))];
        case TVGN_NEXTVISIBLE: {
            const int at = indexIn(rows, item);
            return at >= 0 && at + 1 < int(rows.size()) ? rows[size_t(at + 1)] : nullptr;
        }
        case TVGN_CARET:
            return s.caret;
        default:
            return nullptr;
    }
}

BOOL getItem(HWND h, TVITEMW* item) {
    TreeState& s = tree(h);
    Node* n = item ? s.node(item->hItem) : nullptr;
    if (!n)
        return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 256 takes at most 255 characters, and longer
        // text is cut.
        const size_t count = std::min(n->text.size(), size_t(item->cchTextMax - 1));
        std::copy_n(n->text.begin(), count, item->pszText);
        item->pszText[count] = 0;
    }
    if (item->mask & TVIF_PARAM)
        item->lParam = n->param;
    // Bits outside stateMask read as 0, so a caller that leaves the mask empty gets no state.
    if (item->mask & TVIF_STATE)
        item->state = (n->state | (item->hItem == s.caret ? TVIS_SELECTED : 0)) & item->stateMask;
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = n->children.empty() ? 0 : 1;
    return TRUE;
}

BOOL setItem(HWND h, const TVITEMW* item) {
    TreeState& s = tree(h);
    Node* n = item ? s.node(item->hItem) : nullptr;
    if (!n)
        return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText)
        n->text = item->pszText;
    if (item->mask & TVIF_PARAM)
        n->param = item->lParam;
    // Changes the expanded bit only when stateMask names it: that mask with a state of 0 collapses
    // the node, and an empty mask leaves it as it was.
    if (item->mask & TVIF_STATE)
        n->state = (n->state & ~(item->stateMask & TVIS_EXPANDED)) |
                   (item->state & item->stateMask & TVIS_EXPANDED);
    invalidate(h, nullptr, true);
    return TRUE;
}

BOOL itemRect(HWND h, BOOL textOnly, RECT* r) {
    if (!r)
        return FALSE;
    TreeState& s = tree(h);
    HTREEITEM item = nullptr;
    // The message passes the item handle in the first bytes of the rectangle that receives the
    // answer, so it has to be copied out before the result is written.
    std::memcpy(&item, r, sizeof item);
    std::vector<HTREEITEM> rows = visibleRows(s);
    const int at = indexIn(rows, item) - topIndex(s, rows);
    // Fails for rows under a collapsed node, above the top or past the last whole row. With the
    // top at 3 and a page of 6, rows 3 to 8 have a rectangle.
    if (!s.node(item) || indexIn(rows, item) < 0 || at < 0 || at >= pageRows(h))
        return FALSE;
    *r = rowRect(h, s, item, textOnly != FALSE);
    return TRUE;
}

void drawButton(HDC hdc, LONG cx, LONG cy, bool expanded) {
    // Half of 9 rounds down to 4, so the box runs from cx - 4 up to but not including cx + 5, nine
    // pixels around the centre.
    RECT box{cx - kButton / 2, cy - kButton / 2, cx + kButton / 2 + 1, cy + kButton / 2 + 1};
    fillColor(hdc, box, sysColor(COLOR_WINDOW));
    frameColor(hdc, box, sysColor(COLOR_BTNSHADOW));
    fillColor(hdc, RECT{cx - 2, cy, cx + 3, cy + 1}, sysColor(COLOR_WINDOWTEXT));
    // The upright bar turns the minus into a plus for a collapsed node.
    if (!expanded)
        fillColor(hdc, RECT{cx, cy - 2, cx + 1, cy + 3}, sysColor(COLOR_WINDOWTEXT));
}

void drawRow(HWND h, HDC hdc, TreeState& s, HTREEITEM item, RECT row) {
    const DWORD style = styleOf(h);
    const Node& n = s.nodes[item];
    const LONG left = textLeft(h, s, item);
    const LONG cx = left - kIndent / 2 - 2, cy = (row.top + row.bottom) / 2;
    // Without TVS_LINESATROOT a top-level text starts at 2, which leaves no column to its left for
    // a line or button.
    const bool hasParentColumn = n.parent || (style & TVS_LINESATROOT);
    if ((style & TVS_HASLINES) && hasParentColumn) {
        const COLORREF line = sysColor(COLOR_BTNSHADOW);
        fillColor(hdc, RECT{cx, cy, left - 1, cy + 1}, line);
        const bool last = !sibling(s, item, 1);
        const bool first = !n.parent && !sibling(s, item, -1);
        // The upright line starts at the row's middle for the first root and ends there for a last
        // sibling. A first child still starts at the row's top, to join its parent above.
        fillColor(hdc, RECT{cx, first ? cy : row.top, cx + 1, last ? cy + 1 : row.bottom}, line);
    }
    // Drawn after the lines, so that the button's filled box covers them.
    if ((style & TVS_HASBUTTONS) && hasParentColumn && !n.children.empty())
        drawButton(hdc, cx, cy, (n.state & TVIS_EXPANDED) != 0);
    RECT text{left, row.top, left + textSize(hdc, n.text).cx + 4, row.bottom};
    // Without focus the caret row is highlighted only under TVS_SHOWSELALWAYS, and then in the
    // button face colour.
    const bool selected = item == s.caret && (s.focused || (style & TVS_SHOWSELALWAYS));
    if (selected)
        fillColor(hdc, text, s.focused ? sysColor(COLOR_HIGHLIGHT) : sysColor(COLOR_BTNFACE));
    SetTextColor(hdc, selected && s.focused ? sysColor(COLOR_HIGHLIGHTTEXT)
                      : IsWindowEnabled(h)  ? sysColor(COLOR_WINDOWTEXT)
                                            : sysColor(COLOR_GRAYTEXT));
    drawLabel(hdc, n.text, RECT{text.left + 2, text.top, text.right, text.bottom}, 0, true, true);
    if (item == s.caret && s.focused)
        DrawFocusRect(hdc, &text);
}

void paintTree(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    TreeState& s = tree(h);
    RECT r = clientRectOf(h);
    fillColor(hdc, r, sysColor(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(hdc, fontOf(h));
    std::vector<HTREEITEM> rows = visibleRows(s);
    // Goes on while a row starts inside the client area, so a cut-off last row is drawn too: at
    // height 100 that is seven rows, though a page counts six.
    for (int i = topIndex(s, rows), y = 0; i < int(rows.size()) && y < r.bottom;
         ++i, y += kRowHeight)
        drawRow(h, hdc, s, rows[size_t(i)], RECT{0, y, r.right, y + kRowHeight});
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

HTREEITEM rowAt(HWND h, POINT p) {
    TreeState& s = tree(h);
    std::vector<HTREEITEM> rows = visibleRows(s);
    const int at = topIndex(s, rows) + int(p.y / kRowHeight);
    // The test for a negative y is needed because division rounds towards zero: -5 / 16 is 0 and
    // would hit the top row. The x position plays no part, so the whole width of a row counts.
    return p.y >= 0 && at < int(rows.size()) ? rows[size_t(at)] : nullptr;
}

void clicked(HWND h, POINT p, bool twice) {
    SetFocus(h);
    HTREEITEM item = rowAt(h, p);
    TreeState& s = tree(h);
    Node* n = s.node(item);
    if (n && !n->children.empty()) {
        const LONG left = textLeft(h, s, item);
        // The button's target is the full indent column left of the text, over the whole row
        // height, not just the drawn box.
        const bool onButton = (styleOf(h) & TVS_HASBUTTONS) && p.x >= left - kIndent &&
                              p.x < left && (n->parent || (styleOf(h) & TVS_LINESATROOT));
        // A click on the button toggles and stops there, with no selection of the row and no click
        // notification. A double click on the text toggles and then selects as well.
        if (onButton || twice)
            expand(h, TVE_TOGGLE, item);
        if (onButton)
            return;
    }
    if (item)
        select(h, item, TVC_BYMOUSE);
    notifyCode(h, twice ? NM_DBLCLK : NM_CLICK);
}

void keyDown(HWND h, WPARAM vk) {
    TreeState& s = tree(h);
    std::vector<HTREEITEM> rows = visibleRows(s);
    if (rows.empty())
        return;
    // Without a caret this is -1, so both the down and the up key choose row 0.
    const int at = indexIn(rows, s.caret);
    Node* n = s.node(s.caret);
    switch (vk) {
        case VK_DOWN:
            select(h, rows[size_t(std::min(int(rows.size()) - 1, at + 1))], TVC_BYKEYBOARD);
            return;
        case VK_UP:
            select(h, rows[size_t(std::max(0, at - 1))], TVC_BYKEYBOARD);
            return;
        case VK_HOME:
            select(h, rows.front(), TVC_BYKEYBOARD);
            return;
        case VK_END:
            select(h, rows.back(), TVC_BYKEYBOARD);
            return;
        case VK_RIGHT:
            if (n && !n->children.empty())
                expand(h, TVE_EXPAND, s.caret);
            return;
        case VK_LEFT:
            // An expanded node with children is collapsed first; pressing the key again moves to
            // its parent.
            if (n && (n->state & TVIS_EXPANDED) && !n->children.empty())
                expand(h, TVE_COLLAPSE, s.caret);
            else if (n && n->parent)
                select(h, n->parent, TVC_BYKEYBOARD);
            return;
        default:
            return;
    }
}

void scrollBy(HWND h, int rowsDown) {
    TreeState& s = tree(h);
    std::vector<HTREEITEM> rows = visibleRows(s);
    if (rows.empty())
        return;
    const int last = std::max(0, int(rows.size()) - pageRows(h));
    // Keeps the last page full: with 10 rows, a page of 6 and the top at 3, three rows down stops
    // at 4. The caret stays where it is.
    s.top = rows[size_t(std::clamp(topIndex(s, rows) + rowsDown, 0, last))];
    invalidate(h, nullptr, true);
}

LRESULT treeMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    // Only a handle for the messages that carry one in lParam; the others cast lParam again to
    // their own structure.
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
        case TVM_INSERTITEMW:
            return reinterpret_cast<LRESULT>(
                insert(h, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
        case TVM_DELETEITEM:
            return remove(h, item);
        case TVM_EXPAND:
            return expand(h, UINT(wParam), item);
        case TVM_SELECTITEM:
            return selectItem(h, wParam, item);
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(nextItem(h, wParam, item));
        case TVM_GETITEMW:
            return getItem(h, reinterpret_cast<TVITEMW*>(lParam));
        case TVM_SETITEMW:
            return setItem(h, reinterpret_cast<const TVITEMW*>(lParam));
        case TVM_GETCOUNT:
            return LRESULT(tree(h).nodes.size());
        case TVM_GETVISIBLECOUNT:
            // This is how many whole rows fit in the window, not how many the tree has to show.
            return pageRows(h);
        case TVM_GETITEMRECT:
            return itemRect(h, BOOL(wParam), reinterpret_cast<RECT*>(lParam));
        case TVM_ENSUREVISIBLE:
            if (!tree(h).node(item))
                return FALSE;
            makeVisible(h, tree(h), item);
            invalidate(h, nullptr, true);
            return TRUE;
        default:
            handled = false;
            return 0;
    }
}

}  // namespace

LRESULT CALLBACK treeViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT r = treeMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    switch (message) {
        case WM_GETDLGCODE:
            // Asks a dialog to pass the arrow keys on to the control instead of using them to move
            // the focus.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT:
            paintTree(h);
            return 0;
        case WM_LBUTTONDOWN:
            clicked(h, pointOf(lParam), false);
            return 0;
        case WM_LBUTTONDBLCLK:
            clicked(h, pointOf(lParam), true);
            return 0;
        case WM_KEYDOWN:
            keyDown(h, wParam);
            return 0;
        case WM_MOUSEWHEEL:
            // Only the direction of the wheel counts: each message moves three rows, whatever the
            // size of its delta.
            scrollBy(h, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            focusChanged(h, message, tree(h).focused);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
