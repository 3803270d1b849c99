// What the window components need of a screen, found through the GWLP_USERDATA of the window
// that hosts them: its type name and the two lists of rectangles it repaints after each
// message of its window (without erasing first, then with erasing).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

class Screen {
  public:
    virtual ~Screen() = default;
    // "PropertyPage", "SubScreen", ...
    virtual std::wstring getTypeName() const = 0;

    // A rectangle in client coordinates of the screen's window.
    void queueRepaint(const RECT& rect, bool erase) {
        (erase ? repaintWithErase : repaintWithoutErase).push_back(rect);
    }
    // Both lists, leaving them empty.
    std::pair<std::vector<RECT>, std::vector<RECT>> takeRepaintLists() {
        return {std::move(repaintWithoutErase), std::move(repaintWithErase)};
    }

    // The screen stored in the window's GWLP_USERDATA, or null.
    static Screen* of(HWND window) {
        return window ? reinterpret_cast<Screen*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                      : nullptr;
    }

  protected:
    std::vector<RECT> repaintWithoutErase;
    std::vector<RECT> repaintWithErase;
};
