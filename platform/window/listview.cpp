// "SysListView32": rows of an item text and subitem texts with an icon, item data and the
// states LVIS_SELECTED and LVIS_FOCUSED, shown as a report (a header and columns) or as a
// grid of icons, as the style reads when the control paints (a view change takes effect at
// once). Every state change, set by a message or by the user, goes through LVN_ITEMCHANGING (a
// nonzero answer keeps the old state) and LVN_ITEMCHANGED; LVS_SINGLESEL keeps one row
// selected, and one row at most has the focus. Painting asks the parent with NM_CUSTOMDRAW.
#include <algorithm>

#include "platform/window/CommonControls.h"

namespace platform::window {

namespace {

// Row and header heights are fixed. Painting, hit testing and LVM_GETITEMRECT share them through
// boundsOf, so a change here moves all three together.
constexpr LONG kHeaderHeight = 20;
constexpr LONG kRowHeight = 17;
// The starting cell size, and the one setIconSpacing returns to when given a value that is not
// positive.
constexpr LONG kDefaultSpacingX = 75, kDefaultSpacingY = 70;
constexpr DWORD kTipSize = 1024;

struct Column {
    std::wstring text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

// One item. `texts` may be shorter than the number of columns, or empty; textOf reads a missing
// entry as an empty text, so adding a column needs no change to the rows.
struct Row {
    std::vector<std::wstring> texts;  // the item's, then its subitems'
    int image = -1;
    LPARAM param = 0;
    UINT state = 0;
};

// Per-window state. Notices to the parent run its code in the middle of an operation, and that
// code may send messages that change `rows`. Helpers that go on working with a row after a notice
// therefore fetch the state again and check the index again.
struct ListState : ControlState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD exStyle = 0;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE, which are 0, 1 and 2.
    HIMAGELIST images[3] = {};
    int top = 0;  // the first visible row (report) or grid line (icons)
    LONG spacingX = kDefaultSpacingX, spacingY = kDefaultSpacingY;
    bool focused = false;
    int tipItem = -1;      // the row the mouse rests on
    std::wstring tipText;  // what the parent answered for it
    // The cast to int makes a WPARAM of -1 negative, so it fails the first test instead of passing
    // as a huge index.
    bool valid(WPARAM i) const { return int(i) >= 0 && int(i) < int(rows.size()); }
};

ListState& listOf(HWND h) {
    return stateOf<ListState>(h);
}

bool iconView(HWND h) {
    return (styleOf(h) & LVS_TYPEMASK) == LVS_ICON;
}

// Zero in the other views and with LVS_NOCOLUMNHEADER, so callers can subtract it or clip to it
// without asking for the view first.
LONG headerHeight(HWND h) {
    return (styleOf(h) & LVS_TYPEMASK) == LVS_REPORT && !(styleOf(h) & LVS_NOCOLUMNHEADER)
               ? kHeaderHeight
               : 0;
}

// Icons: how many cells fit across (LVS_ALIGNTOP) or down (LVS_ALIGNLEFT).
int cellsPerLine(HWND h, const ListState& s) {
    RECT r = clientRectOf(h);
    const bool down = (styleOf(h) & LVS_ALIGNLEFT) != 0;
    const LONG room = down ? r.bottom : r.right;
    // At least one cell, even in a client area narrower than a cell, because boundsOf and
    // ensureVisible divide by this result. The spacing itself stays positive through
    // setIconSpacing.
    return std::max<int>(1, int(room / (down ? s.spacingY : s.spacingX)));
}

// Whole rows below the header: a client height of 190 gives (190 - 20) / 17 = 10. At least one, so
// ensureVisible does not compute a top beyond the wanted row.
int rowsPerPage(HWND h) {
    return std::max<int>(1, int((clientRectOf(h).bottom - headerHeight(h)) / kRowHeight));
}

LONG totalWidth(HWND h, const ListState& s) {
    LONG w = 0;
    for (const Column& c : s.columns)
        w += c.width;
    // Without columns a row spans the client area, so its text still has room to show.
    return s.columns.empty() ? clientRectOf(h).right : w;
}

// The whole cell of a row in client coordinates.
RECT boundsOf(HWND h, const ListState& s, int index) {
    if (iconView(h)) {
        const int per = cellsPerLine(h, s);
        const bool down = (styleOf(h) & LVS_ALIGNLEFT) != 0;
        int line = index / per - s.top, at = index % per;
        if (down)
            std::swap(line, at);
        const LONG x = (down ? line : at) * s.spacingX, y = (down ? at : line) * s.spacingY;
        return RECT{x, y, x + s.spacingX, y + s.spacingY};
    }
    // Rows above `top` get a y smaller than the header height. paintList and hitTest rely on that
    // to leave them out.
    const LONG y = headerHeight(h) + (index - s.top) * kRowHeight;
    return RECT{0, y, totalWidth(h, s), y + kRowHeight};
}

SIZE iconSize(HIMAGELIST list) {
    int cx = 0, cy = 0;
    if (!list || !ImageList_GetIconSize(list, &cx, &cy))
        return SIZE{0, 0};
    return SIZE{cx, cy};
}

// The icon and the label of a row within its cell.
void partsOf(HWND h, const ListState& s, int index, RECT& icon, RECT& label) {
    const RECT b = boundsOf(h, s, index);
    if (iconView(h)) {
        const SIZE size = iconSize(s.images[LVSIL_NORMAL]);
        const LONG cx = (b.left + b.right) / 2;
        // The right edge is the left edge plus the full width, so odd sizes lose no pixel. In a 75
        // pixel cell at x 0 the centre is 37: a 32 pixel icon spans 21 to 53, and a 33 pixel one
        // spans 21 to 54.
        icon = RECT{cx - size.cx / 2, b.top + 2, cx - size.cx / 2 + size.cx, b.top + 2 + size.cy};
        label = RECT{b.left + 1, icon.bottom + 2, b.right - 1, icon.bottom + 2 + kRowHeight};
        return;
    }
    const SIZE size = iconSize(s.images[LVSIL_SMALL]);
    const LONG first = s.columns.empty() ? b.right : s.columns.front().width;
    // Room for the icon depends on the small image list, not on the row having an image, so texts
    // line up. With 16 pixel icons the icon spans 2 to 18 and the label starts at 20; without a
    // list the label starts at 2.
    icon = RECT{b.left + 2, b.top, b.left + 2 + (size.cx ? size.cx : 0), b.bottom};
    label =
        RECT{icon.right + (size.cx ? 2 : 0), b.top, std::max(icon.right, b.left + first), b.bottom};
}

LRESULT itemRect(HWND h, WPARAM index, RECT* out) {
    ListState& s = listOf(h);
    if (!out || !s.valid(index))
        return FALSE;
    RECT icon{}, label{};
    partsOf(h, s, int(index), icon, label);
    // `out->left` carries the caller's choice of rectangle on the way in, so it has to be read
    // before the result overwrites it. Codes without a case of their own get the whole cell.
    switch (out->left) {
        case LVIR_ICON:
            *out = icon;
            break;
        case LVIR_LABEL:
            *out = label;
            break;
        case LVIR_SELECTBOUNDS:
            *out = RECT{std::min(icon.left, label.left), std::min(icon.top, label.top),
                        std::max(icon.right, label.right), std::max(icon.bottom, label.bottom)};
            break;
        default:
            *out = boundsOf(h, s, int(index));
            break;
    }
    return TRUE;
}

// Carries the row's param as well as its index, so the parent can tell the item from its own data.
NMLISTVIEW changeRecord(const Row& row, int index, UINT newState, UINT oldState) {
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = row.param;
    return nm;
}

// Changes the masked state bits of one row, asking the parent first; false when refused.
bool changeState(HWND h, int index, UINT state, UINT mask) {
    ListState& s = listOf(h);
    if (!s.valid(WPARAM(index)))
        return false;
    const UINT old = s.rows[size_t(index)].state;
    // Bits outside the mask keep their value, and masked bits come from `state`. A selected row
    // with state and mask both LVIS_FOCUSED ends up with both bits; state 0 with mask
    // LVIS_SELECTED only clears the selection.
    const UINT now = (old & ~mask) | (state & mask);
    // Nothing to change counts as success and sends no notices, so selecting a selected row again
    // stays silent.
    if (now == old)
        return true;
    NMLISTVIEW nm = changeRecord(s.rows[size_t(index)], index, now, old);
    if (notifyCode(h, LVN_ITEMCHANGING, &nm.hdr))
        return false;
    // The parent may have deleted rows while answering. Without the second check the index could
    // point past the end.
    ListState& after = listOf(h);
    if (!after.valid(WPARAM(index)))
        return false;
    after.rows[size_t(index)].state = now;
    invalidate(h, nullptr, true);
    // Built again from the stored row, since its param may have changed during the first notice.
    nm = changeRecord(after.rows[size_t(index)], index, now, old);
    notifyCode(h, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

// A row's new state, the others following: the single selection drops the other selected
// rows, and the focus leaves the row that had it.
bool setState(HWND h, int index, UINT state, UINT mask) {
    ListState& s = listOf(h);
    const bool single = (styleOf(h) & LVS_SINGLESEL) != 0;
    for (int i = 0; i < int(s.rows.size()); ++i) {
        if (i == index)
            continue;
        UINT drop = 0;
        // `mask & state` holds only the bits being switched on. Clearing a bit, with state 0,
        // therefore leaves the other rows alone.
        if ((mask & state & LVIS_FOCUSED) && (s.rows[size_t(i)].state & LVIS_FOCUSED))
            drop |= LVIS_FOCUSED;
        if (single && (mask & state & LVIS_SELECTED) && (s.rows[size_t(i)].state & LVIS_SELECTED))
            drop |= LVIS_SELECTED;
        if (drop)
            changeState(h, i, 0, drop);
    }
    // The other rows give up their bits first, so the parent hears of the lost selection or focus
    // before it hears of the gain.
    return changeState(h, index, state, mask);
}

LRESULT setItemState(HWND h, WPARAM index, const LVITEMW* item) {
    if (!item)
        return FALSE;
    // The other state bits are filtered out here, so a caller cannot store them in a row.
    const UINT mask = item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED);
    if (int(index) == -1) {
        // Every row; the single selection and the one focus stay as they were.
        for (int i = 0; i < int(listOf(h).rows.size()); ++i) {
            const UINT setting = item->state & mask;
            // Applies only when the bit is being set. Clearing the focus or the selection on all
            // rows goes through, also with LVS_SINGLESEL.
            const bool one = (setting & LVIS_FOCUSED) ||
                             ((setting & LVIS_SELECTED) && (styleOf(h) & LVS_SINGLESEL));
            if (!one)
                changeState(h, i, item->state, mask);
        }
        return TRUE;
    }
    return listOf(h).valid(index) && setState(h, int(index), item->state, mask);
}

// `size` counts the terminator: a size of 5 turns "Windows" into "Wind" plus the zero, with length
// 4. Without a usable buffer nothing is written and the length is 0.
void copyOut(const std::wstring& text, LPWSTR out, int size, LRESULT* length) {
    if (!out || size <= 0) {
        if (length)
            *length = 0;
        return;
    }
    const size_t count = std::min(text.size(), size_t(size - 1));
    std::copy_n(text.begin(), count, out);
    out[count] = 0;
    if (length)
        *length = LRESULT(count);
}

// Returns a copy, so the text stays valid if the row changes later.
std::wstring textOf(const Row& row, int sub) {
    return sub >= 0 && sub < int(row.texts.size()) ? row.texts[size_t(sub)] : std::wstring();
}

void setText(Row& row, int sub, const wchar_t* text) {
    if (sub < 0)
        return;
    // Writing subitem 3 of a row with one text grows it to four, with 1 and 2 empty. A shorter row
    // would be written past its end.
    if (int(row.texts.size()) <= sub)
        row.texts.resize(size_t(sub) + 1);
    row.texts[size_t(sub)] = text ? text : L"";
}

LRESULT insertItem(HWND h, const LVITEMW* item) {
    ListState& s = listOf(h);
    if (!item || item->iSubItem != 0 || item->iItem < 0)
        return -1;
    Row row;
    if (item->mask & LVIF_TEXT)
        setText(row, 0, item->pszText);
    if (item->mask & LVIF_IMAGE)
        row.image = item->iImage;
    if (item->mask & LVIF_PARAM)
        row.param = item->lParam;
    // An index beyond the end appends: 100 in a list of 3 rows becomes 3, and that real position
    // is what the caller gets back.
    const int at = std::min(item->iItem, int(s.rows.size()));
    s.rows.insert(s.rows.begin() + at, row);
    invalidate(h, nullptr, true);
    // The row starts with state 0, so only bits being set matter. It is already in the list at
    // this point, because setState needs a valid index and the parent may look the item up while
    // handling the notices.
    if ((item->mask & LVIF_STATE) && (item->stateMask & item->state))
        setState(h, at, item->state, item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED));
    return at;
}

LRESULT setItem(HWND h, const LVITEMW* item) {
    ListState& s = listOf(h);
    if (!item || !s.valid(WPARAM(item->iItem)))
        return FALSE;
    Row& row = s.rows[size_t(item->iItem)];
    if (item->mask & LVIF_TEXT)
        setText(row, item->iSubItem, item->pszText);
    // Image, param and state belong to the whole row, so for a subitem only the text is taken.
    if (item->iSubItem == 0) {
        if (item->mask & LVIF_IMAGE)
            row.image = item->iImage;
        if (item->mask & LVIF_PARAM)
            row.param = item->lParam;
    }
    invalidate(h, nullptr, true);
    // Comes last, since the notices it sends may change `rows` and leave `row` dangling. The
    // result is FALSE when the parent refuses the state, though the text, image and param are
    // already stored.
    if ((item->mask & LVIF_STATE) && item->iSubItem == 0)
        return setState(h, item->iItem, item->state,
                        item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED));
    return TRUE;
}

LRESULT getItem(HWND h, LVITEMW* item) {
    ListState& s = listOf(h);
    if (!item || !s.valid(WPARAM(item->iItem)))
        return FALSE;
    const Row& row = s.rows[size_t(item->iItem)];
    if (item->mask & LVIF_TEXT)
        copyOut(textOf(row, item->iSubItem), item->pszText, item->cchTextMax, nullptr);
    if (item->mask & LVIF_IMAGE)
        item->iImage = row.image;
    if (item->mask & LVIF_PARAM)
        item->lParam = row.param;
    // Only the bits the caller names in stateMask are reported.
    if (item->mask & LVIF_STATE)
        item->state = row.state & item->stateMask;
    return TRUE;
}

LRESULT nextItem(HWND h, WPARAM start, LPARAM flags) {
    ListState& s = listOf(h);
    const UINT want = UINT(flags) & (LVNI_SELECTED | LVNI_FOCUSED);
    // The search starts after `start`, so 4 begins at 5 and -1 begins at 0, and it does not wrap.
    // With no flag wanted every row matches, which makes this a plain step to the next index. With
    // both flags a row needs both.
    for (int i = int(start) < 0 ? 0 : int(start) + 1; i < int(s.rows.size()); ++i)
        if ((s.rows[size_t(i)].state & want) == want)
            return i;
    return -1;
}

void ensureVisible(HWND h, WPARAM index) {
    ListState& s = listOf(h);
    if (!s.valid(index))
        return;
    // `top` counts rows in the report and grid lines in the icon view, so index and page are
    // brought to that unit before they are compared.
    int line = int(index), page = rowsPerPage(h);
    if (iconView(h)) {
        line = int(index) / cellsPerLine(h, s);
        page = std::max<int>(1, int(clientRectOf(h).bottom / s.spacingY));
    }
    if (line < s.top)
        s.top = line;
    else if (line >= s.top + page)
        s.top = line - page + 1;
    invalidate(h, nullptr, true);
}

// Sent while the row still exists, so the parent gets the param and can release what belongs to
// it.
void deleteNotice(HWND h, int index) {
    ListState& s = listOf(h);
    if (!s.valid(WPARAM(index)))
        return;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.lParam = s.rows[size_t(index)].param;
    notifyCode(h, LVN_DELETEITEM, &nm.hdr);
}

LRESULT deleteItem(HWND h, WPARAM index) {
    if (!listOf(h).valid(index))
        return FALSE;
    deleteNotice(h, int(index));
    // The parent ran during the notice and may have removed rows itself, so state and index are
    // checked again before the erase.
    ListState& s = listOf(h);
    if (!s.valid(index))
        return FALSE;
    s.rows.erase(s.rows.begin() + LONG_PTR(index));
    // Keeps `top` on a real row: with `top` at 5 and 5 rows left it becomes 4, and with none left
    // it becomes 0.
    s.top = std::min(s.top, std::max(0, int(s.rows.size()) - 1));
    invalidate(h, nullptr, true);
    return TRUE;
}

LRESULT deleteAll(HWND h) {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    // A parent answering TRUE needs no LVN_DELETEITEM per row.
    if (!notifyCode(h, LVN_DELETEALLITEMS, &nm.hdr))
        for (int i = 0; i < int(listOf(h).rows.size()); ++i)
            deleteNotice(h, i);
    ListState& s = listOf(h);
    s.rows.clear();
    s.top = 0;
    // Row indexes mean nothing after the clear. With -1 the next row under the mouse counts as new
    // and asks for its tip again.
    s.tipItem = -1;
    invalidate(h, nullptr, true);
    return TRUE;
}

LRESULT insertColumn(HWND h, WPARAM index, const LVCOLUMNW* col) {
    ListState& s = listOf(h);
    if (!col || int(index) < 0)
        return -1;
    Column c;
    if ((col->mask & LVCF_TEXT) && col->pszText)
        c.text = col->pszText;
    // A negative width becomes 0. Column positions are running sums of the widths, so a negative
    // one would pull later columns to the left.
    if (col->mask & LVCF_WIDTH)
        c.width = std::max(0, col->cx);
    if (col->mask & LVCF_FMT)
        c.fmt = col->fmt;
    const int at = std::min(int(index), int(s.columns.size()));
    s.columns.insert(s.columns.begin() + at, c);
    invalidate(h, nullptr, true);
    return at;
}

LRESULT getColumn(HWND h, WPARAM index, LVCOLUMNW* col) {
    ListState& s = listOf(h);
    if (!col || int(index) < 0 || int(index) >= int(s.columns.size()))
        return FALSE;
    const Column& c = s.columns[index];
    if (col->mask & LVCF_TEXT)
        copyOut(c.text, col->pszText, col->cchTextMax, nullptr);
    if (col->mask & LVCF_WIDTH)
        col->cx = c.width;
    if (col->mask & LVCF_FMT)
        col->fmt = c.fmt;
    if (col->mask & LVCF_SUBITEM)
        col->iSubItem = int(index);
    return TRUE;
}

LRESULT setIconSpacing(HWND h, LPARAM spacing) {
    ListState& s = listOf(h);
    const LRESULT old = MAKELONG(WORD(s.spacingX), WORD(s.spacingY));
    // The casts to short keep the sign, so a packed -1, -1 brings back 75 by 70 instead of setting
    // 65535. Positive spacing is also what keeps the divisions in cellsPerLine valid.
    const int cx = short(LOWORD(spacing)), cy = short(HIWORD(spacing));
    s.spacingX = cx > 0 ? cx : kDefaultSpacingX;
    s.spacingY = cy > 0 ? cy : kDefaultSpacingY;
    invalidate(h, nullptr, true);
    return old;
}

LRESULT setImageList(HWND h, WPARAM which, HIMAGELIST list) {
    ListState& s = listOf(h);
    // WPARAM is unsigned, so this one test also stops negative values before they index the array.
    if (which > LVSIL_STATE)
        return 0;
    HIMAGELIST old = s.images[which];
    s.images[which] = list;
    invalidate(h, nullptr, true);
    // The old list goes back to the caller. The control no longer holds it, so destroyed() will
    // not free it.
    return reinterpret_cast<LRESULT>(old);
}

// Takes the messages about items. When it leaves `handled` false, listViewProc tries viewMessage
// and then the window messages.
LRESULT rowMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    ListState& s = listOf(h);
    handled = true;
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    LRESULT length = 0;
    switch (message) {
        case LVM_INSERTITEMW:
            return insertItem(h, item);
        case LVM_SETITEMW:
            return setItem(h, item);
        case LVM_GETITEMW:
            return getItem(h, item);
        case LVM_SETITEMTEXTW:
            if (!item || !s.valid(wParam))
                return FALSE;
            setText(s.rows[wParam], item->iSubItem, item->pszText);
            invalidate(h, nullptr, true);
            return TRUE;
        case LVM_GETITEMTEXTW:
            if (!item || !s.valid(wParam))
                return 0;
            copyOut(textOf(s.rows[wParam], item->iSubItem), item->pszText, item->cchTextMax,
                    &length);
            return length;
        case LVM_SETITEMSTATE:
            return setItemState(h, wParam, item);
        case LVM_GETITEMSTATE:
            return s.valid(wParam) ? LRESULT(s.rows[wParam].state & UINT(lParam)) : 0;
        case LVM_GETNEXTITEM:
            return nextItem(h, wParam, lParam);
        case LVM_GETITEMCOUNT:
            return LRESULT(s.rows.size());
        case LVM_GETSELECTEDCOUNT:
            return std::count_if(s.rows.begin(), s.rows.end(),
                                 [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
        case LVM_DELETEITEM:
            return deleteItem(h, wParam);
        case LVM_DELETEALLITEMS:
            return deleteAll(h);
        case LVM_ENSUREVISIBLE:
            ensureVisible(h, wParam);
            return s.valid(wParam);
        case LVM_GETITEMRECT:
            return itemRect(h, wParam, reinterpret_cast<RECT*>(lParam));
        default:
            handled = false;
            return 0;
    }
}

LRESULT viewMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    ListState& s = listOf(h);
    handled = true;
    switch (message) {
        case LVM_INSERTCOLUMNW:
            return insertColumn(h, wParam, reinterpret_cast<const LVCOLUMNW*>(lParam));
        case LVM_GETCOLUMNW:
            return getColumn(h, wParam, reinterpret_cast<LVCOLUMNW*>(lParam));
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return s.exStyle;
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            // A mask of 0 means every bit. Otherwise only masked bits change: old 0x21 with mask
            // 0x20 and value 0 gives 0x01.
            const DWORD old = s.exStyle, mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
            s.exStyle = (old & ~mask) | (DWORD(lParam) & mask);
            invalidate(h, nullptr, true);
            return old;
        }
        case LVM_SETICONSPACING:
            return setIconSpacing(h, lParam);
        case LVM_SETIMAGELIST:
            return setImageList(h, wParam, reinterpret_cast<HIMAGELIST>(lParam));
        case LVM_GETIMAGELIST:
            return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s.images[wParam]) : 0;
        case LVM_GETTOPINDEX:
            return iconView(h) ? 0 : s.top;
        case LVM_GETCOUNTPERPAGE:
            return rowsPerPage(h);
        default:
            handled = false;
            return 0;
    }
}

