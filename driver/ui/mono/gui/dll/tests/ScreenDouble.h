// A stand-in screen for the component tests: a modeless dialog made from an in-memory template
// whose GWLP_USERDATA holds a double screen. The dialog hands its messages to the root
// component, as a screen does, and after each message repaints the areas the components queued
// (no-erase list, UpdateWindow when both lists held areas, erase list).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/SubScreen.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"

namespace guitest {

class ScreenDouble : public Screen {
  public:
    explicit ScreenDouble(std::wstring type = L"PropertyPage") : type_(std::move(type)) {}
    std::wstring getTypeName() const override { return type_; }

    // What components queued, before the dialog repaints them.
    const std::vector<RECT>& queuedWithErase() const { return repaintWithErase; }
    const std::vector<RECT>& queuedWithoutErase() const { return repaintWithoutErase; }
    void repaint(HWND window) {
        auto lists = takeRepaintLists();
        for (const RECT& r : lists.first)
            InvalidateRect(window, &r, FALSE);
        if (!lists.first.empty() && !lists.second.empty())
            UpdateWindow(window);
        for (const RECT& r : lists.second)
            InvalidateRect(window, &r, TRUE);
    }

    std::shared_ptr<GuiComponent> root;
    // Left as the components queued them, for tests that read the lists.
    bool keepRepaintLists = false;

  private:
    std::wstring type_;
};

class SubScreenDouble : public SubScreen {
  public:
    explicit SubScreenDouble(HWND host) : host_(host) {}
    HWND getHostWindow() override { return host_; }

  private:
    HWND host_;
};

inline INT_PTR CALLBACK screenDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        return TRUE;
    }
    auto* screen = dynamic_cast<ScreenDouble*>(Screen::of(window));
    if (!screen || !screen->root)
        return FALSE;
    LRESULT result = 0;
    const bool handled = screen->root->handleMessage(window, message, wParam, lParam, result);
    if (message == WM_PAINT) {
        // Queued areas join this paint, so that the children inside them paint after it.
        if (!screen->keepRepaintLists)
            screen->repaint(window);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        screen->root->paint(dc);
        EndPaint(window, &ps);
    } else if (!screen->keepRepaintLists) {
        screen->repaint(window);
    }
    if (handled)
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return handled ? TRUE : FALSE;
}

// A modeless dialog of width x height dialog units with its screen in GWLP_USERDATA; the screen
// may be any Screen (a sub-screen double too), which then gets no message routing.
class StandInDialog {
  public:
    StandInDialog(Screen* screen, int16_t width = 200, int16_t height = 120, HWND owner = nullptr) {
        std::vector<WORD> t;
        const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT;
        t.push_back(LOWORD(style));
        t.push_back(HIWORD(style));
        t.insert(t.end(), {0, 0, 0, 0, 0, static_cast<WORD>(width), static_cast<WORD>(height)});
        t.insert(t.end(), {0, 0, 0, 8});  // no menu, class or title; 8 points
        for (char c : std::string("MS Shell Dlg"))
            t.push_back(static_cast<WORD>(c));
        t.push_back(0);
        t.push_back(0);
        template_ = t;
        window_ =
            CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(template_.data()),
                                       owner, screenDialogProc, reinterpret_cast<LPARAM>(screen));
    }
    ~StandInDialog() {
        if (window_)
            DestroyWindow(window_);
    }
    StandInDialog(const StandInDialog&) = delete;
    StandInDialog& operator=(const StandInDialog&) = delete;
    HWND window() const { return window_; }

  private:
    std::vector<WORD> template_;
    HWND window_ = nullptr;
};

}  // namespace guitest
