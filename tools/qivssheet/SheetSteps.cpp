/*
 * Finds and works the controls of a property sheet through window messages and simulated input. A
 * change goes from makeChange to controlFor, which searches the shown page and, failing that,
 * clicks a tree row of that name and searches again; the control found is then clicked, typed into
 * or has an item chosen. Pages are reached through the sheet's tab control, and visitPages
 * combines that with a picture of each page. No state is kept between calls: the sheet itself
 * holds the current page, so changes apply to whatever page is shown at that moment. The last two
 * functions copy a DEVMODE out of a buffer and write it to a file.
 */
#include "tools/qivssheet/SheetSteps.h"

#include <filesystem>
#include <fstream>

#include <commctrl.h>
#include <prsht.h>

#include "common/foundation/StringUtil.h"
#include "platform/testing/WindowScript.h"

namespace qivssheet {

namespace {

using platform::testing::byLabel;
using platform::testing::byText;
using platform::testing::findControl;

std::string narrow(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

std::wstring classOf(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

HWND tabsOf(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
}

// On an option-tree page a label names a tree row: a click on it shows its control.
bool showTreeItem(HWND page, const std::wstring& label) {
    HWND tree = childOfClass(page, WC_TREEVIEWW);
    return tree && platform::testing::clickTreeRow(tree, label);
}

// EnumChildWindows also reports children of children, so controls nested in an inner dialog are
// included. The callback can capture nothing, which is why the vector travels through the LPARAM.
std::vector<HWND> windowsBelow(HWND top) {
    std::vector<HWND> all;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

std::wstring withoutMnemonics(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != L'&' || (i + 1 < text.size() && text[++i] == L'&'))
            out.push_back(text[i]);
    return out;
}

// The edit a user reads as the label's: the nearest one below it that overlaps it across (the
// order the windows were made in need not follow the page's).
HWND editUnder(const std::vector<HWND>& all, HWND label) {
    RECT l{};
    GetWindowRect(label, &l);
    HWND best = nullptr;
    LONG bestTop = 0;
    for (HWND h : all) {
        RECT e{};
        if (classOf(h) != L"Edit" || !IsWindowVisible(h) || !GetWindowRect(h, &e))
            continue;
        // An edit may begin up to two pixels above the label's lower edge: with the label ending
        // at 40, a top of 38 counts and 37 does not. Edges that merely touch sideways are no
        // overlap.
        const bool under = e.top >= l.bottom - 2 && e.left < l.right && e.right > l.left;
        // On equal tops the edit enumerated first is kept.
        if (under && (!best || e.top < bestTop)) {
            best = h;
            bestTop = e.top;
        }
    }
    return best;
}

HWND editOfLabel(HWND page, const std::wstring& label) {
    const std::vector<HWND> all = windowsBelow(page);
    for (HWND h : all) {
        wchar_t text[256] = {};
        GetWindowTextW(h, text, 256);
        // The first visible static that matches decides. If no edit lies under it the result is
        // null, later statics are not tried, and findOnPage goes on to its general search.
        if (classOf(h) == L"Static" && IsWindowVisible(h) && withoutMnemonics(text) == label)
            return editUnder(all, h);
    }
    return nullptr;
}

HWND findOnPage(HWND page, const Change& change) {
    // Position on the page is tried first for typing; only when it finds no edit do the searches
    // by label and by text follow.
    if (change.kind == Change::Kind::kType)
        if (HWND edit = editOfLabel(page, change.label))
            return edit;
    const bool check = change.kind == Change::Kind::kCheck;
    HWND control = findControl(page, check ? byText(change.label) : byLabel(change.label));
    return control ? control
                   : findControl(page, check ? byLabel(change.label) : byText(change.label));
}

// Compares the first column exactly, case included, and returns the first of several equal items
// or -1. Items longer than 255 characters are cut by the buffer and cannot match in full.
int listViewIndex(HWND list, const std::wstring& text) {
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t item[256] = {};
        LVITEMW lv{};
        lv.pszText = item;
        lv.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&lv));
        if (text == item)
            return i;
    }
    return -1;
}

// Chooses the item as a user does: a click on the box, then on the item.
bool chooseText(HWND box, const std::wstring& text) {
    const std::wstring cls = classOf(box);
    if (cls == WC_LISTVIEWW) {
        const int index = listViewIndex(box, text);
        // LVM_GETITEMRECT reads from the left member which rectangle is wanted, then overwrites it
        // with the result.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        if (index < 0 ||
            !SendMessageW(box, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
            return false;
        // The middle of the item: bounds from 0 to 120 across and 40 to 60 down give the point 60,
        // 50.
        platform::testing::click(box, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return true;
    }
    // A ComboBoxEx control wraps an ordinary combo box, and it is that inner one which the
    // messages below must reach.
    if (cls == WC_COMBOBOXEXW)
        box = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETCOMBOCONTROL, 0, 0));
    const bool list = classOf(box) == L"ListBox";
    if (!list && classOf(box) != L"ComboBox")
        return false;
    // Starting at -1 searches from the first item. The whole text must match but, unlike in the
    // list view above, case does not matter.
    const LRESULT index = SendMessageW(box, list ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT,
                                       WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (index < 0)
        return false;
    // A list shorter than its items is scrolled to the item first, as a user scrolls to it.
    if (list)
        SendMessageW(box, LB_SETTOPINDEX, WPARAM(index), 0);
    platform::testing::chooseItem(box, int(index));
    return true;
}

}  // namespace

// The Search record carries the wanted class into the callback and the window out of it. Returning
// FALSE ends the enumeration at the first match; class names are compared with case.
HWND childOfClass(HWND page, const wchar_t* cls) {
    struct Search {
        const wchar_t* cls;
        HWND found;
    } search{cls, nullptr};
    EnumChildWindows(
        page,
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            if (classOf(h) != s->cls)
                return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND shownPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

int pageCount(HWND sheet) {
    HWND tabs = tabsOf(sheet);
    // A sheet without a tab control counts as having no pages, so selectPage refuses every index
    // and visitPages has nothing to do.
    return tabs ? int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring pageTitle(HWND sheet, int index) {
    wchar_t title[256] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = title;
    tab.cchTextMax = 256;
    HWND tabs = tabsOf(sheet);
    if (!tabs || !SendMessageW(tabs, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&tab)))
        return L"";
    return title;
}

bool selectPage(HWND sheet, int index) {
    HWND tabs = tabsOf(sheet);
    RECT tab{}, strip{};
    if (!tabs || index < 0 || index >= pageCount(sheet))
        return false;
    GetClientRect(tabs, &strip);
    // A tab counts as clickable only if its right edge lies within the strip: one ending at 300 on
    // a strip 280 wide is selected by message instead.
    const bool onStrip =
        SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&tab)) &&
        tab.right <= strip.right;
    if (!onStrip)
        return SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0) != 0;
    platform::testing::click(tabs, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    // The click alone proves nothing, since a page may refuse to lose the focus; the selection is
    // read back to see whether the tab really changed.
    return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index;
}

HWND controlFor(HWND sheet, const Change& change) {
    HWND page = shownPage(sheet);
    HWND control = page ? findOnPage(page, change) : nullptr;
    // The tree is clicked only after the direct search failed, and the second search is needed
    // because the click is what brings up the row's control.
    if (!control && page && showTreeItem(page, change.label))
        control = findOnPage(page, change);
    return control;
}

bool makeChange(HWND sheet, const Change& c, std::string& error) {
    HWND control = controlFor(sheet, c);
    if (!control) {
        error = "no control labelled \"" + narrow(c.label) + "\"";
        return false;
    }
    switch (c.kind) {
        case Change::Kind::kSelect:
            if (chooseText(control, c.text))
                return true;
            error = "\"" + narrow(c.label) + "\" offers no \"" + narrow(c.text) + "\"";
            return false;
        case Change::Kind::kType:
            // typeText is given no window, so the click must come first to put the focus on the
            // edit. Selecting everything then makes the typed text replace the old content instead
            // of being added to it.
            platform::testing::click(control);
            SendMessageW(control, EM_SETSEL, 0, -1);
            platform::testing::typeText(c.text);
            return true;
        case Change::Kind::kCheck:
            // The box's state is not looked at beforehand, so the result depends on how it stood:
            // a click on a ticked box normally clears it.
            platform::testing::click(control);
            return true;
    }
    return false;
}

bool visitPages(HWND sheet, const std::string& folder, std::vector<VisitedPage>& pages,
                std::string& error) {
    // A folder that cannot be created is not reported here; it shows up as the first picture that
    // cannot be written.
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    const int count = pageCount(sheet);
    for (int i = 0; i < count; ++i) {
        // Read before the page is selected, so that the message can name a page that was never
        // shown.
        const std::wstring title = pageTitle(sheet, i);
        if (!selectPage(sheet, i)) {
            error = "page " + std::to_string(i + 1) + " (\"" + narrow(title) +
                    "\") was not shown: the shown page kept the sheet";
            return false;
        }
        VisitedPage page{title, ""};
        if (!folder.empty()) {
            page.picture = folder + "/page-" + std::to_string(i + 1) + ".png";
            if (!platform::testing::writeWindowPicture(sheet, page.picture)) {
                error = "cannot write " + page.picture;
                return false;
            }
        }
        // Added only after its picture was written, so a page whose picture failed is not in the
        // list.
        pages.push_back(page);
    }
    return true;
}

std::vector<BYTE> devmodeBytes(const DEVMODEW& devmode, size_t available) {
    const size_t size = size_t{devmode.dmSize} + devmode.dmDriverExtra;
    // Both sizes come from the DEVMODE itself and are checked before copying. A public part of 220
    // with a driver part of 4620 needs 4840 bytes: with 4840 available all are copied, with 4839
    // the result is empty.
    if (devmode.dmSize < offsetof(DEVMODEW, dmFields) || size > available)
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(&devmode);
    return std::vector<BYTE>(bytes, bytes + size);
}

bool writeBytes(const std::vector<BYTE>& bytes, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing before the test brings out errors that would otherwise surface only when the stream
    // is closed, unseen. An existing file has already been emptied when the writing starts.
    return static_cast<bool>(out.flush());
}

}  // namespace qivssheet
