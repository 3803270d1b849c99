// Scripted input on tree views: finding a row by its label and clicking it.
#include <cstring>

#include <commctrl.h>

#include "platform/testing/WindowScript.h"

namespace platform::testing {

namespace {

// Reads a tree view from outside through TVM_ messages. Listing and searching both walk depth
// first from the first root along next-sibling and first-child links, so they also reach rows
// under collapsed nodes. A click finds the row by its label, scrolls it into view, asks for its
// text rectangle and then hits a point inside that.
HTREEITEM next(HWND tree, UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::wstring rowText(HWND tree, HTREEITEM item) {
    wchar_t text[256] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

void collectRows(HWND tree, HTREEITEM item, std::vector<std::wstring>& rows) {
    for (; item; item = next(tree, TVGN_NEXT, item)) {
        rows.push_back(rowText(tree, item));
        collectRows(tree, next(tree, TVGN_CHILD, item), rows);
    }
}

HTREEITEM findRow(HWND tree, HTREEITEM item, const std::wstring& label) {
    for (; item; item = next(tree, TVGN_NEXT, item)) {
        const std::wstring text = rowText(tree, item);
        // A row matches by its whole text or by the part before a colon: "Size" finds "Size" and
        // "Size: 4" but not "Sizes".
        if (text == label || text.compare(0, label.size() + 1, label + L":") == 0)
            return item;
        if (HTREEITEM found = findRow(tree, next(tree, TVGN_CHILD, item), label))
            return found;
    }
    return nullptr;
}

}  // namespace

bool clickTreeRow(HWND tree, const std::wstring& label) {
    HTREEITEM item = findRow(tree, next(tree, TVGN_ROOT, nullptr), label);
    if (!item)
        return false;
    // The rectangle request below fails for a row outside the current page, so scrolling has to
    // come first.
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT r{};  // holds the item on the way in
    std::memcpy(&r, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
        return false;
    click(tree, POINT{r.left + 2, (r.top + r.bottom) / 2});
    return true;
}

std::vector<std::wstring> treeRows(HWND tree) {
    std::vector<std::wstring> rows;
    collectRows(tree, next(tree, TVGN_ROOT, nullptr), rows);
    return rows;
}

}  // namespace platform::testing
