// The option-tree page of a COMPROPSHEETUI: a tree of its items ("name: value"), and under it
// the selected item's name and one control for its value: a drop-down list of the OPTPARAM
// texts (TVOT_LISTBOX), a number with an up-down control in [IconID, lParam] of OPTPARAM[1]
// (TVOT_UDARROW) or a text of at most OPTPARAM[1].IconID - 1 characters (TVOT_EDITBOX). The
// caller's items are used in place: a change writes Sel or pSel and calls the caller's
// callback, whose OPTIF_CHANGED answer redraws the tree; OK and Apply call it with
// CPSUICB_REASON_APPLYNOW.
#include <algorithm>
#include <cwchar>
#include <string>

#include <commctrl.h>

#include "platform/compstui/CommonSheet.h"
#include "platform/window/DialogTemplate.h"

namespace platform::compstui {

namespace {

// Builds a property page over a caller's OPTITEM array and edits that array in place.
// makeOptionTreePage checks the record and creates the page handle; on WM_INITDIALOG pageProc ties
// the window to its object, and message builds the tree. A tree selection goes through notified to
// show, which replaces the value controls. Input in them reaches valueChosen, numberStepped or
// textTyped, which write the item and hand it to itemChanged for the callback and the redraw.
// current_ names the selected item throughout, and updating_ mutes notifications the page causes
// itself.
constexpr int kTreeId = 200, kLabelId = 201, kValueId = 202, kUpDownId = 203;
constexpr short kPageWidth = 252, kPageHeight = 218;
// The root row's parameter of -1 turns into this same value as a size_t, so it fails each check
// against cOptItem.
constexpr size_t kNoItem = static_cast<size_t>(-1);
// Shows the selected item's control again, after the notification that hid its item.
constexpr UINT kShowAgain = WM_USER + 1;

// Asked anew at each redraw or selection, because the callback may hide an item while the page is
// up.
bool shown(const OPTITEM& item) {
    return item.cbSize != 0 && !(item.Flags & OPTIF_HIDE);
}

// A pointer value that fits in 16 bits is a resource id and not an address, so it gives empty text
// instead of being read.
std::wstring textOf(LPCWSTR text) {
    return text && !IS_INTRESOURCE(text) ? std::wstring(text) : std::wstring();
}

// The item's type when it is one the page shows a control for; null otherwise.
const OPTTYPE* typeOf(const OPTITEM& item) {
    const OPTTYPE* t = item.pOptType;
    if (!t || !t->pOptParam)
        return nullptr;
    if (t->Type == TVOT_LISTBOX && t->Count > 0)
        return t;
    // Both types keep their limits in pOptParam[1], so two entries must exist before other code
    // reads that one.
    if ((t->Type == TVOT_UDARROW || t->Type == TVOT_EDITBOX) && t->Count >= 2)
        return t;
    return nullptr;
}

// Sel belongs to the caller and indexes pOptParam, so it is checked before each such use. With a
// Count of 2, 0 and 1 pass while -1 and 7 fail.
bool validChoice(const OPTITEM& item, const OPTTYPE& t) {
    return item.Sel >= 0 && item.Sel < t.Count;
}

// Overlays are marked in the text: the stand-in's tree draws no icons.
std::wstring overlay(DWORD itemFlags, BYTE paramFlags) {
    // Stop wins when both marks are set.
    if (itemFlags & OPTIF_OVERLAY_STOP_ICON)
        return L" [x]";
    // Tree rows pass the item's flags and list entries the choice's, each with 0 for the other.
    if ((itemFlags & OPTIF_OVERLAY_WARNING_ICON) || (paramFlags & OPTPF_OVERLAY_WARNING_ICON))
        return L" [!]";
    return L"";
}

std::wstring valueText(const OPTITEM& item) {
    const OPTTYPE* t = typeOf(item);
    if (!t)
        return L"";
    switch (t->Type) {
        case TVOT_LISTBOX:
            return validChoice(item, *t) ? textOf(t->pOptParam[item.Sel].pData) : L"";
        case TVOT_UDARROW:
            return std::to_wstring(item.Sel);
        // typeOf lets three types through, so what is left here is the edit box.
        default:
            return textOf(item.pSel);
    }
}

// An item whose type has no control shows its bare name, without the colon. "Shift" with a Sel of
// 1 gives "Shift: 1".
std::wstring itemText(const OPTITEM& item) {
    const OPTTYPE* t = typeOf(item);
    std::wstring text = textOf(item.pName);
    if (t)
        text += L": " + valueText(item);
    return text + overlay(item.Flags, 0);
}

// The template holds no controls: message makes the tree and the label on WM_INITDIALOG, and show
// makes the value's control on selection.
std::vector<BYTE> pageTemplate() {
    platform::window::DialogTemplateWriter::Header h;
    h.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    h.cx = kPageWidth;
    h.cy = kPageHeight;
    h.pointSize = 8;
    h.face = L"MS Shell Dlg";
    return platform::window::DialogTemplateWriter(h).bytes();
}

}  // namespace

class OptionTreePage {
  public:
    explicit OptionTreePage(const COMPROPSHEETUI& ui) : ui_(ui), template_(pageTemplate()) {}
    HPROPSHEETPAGE makePage();

