// BMP files made from readable parts: the headers, a palette and the pixel bytes, with rows
// stored either way and RLE8 runs. Shared by the image watermark's tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bmpfiles {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A BMP file: headers, a palette of (b, g, r) entries, then the pixel bytes as given.
inline Bytes bmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                     const std::vector<uint32_t>& palette, const Bytes& pixels) {
    Bytes b = {'B', 'M'};
    const uint32_t offset = 54 + 4 * uint32_t(palette.size());
    put32(b, offset + uint32_t(pixels.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    put32(b, uint32_t(pixels.size()));
    put32(b, 3780);
    put32(b, 3780);
    put32(b, uint32_t(palette.size()));
    put32(b, 0);
    for (uint32_t c : palette)
        put32(b, c);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Rows of an image stored bottom-up (or top-down), each padded to 4 bytes; pixel(x, y) with
// y from the top gives the byte of an 8-bit image.
inline Bytes rows8(int32_t w, int32_t h, bool bottomUp,
                   const std::function<uint8_t(int, int)>& pixel) {
    const int32_t stride = (w + 3) / 4 * 4;
    Bytes out(size_t(stride) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out[size_t(bottomUp ? h - 1 - y : y) * stride + x] = pixel(x, y);
    return out;
}

// RLE8 of the same image: each row as runs of equal bytes, end of line, end of bitmap.
inline Bytes rle8(int32_t w, int32_t h, const std::function<uint8_t(int, int)>& pixel) {
    Bytes out;
    for (int32_t y = h - 1; y >= 0; --y) {
        for (int32_t x = 0; x < w;) {
            int32_t n = 1;
            while (x + n < w && n < 255 && pixel(x + n, y) == pixel(x, y))
                ++n;
            out.push_back(uint8_t(n));
            out.push_back(pixel(x, y));
            x += n;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

}  // namespace bmpfiles
