/*
 * Scales layout coordinates by fractions that start at 6/6 and 13/13, so a coordinate passes
 * through unchanged until a mapping succeeds. The static functions all work on one shared set of
 * factors.
 */
#include "driver/ui/mono/gui/dll/DialogUnits.h"

void DialogUnits::Factors::measure(HWND window, const MapRect& map) {
    if (measured_)
        return;
    RECT rect{0, 0, 100, 100};
    if (window != nullptr && map && map(window, &rect)) {
        // MulDiv rounds to nearest: a mapping to 150 x 163 pixels gives 6 and 13.
        xNumerator_ = MulDiv(4, rect.right, 100);
        yNumerator_ = MulDiv(8, rect.bottom, 100);
    }
    measured_ = true;
}

int32_t DialogUnits::Factors::scaleX(int32_t units) const {
    return MulDiv(units, xNumerator_, xDenominator_);
}

int32_t DialogUnits::Factors::scaleY(int32_t units) const {
    return MulDiv(units, yNumerator_, yDenominator_);
}

DialogUnits::Factors& DialogUnits::module() {
    static Factors factors;
    return factors;
}

void DialogUnits::measure(HWND window) {
    module().measure(window, MapDialogRect);
}

int32_t DialogUnits::scaleX(int32_t units) {
    return module().scaleX(units);
}

int32_t DialogUnits::scaleY(int32_t units) {
    return module().scaleY(units);
}

bool DialogUnits::isMeasured() {
    return module().isMeasured();
}