  private:
    static INT_PTR CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR message(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR notified(const NMHDR& n);
    void fillTree();
    void show(size_t index);
    void makeListControl(const OPTITEM& item, const OPTTYPE& t, RECT r);
    void makeNumberControl(const OPTITEM& item, const OPTTYPE& t, RECT r);
    void makeTextControl(const OPTITEM& item, const OPTTYPE& t, RECT r);
    void valueChosen();
    void numberStepped(int to);
    void textTyped();
    void itemChanged(OPTITEM& item, LONG oldSel);
    void refreshControl();
    void enableControls(const OPTITEM& item, const OPTTYPE& t);
    LONG callBack(WORD reason, OPTITEM* item, LONG oldSel);
    RECT units(RECT r) const;
    // The pointer leads into the caller's array, so writing through it changes the caller's item.
    OPTITEM* current() { return current_ == kNoItem ? nullptr : &ui_.pOptItem[current_]; }

    // A reference and not a copy: the caller's record and items must stay valid for as long as the
    // page does.
    const COMPROPSHEETUI& ui_;
    // PSP_DLGINDIRECT passes a pointer to these bytes, which is read when the page's window is
    // made, after makePage has returned.
    std::vector<BYTE> template_;
    std::wstring title_;
    HWND page_ = nullptr, tree_ = nullptr;
    // Holds the controls of the selected item only; the tree and the label stay out, since show
    // destroys what is in here.
    std::vector<HWND> valueControls_;
    // An index, so it outlasts the tree rows that fillTree deletes and makes again.
    size_t current_ = kNoItem;
    bool updating_ = false;  // the page itself is setting a control
};

// The deleter lives here because delete needs the complete type, which only this file has.
void OptionTreeDeleter::operator()(OptionTreePage* page) const {
    delete page;
}

HPROPSHEETPAGE OptionTreePage::makePage() {
    // pDlgPage is compared as a constant and not followed.
    title_ = ui_.pDlgPage == CPSUI_PDLGPAGE_PRINTERPROP ? L"Device Settings" : L"Advanced";
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    record.hInstance = ui_.hInstCaller;
    record.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(template_.data());
    record.pszTitle = title_.c_str();
    record.pfnDlgProc = &OptionTreePage::pageProc;
    record.lParam = reinterpret_cast<LPARAM>(this);
    return CreatePropertySheetPageW(&record);
}

INT_PTR CALLBACK OptionTreePage::pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // On WM_INITDIALOG lParam is the page's record, and its lParam is the object makePage
        // stored.
        auto* self =
            reinterpret_cast<OptionTreePage*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
        SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->page_ = page;
    }
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get
    // FALSE.
    auto* self = reinterpret_cast<OptionTreePage*>(GetWindowLongPtrW(page, GWLP_USERDATA));
    return self ? self->message(message, wParam, lParam) : FALSE;
}

