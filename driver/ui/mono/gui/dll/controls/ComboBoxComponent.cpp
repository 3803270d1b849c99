/*
 * Runs a "ComboBoxEx32" control as a list of values. Adding an item turns its value into an id
 * from ids_ and stores that id as the item's data; selecting and reading go through the same ids.
 * The first successful show replaces the window procedures of the outer control and its inner box,
 * after which comboWindowProc passes their messages to runComboMessage. That keeps the height
 * current and answers text queries, leaving the rest to the saved procedures, which the destructor
 * puts back.
 */
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"

#include <algorithm>
#include <stdexcept>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ItemListSelection.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

constexpr uint32_t kComboStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP | CBS_DROPDOWNLIST;
// The outer window's height: the room of the open list.
constexpr int32_t kDroppedHeight = 512;
constexpr int32_t kScrollBarRoom = 17;
constexpr int32_t kIconGap = 4;
constexpr int32_t kListMargin = 7;

// Each child overwrites the one before, and TRUE keeps the enumeration going, so the last child
// remains at the end. Without children the caller's null stays.
BOOL CALLBACK rememberLastChild(HWND child, LPARAM last) {
    *reinterpret_cast<HWND*>(last) = child;
    return TRUE;
}

}  // namespace

ComboBoxComponent::ComboBoxComponent(const std::wstring& name, const GeometryRecord& geometry,
                                     uint16_t id, HWND parentWindow,
                                     std::weak_ptr<Coordinator> coordinator,
                                     std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData)
    : GuiComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                   metaData),
      wording_(metaData) {}

std::shared_ptr<ComboBoxComponent> ComboBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData, std::shared_ptr<LocalStorage> storage) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto combo = makeSharedChecked(new ComboBoxComponent(
            name, geometry, id, parentWindow, std::move(coordinator), idPool, metaData));
        // The storage is set before the combo box is handed out, so icons can be looked up from
        // the first item on.
        combo->icons_.setStorage(std::move(storage));
        return combo;
    });
}

ComboBoxComponent::~ComboBoxComponent() {
    try {
        HWND outer = getHandle();
        // The windows may outlive this object, and their user data points to it. The old procedure
        // goes back first and the pointer is cleared second, so comboWindowProc does not meet a
        // null pointer in between. Windows that were never subclassed have no saved procedure and
        // are skipped.
        if (outer && outerProc_) {
            SetWindowLongPtrW(outer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outerProc_));
            SetWindowLongPtrW(outer, GWLP_USERDATA, 0);
        }
        if (innerWindow_ && innerProc_) {
            SetWindowLongPtrW(innerWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(innerProc_));
            SetWindowLongPtrW(innerWindow_, GWLP_USERDATA, 0);
        }
    } catch (...) {
    }
}

// Without a coordinator both notifications are dropped, the widening of the list included.
void ComboBoxComponent::onCommand(uint16_t code) {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (!target)
            return;
        if (code == CBN_SELCHANGE)
            target->execute();
        else if (code == CBN_DROPDOWN)
            widenDroppedList();
    } catch (...) {
    }
}

