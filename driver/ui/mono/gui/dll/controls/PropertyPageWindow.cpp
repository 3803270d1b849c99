/*
 * Climbs from a window through the hosts of nested sub-screens until it meets a property page,
 * then sends that page's parent the changed message.
 */
#include "driver/ui/mono/gui/dll/controls/PropertyPageWindow.h"

#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"

namespace {

constexpr UINT kPageChanged = 0x468;  // PSM_CHANGED
// Sub-screens nest only a few levels; a cycle of hosts must not loop for ever.
constexpr int kMaxHostDepth = 64;

}  // namespace

HWND findPropertyPageWindow(HWND window) {
    for (int depth = 0; window && depth < kMaxHostDepth; ++depth) {
        Screen* screen = Screen::of(window);
        if (!screen)
            return nullptr;
        const std::wstring type = screen->getTypeName();
        if (type == L"PropertyPage")
            return window;
        // The type name vouches for the cast below; a screen of another type ends the climb with
        // null.
        if (type != L"SubScreen")
            return nullptr;
        window = static_cast<SubScreen*>(screen)->getHostWindow();
    }
    return nullptr;
}

LRESULT notifyPageChanged(HWND window) {
    HWND page = findPropertyPageWindow(window);
    if (!page)
        return 0;
    return SendMessageW(GetParent(page), kPageChanged, reinterpret_cast<WPARAM>(page), 0);
}