// Turns dialog units into pixels by the font of page_, so page_ must be set first.
RECT OptionTreePage::units(RECT r) const {
    MapDialogRect(page_, &r);
    return r;
}

HWND makeChild(HWND page, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
               RECT r) {
    HWND h = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, page,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // A new control starts with the system font and does not take its parent's, so the page's font
    // is handed on.
    if (h)
        SendMessageW(h, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), FALSE);
    return h;
}

INT_PTR OptionTreePage::message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            tree_ = makeChild(page_, WC_TREEVIEWW, L"",
                              WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                  TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                              kTreeId, units(RECT{7, 7, kPageWidth - 7, 150}));
            makeChild(page_, L"Static", L"", SS_LEFT | SS_NOPREFIX, kLabelId,
                      units(RECT{7, 158, kPageWidth - 7, 168}));
            fillTree();
            return TRUE;
        }
        case WM_NOTIFY:
            return lParam ? notified(*reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
        case kShowAgain:
            // show checks the item again, so one that was hidden meanwhile loses its label and
            // control.
            show(current_);
            return TRUE;
        case WM_COMMAND:
            // Setting the edit's text from code sends EN_CHANGE as typing does; updating_ keeps
            // that from being taken for the user's input.
            if (updating_ || LOWORD(wParam) != kValueId)
                return FALSE;
            // The box and the edit share kValueId, as one of them exists at a time; the
            // notification code tells which one speaks.
            if (HIWORD(wParam) == CBN_SELCHANGE)
                valueChosen();
            else if (HIWORD(wParam) == EN_CHANGE)
                textTyped();
            return TRUE;
        default:
            return FALSE;
    }
}