// ---- painting ----

struct ItemColours {
    COLORREF text, back;
    bool highlight;
};

// Starts with the window colours. The parent may overwrite them in the record, and paintRow reads
// them back afterwards.
NMLVCUSTOMDRAW drawRecord(HDC hdc, DWORD stage, RECT r) {
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = hdc;
    cd.nmcd.rc = r;
    cd.clrText = sysColor(COLOR_WINDOWTEXT);
    cd.clrTextBk = sysColor(COLOR_WINDOW);
    return cd;
}

void drawHeader(HWND h, HDC hdc, const ListState& s) {
    LONG x = 0;
    for (const Column& c : s.columns) {
        RECT cell{x, 0, x + c.width, kHeaderHeight};
        fillColor(hdc, cell, sysColor(COLOR_BTNFACE));
        drawEdge3d(hdc, cell, false);
        SetTextColor(hdc, sysColor(COLOR_BTNTEXT));
        drawLabel(hdc, c.text, RECT{cell.left + 6, cell.top, cell.right - 6, cell.bottom},
                  c.fmt & 0x3, true, true);
        x += c.width;
    }
    // The strip to the right of the last column, painted like the header so that it runs on to the
    // edge.
    const RECT rest{x, 0, clientRectOf(h).right, kHeaderHeight};
    fillColor(hdc, rest, sysColor(COLOR_BTNFACE));
    drawEdge3d(hdc, rest, false);
}

