/*
 * Converts font units to device pixels through the rows of the font transform. Each size is a
 * length: scaleFontUnits scales the units by both factors of a row, and vectorLength joins the two
 * results, so that rotated text keeps its sizes. fontSizesOf derives the internal leading last,
 * from the finished pixel sizes.
 */
#include "driver/gr/mono/qivs/pre/records/FontSizes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr LONG kLongMax = std::numeric_limits<LONG>::max();

LONG lengthOfRow(FLOATOBJ a, FLOATOBJ b, LONG units) {
    return vectorLength(scaleFontUnits(a, units), scaleFontUnits(b, units));
}

}  // namespace

LONG vectorLength(LONG a, LONG b) {
    // Unsigned 64 bits hold the sum of two squares of 32-bit values.
    const auto x = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(a)));
    const auto y = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(b)));
    // With one side 0 the sum already is the length, and no root is needed.
    uint64_t r = x + y;
    if (x != 0 && y != 0) {
        const uint64_t target = x * x + y * y;
        // A double cannot hold every 64-bit sum exactly, so the root is only a first guess that
        // the loops correct. For (1, 1) the guess 1 is raised to 2, as 1 * 1 < 2.
        r = static_cast<uint64_t>(std::sqrt(static_cast<double>(target)));
        while (r * r < target)
            ++r;
        while (r > 0 && (r - 1) * (r - 1) >= target)
            --r;
    }
    return r > static_cast<uint64_t>(kLongMax) ? kLongMax : static_cast<LONG>(r);
}

LONG scaleFontUnits(FLOATOBJ factor, LONG units) {
    const double tenths = static_cast<double>(factor) * units * 10;
    // Past 1e10 tenths the size is taken as 0; what remains is at most 1e9 pixels and fits a LONG.
    if (!std::isfinite(tenths) || std::fabs(tenths) > 1e10)
        return 0;
    return static_cast<LONG>((static_cast<int64_t>(tenths) + 5) / 10);
}

FontSizes fontSizesOf(const FLOATOBJ_XFORM& m, const IFIMETRICS& metrics) {
    FontSizes s;
    s.emWidth = lengthOfRow(m.eM11, m.eM12, metrics.fwdUnitsPerEm);
    s.emHeight = lengthOfRow(m.eM21, m.eM22, metrics.fwdUnitsPerEm);
    s.ascent = lengthOfRow(m.eM21, m.eM22, metrics.fwdWinAscender);
    s.descent = lengthOfRow(m.eM21, m.eM22, metrics.fwdWinDescender);
    // Summed in 64 bits, as two large LONGs could overflow. Ascent 900, descent 250 and em 1000
    // leave 150.
    const int64_t leading = int64_t{s.ascent} + s.descent - s.emHeight;
    s.internalLeading = static_cast<SHORT>(leading < 0 ? 0 : leading > 0x7FFF ? 0x7FFF : leading);
    return s;
}
