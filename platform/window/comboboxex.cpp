// "ComboBoxEx32": a "ComboBox" inside a window of its own whose items carry an image of an image
// list beside their text. The inner box holds the texts, the item data and the selection, so
// the "ComboBox" messages sent to the outer window are passed to it; its field is owner-drawn
// by the outer window (the image, then the text), and its notifications reach the parent as
// the outer window's own.
#include <algorithm>

#include "platform/window/CommonControls.h"

namespace platform::window {

namespace {

struct ItemImages {
    int image = -1;  // none: the item shows no image
    int selectedImage = -1;
    int overlay = -1;
    // Counted in steps of 10 pixels, which drawField adds before the image.
    int indent = 0;
};

// items has to grow and shrink together with the inner box's list; insertItem and comboMessage do
// both sides, and drawing and item lookups rely on the shared index.
struct ComboExState : ControlState {
    HWND inner = nullptr;
    HIMAGELIST images = nullptr;
    std::vector<ItemImages> items;  // beside the inner box's items, index for index
};

ComboExState& comboEx(HWND h) {
    return stateOf<ComboExState>(h);
}

bool isComboMessage(UINT message) {
    return message >= 0x0140 && message <= 0x016F;  // CB_GETEDITSEL ... the last CB_
}

// The inner box is made with the whole client height, which it remembers as its dropped height
// before shrinking itself to its field. The outer window is then fitted around that field.
void created(HWND h, const CREATESTRUCTW* cs) {
    WindowPtr w = findWindow(h);
    if (!w || !cs)
        return;
    const RECT client = clientRectOf(h);
    // The low two style bits choose the kind of combo box; when they are 0 the inner box becomes a
    // CBS_DROPDOWNLIST.
    const DWORD kind = DWORD(cs->style) & 0x3;
    HWND inner =
        createWindow(0, L"ComboBox", L"",
                     WS_CHILD | WS_VISIBLE | CBS_OWNERDRAWFIXED | (kind ? kind : CBS_DROPDOWNLIST),
                     client, h, nullptr, w->id, cs->hInstance, nullptr);
    // Stored only once createWindow has returned, so messages arriving during the creation meet a
    // null inner; the window procedure tests for that.
    comboEx(h).inner = inner;
    // The window is as high as the inner box's field, as a combo box is; the room given at
    // creation is the dropped list's.
    RECT field{};
    if (inner && GetWindowRect(inner, &field)) {
        const RECT in = frameInsets(w->style, w->exStyle);
        std::lock_guard<std::recursive_mutex> lock(tableMutex());
        // A field of 21 in a frame with insets of 2 above and 2 below makes the window 21 + 2 + 2
        // = 25 high.
        w->rect.bottom = w->rect.top + (field.bottom - field.top) + in.top + in.bottom;
    }
}

// The text goes to the inner box first; a refusal there returns -1 with items untouched. The index
// the box answers with, not iItem, then places the images and the item data, so both sides stay in
// step.
LRESULT insertItem(HWND h, const COMBOBOXEXITEMW* item) {
    ComboExState& s = comboEx(h);
    if (!item || !s.inner)
        return -1;
    const wchar_t* text = (item->mask & CBEIF_TEXT) && item->pszText ? item->pszText : L"";
    const LRESULT at = send(s.inner, CB_INSERTSTRING, WPARAM(item->iItem), LPARAM(text));
    if (at < 0)
        return -1;
    ItemImages images;
    if (item->mask & CBEIF_IMAGE)
        images.image = item->iImage;
    // Without a selected image of its own the item uses its plain one: CBEIF_IMAGE alone with
    // iImage 3 gives 3 for both, and neither flag leaves both at -1.
    images.selectedImage = (item->mask & CBEIF_SELECTEDIMAGE) ? item->iSelectedImage : images.image;
    if (item->mask & CBEIF_OVERLAY)
        images.overlay = item->iOverlay;
    if (item->mask & CBEIF_INDENT)
        images.indent = item->iIndent;
    ComboExState& after = comboEx(h);
    // The min keeps the iterator inside the vector: a position of 5 with 3 entries inserts at the
    // end.
    after.items.insert(after.items.begin() + std::min<LRESULT>(at, LRESULT(after.items.size())),
                       images);
    if (item->mask & CBEIF_LPARAM)
        send(after.inner, CB_SETITEMDATA, WPARAM(at), item->lParam);
    invalidate(after.inner, nullptr, true);
    return at;
}

// CBEM_GETITEMW / CBEM_SETITEMW: iItem -1 is the item in the field.
int itemIndex(HWND h, const COMBOBOXEXITEMW* item) {
    ComboExState& s = comboEx(h);
    // With nothing selected CB_GETCURSEL gives -1, so asking for the field's item then fails like
    // any index out of range, and the callers return FALSE.
    const int index = item->iItem == -1 ? int(send(s.inner, CB_GETCURSEL, 0, 0)) : int(item->iItem);
    return index >= 0 && index < int(s.items.size()) ? index : -1;
}

// Fills in just the fields whose mask bits are set and leaves the others as the caller had them.
LRESULT getItem(HWND h, COMBOBOXEXITEMW* item) {
    ComboExState& s = comboEx(h);
    const int index = item ? itemIndex(h, item) : -1;
    if (index < 0)
        return FALSE;
    const ItemImages& images = s.items[size_t(index)];
    if ((item->mask & CBEIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const LRESULT length = send(s.inner, CB_GETLBTEXTLEN, WPARAM(index), 0);
        // CB_GETLBTEXT is given no buffer size, so the text is first fetched whole into a buffer
        // of its length plus the NUL. A failed length of -1 counts as 0.
        std::wstring text(size_t(std::max<LRESULT>(length, 0)) + 1, L'\0');
        send(s.inner, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
        // Cuts the text to the caller's buffer, one place kept for the NUL: "Apple" with
        // cchTextMax 4 copies 3 characters and gives "App".
        const size_t count =
            std::min(size_t(std::max<LRESULT>(length, 0)), size_t(item->cchTextMax - 1));
        std::copy_n(text.begin(), count, item->pszText);
        item->pszText[count] = 0;
    }
    if (item->mask & CBEIF_IMAGE)
        item->iImage = images.image;
    if (item->mask & CBEIF_SELECTEDIMAGE)
        item->iSelectedImage = images.selectedImage;
    if (item->mask & CBEIF_OVERLAY)
        item->iOverlay = images.overlay;
    if (item->mask & CBEIF_INDENT)
        item->iIndent = images.indent;
    if (item->mask & CBEIF_LPARAM)
        item->lParam = send(s.inner, CB_GETITEMDATA, WPARAM(index), 0);
    return TRUE;
}

// Changes just the masked fields. Unlike insertItem, a new plain image does not carry over to the
// selected image, which keeps its value unless CBEIF_SELECTEDIMAGE is set.
LRESULT setItem(HWND h, const COMBOBOXEXITEMW* item) {
    ComboExState& s = comboEx(h);
    const int index = item ? itemIndex(h, item) : -1;
    if (index < 0)
        return FALSE;
    ItemImages& images = s.items[size_t(index)];
    if (item->mask & CBEIF_IMAGE)
        images.image = item->iImage;
    if (item->mask & CBEIF_SELECTEDIMAGE)
        images.selectedImage = item->iSelectedImage;
    if (item->mask & CBEIF_OVERLAY)
        images.overlay = item->iOverlay;
    if (item->mask & CBEIF_INDENT)
        images.indent = item->iIndent;
    // Has to come before the text is replaced: the replacement reads the data back and puts it on
    // the new item, so data and text can be set in one call.
    if (item->mask & CBEIF_LPARAM)
        send(s.inner, CB_SETITEMDATA, WPARAM(index), item->lParam);
    if ((item->mask & CBEIF_TEXT) && item->pszText) {
        // The inner box has no text setter: the item is replaced, its data and selection kept.
        const LRESULT data = send(s.inner, CB_GETITEMDATA, WPARAM(index), 0);
        const LRESULT selected = send(s.inner, CB_GETCURSEL, 0, 0);
        // These go straight to the inner box and not through comboMessage, which would erase the
        // item's entry in items and insert a blank one, losing its images.
        send(s.inner, CB_DELETESTRING, WPARAM(index), 0);
        send(s.inner, CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(item->pszText));
        send(s.inner, CB_SETITEMDATA, WPARAM(index), data);
        // Deleting the item takes it out of the field, so it is selected again; CB_SETCURSEL sends
        // no notification, and the parent sees no change of selection.
        if (selected == index)
            send(s.inner, CB_SETCURSEL, WPARAM(index), 0);
    }
    invalidate(s.inner, nullptr, true);
    return TRUE;
}

// The "ComboBox" messages: passed to the inner box, the images kept beside its items.
LRESULT comboMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    ComboExState& s = comboEx(h);
    if (!s.inner)
        return CB_ERR;
    // The inner box acts first, and its answer decides whether and where items changes; a failed
    // insert or delete leaves the images alone.
    const LRESULT r = send(s.inner, message, wParam, lParam);
    ComboExState& after = comboEx(h);
    switch (message) {
        // Items added by these messages have text only, so they get a blank entry, with image
        // numbers of -1, to keep the indexes after them aligned.
        case CB_ADDSTRING:
        case CB_INSERTSTRING:
            if (r >= 0)
                after.items.insert(
                    after.items.begin() + std::min<LRESULT>(r, LRESULT(after.items.size())),
                    ItemImages{});
            break;
        case CB_DELETESTRING:
            if (r >= 0 && int(wParam) >= 0 && int(wParam) < int(after.items.size()))
                after.items.erase(after.items.begin() + LONG_PTR(int(wParam)));
            break;
        case CB_RESETCONTENT:
            after.items.clear();
            break;
        default:
            break;
    }
    return r;
}

// Answers the CBEM_ messages listed here; handled comes back false for others, and comboBoxExProc
// carries on.
LRESULT extendedMessage(HWND h, UINT message, WPARAM, LPARAM lParam, bool& handled) {
    ComboExState& s = comboEx(h);
    handled = true;
    switch (message) {
        case CBEM_INSERTITEMW:
            return insertItem(h, reinterpret_cast<const COMBOBOXEXITEMW*>(lParam));
        case CBEM_GETITEMW:
            return getItem(h, reinterpret_cast<COMBOBOXEXITEMW*>(lParam));
        case CBEM_SETITEMW:
            return setItem(h, reinterpret_cast<const COMBOBOXEXITEMW*>(lParam));
        case CBEM_SETIMAGELIST: {
            // The previous list is handed back and not destroyed, so it stays with the caller.
            HIMAGELIST old = s.images;
            s.images = reinterpret_cast<HIMAGELIST>(lParam);
            invalidate(s.inner, nullptr, true);
            return reinterpret_cast<LRESULT>(old);
        }
        case CBEM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(s.images);
        case CBEM_GETCOMBOCONTROL:
            return reinterpret_cast<LRESULT>(s.inner);
        default:
            handled = false;
            return 0;
    }
}

// The inner box's field: the item's image (its selected image while highlighted), then its
// text, in the colours the box chose.
void drawField(HWND h, const DRAWITEMSTRUCT* dis) {
    ComboExState& s = comboEx(h);
    // An inner box with nothing selected sends 0xFFFFFFFF as itemID, which is -1 as an int, so the
    // field is left without image and text.
    if (!dis || dis->hwndItem != s.inner || int(dis->itemID) < 0 ||
        int(dis->itemID) >= int(s.items.size()))
        return;
    const ItemImages& images = s.items[dis->itemID];
    RECT r = dis->rcItem;
    // With the field's left edge at 2 and an indent of 2, the image starts at 2 + 2 + 20 = 24.
    LONG x = r.left + 2 + images.indent * 10;
    const int image = (dis->itemState & ODS_SELECTED) ? images.selectedImage : images.image;
    int cx = 0, cy = 0;
    if (s.images && ImageList_GetIconSize(s.images, &cx, &cy)) {
        if (image >= 0)
            ImageList_Draw(s.images, image, dis->hDC, x, r.top + (r.bottom - r.top - cy) / 2,
                           ILD_TRANSPARENT);
        // Done for an item without an image too, so its text lines up with the others'. Images 16
        // wide put the text 20 further right.
        x += cx + 4;
    }
    const LRESULT length = send(s.inner, CB_GETLBTEXTLEN, dis->itemID, 0);
    std::wstring text(size_t(std::max<LRESULT>(length, 0)) + 1, L'\0');
    send(s.inner, CB_GETLBTEXT, dis->itemID, reinterpret_cast<LPARAM>(&text[0]));
    // Drops the extra place that was there for the NUL, so it is not drawn as part of the text.
    text.resize(size_t(std::max<LRESULT>(length, 0)));
    drawLabel(dis->hDC, text, RECT{x, r.top, r.right, r.bottom}, 0, true, true);
}

}  // namespace

// The CB_ range is passed on first, then the CBEM_ messages are tried, and what remains is handled
// as window messages. inner is null until created has stored it, hence the tests below.
LRESULT CALLBACK comboBoxExProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (isComboMessage(message))
        return comboMessage(h, message, wParam, lParam);
    bool handled = false;
    const LRESULT r = extendedMessage(h, message, wParam, lParam, handled);
    if (handled)
        return r;
    HWND inner = comboEx(h).inner;
    switch (message) {
        case WM_CREATE:
            created(h, reinterpret_cast<const CREATESTRUCTW*>(lParam));
            return 0;
        case WM_SIZE:
            if (inner) {
                RECT field{};
                GetWindowRect(inner, &field);
                // Only the width follows the outer window; the inner box keeps the field height it
                // chose itself.
                SetWindowPos(inner, nullptr, 0, 0, clientRectOf(h).right, field.bottom - field.top,
                             SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            if (HDC hdc = BeginPaint(h, &ps)) {
                fillColor(hdc, clientRectOf(h), sysColor(COLOR_WINDOW));
                EndPaint(h, &ps);
            }
            return 0;
        }
        case WM_DRAWITEM:
            drawField(h, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            // The inner box's notifications reach the parent as this control's.
            if (reinterpret_cast<HWND>(lParam) == inner && inner)
                notifyParent(h, HIWORD(wParam));
            return 0;
        case WM_SETFOCUS:
            // The inner box then sends its own CBN_SETFOCUS, which comes back through WM_COMMAND
            // and goes on to the parent.
            if (inner)
                SetFocus(inner);
            return 0;
        case WM_ENABLE:
            if (inner)
                EnableWindow(inner, BOOL(wParam));
            return 0;
        case WM_SETFONT:
            // The inner box selects its own window's font before it asks for the field to be
            // drawn, so it needs the font as well as the outer window.
            if (inner)
                send(inner, WM_SETFONT, wParam, lParam);
            return DefWindowProcW(h, message, wParam, lParam);
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            // The field's text lives in the inner box, where each change of selection renews it.
            return inner ? send(inner, message, wParam, lParam) : 0;
        default:
            return controlDefault(h, message, wParam, lParam);
    }
}

}  // namespace platform::window