void drawCells(HWND h, HDC hdc, const ListState& s, int index, const ItemColours& c) {
    const Row& row = s.rows[size_t(index)];
    RECT icon{}, label{};
    partsOf(h, s, index, icon, label);
    const RECT bounds = boundsOf(h, s, index);
    const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
    RECT back = fullRow ? RECT{label.left, bounds.top, bounds.right, bounds.bottom} : label;
    if (!fullRow) {
        // Without LVS_EX_FULLROWSELECT the background fits the text plus 6 pixels, but does not go
        // beyond the label.
        back.right = std::min(label.right, label.left + textSize(hdc, textOf(row, 0)).cx + 6);
    }
    // paintList has already filled the window colour, so a plain row needs no fill of its own.
    if (c.highlight || c.back != sysColor(COLOR_WINDOW))
        fillColor(hdc, back, c.back);
    if (row.image >= 0 && s.images[LVSIL_SMALL])
        ImageList_Draw(s.images[LVSIL_SMALL], row.image, hdc, icon.left,
                       icon.top + (kRowHeight - iconSize(s.images[LVSIL_SMALL]).cy) / 2,
                       ILD_TRANSPARENT);
    LONG x = 0;
    // At least one pass, so a list without columns still draws the item text.
    for (size_t col = 0; col < std::max<size_t>(1, s.columns.size()); ++col) {
        const LONG width = s.columns.empty() ? bounds.right : s.columns[col].width;
        // The first cell starts after the icon, but `x` still advances by the full column width,
        // which keeps the later cells under their headers.
        RECT cell{col == 0 ? label.left : x, bounds.top, x + width, bounds.bottom};
        // Without full row selection, subitems keep the window text colour, because the highlight
        // does not reach behind them.
        const bool mine = col == 0 || fullRow;
        SetTextColor(hdc, mine ? c.text : sysColor(COLOR_WINDOWTEXT));
        const int align = s.columns.empty() ? 0 : s.columns[col].fmt & 0x3;
        drawLabel(hdc, textOf(row, int(col)),
                  RECT{cell.left + 2, cell.top, cell.right - 4, cell.bottom}, align, true, true);
        x += width;
    }
    if (s.focused && (row.state & LVIS_FOCUSED))
        DrawFocusRect(hdc, &back);
}

