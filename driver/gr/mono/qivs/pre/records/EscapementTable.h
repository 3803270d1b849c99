// Angles of text in whole degrees from integer tables, so that the escapement and the glyph
// cells come out the same on every machine: an arctangent from a table of tangents in tenths
// of a degree, and sines and cosines scaled by 16384.
#pragma once

#include <cstdint>

class EscapementTable {
  public:
    static constexpr int32_t kSineOne = 16384;  // sine() and cosine() of 90 and 0 degrees

    // atan2(y, x) in whole degrees, -179 to 180; 0 for (0, 0).
    static int degreesOf(int64_t x, int64_t y);
    // The escapement of a font transform's first row (M11, M12): the angle of the baseline
    // counter-clockwise on the page, 0 to 359.
    static uint16_t escapementOf(float m11, float m12);
    // A transform factor scaled by 5000 and truncated, as the angle and the mirror test read it
    // (0 for a factor that is no finite number).
    static int64_t scaledRowFactor(float factor);
    // round(sin(degrees) * 16384) and the cosine the same way, for any whole degrees.
    static int32_t sine(int degrees);
    static int32_t cosine(int degrees);
};
