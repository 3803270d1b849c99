// The property sheet window: a modal dialog of its own with a tab strip of the page titles, the
// shown page, and OK, Cancel, Apply (enabled once a page reports a change) and Help (for
// pages with PSP_HASHELP). A page's window is made when the page is first shown; the pages
// hear of activation, leaving, apply and cancel in Windows' order.
#include <algorithm>
#include <map>
#include <mutex>

#include <commctrl.h>

#include "platform/core/root.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/PropertySheet.h"
#include "platform/window/Window.h"

namespace platform::window {

namespace {

// Layout in dialog units: margins, the strip of tabs above the page, the row of buttons.
constexpr short kMargin = 7, kTabHeight = 14, kInset = 4, kGap = 4;
constexpr short kButtonWidth = 50, kButtonHeight = 14;
// No page. It is larger than any slot index, so selectPage refuses it by its ordinary bounds
// check.
constexpr size_t kNone = static_cast<size_t>(-1);
// A page larger than this (dialog units) is shown cut: the sheet's size stays a short.
constexpr LONG kLargestPage = 4000;

// One page of the sheet. The window stays null until the page is first selected, and a null window
// is what makes applyPages pass the page over.
struct PageSlot {
    HPROPSHEETPAGE handle = nullptr;
    SheetPage* page = nullptr;
    HWND window = nullptr;
    bool changed = false;
};

// The state of one running sheet. It lives on the stack of runPropertySheet, and sheetProc reaches
// it through DWLP_USER. Before WM_INITDIALOG, current holds the page to start with; from then on
// it is the page shown.
struct Sheet {
    std::vector<PageSlot> slots;
    size_t current = kNone;
    HWND window = nullptr;
    HWND tabs = nullptr;
    RECT tabArea{}, pageArea{};  // dialog units, in the sheet's client area
    SheetOutcome outcome;
};

// Page windows to their pages, for the page procedure that stands between the sheet and the
// page's own dialog procedure.
struct PageWindows {
    std::mutex mutex;
    std::map<HWND, SheetPage*> pages;
};
// The map is made on first use and is not deleted, so the pointer held by the reset hook stays
// valid. The hook empties the map under the same lock that the lookups take.
PageWindows& pageWindows() {
    static PageWindows* p = [] {
        auto* made = new PageWindows;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->pages.clear();
        });
        return made;
    }();
    return *p;
}
// The page whose window is being made on this thread. A window's first messages arrive before
// createDialog has returned its handle, so pageOfWindow needs another way to tell whose they are.
thread_local SheetPage* t_creating = nullptr;

SheetPage* pageOfWindow(HWND h) {
    PageWindows& p = pageWindows();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.pages.find(h);
    if (it != p.pages.end())
        return it->second;
    // The first message of a new page window lands here and ties the handle to its page; later
    // messages are answered from the map, after t_creating is null again.
    if (t_creating)
        p.pages[h] = t_creating;
    return t_creating;
}

void forgetPageWindow(HWND h) {
    PageWindows& p = pageWindows();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.pages.erase(h);
}

// A page made with PSP_USEFUSIONCONTEXT runs inside its activation context.
class PageContext {
  public:
    // Activates the page's context for the lifetime of this object. The destructor deactivates
    // only what was really activated, and copying is forbidden because two objects would give back
    // the same cookie.
    explicit PageContext(const SheetPage& page) {
        const PROPSHEETPAGEW& record = page.page();
        if ((record.dwFlags & PSP_USEFUSIONCONTEXT) && record.hActCtx &&
            record.hActCtx != INVALID_HANDLE_VALUE)
            active_ = ActivateActCtx(record.hActCtx, &cookie_) != FALSE;
    }
    ~PageContext() {
        if (active_)
            DeactivateActCtx(0, cookie_);
    }
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

  private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Stands in as the dialog procedure of each page window: it finds the page, enters its activation
// context and passes the message to the page's own pfnDlgProc. A page without a procedure answers
// FALSE to everything.
INT_PTR CALLBACK pageProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    SheetPage* page = pageOfWindow(h);
    DLGPROC proc = page ? page->page().pfnDlgProc : nullptr;
    INT_PTR answer = FALSE;
    if (proc) {
        PageContext context(*page);
        answer = proc(h, message, wParam, lParam);
    }
    // The entry goes only after the page has handled its last message. Window handles can be
    // reused, and a stale entry would tie a new window to the old page.
    if (message == WM_NCDESTROY)
        forgetPageWindow(h);
    return answer;
}

