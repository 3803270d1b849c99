// The record writers every watermark shares, the opening and closing sequences, the mapping of
// records from document to device orientation, and the comparison of watermark blocks.
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"

#include <cmath>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// The 32 x 32 pattern of the semi-transparent brush: a dot every eighth column on four rows,
// every odd row full.
void fillPattern(BYTE* rows) {
    // Each row is one byte value repeated over 4 bytes, so the caller must provide 32 x 4 = 128
    // bytes.
    for (int row = 0; row < 32; ++row) {
        BYTE value = 0x00;
        if (row % 2 == 1)
            value = 0xFF;
        else if (row == 0 || row == 8 || row == 18 || row == 28)
            value = 0x01;
        std::memset(rows + 4 * row, value, 4);
    }
}

// Thickness toward white: c + trunc((255 - c) * x).
BYTE thinned(BYTE c, BYTE thickness, int scale) {
    // Full thickness (255 or 100, by scale) gives x = 0 and keeps the colour, while thickness 0
    // gives white. For c = 100 at 75 percent, x is 0.25 and 155 x 0.25 = 38.75 is cut to 38, so
    // the result is 138.
    const double x =
        scale == WMK_SCALE_BYTE ? (255.0 - thickness) / 255.0 : (100.0 - thickness) / 100.0;
    return static_cast<BYTE>(c + static_cast<int>((255 - c) * x));
}

// The form list takes the record while the device state records a form.
BYTE* allocClipOrRop(DRIVERCTX* ctx, DEVSTATE* dev, size_t size) {
    // SetRop and clip records follow the form flag this way; the other writers go straight to the
    // page list.
    return dev->form_recording ? QWMK_AllocFormRecord(ctx, dev, size)
                               : QWMK_AllocRecord(ctx, dev, size);
}

void mapPoint(BYTE* p, const WMKWORK* work, int32_t d) {
    // Both coordinates are read before either is written, because the point is replaced in place.
    const int32_t x = i32At(p), y = i32At(p + 4);
    // Path points count in sixteenths of a document unit, so the document size is scaled to match.
    const int32_t w16 = 16 * work->document_width, h16 = 16 * work->document_height;
    int32_t nx = x, ny = y;
    switch (work->rotation) {
        case 90:
            // d matters in this case only. With a document height of 100, the point (32, 48) and d
            // = 16, the result is (1600 - 48 - 16, 32) = (1536, 32).
            nx = h16 - y - d;
            ny = x;
            break;
        case 180:
            nx = w16 - x;
            ny = h16 - y;
            break;
        case 270:
            nx = y;
            ny = w16 - x;
            break;
        default:
            break;
    }
    putI32(p, nx);
    putI32(p + 4, ny);
}

}  // namespace

double QWMK_Sin(int32_t degrees) {
    // The second remainder brings negative angles into 0 to 359, so -90 becomes 270.
    const int32_t a = ((degrees % 360) + 360) % 360;
    // Multiples of 90 get exact values. std::sin of a rounded pi gives a tiny non-zero number,
    // which would disturb right-angled layouts.
    if (a % 90 == 0)
        return a == 90 ? 1.0 : a == 270 ? -1.0 : 0.0;
    return std::sin(a * 3.14159265358979323846 / 180.0);
}

double QWMK_Cos(int32_t degrees) {
    // Uses cos(a) = sin(a + 90), so right angles are exact here too: 180 becomes 270 and gives -1.
    return QWMK_Sin(degrees + 90);
}

BYTE* QWMK_AllocRecord(DRIVERCTX* ctx, DEVSTATE* dev, size_t size) {
    BYTE* record = _sdl_alloc(ctx, size);
    if (!record)
        return nullptr;
    // The record writers set only the bytes that differ from zero and rely on this clearing for
    // the rest.
    std::memset(record, 0, size);
    // Counted only once the record exists, so the counter keeps step with the successful
    // allocations made here.
    ++dev->sdl_count;
    return record;
}

BYTE* QWMK_AllocFormRecord(DRIVERCTX* ctx, DEVSTATE* dev, size_t size) {
    BYTE* record = _sdl_alloc_form(ctx, size);
    if (!record)
        return nullptr;
    std::memset(record, 0, size);
    // Form records have a counter of their own; sdl_count stays untouched.
    ++dev->form_sdl_count;
    return record;
}

int QWMK_AddSetRop(DRIVERCTX* ctx, DEVSTATE* dev, BYTE rop) {
    BYTE* r = allocClipOrRop(ctx, dev, WMK_SETROP_SIZE);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    r[0] = 0x31;
    r[1] = rop;
    return 1;
}

