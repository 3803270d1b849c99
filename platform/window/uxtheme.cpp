// "UxTheme.DLL": visual styles as a machine setting, the tab body's fixed texture, and what
// windows were given (their theme, their dialog texture), recorded for the window system.
#include "platform/window/uxtheme.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <uxtheme.h>
#include <windows.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"

namespace platform::window {

namespace {

// The tab body's texture: narrow columns whose rows fade from white to a pale blue-grey.
constexpr LONG kBodyWidth = 10;
constexpr LONG kBodyHeight = 600;

// A theme handle is the address of one of these. It means something only while that address is in
// Themes::open.
struct ThemeData {
    std::wstring className;
};

// The one mutex guards all three containers. It is not recursive, so a function that holds it must
// not call another that takes it.
struct Themes {
    std::mutex mutex;
    // Owns the open themes: OpenThemeData puts them in, and CloseThemeData erases and deletes
    // them.
    std::set<ThemeData*> open;
    std::map<HWND, std::wstring> windowThemes;
    std::map<HWND, DWORD> dialogTextures;
};

// Made on first use and never deleted, so it can still be used while other statics are torn down.
// The reset hook forgets what windows were given but leaves open themes alone, so a handle opened
// before a reset can still be closed after it.
Themes& themes() {
    static Themes* t = [] {
        auto* made = new Themes;
        registerResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->windowThemes.clear();
            made->dialogTextures.clear();
        });
        return made;
    }();
    return *t;
}

// The caller must hold t.mutex. The cast pointer is only compared with the open set before it is
// returned, so a closed or foreign handle gives null without being read.
ThemeData* themeOf(Themes& t, HTHEME theme) {
    auto* data = static_cast<ThemeData*>(theme);
    return t.open.count(data) ? data : nullptr;
}

// Takes the lock itself, so it cannot be called from code that already holds it.
bool isOpen(HTHEME theme) {
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    return themeOf(t, theme) != nullptr;
}

// True when the ";"-separated list names the class "Tab".
bool namesTab(const std::wstring& list) {
    size_t start = 0;
    // With "Button;Tab" the pieces are 0 to 6 and 7 to 10; start then becomes 11, past the size of
    // 10, and the loop ends. Spaces around a name are not trimmed, so "Button; Tab" does not
    // match.
    while (start <= list.size()) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        if (equalsNoCase(list.substr(start, end - start), L"Tab"))
            return true;
        start = end + 1;
    }
    return false;
}

COLORREF textureColour(LONG row, LONG column) {
    // Whole-number division gives twelve steps: row 0 fades by 0, row 300 by 6 and row 599 by 11.
    // The last row is thus RGB(244, 244, 250), since blue loses only half of the fade, and its
    // first column is 3 darker in each channel.
    const int fade = int(std::min<LONG>(row, kBodyHeight - 1) * 12 / kBodyHeight);
    const int edge = column == 0 ? 3 : 0;
    return RGB(255 - fade - edge, 255 - fade - edge, 255 - fade / 2 - edge);
}

// The texture over area, its origin at the top-left corner of r.
void paintBody(HDC hdc, const RECT& r, const RECT& area) {
    // Offsets are taken from r and not from area, so a clipped repaint continues the pattern
    // already on screen. The area must lie inside r to keep them from going negative; an empty or
    // inverted area paints nothing.
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x)
            SetPixel(hdc, x, y,
                     textureColour((y - r.top) % kBodyHeight, (x - r.left) % kBodyWidth));
    }
}

}  // namespace

std::wstring windowTheme(HWND window) {
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.windowThemes.find(window);
    return it == t.windowThemes.end() ? std::wstring() : it->second;
}

DWORD dialogTexture(HWND window) {
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.dialogTextures.find(window);
    return it == t.dialogTextures.end() ? 0 : it->second;
}

}  // namespace platform::window

using namespace platform::window;

extern "C" BOOL IsThemeActive() {
    // Asked again on every call, so a changed setting counts from the next call. Any value but "0"
    // means active.
    return platform::machineSetting(L"ThemeActive", L"1") != L"0";
}

extern "C" HTHEME OpenThemeData(HWND window, LPCWSTR classList) {
    // A null window is accepted, but one that is given must exist. Each refusal reports the same
    // error.
    if (!IsThemeActive() || !classList || (window && !IsWindow(window)) || !namesTab(classList)) {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    auto data = std::make_unique<ThemeData>();
    data->className = L"Tab";
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The set takes over ownership here, and the stored pointer becomes the handle that the caller
    // must later close.
    return *t.open.insert(data.release()).first;
}

extern "C" HRESULT CloseThemeData(HTHEME theme) {
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    ThemeData* data = themeOf(t, theme);
    if (!data)
        return E_HANDLE;
    // Lookup and erase happen under one lock, so two threads that close the same handle cannot
    // both delete it.
    t.open.erase(data);
    delete data;
    return S_OK;
}

extern "C" HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int, const RECT* rect,
                                       const RECT* clip) {
    if (!isOpen(theme))
        return E_HANDLE;
    if (!hdc || !rect || part != TABP_BODY)
        return E_INVALIDARG;
    RECT area = *rect;
    // Narrows the area to the overlap with the clip. Where the two do not meet, right ends up at
    // or before left, nothing is painted and the call still succeeds.
    if (clip) {
        area.left = std::max(area.left, clip->left);
        area.top = std::max(area.top, clip->top);
        area.right = std::min(area.right, clip->right);
        area.bottom = std::min(area.bottom, clip->bottom);
    }
    paintBody(hdc, *rect, area);
    return S_OK;
}

extern "C" HRESULT GetThemePartSize(HTHEME theme, HDC, int part, int, const RECT*, THEMESIZE,
                                    SIZE* size) {
    if (!isOpen(theme))
        return E_HANDLE;
    // The size is that of one tile of the pattern, which paintBody repeats over larger areas.
    if (!size || part != TABP_BODY)
        return E_INVALIDARG;
    *size = SIZE{kBodyWidth, kBodyHeight};
    return S_OK;
}

extern "C" HRESULT SetWindowTheme(HWND window, LPCWSTR appName, LPCWSTR) {
    if (!IsWindow(window))
        return E_HANDLE;
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A null name is stored as an empty one, which windowTheme reports just as if nothing had been
    // set.
    t.windowThemes[window] = appName ? appName : L"";
    return S_OK;
}

extern "C" HRESULT EnableThemeDialogTexture(HWND window, DWORD flags) {
    if (!IsWindow(window))
        return E_HANDLE;
    Themes& t = themes();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The disable flag wins over any others passed with it and leaves 0, the same answer
    // dialogTexture gives for a window without an entry.
    t.dialogTextures[window] = (flags & ETDT_DISABLE) ? 0 : flags;
    return S_OK;
}

namespace {

// Built during static initialisation. A function has to be listed here, under the exact name
// callers ask for, to reach the registrar.
platform::SystemModuleRegistrar g_uxtheme(
    L"UxTheme.DLL",
    {{"IsThemeActive", reinterpret_cast<void*>(&IsThemeActive)},
     {"OpenThemeData", reinterpret_cast<void*>(&OpenThemeData)},
     {"CloseThemeData", reinterpret_cast<void*>(&CloseThemeData)},
     {"DrawThemeBackground", reinterpret_cast<void*>(&DrawThemeBackground)},
     {"GetThemePartSize", reinterpret_cast<void*>(&GetThemePartSize)},
     {"SetWindowTheme", reinterpret_cast<void*>(&SetWindowTheme)},
     {"EnableThemeDialogTexture", reinterpret_cast<void*>(&EnableThemeDialogTexture)}});

}  // namespace
