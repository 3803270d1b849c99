// The image page of the benchmark pages: one 1200 x 1600 RGB image scaled to fill the page, as
// the StretchBlt record of the page list (24 bits, no palette, its bounding box the page).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "tools/qivsprint/BenchPages.h"

namespace benchpages {

constexpr int32_t kImageWidth = qivsprint::BenchPages::kImageWidth,
                  kImageHeight = qivsprint::BenchPages::kImageHeight;

// The record around the pixels the print path draws for the image page.
inline std::vector<BYTE> imagePageRecord(int32_t pageWidth, int32_t pageHeight) {
    const std::vector<uint8_t>& pixels = qivsprint::BenchPages::imagePixels();
    std::vector<BYTE> r(IMG_STRETCHBLT_HEAD + pixels.size(), 0);
    r[0] = 0x20;
    r[2] = 0x24;  // 24 bits, no palette
    IMG_SetField(r.data(), 4, static_cast<int32_t>(r.size()));
    IMG_SetField(r.data(), 16, pageWidth);
    IMG_SetField(r.data(), 20, pageHeight);
    IMG_SetField(r.data(), IMG_SRC_W, kImageWidth);
    IMG_SetField(r.data(), IMG_SRC_H, kImageHeight);
    IMG_SetField(r.data(), IMG_DST_W, pageWidth);
    IMG_SetField(r.data(), IMG_DST_H, pageHeight);
    std::copy(pixels.begin(), pixels.end(), r.begin() + IMG_STRETCHBLT_HEAD);
    return r;
}

}  // namespace benchpages
