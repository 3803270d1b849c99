#include "driver/gr/mono/qivs/pre/TextRecording.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

BOOL recordText(PDEV&, STROBJ*, FONTOBJ*, XFORMOBJ*, const FontSizes&) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

void clearGlyphRegistrations(PDEV&) {}

LONG vectorLength(LONG a, LONG b) {
    const int64_t x = std::llabs(static_cast<int64_t>(a));
    const int64_t y = std::llabs(static_cast<int64_t>(b));
    if (x == 0 || y == 0)
        return static_cast<LONG>(x + y);
    const int64_t target = x * x + y * y;
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(target)));
    while (r * r < target)
        ++r;
    while (r > 0 && (r - 1) * (r - 1) >= target)
        --r;
    return static_cast<LONG>(r);
}
