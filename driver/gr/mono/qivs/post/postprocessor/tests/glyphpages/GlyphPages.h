// Realistic 1-bit glyph bitmaps for the MMR coder's tests and benchmark: glyphs, text lines and
// the 600 dpi text bench page, rendered with FreeType from the DejaVu faces; and the reference
// CCITT Group 4 code of a bitmap from libtiff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GlyphPages {

// Rows of ceil(width / 8) bytes, most significant bit leftmost, 1 = ink.
struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bits;

    Bitmap() = default;
    Bitmap(uint32_t w, uint32_t h) : width(w), height(h), bits((w + 7) / 8 * h) {}
    uint32_t rowBytes() const { return (width + 7) / 8; }
    void set(uint32_t x, uint32_t y) { bits[y * rowBytes() + x / 8] |= 0x80 >> (x % 8); }
};

// The glyph of one character at a pixel size, cut to its ink box (an empty bitmap for a space).
Bitmap glyph(char c, unsigned pixels, bool bold = false);

// One line of text at a pixel size, as wide as its glyphs' advances.
Bitmap textLine(const std::string& text, unsigned pixels, bool bold = false);

// The text bench page: an A4 page at 600 dpi with a 16 pt bold heading and 60 lines of 11 pt.
Bitmap textPage();

// libtiff's Group 4 code of the bitmap as the glyph coder sees it: rows widened to a multiple
// of 32 pixels with non-ink, ink coded as T.6 white. The stream ends with libtiff's EOFB.
std::vector<uint8_t> tiffGroup4(const Bitmap& bitmap);

// The rows libtiff codes for the bitmap (as above), and the coding alone: writes them as a
// Group 4 TIFF in memory and answers the file's size.
std::vector<uint8_t> tiffRows(const Bitmap& bitmap);
size_t tiffGroup4Write(const std::vector<uint8_t>& rows, uint32_t width, uint32_t height);

}  // namespace GlyphPages
