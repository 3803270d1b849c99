/*
 * Turns the first row of a font transform into a whole-degree escapement and supplies scaled sines
 * and cosines. Factors become integers in scaledRowFactor; degreesOf folds them into the first
 * quadrant, searches the tangent table and restores the quadrant from the signs. Both tables are
 * built once, on first use, and only read afterwards.
 */
#include "driver/gr/mono/qivs/pre/records/EscapementTable.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTangents = 450;  // tan(i * 0.1 degree) for i = 0 to 449
constexpr int64_t kTangentOne = 32767;
constexpr double kRowScale = 5000;

const std::array<int64_t, kTangents>& tangents() {
    static const std::array<int64_t, kTangents> table = [] {
        std::array<int64_t, kTangents> t{};
        for (int i = 0; i < kTangents; ++i)
            t[i] = std::lround(std::tan(i * 0.1 * M_PI / 180.0) * kTangentOne);
        return t;
    }();
    return table;
}

const std::array<int32_t, 91>& sines() {
    static const std::array<int32_t, 91> table = [] {
        std::array<int32_t, 91> s{};
        for (int i = 0; i <= 90; ++i)
            s[i] = static_cast<int32_t>(
                std::lround(std::sin(i * M_PI / 180.0) * EscapementTable::kSineOne));
        return s;
    }();
    return table;
}

// The angle in tenths of a degree (0 to 449) whose tangent the ratio small / large is.
int tenthsBelow45(int64_t small, int64_t large) {
    // Needs small < large, so that large is not 0. For 1 / 2 the ratio is 16383, between the
    // entries for 26.5 and 26.6 degrees; the search answers 265, which firstQuadrantDegrees rounds
    // to 27.
    const int64_t ratio = small * kTangentOne / large;
    const auto& t = tangents();
    int lo = 0;
    int hi = kTangents - 1;
    while (lo < hi) {
        // Rounding mid up keeps the loop moving: with hi = lo + 1, a mid equal to lo would repeat
        // forever.
        const int mid = (lo + hi + 1) / 2;
        if (t[mid] <= ratio)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The angle of (x, y) in the first quadrant, both not negative, in whole degrees 0 to 90.
int firstQuadrantDegrees(int64_t x, int64_t y) {
    int tenths;
    if (x == y)
        tenths = 450;
    else if (y < x)
        tenths = tenthsBelow45(y, x);
    else
        tenths = 900 - tenthsBelow45(x, y);
    return (tenths + 5) / 10;
}

}  // namespace

int64_t EscapementTable::scaledRowFactor(float factor) {
    const double scaled = factor * kRowScale;
    return std::isfinite(scaled) && std::fabs(scaled) < 1e15 ? static_cast<int64_t>(scaled) : 0;
}

int EscapementTable::degreesOf(int64_t x, int64_t y) {
    if (x == 0 && y == 0)
        return 0;
    const int d = firstQuadrantDegrees(std::llabs(x), std::llabs(y));
    if (y >= 0)
        return x >= 0 ? d : 180 - d;
    return x >= 0 ? -d : -(180 - d);
}

uint16_t EscapementTable::escapementOf(float m11, float m12) {
    const int64_t x = scaledRowFactor(m11);
    const int64_t y = scaledRowFactor(m12);
    const int angle = degreesOf(x, y);
    // Flips the sense of rotation: (0, 1) has the angle 90 and gives 270, (0, -1) has -90 and
    // gives 90.
    return static_cast<uint16_t>(angle > 0 ? 360 - angle : -angle);
}

int32_t EscapementTable::sine(int degrees) {
    // The remainder of a negative number is negative in C++, hence the second step: -90 becomes
    // 270 and answers -16384.
    const int d = ((degrees % 360) + 360) % 360;
    const auto& s = sines();
    if (d <= 90)
        return s[d];
    if (d <= 180)
        return s[180 - d];
    if (d <= 270)
        return -s[d - 180];
    return -s[360 - d];
}

int32_t EscapementTable::cosine(int degrees) {
    return sine(degrees + 90);
}
