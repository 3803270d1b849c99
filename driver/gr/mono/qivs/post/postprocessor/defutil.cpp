/*
 * Walks glyph outlines held as byte streams, either painting them through the GELP calls or
 * scaling their points in place, and adds small helpers for pen width, bitmap row padding and
 * hexadecimal bitmap text. Both outline walks step by the same head and entry sizes, so a layout
 * change has to reach both. Drawing builds one path from all contours before painting it; a bad
 * entry is logged and ends the call with 0. Scaling stops quietly at truncated data and still
 * answers 1.
 */
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"

#include <cmath>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

constexpr DWORD OUTLINE_HEAD = 4;
constexpr DWORD CONTOUR_HEAD = 12;  // count, x, y
// A 4-byte type and one 8-byte point, 4 + 8 = 12; a curve has three points, 4 + 3 * 8 = 28.
constexpr DWORD LINE_ENTRY = 12;
constexpr DWORD CURVE_ENTRY = 28;

// Copied bytewise because the outline is a plain byte buffer, with no promise that p is aligned
// for an int32_t.
int32_t readWord(const BYTE* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void writeWord(BYTE* p, int32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// 28.4 fixed point to pixels, exactly.
float pixels(int32_t v) {
    // The shift rounds down and the low four bits add back a positive fraction, so negative values
    // work too: -24 gives -2 + 8 * 0.0625 = -1.5.
    return float(v >> 4) + float(v & 15) * 0.0625f;
}

GEPOINT pointAt(const BYTE* p) {
    return GEPOINT{pixels(readWord(p)), pixels(readWord(p + 4))};
}

// The caller passes its own line, since __LINE__ in here would be the same for every failure.
void logOutline(int line, const char* reason) {
    POSTLOG_Exception("DrawOutlineToGelp", __FILE__, line, reason);
}

// One contour's entries from *offset on; false (logged) on a bad type or truncated data.
bool drawEntries(GELP* dc, const BYTE* outline, DWORD size, DWORD* offset, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Cannot wrap: *offset only advances by lengths already checked against size.
        if (size - *offset < 4) {
            logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
            return false;
        }
        const BYTE* entry = outline + *offset;
        const int32_t type = readWord(entry);
        const DWORD length = type == OUTLINE_LINE    ? LINE_ENTRY
                             : type == OUTLINE_CURVE ? CURVE_ENTRY
                                                     : 0;
        if (length == 0) {
            logOutline(__LINE__, "not type");
            return false;
        }
        if (size - *offset < length) {
            logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
            return false;
        }
        int ok;
        if (type == OUTLINE_LINE) {
            const GEPOINT to = pointAt(entry + 4);
            ok = GELP_LineToFloat(dc, to.x, to.y);
        } else {
            // Three points are enough, as the curve starts at the current position left by the
            // previous entry or the contour's move.
            const GEPOINT points[3] = {pointAt(entry + 4), pointAt(entry + 12),
                                       pointAt(entry + 20)};
            ok = GELP_PolyBezierToFloat(dc, points, 3);
        }
        if (!ok) {
            logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
            return false;
        }
        *offset += length;
    }
    return true;
}

// The path of every contour; the last is closed by the path bracket's end.
bool buildOutlinePath(GELP* dc, const BYTE* outline, DWORD size) {
    if (!GELP_BeginPath(dc) || GELP_SetPolyFillMode(dc, GELP_WINDING) == 0) {
        logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    DWORD offset = OUTLINE_HEAD;
    // size is tested against offset first because the subtraction is unsigned: with size 0, 0 - 4
    // would wrap to a huge value and the loop would read a null outline.
    while (size >= offset && size - offset >= CONTOUR_HEAD) {
        const BYTE* contour = outline + offset;
        const int32_t count = readWord(contour);
        if (count == 0)
            break;
        const GEPOINT start = pointAt(contour + 4);
        if (!GELP_MoveToExFloat(dc, start.x, start.y, nullptr)) {
            logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
            return false;
        }
        offset += CONTOUR_HEAD;
        if (!drawEntries(dc, outline, size, &offset, count))
            return false;
    }
    if (!GELP_EndPath(dc)) {
        logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    return true;
}

// Works in double because the product can exceed int32_t: 300000 * 10000 is already 3000000000.
// Adding 5000 before the division rounds a positive half up: 15 at factor 5000 gives (75000 +
// 5000) / 10000 = 8.
int32_t scaled(int32_t v, int32_t factor) {
    return int32_t(std::trunc(std::trunc(double(v) * double(factor) + 5000.0) / 10000.0));
}

void scalePoint(BYTE* p, const OUTLINESCALE* scale) {
    writeWord(p, scaled(readWord(p), scale->x));
    writeWord(p + 4, scaled(readWord(p + 4), scale->y));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

int DrawOutlineToGelp(DRIVERCTX* ctx, DEVSTATE* dev, GELP* dc, const BYTE* outline, DWORD size,
                      int mode) {
    // A null outline is accepted with size 0 and gives an empty path. ctx and dev matter only for
    // the device pen.
    if (!dc || (!outline && size > 0)) {
        logOutline(__LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    GELPOBJ* created = nullptr;
    GELPOBJ* previous = nullptr;
    if (mode == OUTLINE_STROKE_DEVICE_PEN) {
        DWORD width = 0;
        if (!VSPP_GetPenWidth(ctx, dev, &width)) {
            logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        created = GELPOBJ_CreatePen(0, int32_t(width), 0);
        if (!created) {
            logOutline(__LINE__, POSTLOG_NULL_EXCEPTION);
            return 0;
        }
        previous = GELP_SelectObject(dc, created);
        if (!previous) {
            logOutline(__LINE__, POSTLOG_NULL_EXCEPTION);
            GELPOBJ_DeleteObject(created);
            return 0;
        }
    }
    if (!buildOutlinePath(dc, outline, size))
        return 0;
    const int painted = mode == OUTLINE_FILL ? GELP_FillPath(dc) : GELP_StrokePath(dc);
    if (!painted) {
        logOutline(__LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // The previous pen goes back into dc before the created one is deleted, so dc does not keep a
    // deleted object.
    if (created) {
        GELP_SelectObject(dc, previous);
        GELPOBJ_DeleteObject(created);
    }
    return 1;
}

int ScaleOutlineData(BYTE* outline, DWORD size, const OUTLINESCALE* scale) {
    if (!outline || !scale)
        return 1;
    DWORD offset = OUTLINE_HEAD;
    while (size >= offset && size - offset >= CONTOUR_HEAD) {
        BYTE* contour = outline + offset;
        const int32_t count = readWord(contour);
        if (count == 0)
            break;
        scalePoint(contour + 4, scale);
        offset += CONTOUR_HEAD;
        for (int32_t i = 0; i < count && size - offset >= 4; ++i) {
            BYTE* entry = outline + offset;
            const bool curve = entry[0] != 0;
            const DWORD length = curve ? CURVE_ENTRY : LINE_ENTRY;
            if (size - offset < length)
                return 1;  // a truncated entry is left as it is
            // Starts behind the type and steps from point to point: offset 4 for a line; 4, 12 and
            // 20 for a curve.
            for (DWORD p = 4; p < length; p += 8)
                scalePoint(entry + p, scale);
            offset += length;
        }
    }
    return 1;
}

// The division drops the remainder: 600 gives 3, and a resolution below 200 gives 0.
int VSPP_GetPenWidth(DRIVERCTX* ctx, DEVSTATE* dev, DWORD* width) {
    if (!ctx || !dev || !width) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    *width = dev->resolution / 200u;
    return 1;
}

DWORD CreateAlignedBitmap(DRIVERCTX*, DEVSTATE* dev, WORD width, DWORD, DWORD rows,
                          const BYTE* bits, DWORD, const BYTE** outBits, BYTE* outAllocated) {
    const size_t source = (size_t(width) + 7) / 8;
    // Whole 32-bit words: a width of 40 takes 5 source bytes and 8 target bytes, while 32 takes 4
    // of both and needs no copy.
    const size_t target = 4 * ((size_t(width) + 31) / 32);
    if (source == target) {
        *outBits = bits;
        *outAllocated = 0;
        return 0;
    }
    // Zeroed memory supplies the padding, as the loop below copies just the source bytes of each
    // row.
    auto* copy = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, target * rows));
    if (!copy) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        // Neither output has been written here, so the caller must check the result before reading
        // them.
        return 8;
    }
    for (DWORD r = 0; r < rows; ++r)
        std::memcpy(copy + r * target, bits + r * source, source);
    *outBits = copy;
    *outAllocated = 1;
    return 0;
}

DWORD ConvertTextToBitmap(void*, void*, DWORD count, const char* text, BYTE* out) {
    DWORD formed = 0;
    bool tooMany = false;
    // The pending first digit of a pair, or -1 when none is waiting.
    int high = -1;
    for (const char* c = text; c && *c; ++c) {
        // Skipped characters do not break a pair, so "4 1" forms 0x41. The 0 of a "0x" prefix
        // counts as a digit.
        const int digit = hexValue(*c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
            continue;
        }
        // Pairs beyond count are noted but not stored, which keeps the writes within out.
        if (formed < count)
            out[formed++] = BYTE(high * 16 + digit);
        else
            tooMany = true;
        high = -1;
    }
    // Null or empty text forms nothing and so passes only with count 0.
    if (formed != count || tooMany) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 13;
    }
    return 0;
}
