/*
 * Fills a Windows list box whose items carry ids in place of values, with ids_ translating between
 * the two. Adding an item composes the indented text, widens the scroll extent if needed and
 * stores the id on the new item; selecting and reading go back through the same ids. A choice by
 * the user arrives in onCommand and runs the coordinator. Exceptions are caught in the methods
 * that talk to the window, so a failed step leaves the list as far as it got.
 */
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/controls/ItemListSelection.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

// LBS_NOTIFY is what makes the box report LBN_SELCHANGE to onCommand, and LBS_USETABSTOPS is
// needed for setTabStops to have an effect.
constexpr uint32_t kListBoxStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_GROUP |
                                   WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS | LBS_USETABSTOPS |
                                   LBS_NOINTEGRALHEIGHT;
// Room a tabbed text leaves after its last column.
constexpr int32_t kTabbedMargin = 50;
constexpr int32_t kTextMargin = 4;

}  // namespace

ListBoxComponent::ListBoxComponent(const std::wstring& name, const GeometryRecord& geometry,
                                   uint16_t id, HWND parentWindow,
                                   std::weak_ptr<Coordinator> coordinator,
                                   std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData)
    : GuiComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                   metaData),
      wording_(metaData) {}

std::shared_ptr<ListBoxComponent> ListBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData) {
    return guardedCreate([&] {
        // Without a pool the control goes by kNoId instead of an id of its own.
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        return makeSharedChecked(new ListBoxComponent(name, geometry, id, parentWindow,
                                                      std::move(coordinator), idPool, metaData));
    });
}

// LBN_SELCHANGE comes from the user's choice and not from LB_SETCURSEL, so selectValue does not
// run the coordinator.
void ListBoxComponent::onCommand(uint16_t code) {
    try {
        std::shared_ptr<Coordinator> target = coordinator();
        if (code == LBN_SELCHANGE && target)
            target->execute();
    } catch (...) {
    }
}