// The largest page template, in dialog units.
SIZE pageSize(const Sheet& s) {
    SIZE size{0, 0};
    for (const PageSlot& slot : s.slots) {
        DialogTemplate t;
        // A template that cannot be parsed adds nothing to the size; if none can be, the page area
        // is 0 by 0.
        if (!parseDialogTemplate(slot.page->templateData, slot.page->templateSize, t))
            continue;
        size.cx = std::max<LONG>(size.cx, std::min<LONG>(t.cx, kLargestPage));
        size.cy = std::max<LONG>(size.cy, std::min<LONG>(t.cy, kLargestPage));
    }
    return size;
}

bool anyHelp(const Sheet& s) {
    return std::any_of(s.slots.begin(), s.slots.end(), [](const PageSlot& slot) {
        return (slot.page->page().dwFlags & PSP_HASHELP) != 0;
    });
}

// Builds the dialog template and also stores tabArea and pageArea, which createTabs and
// createPageWindow need later. For a page of 200 by 100 units the body ends at 7 + 4 + 200 + 4 =
// 215 across and 7 + 14 + 4 + 100 + 4 = 129 down, and the sheet is 222 by 157.
std::vector<BYTE> sheetTemplate(Sheet& s, const std::wstring& caption) {
    const SIZE page = pageSize(s);
    const short bodyRight = short(kMargin + kInset + page.cx + kInset);
    const short bodyBottom = short(kMargin + kTabHeight + kInset + page.cy + kInset);
    s.tabArea = RECT{kMargin, kMargin, bodyRight, bodyBottom};
    s.pageArea = RECT{kMargin + kInset, kMargin + kTabHeight + kInset, kMargin + kInset + page.cx,
                      kMargin + kTabHeight + kInset + page.cy};
    DialogTemplateWriter::Header header;
    header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_MODALFRAME |
                   DS_SETFONT | DS_3DLOOK;
    header.exStyle = WS_EX_CONTROLPARENT;
    header.cx = short(bodyRight + kMargin);
    header.cy = short(bodyBottom + kMargin + kButtonHeight + kMargin);
    header.title = caption;
    header.pointSize = 8;
    header.face = L"MS Shell Dlg";
    DialogTemplateWriter writer(header);
    struct Button {
        int id;
        const wchar_t* text;
        DWORD style;
    };
    std::vector<Button> buttons = {{IDOK, L"OK", BS_DEFPUSHBUTTON},
                                   {IDCANCEL, L"Cancel", BS_PUSHBUTTON},
                                   {ID_APPLY_NOW, L"&Apply", BS_PUSHBUTTON | WS_DISABLED}};
    if (anyHelp(s))
        buttons.push_back({IDHELP, L"Help", BS_PUSHBUTTON});
    // The row of buttons is aligned to the right edge of the body. With three buttons and the body
    // ending at 215 it starts at 215 - (3 * 54 - 4) = 57, and the last button ends at 215.
    short right = bodyRight - short((kButtonWidth + kGap) * buttons.size() - kGap);
    const short top = short(bodyBottom + kMargin);
    for (const Button& b : buttons) {
        writer.addItem(b.style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                       RECT{right, top, right + kButtonWidth, top + kButtonHeight}, DWORD(b.id),
                       0x80, b.text);
        right = short(right + kButtonWidth + kGap);
    }
    return writer.bytes();
}