int QWMK_AddSetColor(DRIVERCTX* ctx, DEVSTATE* dev, BYTE red, BYTE green, BYTE blue, BYTE thickness,
                     int scale) {
    BYTE* r = QWMK_AllocRecord(ctx, dev, WMK_SETCOLOR_SIZE);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    r[0] = 0x30;
    // This record carries its own size in its second byte.
    r[1] = static_cast<BYTE>(WMK_SETCOLOR_SIZE);
    r[2] = 0x41;
    // The colour is lightened before it is stored, so the record holds the final values and no
    // thickness.
    r[4] = thinned(red, thickness, scale);
    r[5] = thinned(green, thickness, scale);
    r[6] = thinned(blue, thickness, scale);
    return 1;
}

int QWMK_AddSolidBrush(DRIVERCTX* ctx, DEVSTATE* dev) {
    BYTE* r = QWMK_AllocRecord(ctx, dev, WMK_BRUSH_SIZE);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // The pattern brush starts with the same byte; the zeros that follow are what mark this one as
    // solid.
    r[0] = 0x40;
    return 1;
}

int QWMK_AddPatternBrush(DRIVERCTX* ctx, DEVSTATE* dev) {
    BYTE* r = QWMK_AllocRecord(ctx, dev, WMK_PATTERN_BRUSH_SIZE);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    r[0] = 0x40;
    r[1] = 0x80;
    r[2] = 0x20;
    r[3] = 1;
    // The byte count of the pattern, which starts after the 8 header bytes. The record must
    // therefore hold at least 136 bytes.
    putU16(r + 4, 128);
    fillPattern(r + 8);
    return 1;
}

int QWMK_AddClipRect(DRIVERCTX* ctx, DEVSTATE* dev, int32_t width, int32_t height) {
    BYTE* r = allocClipOrRop(ctx, dev, WMK_RECT_SIZE);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    r[0] = 0x10;
    r[2] = 5;
    putU32(r + 4, static_cast<uint32_t>(WMK_RECT_SIZE));
    // Two boxes of left, top, right and bottom start at bytes 8 and 24. Only right and bottom are
    // written; left and top stay 0 from the allocation, so both boxes cover the whole device area.
    putI32(r + 16, width);
    putI32(r + 20, height);
    putI32(r + 32, width);
    putI32(r + 36, height);
    return 1;
}

int QWMK_AddCtrlCmd(DRIVERCTX* ctx, DEVSTATE* dev, BYTE phase) {
    BYTE* r = QWMK_AllocRecord(ctx, dev, WMK_CTRL_SIZE);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    r[0] = 0x62;
    r[1] = phase;
    r[2] = 1;
    return 1;
}

int QWMK_AddLineAttr(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work) {
    // Each allocation depends on the one before, so testing the last pointer covers all three.
    BYTE* join = QWMK_AllocRecord(ctx, dev, 8);
    BYTE* style = join ? QWMK_AllocRecord(ctx, dev, 8) : nullptr;
    BYTE* cap = style ? QWMK_AllocRecord(ctx, dev, 4) : nullptr;
    if (!cap)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    join[0] = 0x36;
    join[1] = 2;
    putU32(join + 4, 2560);  // miter limit 10.0 in 8.8
    // 0.125 / (250 / points) x resolution: points x resolution / 2000.
    const double points = watermark->WMKFONTPOINT;
    // For 48 points at a resolution of 600 this is 48 x 600 / 2000 = 14.4, stored as 14. The test
    // for 0 points avoids a division by zero and gives width 0.
    const double width = points != 0 ? 0.125 / (250.0 / points) * work->resolution : 0.0;
    style[0] = 0x33;
    putU16(style + 2, static_cast<uint16_t>(static_cast<int32_t>(width)));
    putI32(style + 4, -1);
    cap[0] = 0x35;
    cap[1] = 2;
    return 1;
}

