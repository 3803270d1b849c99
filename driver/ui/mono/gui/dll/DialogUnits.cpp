#include "driver/ui/mono/gui/dll/DialogUnits.h"

#include <cstdlib>
#include <limits>

namespace {

// n * numerator / denominator over 64 bits, rounded half away from zero; -1 for a zero
// denominator or a result outside 32 bits (the system's MulDiv).
int32_t mulDiv(int32_t n, int32_t numerator, int32_t denominator) {
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(n) * numerator;
    const int64_t magnitude = (std::llabs(product) + std::llabs(int64_t(denominator)) / 2) /
                              std::llabs(int64_t(denominator));
    const int64_t result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() ||
        result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

// The system's dialog mapping of the window's font. Until the window system offers it no
// window maps, and the factors keep the reference dialog's 6/6 and 13/13 (which the stand-in's
// one dialog font gives anyway).
BOOL mapDialogRect(HWND, LPRECT) {
    return FALSE;
}

}  // namespace

void DialogUnits::Factors::measure(HWND window, const MapRect& map) {
    if (measured_)
        return;
    RECT rect{0, 0, 100, 100};
    if (window != nullptr && map && map(window, &rect)) {
        xNumerator_ = mulDiv(4, rect.right, 100);
        yNumerator_ = mulDiv(8, rect.bottom, 100);
    }
    measured_ = true;
}

int32_t DialogUnits::Factors::scaleX(int32_t units) const {
    return mulDiv(units, xNumerator_, xDenominator_);
}

int32_t DialogUnits::Factors::scaleY(int32_t units) const {
    return mulDiv(units, yNumerator_, yDenominator_);
}

DialogUnits::Factors& DialogUnits::module() {
    static Factors factors;
    return factors;
}

void DialogUnits::measure(HWND window) {
    module().measure(window, mapDialogRect);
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
