/*
 * Applies visual styles through functions looked up in the theme library at run time, so that the
 * program still runs where they are missing. Each entry point that touches a window first checks
 * the version of the common controls, then loads the library for the length of the call. A missing
 * library or function raises inside and comes out as false or a null brush, which callers can take
 * as a cue to draw unthemed.
 */
#include "driver/ui/mono/gui/dll/Theme.h"

#include <algorithm>
#include <stdexcept>

#include <commctrl.h>
#include <shlwapi.h>
#include <uxtheme.h>

#include "driver/ui/mono/gui/dll/BoundLibrary.h"

namespace {

constexpr DWORD kFirstThemedVersion = 6;

using EnableThemeDialogTextureProc = HRESULT (*)(HWND, DWORD);
using SetWindowThemeProc = HRESULT (*)(HWND, LPCWSTR, LPCWSTR);
using IsThemeActiveProc = BOOL (*)();
using OpenThemeDataProc = HTHEME (*)(HWND, LPCWSTR);
using CloseThemeDataProc = HRESULT (*)(HTHEME);
using DrawThemeBackgroundProc = HRESULT (*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using GetThemePartSizeProc = HRESULT (*)(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*);

// The theme library with every function a caller needs; raises when one is missing.
class ThemeLibrary {
  public:
    ThemeLibrary() : library_(L"UxTheme.DLL") {
        if (!library_.isLoaded())
            fail();
    }
    // F has to match the real signature of the named function, as nothing here can check it.
    template <typename F>
    F require(const char* name) const {
        F f = library_.bind<F>(name);
        if (!f)
            fail();
        return f;
    }

  private:
    [[noreturn]] static void fail() { throw std::runtime_error("Cannot Load UxTheme.DLL"); }
    BoundLibrary library_;
};

bool themesAvailable() {
    return Theme::commonControlsMajorVersion() >= kFirstThemedVersion;
}

// The tab control's display area in the screen window's coordinates.
RECT displayAreaIn(HWND tabControl, HWND screenWindow) {
    RECT area{};
    GetClientRect(tabControl, &area);
    // With FALSE the message turns a tab control's window rectangle into the area left for its
    // pages, without the tabs and borders.
    SendMessageW(tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // The count of 2 converts the rectangle as two points, its top left and bottom right corners.
    MapWindowPoints(tabControl, screenWindow, reinterpret_cast<LPPOINT>(&area), 2);
    return area;
}

// The five theme functions of the brush.
struct BrushFunctions {
    IsThemeActiveProc isThemeActive;
    OpenThemeDataProc openThemeData;
    CloseThemeDataProc closeThemeData;
    DrawThemeBackgroundProc drawThemeBackground;
    GetThemePartSizeProc getThemePartSize;

    // Binds all five functions up front, so a missing one raises before a theme handle is opened.
    // The pointers are used only while the ThemeLibrary they came from is alive.
    explicit BrushFunctions(const ThemeLibrary& uxtheme)
        : isThemeActive(uxtheme.require<IsThemeActiveProc>("IsThemeActive")),
          openThemeData(uxtheme.require<OpenThemeDataProc>("OpenThemeData")),
          closeThemeData(uxtheme.require<CloseThemeDataProc>("CloseThemeData")),
          drawThemeBackground(uxtheme.require<DrawThemeBackgroundProc>("DrawThemeBackground")),
          getThemePartSize(uxtheme.require<GetThemePartSizeProc>("GetThemePartSize")) {}
};

// Draws the tab body into a bitmap compatible with the screen window and makes the brush;
// everything taken is given back.
HBRUSH drawBrush(const BrushFunctions& f, HTHEME theme, HWND tabControl, HWND screenWindow) {
    HDC screenDc = GetDC(screenWindow);
    HDC memoryDc = CreateCompatibleDC(screenDc);
    RECT client{};
    GetClientRect(screenWindow, &client);
    SIZE part{0, 0};
    // The size stays zero when the query fails, and then no brush is made.
    f.getThemePartSize(theme, nullptr, TABP_BODY, 0, nullptr, TS_TRUE, &part);
    HBRUSH brush = nullptr;
    if (part.cx != 0 && part.cy != 0) {
        // The bitmap need not be larger than the window's client area, nor than the part itself.
        LONG width = std::min<LONG>(part.cx, client.right - client.left);
        LONG height = std::min<LONG>(part.cy, client.bottom - client.top);
        const RECT draw = Theme::tabDrawingRect(displayAreaIn(tabControl, screenWindow), part);
        width = std::min(width, draw.right);
        height = std::min(height, draw.bottom);
        // An empty client area, as in a minimised window, ends here, since a bitmap of no size is
        // of no use for a brush.
        if (width <= 0 || height <= 0) {
            DeleteDC(memoryDc);
            ReleaseDC(screenWindow, screenDc);
            return nullptr;
        }
        HBITMAP bitmap = CreateCompatibleBitmap(screenDc, width, height);
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        // The brush stays null when drawing fails. On success it has its own copy of the pattern,
        // so the bitmap can be deleted below while the brush lives on.
        if (f.drawThemeBackground(theme, memoryDc, TABP_BODY, 0, &draw, nullptr) == S_OK)
            brush = CreatePatternBrush(bitmap);
        // A bitmap cannot be deleted while it is selected into a device context, so the previous
        // one goes back first.
        SelectObject(memoryDc, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(screenWindow, screenDc);
    return brush;
}

}  // namespace

namespace Theme {

DWORD commonControlsMajorVersion() {
    BoundLibrary comctl32(L"comctl32.dll");
    auto getVersion = comctl32.bind<DLLGETVERSIONPROC>("DllGetVersion");
    if (!getVersion)
        return 0;
    DLLVERSIONINFO info{};
    // The size tells DllGetVersion which form of the structure it is filling, so it must be set
    // before the call.
    info.cbSize = sizeof(info);
    // A failed query gives 0, the same as a library without the function, and so counts as too old
    // for themes.
    return getVersion(&info) == S_OK ? info.dwMajorVersion : 0;
}

bool enableDialogTabTexture(HWND window) {
    if (!themesAvailable())
        return false;
    try {
        ThemeLibrary uxtheme;
        auto enable = uxtheme.require<EnableThemeDialogTextureProc>("EnableThemeDialogTexture");
        // Only S_OK counts as success; other codes give false.
        return enable(window, ETDT_ENABLETAB) == S_OK;
    } catch (...) {
        return false;
    }
}

bool setExplorerTheme(HWND window) {
    if (!themesAvailable())
        return false;
    try {
        ThemeLibrary uxtheme;
        auto setTheme = uxtheme.require<SetWindowThemeProc>("SetWindowTheme");
        return setTheme(window, L"explorer", nullptr) == S_OK;
    } catch (...) {
        return false;
    }
}

// The caller owns the returned brush and must delete it. Null means that themes are unavailable or
// switched off, or that drawing failed.
HBRUSH createTabBackgroundBrush(HWND tabControl, HWND screenWindow) {
    if (!themesAvailable())
        return nullptr;
    try {
        ThemeLibrary uxtheme;
        // Declared after the library, so the library outlives the pointers taken from it.
        const BrushFunctions f(uxtheme);
        if (!f.isThemeActive())
            return nullptr;
        HTHEME theme = f.openThemeData(screenWindow, L"Tab");
        HBRUSH brush = drawBrush(f, theme, tabControl, screenWindow);
        f.closeThemeData(theme);
        return brush;
    } catch (...) {
        return nullptr;
    }
}

RECT tabDrawingRect(const RECT& displayArea, SIZE part) {
    // The remainder keeps the dividend's sign: only an edge left of or above the origin
    // shifts the pattern.
    if (part.cx <= 0 || part.cy <= 0)
        return RECT{};
    // For a part 300 wide, a left edge of -320 leaves -20: the rectangle runs from -20 to 280, so
    // the first 20 columns fall outside the bitmap. A left edge of 20 leaves 20, which becomes 0,
    // and the rectangle runs from 0 to 300.
    const LONG leftRest = displayArea.left % part.cx;
    const LONG topRest = displayArea.top % part.cy;
    RECT r{};
    r.left = leftRest < 0 ? leftRest : 0;
    r.top = topRest < 0 ? topRest : 0;
    // The left edge lies above -part.cx and at most at 0, so the right edge always falls between 1
    // and part.cx. The same holds for top and bottom.
    r.right = std::min(part.cx, r.left + part.cx);
    r.bottom = std::min(part.cy, r.top + part.cy);
    return r;
}

}  // namespace Theme