INT_PTR OptionTreePage::notified(const NMHDR& n) {
    if (n.code == PSN_APPLY) {
        // With nothing selected the first item is passed as the current one. The callback's answer
        // is not used, so it cannot stop the apply.
        callBack(CPSUICB_REASON_APPLYNOW, current() ? current() : ui_.pOptItem, 0);
        // A dialog procedure's return value only says that the message was handled; the answer to
        // the sheet goes into DWLP_MSGRESULT.
        SetWindowLongPtrW(page_, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    // fillTree deletes rows and moves the selection with updating_ set. Without this check that
    // would rebuild the value control, perhaps inside its own notification.
    if (n.hwndFrom == tree_ && n.code == TVN_SELCHANGEDW && !updating_) {
        const auto& changed = reinterpret_cast<const NMTREEVIEWW&>(n);
        const auto index = static_cast<size_t>(changed.itemNew.lParam);
        // The root's -1 is the largest size_t here, so selecting the root clears the label and
        // control.
        show(index < ui_.cOptItem ? index : kNoItem);
        return TRUE;
    }
    // This comes before the arrows move, so the wanted value is the position plus the step: 0 and
    // 1 give 1.
    if (n.idFrom == kUpDownId && n.code == UDN_DELTAPOS) {
        const auto& step = reinterpret_cast<const NMUPDOWN&>(n);
        numberStepped(step.iPos + step.iDelta);
        // An answer of 0 lets the up-down control take its step.
        SetWindowLongPtrW(page_, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    return FALSE;
}

// The root names the sheet's items; an item is placed under the last one of a lower level.
void OptionTreePage::fillTree() {
    updating_ = true;
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    auto insert = [this](HTREEITEM parent, const std::wstring& text, LPARAM param) {
        // pszText is not const, so the row gets a writable copy; &own[0] is valid for an empty
        // text too.
        std::wstring own = text;
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = &own[0];
        in.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    HTREEITEM root = insert(TVI_ROOT, textOf(ui_.pOptItemName), LPARAM(-1));
    // A stack of the open branch: the root, then one item for each deeper level down to the last
    // row made.
    std::vector<std::pair<BYTE, HTREEITEM>> parents{{0, root}};
    HTREEITEM selected = nullptr;
    // The row carries the index in the array and not its place in the tree, because hidden items
    // are passed over.
    for (size_t i = 0; ui_.pOptItem && i < ui_.cOptItem; ++i) {
        const OPTITEM& item = ui_.pOptItem[i];
        if (!shown(item))
            continue;
        // Pops siblings and deeper items until a lower level is on top. Levels 1, 2, 2, 1 put the
        // second and third item under the first and the fourth under the root. The size test keeps
        // the root, which an item of level 0 would otherwise pop.
        while (parents.size() > 1 && parents.back().first >= item.Level)
            parents.pop_back();
        HTREEITEM made = insert(parents.back().second, itemText(item), LPARAM(i));
        parents.emplace_back(item.Level, made);
        if (i == current_)
            selected = made;
    }
    for (const auto& p : parents)
        SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(p.second));
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    // Puts the caret back on the current item, as itemChanged looks up the caret to find the row
    // it rewrites. A hidden item made no row, so nothing is selected.
    if (selected)
        SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
    updating_ = false;
}

// The selected item's name and the control of its value.
void OptionTreePage::show(size_t index) {
    // The controls depend on the item's type, so they are made anew for each selection.
    for (HWND h : valueControls_)
        DestroyWindow(h);
    valueControls_.clear();
    // A null pOptItem comes only with a count of 0, which makeOptionTreePage enforces, so the
    // array is not read in that case.
    current_ = index < ui_.cOptItem && shown(ui_.pOptItem[index]) ? index : kNoItem;
    const OPTITEM* item = current();
    SetDlgItemTextW(page_, kLabelId, item ? textOf(item->pName).c_str() : L"");
    const OPTTYPE* t = item ? typeOf(*item) : nullptr;
    // An item without a usable type keeps its name in the label and gets no control.
    if (!t)
        return;
    updating_ = true;
    const RECT r{7, 170, 160, 184};
    if (t->Type == TVOT_LISTBOX)
        makeListControl(*item, *t, r);
    else if (t->Type == TVOT_UDARROW)
        makeNumberControl(*item, *t, r);
    else
        makeTextControl(*item, *t, r);
    enableControls(*item, *t);
    updating_ = false;
}

// Either the item or its type can switch the controls off. refreshControl asks again after a
// callback, which may have changed the flags.
void OptionTreePage::enableControls(const OPTITEM& item, const OPTTYPE& t) {
    const bool enabled = !(item.Flags & OPTIF_DISABLED) && !(t.Flags & OPTTF_TYPE_DISABLED);
    for (HWND h : valueControls_)
        EnableWindow(h, enabled);
}

void OptionTreePage::makeListControl(const OPTITEM& item, const OPTTYPE& t, RECT r) {
    // A drop-down box's height includes its opened list, so without this there would be little or
    // no room for the choices.
    r.bottom += 100;
    HWND box =
        makeChild(page_, L"ComboBox", L"", WS_TABSTOP | CBS_DROPDOWNLIST, kValueId, units(r));
    // Disabled choices are listed as well, so that a position in the box equals the index in
    // pOptParam; valueChosen turns them down when picked.
    for (WORD i = 0; i < t.Count; ++i) {
        const OPTPARAM& p = t.pOptParam[i];
        const std::wstring text = textOf(p.pData) + overlay(0, p.Flags);
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // -1 leaves the box without a selection when Sel matches no choice.
    SendMessageW(box, CB_SETCURSEL, validChoice(item, t) ? WPARAM(item.Sel) : WPARAM(-1), 0);
    valueControls_.push_back(box);
}

void OptionTreePage::makeNumberControl(const OPTITEM& item, const OPTTYPE& t, RECT r) {
    HWND edit = makeChild(page_, L"Edit", std::to_wstring(item.Sel),
                          WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kValueId, units(r));
    const RECT at = units(r);
    // UDS_SETBUDDYINT is not among the styles, so the arrows do not write the number;
    // numberStepped does.
    HWND arrows = CreateWindowExW(
        0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS, at.right,
        at.top, 16, at.bottom - at.top, page_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kUpDownId)), nullptr, nullptr);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // IconID is unsigned, and the cast to LONG brings back the sign of a lower limit such as -5.
    SendMessageW(arrows, UDM_SETRANGE32, WPARAM(LONG(t.pOptParam[1].IconID)),
                 LPARAM(LONG(t.pOptParam[1].lParam)));
    SendMessageW(arrows, UDM_SETPOS32, 0, item.Sel);
    valueControls_.push_back(edit);
    valueControls_.push_back(arrows);
}

void OptionTreePage::makeTextControl(const OPTITEM& item, const OPTTYPE& t, RECT r) {
    r.right = kPageWidth - 7;
    HWND edit = makeChild(page_, L"Edit", textOf(item.pSel),
                          WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kValueId, units(r));
    const auto capacity = static_cast<size_t>(t.pOptParam[1].IconID);
    // The capacity counts the terminating NUL, so 9 lets 8 characters in. textTyped clips again
    // when it copies.
    SendMessageW(edit, EM_LIMITTEXT, capacity > 0 ? capacity - 1 : 0, 0);
    valueControls_.push_back(edit);
}

void OptionTreePage::valueChosen() {
    OPTITEM* item = current();
    const OPTTYPE* t = item ? typeOf(*item) : nullptr;
    if (!t)
        return;
    const auto chosen = static_cast<LONG>(SendDlgItemMessageW(page_, kValueId, CB_GETCURSEL, 0, 0));
    // No selection comes back as -1, and picking the value the item has already is no change, so
    // neither reaches the caller.
    if (chosen < 0 || chosen >= t->Count || chosen == item->Sel)
        return;
    if (t->pOptParam[chosen].Flags & OPTPF_DISABLED) {
        // A greyed choice cannot be taken: the box goes back to the item's value.
        updating_ = true;
        SendDlgItemMessageW(page_, kValueId, CB_SETCURSEL,
                            validChoice(*item, *t) ? WPARAM(item->Sel) : WPARAM(-1), 0);
        updating_ = false;
        return;
    }
    const LONG old = item->Sel;
    // Written before itemChanged, so the callback and the row text see the new value, with the
    // former one passed as the old Sel.
    item->Sel = chosen;
    itemChanged(*item, old);
}

void OptionTreePage::numberStepped(int to) {
    OPTITEM* item = current();
    const OPTTYPE* t = item ? typeOf(*item) : nullptr;
    if (!t || t->Type != TVOT_UDARROW)
        return;
    const auto low = static_cast<LONG>(t->pOptParam[1].IconID);
    const auto high = static_cast<LONG>(t->pOptParam[1].lParam);
    // Clamps to the range: in -5 to 5, a step from 5 asks for 6 and gets 5, which equals Sel, so
    // nothing is written and the callback stays silent.
    const LONG value = std::max(low, std::min(high, static_cast<LONG>(to)));
    if (value == item->Sel)
        return;
    // Sel still has the old value here, so an unmuted EN_CHANGE would make textTyped report the
    // same step a second time.
    updating_ = true;
    SetDlgItemTextW(page_, kValueId, std::to_wstring(value).c_str());
    updating_ = false;
    const LONG old = item->Sel;
    item->Sel = value;
    itemChanged(*item, old);
}

// A typed number in range becomes the value; a typed text is copied into pSel (its buffer
// holds IconID characters with the terminating NUL).
void OptionTreePage::textTyped() {
    OPTITEM* item = current();
    const OPTTYPE* t = item ? typeOf(*item) : nullptr;
    if (!t)
        return;
    wchar_t text[256] = {};
    GetDlgItemTextW(page_, kValueId, text, 256);
    if (t->Type == TVOT_UDARROW) {
        wchar_t* end = nullptr;
        const long n = std::wcstol(text, &end, 10);
        // The whole text has to be a number: an empty text, "-" and "5x" all fail. So does "59" in
        // a range of -5 to 5. Sel then keeps its value while the edit shows what was typed.
        if (*text && !*end && n >= long(LONG(t->pOptParam[1].IconID)) &&
            n <= long(LONG(t->pOptParam[1].lParam)) && n != item->Sel) {
            const LONG old = item->Sel;
            item->Sel = static_cast<LONG>(n);
            // Keeps the arrows' position in line with the typed number, so that the next step
            // counts from it.
            SendDlgItemMessageW(page_, kUpDownId, UDM_SETPOS32, 0, n);
            itemChanged(*item, old);
        }
        return;
    }
    const auto capacity = static_cast<size_t>(t->pOptParam[1].IconID);
    // Without a buffer, or with no room for even the NUL, there is nowhere to write, and the
    // typing is dropped.
    if (t->Type != TVOT_EDITBOX || !item->pSel || capacity == 0)
        return;
    // With a capacity of 9, ten characters are cut to 8 and the NUL goes to index 8, the last
    // place in the buffer.
    const size_t length = std::min(std::wcslen(text), capacity - 1);
    std::wmemcpy(item->pSel, text, length);
    item->pSel[length] = L'\0';
    itemChanged(*item, 0);
}

// Tells the caller of a change of its item; its OPTIF_CHANGED answer redraws the tree from
// the items as they now are.
void OptionTreePage::itemChanged(OPTITEM& item, LONG oldSel) {
    // Tells the sheet that the page has unsaved changes, which enables its Apply button.
    SendMessageW(GetParent(page_), PSM_CHANGED, reinterpret_cast<WPARAM>(page_), 0);
    // Only an item with OPTIF_CALLBACK reports its change; for the others just their row is
    // rewritten.
    const LONG action =
        (item.Flags & OPTIF_CALLBACK) ? callBack(CPSUICB_REASON_SEL_CHANGED, &item, oldSel) : 0;
    if (action == CPSUICB_ACTION_OPTIF_CHANGED) {
        fillTree();
        // The redraw covered the whole tree, so the mark is taken off each item, whichever ones
        // the callback had set.
        for (size_t i = 0; i < ui_.cOptItem; ++i)
            ui_.pOptItem[i].Flags &= ~OPTIF_CHANGED;
        refreshControl();
        return;
    }
    // Only this item's line changes.
    auto at = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
    std::wstring text = itemText(item);
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = at;
    tv.pszText = &text[0];
    if (at)
        SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

// The shown control follows its item in place: it is the one whose notification is being
// answered, so only a hidden item's control goes, once the notification is over.
void OptionTreePage::refreshControl() {
    OPTITEM* item = current();
    if (!item || !shown(*item)) {
        PostMessageW(page_, kShowAgain, 0, 0);
        return;
    }
    const OPTTYPE* t = typeOf(*item);
    if (!t)
        return;
    updating_ = true;
    if (t->Type == TVOT_LISTBOX)
        SendDlgItemMessageW(page_, kValueId, CB_SETCURSEL,
                            validChoice(*item, *t) ? WPARAM(item->Sel) : WPARAM(-1), 0);
    // The callback may have enabled or disabled the item or its type, so the state is read again.
    enableControls(*item, *t);
    updating_ = false;
}

// The callback gets the live array and may change items before it returns; callers must read them
// afresh. Without a callback the answer is the one that asks for no redraw.
LONG OptionTreePage::callBack(WORD reason, OPTITEM* item, LONG oldSel) {
    if (!ui_.pfnCallBack)
        return CPSUICB_ACTION_NONE;
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = page_;
    param.pOptItem = ui_.pOptItem;
    param.cOptItem = ui_.cOptItem;
    param.pCurItem = item;
    param.OldSel = oldSel;
    param.UserData = ui_.UserData;
    return ui_.pfnCallBack(&param);
}

OptionTreePtr makeOptionTreePage(const COMPROPSHEETUI* ui, HPROPSHEETPAGE& handle) {
    handle = nullptr;
    // The size must match exactly. A count without an array is refused, which lets the other
    // methods index pOptItem after checking cOptItem alone.
    if (!ui || ui->cbSize != sizeof(COMPROPSHEETUI) || (ui->cOptItem && !ui->pOptItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    OptionTreePtr page(new OptionTreePage(*ui));
    handle = page->makePage();
    // Without a handle the local pointer deletes the page on return. The move is needed because
    // the conditional would otherwise copy a unique_ptr.
    return handle ? std::move(page) : nullptr;
}

}  // namespace platform::compstui