void ComboBoxComponent::widenDroppedList() {
    const auto itemHeight = int32_t(SendMessageW(window(), CB_GETITEMHEIGHT, 0, 0));
    RECT dropped{};
    SendMessageW(window(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // One item height is taken off the dropped rectangle before counting the rows that fit. A
    // rectangle 512 high with items of 16 leaves 496, room for 31 rows, so 40 items scroll.
    const int32_t listHeight = (dropped.bottom - dropped.top) - itemHeight;
    const auto count = int32_t(SendMessageW(window(), CB_GETCOUNT, 0, 0));
    int32_t iconWidth = 0;
    int iconCx = 0, iconCy = 0;
    if (icons_.imageList() && ImageList_GetIconSize(icons_.imageList(), &iconCx, &iconCy) &&
        iconCx != 0)
        iconWidth = iconCx + kIconGap;
    // Without a usable item height every item counts as fitting.
    const bool scrolls = itemHeight > 0 && listHeight / itemHeight < count;
    // With scrolling, a widest text of 120 and icons 16 wide, this gives 17 + 120 + 20 + 7 = 164.
    // A control 150 wide gets a list of 164; one already that wide is left alone.
    const int32_t needed = (scrolls ? kScrollBarRoom : 0) + maxTextWidth_ + iconWidth + kListMargin;
    if (width() < needed)
        SendMessageW(window(), CB_SETDROPPEDWIDTH, WPARAM(needed), 0);
}

void ComboBoxComponent::show() {
    try {
        GuiComponent::show();
        // A known inner window means the subclassing is done. Doing it twice would save
        // comboWindowProc as its own predecessor, and each message would then call itself without
        // end.
        if (innerWindow_ || !window())
            return;
        HWND last = nullptr;
        EnumChildWindows(window(), &rememberLastChild, reinterpret_cast<LPARAM>(&last));
        if (!last)
            return;
        // Must be set before subclassWindows, which works on this member.
        innerWindow_ = last;
        const auto style = GetWindowLongPtrW(innerWindow_, GWL_STYLE);
        SetWindowLongPtrW(innerWindow_, GWL_STYLE, style | CBS_HASSTRINGS);
        subclassWindows();
        if (!icons_.hasDeviceContext())
            icons_.setDeviceContext(GetDC(innerWindow_), innerWindow_);
        updateHeight();
    } catch (...) {
    }
}

// For each window the old procedure is saved and the object pointer stored before the new
// procedure goes in, because comboWindowProc needs both from its first message on.
void ComboBoxComponent::subclassWindows() {
    // Stored as the base, as the base's own subclassing of the outer window stores it.
    const auto component = reinterpret_cast<LONG_PTR>(static_cast<GuiComponent*>(this));
    outerProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window(), GWLP_WNDPROC));
    SetWindowLongPtrW(window(), GWLP_USERDATA, component);
    SetWindowLongPtrW(window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&comboWindowProc));
    innerProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(innerWindow_, GWLP_WNDPROC));
    SetWindowLongPtrW(innerWindow_, GWLP_USERDATA, component);
    SetWindowLongPtrW(innerWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&comboWindowProc));
}

// Serves both windows and finds the object through the window's user data. A missing object or an
// exception is answered with 0, so nothing is thrown into Windows' own code.
LRESULT CALLBACK ComboBoxComponent::comboWindowProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    try {
        auto* base = reinterpret_cast<GuiComponent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        auto* component = static_cast<ComboBoxComponent*>(base);
        if (!component)
            throw std::runtime_error("obj is NULL.");
        return component->runComboMessage(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

// The window decides which saved procedure runs. WM_GETTEXT goes through it as well, but
// copyWindowText then overwrites the buffer and supplies the answer.
LRESULT ComboBoxComponent::runComboMessage(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == WM_SIZE)
        updateHeight();
    const WNDPROC saved = window == innerWindow_ ? innerProc_ : outerProc_;
    const LRESULT result = saved ? CallWindowProcW(saved, window, message, wParam, lParam) : 0;
    return message == WM_GETTEXT ? copyWindowText(wParam, lParam) : result;
}

LRESULT ComboBoxComponent::copyWindowText(WPARAM size, LPARAM buffer) {
    // A buffer of no characters has no room even for the terminating NUL.
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    if (size == 0 || !out)
        return 0;
    const std::wstring value = getSelectedValue();
    std::wstring text = wording_.textFor(getName(), value);
    if (text.empty())
        text = value;
    // One place is kept for the NUL: with a size of 5, "Letter" is cut to "Lett" and 4 is
    // returned, the count without the NUL.
    const size_t count = std::min<size_t>(text.size(), size_t(size) - 1);
    std::copy_n(text.begin(), count, out);
    out[count] = L'\0';
    return LRESULT(count);
}

// The focus goes to the inner box, so this fails until show has found that window, and also while
// the component is disabled.
bool ComboBoxComponent::setFocus() {
    try {
        if (!innerWindow_ || !isEnabled())
            return false;
        SetFocus(innerWindow_);
        return true;
    } catch (...) {
        return false;
    }
}

HWND ComboBoxComponent::createWindow() {
    try {
        return CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"ComboBoxEx32", L"", style() | kComboStyle,
                               x(), y(), width(), kDroppedHeight, parentWindow(),
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(getId())), nullptr,
                               nullptr);
    } catch (...) {
        return nullptr;
    }
}

