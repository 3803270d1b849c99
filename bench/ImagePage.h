// The image page of the benchmark pages: one 1200 x 1600 RGB image scaled to fill the page, as
// the StretchBlt record of the page list (24 bits, no palette, its bounding box the page).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"

namespace benchpages {

constexpr int32_t kImageWidth = 1200, kImageHeight = 1600;

inline std::vector<BYTE> imagePageRecord(int32_t pageWidth, int32_t pageHeight) {
    const uint32_t stride = ((kImageWidth * 24 + 31) >> 5) * 4;
    std::vector<BYTE> r(IMG_STRETCHBLT_HEAD + uint64_t(stride) * kImageHeight, 0);
    r[0] = 0x20;
    r[2] = 0x24;  // 24 bits, no palette
    IMG_SetField(r.data(), 4, static_cast<int32_t>(r.size()));
    IMG_SetField(r.data(), 16, pageWidth);
    IMG_SetField(r.data(), 20, pageHeight);
    IMG_SetField(r.data(), IMG_SRC_W, kImageWidth);
    IMG_SetField(r.data(), IMG_SRC_H, kImageHeight);
    IMG_SetField(r.data(), IMG_DST_W, pageWidth);
    IMG_SetField(r.data(), IMG_DST_H, pageHeight);
    for (int y = 0; y < kImageHeight; ++y) {
        BYTE* row = r.data() + IMG_STRETCHBLT_HEAD + uint64_t(y) * stride;
        for (int x = 0; x < kImageWidth; ++x) {
            row[3 * x + 2] = BYTE(int(127 + 127 * std::sin(x / 37.0) * std::cos(y / 53.0)));
            row[3 * x + 1] = BYTE(int(127 + 127 * std::sin((x + y) / 71.0)));
            row[3 * x] = BYTE((x * y) % 256);
        }
    }
    return r;
}

}  // namespace benchpages