void drawIcon(HWND h, HDC hdc, const ListState& s, int index, const ItemColours& c) {
    const Row& row = s.rows[size_t(index)];
    RECT icon{}, label{};
    partsOf(h, s, index, icon, label);
    if (row.image >= 0 && s.images[LVSIL_NORMAL])
        ImageList_Draw(s.images[LVSIL_NORMAL], row.image, hdc, icon.left, icon.top,
                       ILD_TRANSPARENT);
    // The background is centred under the icon. A 40 pixel text in a label from 1 to 74 gives
    // width 44 around 37, so 15 to 59; a longer text is held to the label's 73 pixels.
    const LONG width = std::min(label.right - label.left, textSize(hdc, textOf(row, 0)).cx + 4);
    const LONG cx = (label.left + label.right) / 2;
    RECT back{cx - width / 2, label.top, cx - width / 2 + width, label.bottom};
    if (c.highlight || c.back != sysColor(COLOR_WINDOW))
        fillColor(hdc, back, c.back);
    SetTextColor(hdc, c.text);
    drawLabel(hdc, textOf(row, 0), back, 1, true, true);
    if (s.focused && (row.state & LVIS_FOCUSED))
        DrawFocusRect(hdc, &back);
}

// One row: the parent may change its colours or draw it itself.
void paintRow(HWND h, HDC hdc, const ListState& s, int index, bool askParent) {
    const Row& row = s.rows[size_t(index)];
    NMLVCUSTOMDRAW cd = drawRecord(hdc, CDDS_ITEMPREPAINT, boundsOf(h, s, index));
    cd.nmcd.dwItemSpec = DWORD_PTR(index);
    cd.nmcd.lItemlParam = row.param;
    cd.nmcd.uItemState = ((row.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                         ((row.state & LVIS_FOCUSED) && s.focused ? CDIS_FOCUS : 0);
    LRESULT answer = askParent ? notifyCode(h, NM_CUSTOMDRAW, &cd.nmcd.hdr) : CDRF_DODEFAULT;
    if (answer & CDRF_SKIPDEFAULT)
        return;
    // The selection shows while the list has the focus, or always with LVS_SHOWSELALWAYS.
    const bool selected =
        (cd.nmcd.uItemState & CDIS_SELECTED) && (s.focused || (styleOf(h) & LVS_SHOWSELALWAYS));
    ItemColours c{cd.clrText, cd.clrTextBk, selected};
    // The selection colours replace the ones the parent set. Without the focus, the row turns to
    // the button face colour with normal text.
    if (selected) {
        c.text = s.focused ? sysColor(COLOR_HIGHLIGHTTEXT) : sysColor(COLOR_WINDOWTEXT);
        c.back = s.focused ? sysColor(COLOR_HIGHLIGHT) : sysColor(COLOR_BTNFACE);
    }
    if (iconView(h))
        drawIcon(h, hdc, s, index, c);
    else
        drawCells(h, hdc, s, index, c);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        notifyCode(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    }
}

void paintList(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc)
        return;
    const RECT r = clientRectOf(h);
    fillColor(hdc, r, sysColor(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(hdc, fontOf(h));
    NMLVCUSTOMDRAW cd = drawRecord(hdc, CDDS_PREPAINT, r);
    const LRESULT answer = notifyCode(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    // Fetched after the first notice, because the parent may have changed the list while answering
    // it.
    ListState& s = listOf(h);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        if (headerHeight(h))
            drawHeader(h, hdc, s);
        SaveDC(hdc);
        // Keeps the rows off the header, even when a parent draws them itself. RestoreDC removes
        // the clip again before the final notice, whose record covers the whole client area.
        IntersectClipRect(hdc, 0, headerHeight(h), r.right, r.bottom);
        for (int i = 0; i < int(s.rows.size()); ++i) {
            const RECT b = boundsOf(h, s, i);
            // Skips rows that are scrolled out or beyond the edges, so the parent is asked only
            // about rows that show.
            if (b.bottom > headerHeight(h) && b.top < r.bottom && b.left < r.right)
                paintRow(h, hdc, s, i, (answer & CDRF_NOTIFYITEMDRAW) != 0);
        }
        RestoreDC(hdc, -1);
    }
    // Tested apart from CDRF_SKIPDEFAULT, so a parent that draws everything itself can still ask
    // for this stage.
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        notifyCode(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    }
    SelectObject(hdc, oldFont);
    EndPaint(h, &ps);
}

// ---- the user ----

int hitTest(HWND h, POINT p) {
    ListState& s = listOf(h);
    // A row scrolled up by one lies at y 3 to 20, under the header. Without this test a click on
    // the header would find it.
    if (p.y < headerHeight(h))
        return -1;
    for (int i = 0; i < int(s.rows.size()); ++i) {
        RECT icon{}, label{};
        partsOf(h, s, i, icon, label);
        const RECT b = boundsOf(h, s, i);
        const bool fullRow = iconView(h) || (s.exStyle & LVS_EX_FULLROWSELECT);
        // Without full row selection the hit area ends with the first column's label, so a click
        // on a subitem counts as a click on empty space.
        RECT hit = fullRow ? b : RECT{b.left, b.top, label.right, b.bottom};
        if (inRect(hit, p))
            return i;
    }
    return -1;
}

void userSelect(HWND h, int index) {
    // A click on empty space clears the selection through changeState, so the parent may still
    // refuse for single rows. The focus bit stays, and the arrow keys go on from there.
    if (index < 0) {
        for (int i = 0; i < int(listOf(h).rows.size()); ++i)
            changeState(h, i, 0, LVIS_SELECTED);
        return;
    }
    setState(h, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ensureVisible(h, WPARAM(index));
}

// Also sent for clicks that hit no row, with item -1 and param 0. The index is checked here
// because the selection notices sent before may have led the parent to remove rows.
void activate(HWND h, UINT code, int index, POINT p) {
    NMITEMACTIVATE nm{};
    nm.iItem = index;
    nm.ptAction = p;
    if (listOf(h).valid(WPARAM(index)))
        nm.lParam = listOf(h).rows[size_t(index)].param;
    notifyCode(h, code, &nm.hdr);
}

void mouseDown(HWND h, POINT p, UINT code) {
    SetFocus(h);
    const int index = hitTest(h, p);
    // The first press of a double click has already selected the row. In the other cases the
    // selection comes before the notice, so the parent finds it up to date.
    if (code != NM_DBLCLK)
        userSelect(h, index);
    activate(h, code, index, p);
}

void keyDown(HWND h, WPARAM vk) {
    ListState& s = listOf(h);
    if (s.rows.empty())
        return;
    // The focused row is the starting point, or -1 when there is none; Down then goes to row 0,
    // and Up to max(0, -2) = 0.
    const int at = int(nextItem(h, WPARAM(-1), LVNI_FOCUSED));
    // Up and Down move a whole grid line in the icon view: with 4 cells to a line, Down goes from
    // 5 to 9, or to the last row if that comes first. Left and Right move by one.
    const int step = iconView(h) && (vk == VK_UP || vk == VK_DOWN) ? cellsPerLine(h, s) : 1;
    const int last = int(s.rows.size()) - 1;
    switch (vk) {
        case VK_DOWN:
        case VK_RIGHT:
            userSelect(h, at < 0 ? 0 : std::min(last, at + step));
            return;
        case VK_UP:
        case VK_LEFT:
            userSelect(h, std::max(0, at - step));
            return;
        case VK_HOME:
            userSelect(h, 0);
            return;
        case VK_END:
            userSelect(h, last);
            return;
        case VK_RETURN:
            notifyCode(h, NM_RETURN);
            return;
        default:
            return;
    }
}

// Resting on a row asks the parent for its tip (LVS_EX_INFOTIP): the item text, the parent
// may replace it.
void hover(HWND h, POINT p) {
    ListState& s = listOf(h);
    const int index = hitTest(h, p);
    // Asks once per stay on a row. Moving to empty space stores -1, so coming back to the same row
    // asks again.
    if (!(s.exStyle & LVS_EX_INFOTIP) || index == s.tipItem)
        return;
    s.tipItem = index;
    s.tipText.clear();
    if (index < 0)
        return;
    std::vector<wchar_t> buffer(kTipSize, 0);
    const std::wstring text = textOf(s.rows[size_t(index)], 0);
    copyOut(text, buffer.data(), int(buffer.size()), nullptr);
    NMLVGETINFOTIPW tip{};
    tip.pszText = buffer.data();
    tip.cchTextMax = int(kTipSize);
    tip.iItem = index;
    tip.lParam = s.rows[size_t(index)].param;
    notifyCode(h, LVN_GETINFOTIPW, &tip.hdr);
    // Ends the text even if the parent filled the whole buffer, because the assignment below reads
    // up to a zero.
    buffer.back() = 0;
    listOf(h).tipText = buffer.data();
}

// Whole rows (report) or grid lines (icons), as far as the last one shows.
void scrollBy(HWND h, int lines) {
    ListState& s = listOf(h);
    int count = int(s.rows.size()), page = rowsPerPage(h);
    if (iconView(h)) {
        // Rounds up to count a partly filled line: 10 rows with 4 to a line give (10 + 3) / 4 = 3.
        count = (count + cellsPerLine(h, s) - 1) / cellsPerLine(h, s);
        page = std::max<int>(1, int(clientRectOf(h).bottom / s.spacingY));
    }
    // 100 rows with a page of 10 stop at top 90, so 3 lines down from 89 moves only one. A list
    // shorter than its page stays at 0.
    s.top = std::clamp(s.top + lines, 0, std::max(0, count - page));
    invalidate(h, nullptr, true);
}

void destroyed(HWND h) {
    // Without LVS_SHAREIMAGELISTS the control owns its image lists.
    ListState& s = listOf(h);
    if (!(styleOf(h) & LVS_SHAREIMAGELISTS))
        for (HIMAGELIST& list : s.images) {
            if (list)
                ImageList_Destroy(list);
            // Cleared so that no handle to a destroyed list stays in the state.
            list = nullptr;
        }
}

}  // namespace

LRESULT CALLBACK listViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    // The LVM_ handlers go first, and a window message passes through both unhandled before it
    // reaches the switch below.
    LRESULT r = rowMessage(h, message, wParam, lParam, handled);
    if (!handled)
        r = viewMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT:
            paintList(h);
            return 0;
        case WM_LBUTTONDOWN:
            mouseDown(h, pointOf(lParam), NM_CLICK);
            return 0;
        case WM_LBUTTONDBLCLK:
            mouseDown(h, pointOf(lParam), NM_DBLCLK);
            return 0;
        case WM_RBUTTONDOWN:
            mouseDown(h, pointOf(lParam), NM_RCLICK);
            return 0;
        case WM_MOUSEMOVE:
            hover(h, pointOf(lParam));
            return 0;
        case WM_KEYDOWN:
            keyDown(h, wParam);
            return 0;
        case WM_MOUSEWHEEL:
            // Three lines per wheel message, whatever the size of the delta; only its sign counts.
            scrollBy(h, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            focusChanged(h, message, listOf(h).focused);
            return 0;
        case WM_DESTROY:
            destroyed(h);
            return 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
