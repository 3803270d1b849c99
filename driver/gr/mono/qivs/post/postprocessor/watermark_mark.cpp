// Crop marks: at each corner of a logical page's image on the sheet, one horizontal and one
// vertical line of the mark length, set off from the corner by the gap.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"

namespace {

// Hundredths of a millimetre in dots, rounded as the marks' sizes are.
int32_t markDots(int32_t hundredthsMm, int32_t resolution) {
    // Adding a half rounds to hundredths of a dot, then the integer division drops the rest: 200
    // at 600 dots per inch is 4724.4, becomes 4724 and gives 47 dots.
    return static_cast<int32_t>((hundredthsMm * resolution / 25.4 * 10 + 5) / 10) / 100;
}

// SetRop, clip, line width and black: the state the eight lines are drawn in.
bool addMarkState(DRIVERCTX* ctx, DEVSTATE* dev, const MARKBOX* box) {
    // A line ends gap + length beyond its corner, and the clip reaches past that: a gap of 47 and
    // a length of 118 end at 165, the clip at 332.
    const int32_t reach = 2 * box->gap + 2 * box->length + 2;
    // Each record is requested only if the one before it succeeded, so testing the last pointer
    // covers them all. Filling starts afterwards, which relies on earlier pointers staying valid
    // during later requests.
    BYTE* rop = QWMK_AllocRecord(ctx, dev, WMK_SETROP_SIZE);
    BYTE* clip = rop ? QWMK_AllocRecord(ctx, dev, WMK_RECT_SIZE) : nullptr;
    BYTE* style = clip ? QWMK_AllocRecord(ctx, dev, 8) : nullptr;
    BYTE* color = style ? QWMK_AllocRecord(ctx, dev, WMK_SETCOLOR_SIZE) : nullptr;
    if (!color)
        return false;
    rop[0] = 0x31;
    rop[1] = WMK_ROP_COPY;
    clip[0] = 0x10;
    clip[2] = 5;
    putU32(clip + 4, static_cast<uint32_t>(WMK_RECT_SIZE));
    // The same far corner goes into both boxes of the record, the places where QWMK_AddRect puts
    // its outer and inner box.
    putI32(clip + 16, box->right + reach);
    putI32(clip + 20, box->bottom + reach);
    putI32(clip + 32, box->right + reach);
    putI32(clip + 36, box->bottom + reach);
    style[0] = 0x33;
    putU16(style + 2, static_cast<uint16_t>(box->line_width));
    putI32(style + 4, -1);
    color[0] = 0x30;
    color[1] = 8;
    color[2] = 1;
    return true;
}

}  // namespace

void MARKBOX_SetSizes(MARKBOX* box, int32_t resolution, int32_t lengthHundredthsMm) {
    // One dot per 600 of resolution, but at least one: 300 gives 1 and 1200 gives 2.
    box->line_width = resolution / 600 > 0 ? resolution / 600 : 1;
    box->length = markDots(lengthHundredthsMm, resolution);
    box->gap = markDots(200, resolution);
}

int AddMarkLine(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    BYTE* r = QWMK_AllocRecord(ctx, dev, 52);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    r[0] = 0x12;
    putU32(r + 4, 52);
    // Same layout as PathRecord with one line segment: box, word count, figure, points times 16.
    // The + 1 lies beyond the end point, so callers must pass the smaller coordinates first, as
    // AddMark's table does.
    const int32_t words[] = {x1, y1, x2 + 1, y2 + 1, 5, 1, x1 * 16, y1 * 16, 0, x2 * 16, y2 * 16};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i)
        putI32(r + 8 + 4 * i, words[i]);
    return 1;
}

int AddMark(DRIVERCTX* ctx, DEVSTATE* dev, const MARKBOX* box) {
    if (!ctx || !dev || !box)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // An unused box counts as success and appends nothing.
    if (!box->used)
        return 1;
    if (!addMarkState(ctx, dev, box))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    const int32_t L = box->length, G = box->gap;
    const int32_t l = box->left, t = box->top, r = box->right, b = box->bottom;
    const int32_t lines[8][4] = {
        {l - G - L, t, l - G, t}, {l - G - L, b, l - G, b}, {r + G, t, r + G + L, t},
        {r + G, b, r + G + L, b}, {l, t - G - L, l, t - G}, {l, b + G, l, b + G + L},
        {r, t - G - L, r, t - G}, {r, b + G, r, b + G + L},
    };
    for (const auto& line : lines)
        if (!AddMarkLine(ctx, dev, line[0], line[1], line[2], line[3]))
            return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}