HWND ListBoxComponent::createWindow() {
    try {
        return createChildWindow(L"ListBox", L"", kListBoxStyle,
                                 WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
    } catch (...) {
        return nullptr;
    }
}

void ListBoxComponent::clearItems() {
    try {
        SendMessageW(window(), LB_RESETCONTENT, 0, 0);
        // The ids go together with the items that carried them; an extent that was fixed outlives
        // the clearing.
        ids_.clear();
        resetExtent();
    } catch (...) {
    }
}

void ListBoxComponent::addItemText(const std::wstring& value, const std::wstring& text) {
    try {
        // Two spaces a level: at level 3 the text starts after 6 spaces. The indented text is also
        // the one measured for the extent.
        const std::wstring shown = std::wstring(2 * size_t(indentLevel_), L' ') + text;
        const LRESULT index =
            SendMessageW(window(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        fitExtentTo(shown);
        SendMessageW(window(), LB_SETITEMDATA, WPARAM(index), LPARAM(ids_.idFor(value)));
    } catch (...) {
    }
}

void ListBoxComponent::addItemKey(const std::wstring& value) {
    try {
        addItemText(value, wording_.textFor(getName(), value));
    } catch (...) {
    }
}

// With prefix "p" and separator ";", "a;;b;" gives p0 "a", p1 "" and p2 "b": an empty part in the
// middle keeps its position, and the end of the text adds nothing.
void ListBoxComponent::addItemsFromText(const std::wstring& prefix, const std::wstring& text,
                                        const std::wstring& separator) {
    try {
        int32_t position = 0;
        size_t start = 0;
        for (;;) {
            // An empty separator would be found at start again and again without moving on, so the
            // whole text becomes one item.
            const size_t end = separator.empty() ? std::wstring::npos : text.find(separator, start);
            if (end == std::wstring::npos) {
                if (start < text.size())
                    addItemText(prefix + std::to_wstring(position), text.substr(start));
                return;
            }
            addItemText(prefix + std::to_wstring(position++), text.substr(start, end - start));
            start = end + separator.size();
        }
    } catch (...) {
    }
}

void ListBoxComponent::selectValue(const std::wstring& value) {
    try {
        bool matched = false;
        if (!value.empty()) {
            const LRESULT id = ids_.idFor(value);
            const LRESULT count = SendMessageW(window(), LB_GETCOUNT, 0, 0);
            // The loop runs on after a match, so of several items with the same value the last one
            // stays selected.
            for (LRESULT i = 0; i < count; ++i) {
                if (SendMessageW(window(), LB_GETITEMDATA, WPARAM(i), 0) != id)
                    continue;
                SendMessageW(window(), LB_SETCURSEL, WPARAM(i), 0);
                matched = true;
            }
        }
        if (!matched)
            SendMessageW(window(), LB_SETCURSEL, 0, 0);
    } catch (...) {
    }
}

std::wstring ListBoxComponent::getSelectedValue() {
    try {
        return selectedItemValue(window(), kListBoxMessages, ids_);
    } catch (...) {
        return std::wstring();
    }
}

void ListBoxComponent::selectNext() {
    try {
        selectNextItem(*this, kListBoxMessages);
    } catch (...) {
    }
}

// Affects the items added from now on; those already shown keep their indentation.
void ListBoxComponent::indent() {
    ++indentLevel_;
}

uint32_t ListBoxComponent::outdent() {
    // The level is unsigned: going below 0 would wrap to a huge count of spaces.
    if (indentLevel_ > 0)
        --indentLevel_;
    return indentLevel_;
}

void ListBoxComponent::setTabStops(const std::vector<int32_t>& stops) {
    try {
        // Kept because textExtent has to measure later texts with tabs expanded; an empty list
        // takes it back to plain measuring.
        tabStops_ = stops;
        SendMessageW(window(), LB_SETTABSTOPS, WPARAM(tabStops_.size()),
                     reinterpret_cast<LPARAM>(tabStops_.data()));
    } catch (...) {
    }
}

// Once fixed, the width is left alone by fitExtentTo and resetExtent, though a direct call here
// can still change it.
void ListBoxComponent::setHorizontalExtent(uint32_t width, bool fix) {
    try {
        SendMessageW(window(), LB_SETHORIZONTALEXTENT, WPARAM(width), 0);
        horizontalExtent_ = width;
        if (fix)
            fixedExtent_ = true;
    } catch (...) {
    }
}

int32_t ListBoxComponent::textExtent(const std::wstring& text) {
    if (tabStops_.empty())
        return StringUtil::measureText(text, window(), false).cx + kTextMargin;
    HDC dc = GetDC(window());
    if (!dc)
        return 0;
    // A null answer means the control uses the system font, which a fresh device context already
    // has selected.
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(window(), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const DWORD extent = GetTabbedTextExtentW(dc, text.c_str(), int(text.size()),
                                              int(tabStops_.size()), tabStops_.data());
    // The old font goes back before the context is released, so the control's font is not left
    // selected in it.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window(), dc);
    // The low word is the width and the high word the height: 0x000F0078 is 120 wide, which gives
    // 170 with the margin.
    return int32_t(LOWORD(extent)) + kTabbedMargin;
}

void ListBoxComponent::fitExtentTo(const std::wstring& text) {
    try {
        if (fixedExtent_)
            return;
        const int32_t width = textExtent(text);
        // Grows but never shrinks: at an extent of 100, a text of 120 raises it to 120 and one of
        // 80 changes nothing. A width of 0, from a failed measurement, is ignored.
        if (width > 0 && horizontalExtent_ < uint32_t(width))
            setHorizontalExtent(uint32_t(width), false);
    } catch (...) {
    }
}

void ListBoxComponent::resetExtent() {
    if (!fixedExtent_)
        setHorizontalExtent(0, false);
}
