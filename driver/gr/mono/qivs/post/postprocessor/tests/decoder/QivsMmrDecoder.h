// Reads the MMR-coded glyph bitmaps of the stream: ITU-T T.6 two-dimensional coding over a
// coding width of the width rounded up to 32 pixels, the first row against an all-white line,
// rows one after another with no end-of-line or end-of-block code. A white pixel of the code is
// a marked pixel of the glyph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QivsStream {

// rows: height rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel (the bits of the last
// byte past the width as coded). False, with the
// reason, for a code that is no T.6 code, a change outside the row or data that ends early.
bool decodeMmr(const std::vector<uint8_t>& data, int64_t width, int64_t height,
               std::vector<uint8_t>& rows, std::string* error);

}  // namespace QivsStream
