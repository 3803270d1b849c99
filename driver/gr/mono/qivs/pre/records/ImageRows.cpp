#include "driver/gr/mono/qivs/pre/records/ImageRows.h"

#include <algorithm>
#include <cstring>

void ImageRows::copyRow(uint32_t y, uint8_t* out, size_t outBytes) const {
    const size_t n = std::min<size_t>(pixelBytes(), outBytes);
    std::memcpy(out, row(y), n);
    std::memset(out + n, 0, outBytes - n);
}

void ImageRows::grayRow(const uint8_t* bgr, uint32_t width, uint8_t* out, size_t outBytes) {
    const size_t n = std::min<size_t>(width, outBytes);
    for (size_t x = 0; x < n; ++x, bgr += 3)
        out[x] = gray(bgr[0], bgr[1], bgr[2]);
    std::memset(out + n, 0, outBytes - n);
}
