// Heads of the image records for the image tests: a StretchBlt head of 56 bytes and a BitBlt
// head of 40, little-endian fields as the display list stores them.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"

namespace ImageTesting {

using Bytes = std::vector<uint8_t>;

struct Stretch {
    uint8_t format = 0;  // depth code and palette bits
    uint8_t flags = 0;   // image flags
    int32_t srcW = 0, srcH = 0, dstX = 0, dstY = 0, dstW = 0, dstH = 0;
};

inline Bytes stretchHead(const Stretch& s) {
    Bytes h(IMG_STRETCHBLT_HEAD, 0);
    h[0] = 0x20;
    h[2] = s.format;
    h[3] = s.flags;
    IMG_SetField(h.data(), 4, IMG_STRETCHBLT_HEAD);
    IMG_SetField(h.data(), IMG_SRC_W, s.srcW);
    IMG_SetField(h.data(), IMG_SRC_H, s.srcH);
    IMG_SetField(h.data(), IMG_DST_X, s.dstX);
    IMG_SetField(h.data(), IMG_DST_Y, s.dstY);
    IMG_SetField(h.data(), IMG_DST_W, s.dstW);
    IMG_SetField(h.data(), IMG_DST_H, s.dstH);
    return h;
}

// A whole StretchBlt record: head, palette, rows; its length field set.
inline Bytes stretchRecord(const Stretch& s, const Bytes& palette, const Bytes& rows) {
    Bytes r = stretchHead(s);
    r.insert(r.end(), palette.begin(), palette.end());
    r.insert(r.end(), rows.begin(), rows.end());
    IMG_SetField(r.data(), 4, static_cast<int32_t>(r.size()));
    return r;
}

inline Bytes bitbltHead(uint8_t format, int32_t x, int32_t y, int32_t w, int32_t h) {
    Bytes b(IMG_BITBLT_HEAD, 0);
    b[0] = 0x21;
    b[2] = format;
    IMG_SetField(b.data(), 4, IMG_BITBLT_HEAD);
    IMG_SetField(b.data(), IMG_BLT_X, x);
    IMG_SetField(b.data(), IMG_BLT_Y, y);
    IMG_SetField(b.data(), IMG_BLT_W, w);
    IMG_SetField(b.data(), IMG_BLT_H, h);
    return b;
}

}  // namespace ImageTesting
