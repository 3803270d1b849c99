// The run-length coding of glyph bitmaps (coding 2 of PutCharBitmap): zero bytes are skipped,
// runs of three or more equal bytes are sent as one byte, the rest as literals.
#pragma once

#include <cstddef>
#include <cstdint>

class GlyphCoder {
  public:
    // Room the coded form of n bytes may take: n rounded up to 4.
    static size_t capacity(size_t n) { return (n + 3) / 4 * 4; }

    // Codes the n bytes of rows into out (capacity(n) bytes). Answers the coded length, or 0
    // when the coded form would not fit (the raw rows are sent then) or codes nothing (a
    // bitmap of zero bytes).
    static size_t code(const uint8_t* rows, size_t n, uint8_t* out);
};