// Sends one PSN_ code and returns the page's answer. A page without a live window gives 0, which
// the callers read as consent, so such a page cannot block leaving or cancelling.
LRESULT notifyPage(const Sheet& s, const PageSlot& slot, UINT code, LPARAM lParam) {
    if (!IsWindow(slot.window))
        return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = s.window;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    return SendMessageW(slot.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

RECT pixels(const Sheet& s, RECT units) {
    // The conversion depends on the font of the sheet's dialog, so s.window must already be set;
    // sheetProc does that before it calls createTabs.
    MapDialogRect(s.window, &units);
    return units;
}

// A tab's text: the page's own title, else its template's caption.
std::wstring titleOf(const SheetPage& page) {
    const PROPSHEETPAGEW& record = page.page();
    // A title given as a resource number is not a string pointer and must not be read as one; such
    // a page falls back to its template's caption.
    if ((record.dwFlags & PSP_USETITLE) && record.pszTitle && !IS_INTRESOURCE(record.pszTitle))
        return record.pszTitle;
    DialogTemplate t;
    return parseDialogTemplate(page.templateData, page.templateSize, t) ? t.title : L"";
}

// The strip of page titles; a sheet without the tab class shows its pages without one.
void createTabs(Sheet& s) {
    const RECT r = pixels(s, s.tabArea);
    s.tabs = CreateWindowExW(
        0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, r.left, r.top,
        r.right - r.left, r.bottom - r.top, s.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_PSTABCONTROL)), nullptr, nullptr);
    if (!s.tabs)
        return;
    SendMessageW(s.tabs, WM_SETFONT, SendMessageW(s.window, WM_GETFONT, 0, 0), FALSE);
    for (size_t i = 0; i < s.slots.size(); ++i) {
        std::wstring text = titleOf(*s.slots[i].page);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The message wants a writable, terminated buffer. The local string provides one even when
        // the title is empty, and it outlives the call.
        item.pszText = &text[0];
        SendMessageW(s.tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

// Makes the page's window, hidden and placed over the page area. The context and t_creating must
// be set before createDialog, because the page's procedure already runs inside that call, and
// WM_INITDIALOG gets the page's record as lParam. On failure slot.window stays null, so the next
// selection tries again.
bool createPageWindow(Sheet& s, PageSlot& slot) {
    PROPSHEETPAGEW& record = slot.page->page();
    PageContext context(*slot.page);
    t_creating = slot.page;
    slot.window = createDialog(record.hInstance, slot.page->templateData, s.window, &pageProc,
                               reinterpret_cast<LPARAM>(&record), slot.page->templateSize, true);
    t_creating = nullptr;
    if (!slot.window)
        return false;
    const RECT area = pixels(s, s.pageArea);
    // A template may ask for a visible window; the page has to stay hidden until selectPage has
    // sent PSN_SETACTIVE.
    ShowWindow(slot.window, SW_HIDE);
    // First in the sheet's z-order: the page's controls come before the buttons in tab order
    // and it paints over the tab strip's body.
    SetWindowPos(slot.window, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, 0);
    return true;
}

// The Help button exists if at least one page has PSP_HASHELP, and is enabled only while such a
// page is shown.
void showHelpButton(const Sheet& s) {
    HWND help = GetDlgItem(s.window, IDHELP);
    if (help && s.current != kNone)
        EnableWindow(help, (s.slots[s.current].page->page().dwFlags & PSP_HASHELP) != 0);
}

void focusPage(const PageSlot& slot) {
    if (HWND first = nextTabStop(slot.window, nullptr, false))
        SetFocus(first);
}

// True when the shown page agrees to be left, or when there is none. The page answers
// PSN_KILLACTIVE with nonzero to stay.
bool leavePage(const Sheet& s) {
    return s.current == kNone || notifyPage(s, s.slots[s.current], PSN_KILLACTIVE, 0) == 0;
}

// Leaves the shown page (which may refuse, unless it was asked already) and shows page i,
// making its window first.
bool selectPage(Sheet& s, size_t i, bool left = false) {
    if (i >= s.slots.size())
        return false;
    // Selecting the page already shown succeeds without any notification.
    if (i == s.current)
        return true;
    if (!left && !leavePage(s))
        return false;
    PageSlot& next = s.slots[i];
    if (!next.window && !createPageWindow(s, next))
        return false;
    // The page hears of its activation while still hidden, so it can fill its controls before it
    // is seen. It is then shown before the old page is hidden, which avoids a moment with no page.
    notifyPage(s, next, PSN_SETACTIVE, 0);
    ShowWindow(next.window, SW_SHOWNORMAL);
    if (s.current != kNone && IsWindow(s.slots[s.current].window))
        ShowWindow(s.slots[s.current].window, SW_HIDE);
    s.current = i;
    if (s.tabs)
        SendMessageW(s.tabs, TCM_SETCURSEL, i, 0);
    showHelpButton(s);
    focusPage(next);
    return true;
}

void updateApply(const Sheet& s) {
    const bool changed =
        std::any_of(s.slots.begin(), s.slots.end(), [](const PageSlot& p) { return p.changed; });
    EnableWindow(GetDlgItem(s.window, ID_APPLY_NOW), changed);
}

void markChanged(Sheet& s, HWND page, bool changed) {
    // The test for a null window matters: without it a null handle in PSM_CHANGED would match
    // every page not yet created.
    for (PageSlot& slot : s.slots)
        if (slot.window && slot.window == page)
            slot.changed = changed;
    updateApply(s);
}

// PSN_KILLACTIVE to the shown page, then PSN_APPLY to every page whose window exists; a page
// that is not valid keeps the sheet (PSNRET_INVALID shows that page).
bool applyPages(Sheet& s, bool ok) {
    if (!leavePage(s))
        return false;
    for (size_t i = 0; i < s.slots.size(); ++i) {
        if (!s.slots[i].window)
            continue;
        // The pages are asked in slot order, with lParam TRUE for OK and FALSE for Apply. The
        // first refusal ends the loop: earlier pages have already applied, later ones are not
        // asked, and the change marks stay, so Apply keeps its state.
        const LRESULT answer = notifyPage(s, s.slots[i], PSN_APPLY, ok ? TRUE : FALSE);
        if (answer == PSNRET_INVALID)
            selectPage(s, i);
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE)
            return false;
    }
    s.outcome.applied = true;
    for (PageSlot& slot : s.slots)
        slot.changed = false;
    updateApply(s);
    return true;
}

// Closes the sheet only if every page asked accepted; otherwise it stays open with closedByOk
// untouched.
void pressOk(Sheet& s) {
    if (!applyPages(s, true))
        return;
    s.outcome.closedByOk = true;
    EndDialog(s.window, 1);
}

void pressCancel(Sheet& s) {
    // A nonzero answer from the shown page keeps the sheet open, and no page gets PSN_RESET.
    if (s.current != kNone && notifyPage(s, s.slots[s.current], PSN_QUERYCANCEL, 0) != 0)
        return;
    for (const PageSlot& slot : s.slots)
        notifyPage(s, slot, PSN_RESET, 0);
    // Changes applied earlier with Apply are not undone by Cancel, so the result then is 1, as it
    // is after OK.
    EndDialog(s.window, s.outcome.applied ? 1 : 0);
}

void pressHelp(const Sheet& s) {
    if (s.current != kNone)
        notifyPage(s, s.slots[s.current], PSN_HELP, 0);
}

// The result says whether the button is known, not whether the page agreed: OK and Cancel give
// true even when refused. Only Apply passes on the outcome of applyPages.
bool pressButton(Sheet& s, WPARAM button) {
    switch (button) {
        case PSBTN_OK:
            pressOk(s);
            return true;
        case PSBTN_CANCEL:
            pressCancel(s);
            return true;
        case PSBTN_APPLYNOW:
            return applyPages(s, false);
        case PSBTN_HELP:
            pressHelp(s);
            return true;
        default:
            return false;
    }
}

size_t slotOfHandle(const Sheet& s, HPROPSHEETPAGE handle) {
    for (size_t i = 0; i < s.slots.size(); ++i)
        if (s.slots[i].handle == handle)
            return i;
    return kNone;
}

// A dialog procedure returns a message's result through DWLP_MSGRESULT; the TRUE only says that
// the message was handled.
INT_PTR answer(HWND sheet, LONG_PTR value) {
    SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
    return TRUE;
}

// The sheet's buttons, and WM_COMMAND with their ids sent to it, press as PSM_PRESSBUTTON does.
INT_PTR command(Sheet& s, WORD id) {
    const std::pair<int, WPARAM> buttons[] = {{IDOK, PSBTN_OK},
                                              {IDCANCEL, PSBTN_CANCEL},
                                              {ID_APPLY_NOW, PSBTN_APPLYNOW},
                                              {IDHELP, PSBTN_HELP}};
    for (const auto& [buttonId, button] : buttons)
        if (buttonId == id) {
            // The command counts as handled even when a page refuses. Escape and the close box
            // also arrive here, as IDCANCEL from the dialog manager.
            pressButton(s, button);
            return TRUE;
        }
    return FALSE;
}

// The tab strip asks before it changes (the shown page may refuse) and tells after.
INT_PTR tabNotification(Sheet& s, const NMHDR& n) {
    // The null test keeps a notification with a null sender from matching a sheet that has no tab
    // strip.
    if (n.hwndFrom != s.tabs || !s.tabs)
        return FALSE;
    if (n.code == TCN_SELCHANGING)
        return answer(s.window, !leavePage(s));
    if (n.code != TCN_SELCHANGE)
        return FALSE;
    // If no tab is selected the strip answers -1, which becomes kNone here and is refused by
    // selectPage.
    const auto chosen = static_cast<size_t>(SendMessageW(s.tabs, TCM_GETCURSEL, 0, 0));
    // The shown page already agreed during TCN_SELCHANGING, so passing true avoids a second
    // PSN_KILLACTIVE. If the new page cannot be made, the strip is set back to the page still
    // shown.
    if (!selectPage(s, chosen, true))
        SendMessageW(s.tabs, TCM_SETCURSEL, s.current, 0);
    return answer(s.window, 0);
}

INT_PTR sheetMessage(Sheet& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return command(s, LOWORD(wParam));
        case WM_NOTIFY:
            return lParam ? tabNotification(s, *reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
        case PSM_CHANGED:
        case PSM_UNCHANGED:
            markChanged(s, reinterpret_cast<HWND>(wParam), message == PSM_CHANGED);
            return answer(s.window, 0);
        case PSM_APPLY:
            return answer(s.window, applyPages(s, false));
        case PSM_PRESSBUTTON:
            return answer(s.window, pressButton(s, wParam));
        case PSM_SETCURSEL: {
            // A handle in lParam takes precedence over the index in wParam. An unknown handle
            // gives kNone, and the answer is then false.
            const size_t i = lParam ? slotOfHandle(s, reinterpret_cast<HPROPSHEETPAGE>(lParam))
                                    : static_cast<size_t>(wParam);
            return answer(s.window, selectPage(s, i));
        }
        case PSM_GETTABCONTROL:
            return answer(s.window, reinterpret_cast<LONG_PTR>(s.tabs));
        case PSM_GETCURRENTPAGEHWND:
            return answer(s.window, s.current == kNone
                                        ? 0
                                        : reinterpret_cast<LONG_PTR>(s.slots[s.current].window));
        default:
            return FALSE;
    }
}

// WM_INITDIALOG stores the Sheet pointer that the other messages use. Messages that come before it
// find DWLP_USER still zero and get the default handling.
INT_PTR CALLBACK sheetProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* s = reinterpret_cast<Sheet*>(lParam);
        SetWindowLongPtrW(h, DWLP_USER, lParam);
        s->window = h;
        createTabs(*s);
        const size_t start = s->current;
        // With current still set to the start page, selectPage would take it as already shown and
        // make no window.
        s->current = kNone;
        // If the chosen page cannot be made the first one is tried. When that fails too, the
        // result of -1 reaches runPropertySheet, which reports the sheet as not shown.
        if (!selectPage(*s, start) && !selectPage(*s, 0))
            EndDialog(h, -1);
        // FALSE tells the dialog manager to leave the focus where focusPage put it.
        return FALSE;
    }
    auto* s = reinterpret_cast<Sheet*>(GetWindowLongPtrW(h, DWLP_USER));
    return s ? sheetMessage(*s, message, wParam, lParam) : FALSE;
}

}  // namespace

// Runs the sheet and returns when it closes. Because the call is modal, the local Sheet outlives
// the dialog that points to it. Handles that livePage does not know get no slot, and with no slots
// left no dialog is made.
SheetOutcome runPropertySheet(const SheetRequest& request) {
    Sheet s;
    for (HPROPSHEETPAGE handle : request.pages)
        if (SheetPage* page = livePage(handle))
            s.slots.push_back(PageSlot{handle, page});
    if (!s.slots.empty()) {
        s.current = request.startPage < s.slots.size() ? request.startPage : 0;
        const std::vector<BYTE> tmpl = sheetTemplate(s, request.caption);
        const INT_PTR result =
            DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                    request.owner, &sheetProc, reinterpret_cast<LPARAM>(&s));
        s.outcome.shown = result >= 0;
    }
    // Each handle in the request is given up here, even if the sheet was not shown, so the caller
    // must not use them again. It has to follow the dialog, whose page windows work on these
    // pages.
    for (HPROPSHEETPAGE handle : request.pages)
        destroyPage(handle);
    return s.outcome;
}

}  // namespace platform::window