std::wstring ComboBoxComponent::findNameByWindow(HWND window) {
    // Either window stands for this component. The null test comes first because innerWindow_ is
    // null before show and would otherwise match a null argument.
    if (window && (window == getHandle() || window == innerWindow_))
        return getName();
    return std::wstring();
}

// The window is created with the height of the open list, so the component's own height is taken
// from the real window rectangle after showing, resizing and selecting.
void ComboBoxComponent::updateHeight() {
    try {
        RECT r{};
        if (window() && GetWindowRect(window(), &r))
            setHeight(r.bottom - r.top);
    } catch (...) {
    }
}

void ComboBoxComponent::clearItems() {
    try {
        SendMessageW(window(), CB_RESETCONTENT, 0, 0);
        // The ids and the widest text belong to the removed items and are reset with them;
        // otherwise the next list would still be widened for the old texts.
        ids_.clear();
        maxTextWidth_ = 0;
    } catch (...) {
    }
}

void ComboBoxComponent::addItemText(const std::wstring& value, const std::wstring& text) {
    try {
        const int32_t id = ids_.idFor(value);
        const int32_t image = icons_.getIndex(getName(), value, !isEnabled());
        // The image list is attached only once an item has an icon and the control has no list
        // yet. An index of -1 means no icon, and the mask below then leaves the image fields out.
        if (image != -1 && !SendMessageW(window(), CBEM_GETIMAGELIST, 0, 0))
            SendMessageW(window(), CBEM_SETIMAGELIST, 0,
                         reinterpret_cast<LPARAM>(icons_.imageList()));
        // The width only grows while items are added; clearItems starts it again at 0.
        maxTextWidth_ =
            std::max(maxTextWidth_, int32_t(StringUtil::measureText(text, window(), false).cx));
        COMBOBOXEXITEMW item{};
        item.mask = image == -1 ? CBEIF_TEXT : CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = id;
        item.pszText = const_cast<wchar_t*>(text.c_str());
        item.iImage = image;
        item.iSelectedImage = image;
        const LRESULT index =
            SendMessageW(window(), CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The data goes to the position the control returned, not to the id. This link lets
        // selectValue find the item again.
        SendMessageW(window(), CB_SETITEMDATA, WPARAM(index), LPARAM(id));
    } catch (...) {
    }
}

void ComboBoxComponent::addItemKey(const std::wstring& value) {
    try {
        addItemText(value, wording_.textFor(getName(), value));
    } catch (...) {
    }
}

void ComboBoxComponent::selectValue(const std::wstring& value) {
    try {
        // Starts at the first item, so an empty value or a search without a match ends there. If
        // several items share an id, the first one wins.
        WPARAM index = 0;
        if (!value.empty()) {
            const LRESULT id = ids_.idFor(value);
            const LRESULT count = SendMessageW(window(), CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                if (SendMessageW(window(), CB_GETITEMDATA, WPARAM(i), 0) == id) {
                    index = WPARAM(i);
                    break;
                }
            }
        }
        // CB_SETCURSEL sends no CBN_SELCHANGE, so a selection made by the program does not execute
        // the coordinator.
        SendMessageW(window(), CB_SETCURSEL, index, 0);
        updateHeight();
    } catch (...) {
    }
}

std::wstring ComboBoxComponent::getSelectedValue() {
    try {
        return selectedItemValue(window(), kComboBoxMessages, ids_);
    } catch (...) {
        return std::wstring();
    }
}

void ComboBoxComponent::selectNext() {
    try {
        selectNextItem(*this, kComboBoxMessages);
    } catch (...) {
    }
}
