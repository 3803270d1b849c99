// Layout descriptions give every coordinate in description units: pixels of a reference dialog
// whose font makes 4 horizontal dialog units 6 pixels wide and 8 vertical ones 13 pixels high.
// The module measures its dialog font once, on the first window it is shown, and scales every
// coordinate with those factors; before that, units and pixels are equal.
#pragma once

#include <cstdint>
#include <functional>

#include <windows.h>

class DialogUnits {
  public:
    // Maps a rectangle of dialog units of the window to pixels, as the system's dialog mapping
    // does; false when it cannot.
    using MapRect = std::function<BOOL(HWND window, LPRECT rect)>;

    // One set of scale factors. The module keeps one; each can be measured once.
    class Factors {
      public:
        // Nothing once measured. Otherwise the factors come from the window's mapping of
        // 100 x 100 dialog units, when there is a window and it maps; measured either way.
        void measure(HWND window, const MapRect& map);
        int32_t scaleX(int32_t units) const;
        int32_t scaleY(int32_t units) const;
        bool isMeasured() const { return measured_; }

      private:
        int32_t xNumerator_ = 6;
        int32_t xDenominator_ = 6;
        int32_t yNumerator_ = 13;
        int32_t yDenominator_ = 13;
        bool measured_ = false;
    };

    // The module's factors, fixed by the first call with the window's own dialog mapping.
    static void measure(HWND window);
    static int32_t scaleX(int32_t units);
    static int32_t scaleY(int32_t units);
    static bool isMeasured();

  private:
    static Factors& module();
};
