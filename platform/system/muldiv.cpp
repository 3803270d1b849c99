/*
 * Multiplies and divides in 64 bits and rounds halves away from zero: 7 * 1 / 2 gives 4, and -7 *
 * 1 / 2 gives -4. A zero denominator or a result outside int gives -1.
 */
#include <cstdint>
#include <limits>

#include <windows.h>

extern "C" int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const int64_t product = int64_t(number) * numerator;
    int64_t magnitude = product < 0 ? -product : product;
    const int64_t divisor = denominator < 0 ? -int64_t(denominator) : int64_t(denominator);
    magnitude = (magnitude + divisor / 2) / divisor;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}