int QWMK_AddCtrlPreCmd(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                       const WMKWORK* work) {
    if (!ctx || !dev || !watermark || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    int ok = 1;
    // Transparent watermarks combine with the page by AND and use a solid brush. Semi-transparent
    // ones overwrite, and the gaps in the pattern brush let the page through. The remaining kinds
    // overwrite with a solid brush.
    if (watermark->WMKALG != WMKALG_SEMITRANSPARENT) {
        ok = QWMK_AddSetRop(ctx, dev,
                            watermark->WMKALG == WMKALG_TRANSPARENT ? WMK_ROP_AND : WMK_ROP_COPY) &&
             QWMK_AddSolidBrush(ctx, dev);
    } else {
        ok = QWMK_AddSetRop(ctx, dev, WMK_ROP_COPY) && QWMK_AddPatternBrush(ctx, dev);
    }
    // Shared by the two places below where a colour can be due: before the clip, or after the
    // opening control record.
    auto color = [&] {
        return QWMK_AddSetColor(ctx, dev, watermark->WMKFONTCOLORRED, watermark->WMKFONTCOLORGREEN,
                                watermark->WMKFONTCOLORBLUE, watermark->WMKTHICKNESS,
                                WMK_SCALE_PERCENT);
    };
    // Each step runs only while the earlier ones succeeded. Records written before a failure stay
    // in the list.
    if (ok && !dev->two_color)
        ok = color();
    if (ok)
        ok = QWMK_AddClipRect(ctx, dev, work->device_width, work->device_height);
    // This tests the flag in work, while the colour step above and QWMK_AddCtrlPostCmd test the
    // one in dev. The closing record follows an opening one only when both are set.
    if (ok && work->two_color == 1)
        ok = QWMK_AddCtrlCmd(ctx, dev, WMK_CTRL_OPEN) && color();
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}

int QWMK_AddCtrlPostCmd(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO*, const WMKWORK*) {
    if (!ctx || !dev)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // With no control sequence to close there is nothing to write, and that counts as success.
    if (!dev->two_color)
        return 1;
    if (!QWMK_AddCtrlCmd(ctx, dev, WMK_CTRL_CLOSE))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

int QCAP_AddCtrlPreCmd(DRIVERCTX* ctx, DEVSTATE* dev, const CAPWORK* work) {
    if (!ctx || !dev || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    if (!QWMK_AddSolidBrush(ctx, dev))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // Thickness 255 on the byte scale leaves the colour unchanged, so this is full black. Without
    // black_text no colour record is written.
    if (work->black_text == 1 && !QWMK_AddSetColor(ctx, dev, 0, 0, 0, 255, WMK_SCALE_BYTE))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // The captions' SetRop and clip belong to the page even while a form is recorded.
    const WORD recording = dev->form_recording;
    // allocClipOrRop reads this flag, so clearing it sends both records to the page list.
    dev->form_recording = 0;
    const int ok = QWMK_AddSetRop(ctx, dev, WMK_ROP_COPY) &&
                   QWMK_AddClipRect(ctx, dev, work->device_width, work->device_height);
    // Restored before the result is tested, so a failure does not leave form recording switched
    // off.
    dev->form_recording = recording;
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}

// Turns a box of left, top, right and bottom in place, in whole document units. Opposite edges
// trade places where an axis is reversed, so left stays below right and top below bottom. With h =
// 300 and rotation 90, {10, 20, 50, 80} becomes {220, 10, 280, 50}: 40 wide by 60 high turns into
// 60 by 40. Other rotation values leave the box alone.
void QWMK_RotateBox(int32_t* b, int32_t w, int32_t h, WORD rotation) {
    const int32_t l = b[0], t = b[1], r = b[2], bo = b[3];
    switch (rotation) {
        case 90: {
            const int32_t out[4] = {h - bo, l, h - t, r};
            std::memcpy(b, out, sizeof out);
            break;
        }
        case 180: {
            const int32_t out[4] = {w - r, h - bo, w - l, h - t};
            std::memcpy(b, out, sizeof out);
            break;
        }
        case 270: {
            const int32_t out[4] = {t, w - r, bo, w - l};
            std::memcpy(b, out, sizeof out);
            break;
        }
        default:
            break;
    }
}

namespace {

// The bounding box of a record is four 32-bit values from byte 8 on. It is replaced in place, so a
// second call would turn it again.
void rotateRecordBox(BYTE* record, int32_t width, int32_t height, WORD rotation) {
    int32_t box[4];
    for (int i = 0; i < 4; ++i)
        box[i] = i32At(record + 8 + 4 * i);
    QWMK_RotateBox(box, width, height, rotation);
    for (int i = 0; i < 4; ++i)
        putI32(record + 8 + 4 * i, box[i]);
}

}  // namespace

int QWMK_RotateRecordBBox(DRIVERCTX*, DEVSTATE*, BYTE* record, const WMKWORK* work) {
    rotateRecordBox(record, work->document_width, work->document_height, work->rotation);
    return 1;
}

int QCAP_RotateRecordBBox(DRIVERCTX*, DEVSTATE*, BYTE* record, const CAPWORK* work) {
    rotateRecordBox(record, work->document_width, work->document_height, work->rotation);
    return 1;
}

DWORD QWMK_RotatePathPoints(DRIVERCTX*, DEVSTATE*, const WMKWORK* work, BYTE* subPath,
                            DWORD segments, BYTE flags, size_t available) {
    // One document unit in sixteenths, applied when the flags byte is 0; mapPoint uses it for
    // rotation 90 only.
    const int32_t d = flags == 0 ? 16 : 0;
    if (available < 8)
        return 0;
    // A sub path is a start point of 8 bytes, then for each segment a 4-byte kind word and one
    // point for a line or three for a Bezier curve. A line and a curve together take 8 + 12 + 28 =
    // 48 bytes.
    mapPoint(subPath, work, d);
    size_t at = 8;
    for (DWORD s = 0; s < segments; ++s) {
        // at does not pass available, so these unsigned differences cannot wrap. On truncated data
        // the answer is 0, but the points before the break are already mapped.
        if (available - at < 4)
            return 0;
        const bool bezier = u32At(subPath + at) != 0;
        const size_t points = bezier ? 3 : 1;
        if (available - at - 4 < 8 * points)
            return 0;
        at += 4;
        for (size_t k = 0; k < points; ++k, at += 8)
            mapPoint(subPath + at, work, d);
    }
    // The byte count tells the caller where the next sub path begins.
    return static_cast<DWORD>(at);
}

int QWMK_RotatePathRecord(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, const WMKWORK* work) {
    QWMK_RotateRecordBBox(ctx, dev, record, work);
    const size_t length = u32At(record + 4);
    // Sub paths start at byte 28, each led by a 4-byte segment count.
    size_t at = 28;
    // This condition also keeps length - at - 4 below from wrapping; a tail shorter than 4 bytes
    // is ignored.
    while (at + 4 <= length) {
        const DWORD segments = u32At(record + at);
        const DWORD used = QWMK_RotatePathPoints(ctx, dev, work, record + at + 4, segments,
                                                 record[1], length - at - 4);
        // After a truncated sub path the start of the next one is unknown, so the walk ends. The
        // record is still answered with 1.
        if (used == 0)
            break;
        at += 4 + used;
    }
    return 1;
}

namespace {

bool sameText(const char* a, const char* b, size_t size) {
    // The comparison stops at the first NUL, so leftover bytes behind the text do not count; size
    // bounds it for a field filled to the end.
    return strncmp(a, b, size) == 0;
}

}  // namespace

int WMKINFO_IsEqual(const WMKINFO* a, const WMKINFO* b) {
    // Two null pointers do not count as equal either.
    if (!a || !b)
        return 0;
    // Fields are compared one by one because a raw memory compare would also see padding and the
    // bytes behind the strings. A field added to WMKINFO has to be added here, or blocks differing
    // only in it will pass as equal.
    const bool same =
        a->WATERMARK == b->WATERMARK && a->WMKORDER == b->WMKORDER && a->WMKALG == b->WMKALG &&
        a->WMKKIND == b->WMKKIND && a->WMKTHICKNESS == b->WMKTHICKNESS &&
        a->WMKPAGESTART == b->WMKPAGESTART && a->WMKPAGEEND == b->WMKPAGEEND &&
        a->WMKFONTPOINT == b->WMKFONTPOINT && a->WMKFONTSTYLE == b->WMKFONTSTYLE &&
        a->WMKFONTPATTERN == b->WMKFONTPATTERN && a->WMKBACKGROUND == b->WMKBACKGROUND &&
        a->copyGuardFlags == b->copyGuardFlags &&
        a->WMKBACKGROUNDTHICKNESS == b->WMKBACKGROUNDTHICKNESS &&
        a->WMKMASKPATTERN == b->WMKMASKPATTERN && a->WMKEFFECT == b->WMKEFFECT &&
        a->WMKPOSITION == b->WMKPOSITION && a->WMKTILEROTATE == b->WMKTILEROTATE &&
        a->WMKLINEPITCH == b->WMKLINEPITCH && a->WMKANGLE == b->WMKANGLE &&
        a->WMKIMAGESIZE == b->WMKIMAGESIZE && a->WMKPAGE == b->WMKPAGE &&
        a->WMKTEXT == b->WMKTEXT && a->WMKSHIFTX == b->WMKSHIFTX && a->WMKSHIFTY == b->WMKSHIFTY &&
        a->WMKINITNUM == b->WMKINITNUM && a->WMKFONTCOLORRED == b->WMKFONTCOLORRED &&
        a->WMKFONTCOLORGREEN == b->WMKFONTCOLORGREEN &&
        a->WMKFONTCOLORBLUE == b->WMKFONTCOLORBLUE &&
        a->WMKBACKGROUNDCOLORRED == b->WMKBACKGROUNDCOLORRED &&
        a->WMKBACKGROUNDCOLORGREEN == b->WMKBACKGROUNDCOLORGREEN &&
        a->WMKBACKGROUNDCOLORBLUE == b->WMKBACKGROUNDCOLORBLUE &&
        sameText(a->WMKCHAR, b->WMKCHAR, sizeof a->WMKCHAR) &&
        sameText(a->WMKIMAGE, b->WMKIMAGE, sizeof a->WMKIMAGE) &&
        sameText(a->WMKFONTNAME, b->WMKFONTNAME, sizeof a->WMKFONTNAME);
    return same ? 1 : 0;
}
