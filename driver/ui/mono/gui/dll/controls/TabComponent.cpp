/*
 * Runs a tab control in which each tab index maps to a value in valuesByIndex_. Tabs are only
 * appended or all removed together, which keeps the map's keys in line with the control's own
 * positions. A pick by the user arrives as WM_NOTIFY and runs the coordinator through
 * onSelectionChange; getSelectedValue turns the current index back into its value.
 */
#include "driver/ui/mono/gui/dll/controls/TabComponent.h"

#include <commctrl.h>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

TabComponent::TabComponent(const std::wstring& name, const GeometryRecord& geometry, uint16_t id,
                           HWND parentWindow, std::weak_ptr<Coordinator> coordinator,
                           std::shared_ptr<ControlIdPool> idPool, MetaDataIF* metaData)
    : GuiComponent(name, geometry, id, parentWindow, std::move(coordinator), std::move(idPool),
                   metaData),
      wording_(metaData) {}

std::shared_ptr<TabComponent> TabComponent::create(const std::wstring& name,
                                                   const GeometryRecord& geometry,
                                                   HWND parentWindow,
                                                   std::weak_ptr<Coordinator> coordinator,
                                                   const std::shared_ptr<ControlIdPool>& idPool,
                                                   MetaDataIF* metaData) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        return makeSharedChecked(new TabComponent(name, geometry, id, parentWindow,
                                                  std::move(coordinator), idPool, metaData));
    });
}

bool TabComponent::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT& result) {
    bool handled = false;
    try {
        handled = GuiComponent::handleMessage(window, message, wParam, lParam, result);
        // For WM_NOTIFY, wParam holds the sender's control id and lParam points to an NMHDR, so
        // lParam must be non-null before the code is read.
        if (handled || message != WM_NOTIFY || LOWORD(wParam) != getId() || !isEnabled() || !lParam)
            return handled;
        if (reinterpret_cast<const NMHDR*>(lParam)->code == UINT(TCN_SELCHANGE)) {
            // Set before the call, so the notification counts as handled whatever the coordinator
            // does. result stays untouched, as TCN_SELCHANGE has no return value.
            handled = true;
            onSelectionChange();
        }
    } catch (...) {
    }
    return handled;
}

HWND TabComponent::createWindow() {
    try {
        // The window class comes from the common controls library and must be registered before
        // this call, or no window is made.
        return createChildWindow(L"SysTabControl32", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                 WS_EX_NOPARENTNOTIFY);
    } catch (...) {
        return nullptr;
    }
}

void TabComponent::onSelectionChange() {
    try {
        if (std::shared_ptr<Coordinator> target = coordinator())
            target->execute();
    } catch (...) {
    }
}

void TabComponent::addItemText(const std::wstring& value, const std::wstring& text) {
    try {
        // The next free index is the number of tabs so far: with two tabs at 0 and 1 the new one
        // goes to 2. This holds only while the map and the control are filled and cleared
        // together.
        const auto index = static_cast<int32_t>(valuesByIndex_.size());
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // TCITEMW wants a non-const pointer because it also serves for reading text back;
        // inserting does not write through it.
        item.pszText = const_cast<wchar_t*>(text.c_str());
        SendMessageW(window(), TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
        valuesByIndex_.emplace(index, value);
    } catch (...) {
    }
}

void TabComponent::addItemKey(const std::wstring& value) {
    try {
        // The shown text is looked up from the control's name and the value; the value itself is
        // what the tab stands for.
        addItemText(value, wording_.textFor(getName(), value));
    } catch (...) {
    }
}

void TabComponent::selectValue(const std::wstring& value) {
    try {
        // The map is walked in index order, so with duplicate values the leftmost tab wins. Index
        // 0 remains when nothing matches.
        int32_t index = 0;
        for (const auto& entry : valuesByIndex_) {
            if (entry.second == value) {
                index = entry.first;
                break;
            }
        }
        // TCM_SETCURSEL sends no TCN_SELCHANGE, so selecting from code does not come back as a
        // user's pick.
        SendMessageW(window(), TCM_SETCURSEL, WPARAM(index), 0);
    } catch (...) {
    }
}

std::wstring TabComponent::getSelectedValue() {
    try {
        // The control answers -1 when no tab is current; that key is not in the map, so the result
        // is empty.
        const auto index = static_cast<int32_t>(SendMessageW(window(), TCM_GETCURSEL, 0, 0));
        auto found = valuesByIndex_.find(index);
        return found == valuesByIndex_.end() ? std::wstring() : found->second;
    } catch (...) {
        return std::wstring();
    }
}

void TabComponent::clearItems() {
    try {
        SendMessageW(window(), TCM_DELETEALLITEMS, 0, 0);
        // The map must be emptied along with the control, or the next tab would be given an index
        // after the removed ones.
        valuesByIndex_.clear();
    } catch (...) {
    }
}
