// Display-list modification: one walk over a logical page's objects that moves and scales
// them in place for their placement on the sheet, and the N-up frame lines.
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"

namespace {

// The walk's raster-operation state starts from this value, and a rectangle drawn under it keeps
// at least one pixel when it shrinks.
constexpr BYTE kRopCopy = 0xCC;
constexpr BYTE kPaintKindMask = 0x07;
constexpr BYTE kPathMoreSubpaths = 0x10;
// Byte offsets from the start of an object. The bounds are four 32-bit values, so they take bytes
// 8 to 23.
constexpr size_t kShapeBounds = 8;
constexpr size_t kRectSecond = 24;
constexpr size_t kPathPoints = 28;
constexpr size_t kSpanHead = 32;
constexpr size_t kSpanBytes = 12;
// A replaced span object holds the pointer to its expanded copy here. Bytes 24 to 31 lie between
// the bounds and the first span at 32, so a pointer of up to 8 bytes fits without touching span
// data.
constexpr size_t kSpanReplacement = 24;
constexpr WORD kFontDevice = 0x0100;
constexpr WORD kFontOutline = 0x0200;
constexpr size_t kDeviceFontName = 36;
constexpr size_t kFontExName = 44;
constexpr size_t kCharHead = 36;  // device-font characters; their outline follows
constexpr DWORD kPutStringExCode = 1;

// ---- little-endian fields ----

int32_t i32At(const BYTE* p) {
    // Copied bytewise, since a field in an object's bytes need not lie on an int32_t boundary.
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint32_t u32At(const BYTE* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
WORD u16At(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}
void putI32(BYTE* p, int32_t v) {
    std::memcpy(p, &v, sizeof v);
}
void putU32(BYTE* p, uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}
void putU16(BYTE* p, WORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

// ---- rounding ----

// Corrupt coordinates saturate rather than overflow.
int32_t toI32(double v) {
    // NaN is the one value that differs from itself; it becomes 0, because converting it to an
    // integer is undefined.
    if (!(v == v))
        return 0;
    v = std::trunc(v);
    // The limits are tested before the cast, as casting a double outside the int32_t range is
    // undefined too.
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
// Scales are in ten-thousandths, so 10000 keeps the size. Adding 5000 rounds non-negative results
// to the nearest: 101 at 5000 gives 510000 / 10000 = 51.
int32_t scaled(int64_t v, int32_t s) {
    return toI32((double(v) * s + 5000.0) / 10000.0);
}
// The fraction is dropped instead of rounded: 101 at 5000 gives 50, where scaled() gives 51.
// Positions and extents use this one, box edges the other, so swapping them shifts output by a
// pixel.
int32_t plainScaled(int64_t v, int32_t s) {
    return toI32(double(v) * s / 10000.0);
}
// Scales an inclusive end by way of the exclusive end e + 1, so neighbouring runs still meet: at
// 5000 the run 0 to 9 ends at 4, and a run starting at 10 starts at 5. The 1 comes off before
// truncation, so pixel 0 at 2000 gives -0.3 and stays 0 instead of becoming -1.
int32_t endScaled(int64_t e, int32_t s) {
    return toI32(((double(e) + 1.0) * s + 5000.0) / 10000.0 - 1.0);
}
// The sum is formed in 64 bits and then saturated, so callers may pass a negated int32_t once they
// widen it first.
int32_t add(int64_t a, int64_t b) {
    return toI32(double(a + b));
}

// ---- rectangles ----

struct Box {
    int32_t left, top, right, bottom;
};

Box readBox(const BYTE* at) {
    return {i32At(at), i32At(at + 4), i32At(at + 8), i32At(at + 12)};
}
void writeBox(BYTE* at, const Box& b) {
    putI32(at, b.left);
    putI32(at + 4, b.top);
    putI32(at + 8, b.right);
    putI32(at + 12, b.bottom);
}

// Edges are scaled one by one, not as origin plus size, so two boxes that share an edge still
// share it after placement.
Box placedBox(const Box& b, const PLACEMENT* p) {
    return {add(p->x, scaled(b.left, p->xscale)), add(p->y, scaled(b.top, p->yscale)),
            add(p->x, scaled(b.right, p->xscale)), add(p->y, scaled(b.bottom, p->yscale))};
}

// The bounds of span objects: inclusive ends, never before their start.
Box placedSpanBounds(const Box& b, const PLACEMENT* p) {
    Box n{add(p->x, scaled(b.left, p->xscale)), add(p->y, scaled(b.top, p->yscale)),
          add(p->x, endScaled(b.right, p->xscale)), add(p->y, endScaled(b.bottom, p->yscale))};
    // Start and end round separately and can cross: the single pixel 1 to 1 at 5000 starts at 1
    // but ends at 0, and is put back to 1 to 1.
    n.right = std::max(n.right, n.left);
    n.bottom = std::max(n.bottom, n.top);
    return n;
}

// A copy-mode rectangle shrunk to nothing keeps one pixel.
void keepOnePixel(Box* b) {
    // The far edge stays and the near one steps back, so 10 to 10 becomes 9 to 10. A box that was
    // empty before scaling is widened as well.
    if (b->left == b->right)
        b->left = b->right - 1;
    if (b->top == b->bottom)
        b->top = b->bottom - 1;
}

// The raster operation is a parameter because it is not part of the rectangle; modifyObject passes
// on the one set by the latest 0x31 object.
void placeRectAt(BYTE* at, BYTE rop, const PLACEMENT* p) {
    Box b = placedBox(readBox(at), p);
    if (rop == kRopCopy)
        keepOnePixel(&b);
    writeBox(at, b);
}

// ---- objects ----

// The length of the object at `at` by its id; 0 for an id the page list never holds.
size_t objectLength(const BYTE* at) {
    switch (at[0]) {
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x20:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x54:
        case 0x55:
        case 0x57:
            return u32At(at + 4);
        case 0x30:
            // The length byte is rounded up to a multiple of 4: 9 gives 12. A length byte of 0
            // gives 0, which the walk treats like an unknown id.
            return (size_t{at[1]} + 3) & ~size_t{3};
        case 0x31:
        case 0x32:
        case 0x34:
        case 0x35:
        case 0x37:
        case 0x62:
            return 4;
        case 0x33:
        case 0x36:
            return 8;
        case 0x40:
            return 8 + size_t{u16At(at + 4)};
        case 0x50:
        case 0x56:
            return u16At(at + 14);
        case 0x70:
            return at[2];
        default:
            return 0;
    }
}

// The fixed part of the object that a rewrite reads; an object shorter than that is corrupt.
size_t objectMinimum(BYTE id) {
    // These sizes go with the fields the rewrites touch: 0x20 is written up to byte 55, and the
    // fonts are read up to the 16-bit field at 20. Raise the value here when a rewrite starts to
    // use a later field.
    switch (id) {
        case 0x10:
            return 24;
        case 0x11:
        case 0x12:
            return kPathPoints;
        case 0x13:
            return kSpanHead;
        case 0x20:
            return 56;
        case 0x51:
        case 0x52:
            return 32;
        case 0x50:
        case 0x56:
            return 22;
        case 0x70:
            return 4;
        default:
            return 1;
    }
}

bool isVertical(const BYTE* font, size_t nameAt) {
    // By Windows convention a face name starting with '@' is the vertical variant of a font. The
    // length at 14 is tested first, so that the name's first byte lies inside the object.
    return u16At(font + 14) > nameAt && font[nameAt] == '@';
}

void scaleFont(BYTE* font, size_t nameAt, const PLACEMENT* p) {
    int32_t a = p->xscale, b = p->yscale;
    const WORD escapement = u16At(font + 8);
    // Text that runs down the page has its own axes crossed with the page's, so the two scales
    // change places. With equal scales there is nothing to exchange.
    if (a != b && (isVertical(font, nameAt) || escapement == 90 || escapement == 270))
        std::swap(a, b);
    // These two sizes are held at 1 or more, so a strong reduction cannot turn them into 0. The
    // field at 20 has no such floor and may become 0.
    putU16(font + 10, WORD(std::max(1, plainScaled(u16At(font + 10), a))));
    putU16(font + 12, WORD(std::max(1, plainScaled(u16At(font + 12), b))));
    putU16(font + 20, WORD(plainScaled(u16At(font + 20), b)));
}

// ---- characters ----

constexpr DWORD kNoGlyphCode = 1;

// The offset a glyph's records were placed by when the page was read: a glyph scaled for an
// earlier page of the sheet keeps it apart from its scaled one.
int32_t placedOffsetX(const CACHEDBITMAPOBJ* g) {
    return g->layout_applied ? g->page_offset_x : g->offset_x;
}
int32_t placedOffsetY(const CACHEDBITMAPOBJ* g) {
    return g->layout_applied ? g->page_offset_y : g->offset_y;
}

// A glyph font turned by a quarter whose outline is captured, or whose glyph comes from outline
// data, is scaled along its own axes.
bool exchangesScales(const BYTE* font, const CACHEDBITMAPOBJ* glyph) {
    const bool outline = (u16At(font + 4) & kFontOutline) ||
                         (CACHEDBITMAPOBJ_GetTTrValuesConst(glyph)->flags & TTR_OUTLINE);
    const WORD escapement = u16At(font + 8);
    return outline && (escapement == 90 || escapement == 270);
}

// The box of a placed glyph is its scaled bitmap, laid out as the reader lays out the box of an
// unscaled one.
Box glyphBox(const CACHEDBITMAPOBJ* g, int32_t x, int32_t y) {
    // The bitmap's sides are exchanged for a quarter turn: a 20 by 30 bitmap at 90 degrees takes a
    // box 30 wide and 20 high.
    const bool quarter = g->rotation == 90 || g->rotation == 270;
    const int32_t w = quarter ? g->bitmap_height : g->bitmap_width;
    const int32_t h = quarter ? g->bitmap_width : g->bitmap_height;
    return {x, y, add(x, w), add(y, h)};
}

void placeCharacter(BYTE* object, int32_t x, int32_t y, const Box& box) {
    putI32(object + 24, x);
    putI32(object + 28, y);
    writeBox(object + kShapeBounds, box);
}

// Logs and answers 0 in one expression, so a caller can return the failure directly.
int failWith(const char* reason) {
    POSTLOG_EXCEPTION(reason);
    return 0;
}

// One object of the walk; 1 or 0.
int modifyObject(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* at, const PLACEMENT* p) {
    switch (at[0]) {
        case 0x10:
            return modify_rect(at, dev->pending.rop, p);
        case 0x11:
        case 0x12:
            return modify_path(at, p);
        case 0x13:
            // The vertical scale alone decides. Below 10000 rows do not multiply and the spans fit
            // where they are; from 10000 up a row may cover several output rows, which needs a
            // larger object.
            if (p->yscale < 10000)
                return modify_span_reduce(at, p);
            // An expanded copy is already in its final place. When the walk reaches it, it must
            // pass it by, or it would be placed a second time and expanded again.
            if (at[2] & SDL_SPAN_EXPANDED)
                return 1;
            return modify_span_expand(ctx, dev, at, p);
        case 0x20: {
            const Box b = placedBox(readBox(at + kShapeBounds), p);
            writeBox(at + kShapeBounds, b);
            putI32(at + 40, b.left);
            putI32(at + 44, b.top);
            // The extents are taken from the placed corners, so they agree with the box written
            // above. The subtraction runs in 64 bits and a reversed box gives 0.
            putI32(at + 48, std::max(0, add(b.right, -int64_t(b.left))));
            putI32(at + 52, std::max(0, add(b.bottom, -int64_t(b.top))));
            return 1;
        }
        case 0x31:
            // Remembered for the rectangles that follow, which is why objects must be visited in
            // list order.
            dev->pending.rop = at[1];
            return 1;
        case 0x33:
            putU16(at + 2, WORD(scaled(u16At(at + 2), p->xscale)));
            // Limited to 1 to 255 to fit its byte: 200 at 20000 would be 400 and is stored as 255,
            // while 0 becomes 1.
            at[1] = BYTE(std::max(1, std::min(255, scaled(at[1], p->xscale))));
            return 1;
        case 0x50:
            // The pointer refers to the object inside the list, which is rewritten in place, so
            // later characters see the scaled font through it.
            dev->idl_font = at;
            dev->define_font = at;  // the font whose glyphs the characters that follow look up
            return modify_font(at, p);
        case 0x51:
            return modifyPutChar(ctx, dev, at, p);
        case 0x52:
            return modify_string(at, p);
        case 0x53:
            return ModifyIDLPutCharBitmap(ctx, dev, at, p);
        case 0x55:
            // This kind of object is not supported here: a code is logged and the walk ends in
            // failure.
            POSTLOG_ERRORCODE(kPutStringExCode);
            return 0;
        case 0x56:
            if (!modify_font_ex(at, p))
                return 0;
            dev->idl_font = at;
            dev->define_fontex = at;  // the font of the character objects that follow
            return 1;
        case 0x57:
            return ModifyIDLPutCharBitmapUnCache(ctx, dev, at, p);
        default:  // state, brush, registration and comment objects stay as they are
            return 1;
    }
}

// The walk: every object of every block from block on, including what the walk appends.
int walkList(DRIVERCTX* ctx, DEVSTATE* dev, SDLBLOCK* block, const PLACEMENT* p) {
    for (; block; block = block->next) {
        BYTE* at = reinterpret_cast<BYTE*>(block + 1);
        // The block's end is read again on each turn, so objects appended to the current block
        // during the walk are still reached.
        while (at < block->free) {
            const size_t room = size_t(block->free - at);
            const size_t length = objectLength(at);
            // A zero length must stop the walk, since stepping by it would visit the same object
            // forever.
            if (length == 0)
                return failWith("unknown dl ID");
            // A length that does not fit its block would step outside the list.
            if (length > room || length < objectMinimum(at[0]))
                return failWith(POSTLOG_FALSE_EXCEPTION);
            // Objects before the failing one have already been rewritten, so after a failure the
            // list is partly placed and cannot simply be walked again.
            if (!modifyObject(ctx, dev, at, p))
                return failWith(POSTLOG_FALSE_EXCEPTION);
            at += length;
        }
    }
    return 1;
}

// ---- spans ----

struct Span {
    // Both ends are inclusive, so a span with left equal to right covers one pixel.
    int32_t y, left, right;
};

Span readSpan(const BYTE* at) {
    return {i32At(at), i32At(at + 4), i32At(at + 8)};
}

size_t spanCount(const BYTE* object) {
    // The walk has already required 32 bytes, which keeps the subtraction from wrapping. A length
    // of 68 gives 3 spans; a rest shorter than 12 bytes is ignored.
    return (u32At(object + 4) - kSpanHead) / kSpanBytes;
}

// Visits the output spans of an expansion in row order; false when visit refuses one.
template <class Visit>
bool expandedSpans(const BYTE* object, const PLACEMENT* p, Visit visit) {
    const size_t n = spanCount(object);
    const BYTE* spans = object + kSpanHead;
    for (size_t first = 0; first < n;) {
        const int32_t y = readSpan(spans + first * kSpanBytes).y;
        size_t end = first + 1;
        // Spans of one source row are gathered first, because a row that is repeated must repeat
        // as a whole for the output to stay in row order.
        while (end < n && readSpan(spans + end * kSpanBytes).y == y)
            ++end;
        const int64_t fromRow = add(p->y, scaled(y, p->yscale));
        // Row 3 at 20000 covers output rows 6 to 7, so two spans on it become four.
        const int64_t toRow = add(p->y, endScaled(y, p->yscale));
        // Rows above the page are skipped. The 64-bit counter can step past a saturated last row
        // without overflowing.
        for (int64_t row = std::max<int64_t>(fromRow, 0); row <= toRow; ++row) {
            for (size_t i = first; i < end; ++i) {
                const Span s = readSpan(spans + i * kSpanBytes);
                const int32_t left = add(p->x, scaled(s.left, p->xscale));
                const int32_t right = std::max(left, add(p->x, endScaled(s.right, p->xscale)));
                // A span that ends left of the page is dropped; one that crosses the edge is cut
                // to start at 0.
                if (right >= 0 && !visit(Span{int32_t(row), std::max(left, 0), right}))
                    return false;
            }
        }
        first = end;
    }
    return true;
}

// ---- N-up frames ----

BYTE* stateObject(DRIVERCTX* ctx, const std::initializer_list<BYTE>& bytes, size_t length) {
    BYTE* o = _sdl_alloc(ctx, length);
    if (o) {
        // Bytes beyond the given ones stay 0, and the list must not be longer than the object. A
        // failed allocation is passed on as null.
        std::memset(o, 0, length);
        std::copy(bytes.begin(), bytes.end(), o);
    }
    return o;
}

// A dashed black line of one element: bounds in pixels, points in 28.4.
bool frameLine(DRIVERCTX* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The size is the 28-byte path head, a subpath head of 12 (element count and start point) and
    // one line element of 12, the layout modify_path reads.
    constexpr size_t kLine = 52;
    BYTE* o = _sdl_alloc(ctx, kLine);
    if (!o)
        return false;
    std::memset(o, 0, kLine);
    o[0] = 0x12;
    putU32(o + 4, kLine);
    // The bounds' far edges are exclusive, hence the added 1; without it a horizontal or vertical
    // line would have an empty box.
    writeBox(o + 8,
             {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
    putU32(o + 24, 5);
    putU32(o + 28, 1);
    putI32(o + 32, x1 * 16);
    putI32(o + 36, y1 * 16);
    putU32(o + 40, 0);
    putI32(o + 44, x2 * 16);
    putI32(o + 48, y2 * 16);
    return true;
}

// Answers how many state objects were appended, stopping at the first failed allocation. The
// caller compares this with 6, so a state added to or removed from the table changes that test as
// well.
int frameStates(DRIVERCTX* ctx) {
    int added = 0;
    const struct {
        std::initializer_list<BYTE> bytes;
        size_t length;
    } states[] = {
        {{0x40, 0, 0, 1, 0, 0}, 8},                    // solid brush
        {{0x30, 8, 0x01, 0, 0, 0, 0}, 8},              // black
        {{0x37}, 4},                                   // no clip
        {{0x32, 1}, 4},                                // transparent
        {{0x31, kRopCopy}, 4},                         // copy
        {{0x33, 0, 3, 0, 0x00, 0x00, 0xFF, 0xFF}, 8},  // dashed, width 3
    };
    for (const auto& s : states) {
        if (!stateObject(ctx, s.bytes, s.length))
            return added;
        ++added;
    }
    return added;
}

}  // namespace

int modify_rect(BYTE* object, BYTE rop, const PLACEMENT* p) {
    placeRectAt(object + kShapeBounds, rop, p);
    const BYTE kind = object[2] & kPaintKindMask;
    // The second rectangle takes bytes 24 to 39, so it needs a length of at least 40. For kinds 5
    // and 6 those bytes are left untouched.
    if (u32At(object + 4) >= 40 && kind != 5 && kind != 6)
        placeRectAt(object + kRectSecond, rop, p);
    return 1;
}

int modify_path(BYTE* object, const PLACEMENT* p) {
    const size_t length = u32At(object + 4);
    const bool curves = object[0] == 0x11;
    auto placePoint = [&](BYTE* at) {
        // Points have 4 fraction bits: the page offset is multiplied by 16, and the 8 adds half a
        // pixel. With an offset of 10, the coordinate 1600 at 5000 becomes 168 + 800 = 968, or
        // 60.5 pixels.
        putI32(at, add(int64_t(p->x) * 16 + 8, plainScaled(i32At(at), p->xscale)));
        putI32(at + 4, add(int64_t(p->y) * 16 + 8, plainScaled(i32At(at + 4), p->yscale)));
    };
    size_t at = kPathPoints;
    do {
        // The position never passes the length, because each advance is checked beforehand, so
        // this unsigned difference cannot wrap.
        if (length - at < 12)
            return 0;
        const uint32_t count = u32At(object + at);
        placePoint(object + at + 4);
        at += 12;
        for (uint32_t i = 0; i < count; ++i) {
            // Only 0x11 objects have curve elements, marked by type 1 and holding three points in
            // 28 bytes; others are read as one point in 12. The type is read once 4 bytes are
            // known to remain.
            const bool curve = curves && length - at >= 4 && u32At(object + at) == 1;
            const size_t element = curve ? 28 : 12;
            if (length - at < element)
                return 0;
            for (size_t k = 0; k < (curve ? 3u : 1u); ++k)
                placePoint(object + at + 4 + 8 * k);
            at += element;
        }
    } while ((object[2] & kPathMoreSubpaths) && at < length);
    writeBox(object + kShapeBounds, placedBox(readBox(object + kShapeBounds), p));
    return 1;
}

int modify_span_reduce(BYTE* object, const PLACEMENT* p) {
    const Box bounds = placedSpanBounds(readBox(object + kShapeBounds), p);
    writeBox(object + kShapeBounds, bounds);
    BYTE* spans = object + kSpanHead;
    for (size_t i = 0, n = spanCount(object); i < n; ++i) {
        BYTE* at = spans + i * kSpanBytes;
        const Span s = readSpan(at);
        const int32_t y = add(p->y, scaled(s.y, p->yscale));
        const int32_t left = add(p->x, scaled(s.left, p->xscale));
        const int32_t right = add(p->x, endScaled(s.right, p->xscale));
        putI32(at, y);
        // Rows can round past the reduced bounds: of rows 0 and 1 at 5000 the bounds keep row 0,
        // while row 1 still lands on 1. Such a span is emptied by starting it after its end, so
        // the object keeps its length and span count.
        putI32(at + 4, y > bounds.bottom ? add(right, 1) : left);
        putI32(at + 8, right);
    }
    return 1;
}

int modify_span_expand(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object, const PLACEMENT* p) {
    // Counted first: the new object is reserved once, at its final size.
    uint64_t count = 0;
    // The cap holds the new object's size near 2 GB, so the length still fits its 32-bit field.
    // Counting stops as soon as it is exceeded.
    constexpr uint64_t kMaxSpans = (uint64_t{1} << 31) / kSpanBytes;
    if (!expandedSpans(object, p, [&](const Span&) { return ++count <= kMaxSpans; }))
        return 0;
    const size_t length = (kSpanHead + size_t(count) * kSpanBytes + 3) & ~size_t{3};
    BYTE* copy = _sdl_alloc(ctx, length);
    if (!copy)
        return 0;
    // The head is copied before the original is marked and given its pointer, so the copy carries
    // neither.
    std::memcpy(copy, object, kSpanHead);
    copy[2] |= SDL_SPAN_EXPANDED;
    putU32(copy + 4, uint32_t(length));
    BYTE* out = copy + kSpanHead;
    // This pass must use the same object and placement as the counting pass, with the original's
    // spans still unchanged; otherwise it would write more or fewer spans than were reserved.
    expandedSpans(object, p, [&](const Span& s) {
        putI32(out, s.y);
        putI32(out + 4, s.left);
        putI32(out + 8, s.right);
        out += kSpanBytes;
        return true;
    });
    const Box bounds = placedSpanBounds(readBox(object + kShapeBounds), p);
    writeBox(copy + kShapeBounds, bounds);
    // The original stays in the list with its old spans, marked as replaced and pointing to the
    // copy. Its bounds are updated too, so both objects report the same area.
    object[2] |= SDL_SPAN_REPLACED;
    std::memcpy(object + kSpanReplacement, &copy, sizeof copy);
    writeBox(object + kShapeBounds, bounds);
    // The copy is an additional object in the list, so the count grows by one.
    ++dev->sdl_count;
    return 1;
}

int modify_string(BYTE* object, const PLACEMENT* p) {
    putI32(object + 24, add(p->x, plainScaled(i32At(object + 24), p->xscale)));
    putI32(object + 28, add(p->y, plainScaled(i32At(object + 28), p->yscale)));
    const Box b = readBox(object + kShapeBounds);
    const int32_t left = add(p->x, scaled(b.left, p->xscale));
    const int32_t top = add(p->y, scaled(b.top, p->yscale));
    // Width and height are scaled by themselves, so the box's size does not depend on where it
    // stands: 0 to 101 at 5000 becomes 0 to 50, where placedBox would give 51.
    writeBox(object + kShapeBounds,
             {left, top, add(left, plainScaled(int64_t(b.right) - b.left, p->xscale)),
              add(top, plainScaled(int64_t(b.bottom) - b.top, p->yscale))});
    return 1;
}

int modify_font(BYTE* object, const PLACEMENT* p) {
    scaleFont(object, kDeviceFontName, p);
    return 1;
}

int modify_font_ex(BYTE* object, const PLACEMENT* p) {
    scaleFont(object, kFontExName, p);
    return 1;
}

int modifyPutChar(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object, const PLACEMENT* p) {
    // The font object must come before its characters, as its flags decide how they are placed;
    // with no font set yet the character fails.
    const BYTE* font = dev->idl_font;
    if (!font)
        return failWith(POSTLOG_NULL_EXCEPTION);
    const WORD flags = u16At(font + 4);
    const bool device = (flags & kFontDevice) != 0;
    CACHEDBITMAPOBJ* glyph = nullptr;
    int32_t x = i32At(object + 24), y = i32At(object + 28);
    if (!device) {
        const DWORD code = GetCharCache(ctx, dev, u16At(object + 32), &glyph);
        if (code != 0 || !glyph) {
            POSTLOG_ERRORCODE(code != 0 ? code : kNoGlyphCode);
            return 0;
        }
        // The recorded position includes the glyph's bitmap offset, which does not scale exactly
        // with the page. It is removed here and the scaled glyph's own offset is added at the end:
        // 110 with offset 10 gives 100, at 5000 gives 50, and a new offset of 5 gives 55.
        x = add(x, -int64_t(placedOffsetX(glyph)));
        y = add(y, -int64_t(placedOffsetY(glyph)));
    }
    // Worked on as a copy, since the scales may be exchanged for this character while the walk
    // goes on using the caller's placement.
    PLACEMENT s = *p;
    if (!device && exchangesScales(font, glyph))
        std::swap(s.xscale, s.yscale);
    const Box b = readBox(object + kShapeBounds);
    x = add(s.x, plainScaled(x, s.xscale));
    y = add(s.y, plainScaled(y, s.yscale));
    const int32_t width = plainScaled(int64_t(b.right) - b.left, s.xscale);
    const int32_t height = plainScaled(int64_t(b.bottom) - b.top, s.yscale);
    const size_t length = u32At(object + 4);
    // Outline data is present when the font says so and the object is longer than its 36-byte
    // head; a character without any is placed all the same.
    if ((flags & kFontOutline) && length > kCharHead) {
        OUTLINESCALE scale{s.xscale, s.yscale};
        if (!ScaleOutlineData(object + kCharHead, DWORD(length - kCharHead), &scale))
            return 0;
    }
    if (device) {
        // A device font has no cached bitmap here, so its box comes from the recorded one: a
        // rounded corner plus the scaled width and height.
        const int32_t left = add(s.x, scaled(b.left, s.xscale));
        const int32_t top = add(s.y, scaled(b.top, s.yscale));
        placeCharacter(object, x, y, {left, top, add(left, width), add(top, height)});
        return 1;
    }
    // This has to run before the offsets and bitmap size are read below, because the new position
    // and box are taken from the scaled glyph.
    const DWORD code = ScaleTTCharCache(dev, glyph, s.xscale, s.yscale);
    if (code != 0) {
        POSTLOG_ERRORCODE(code);
        return 0;
    }
    x = add(x, glyph->offset_x);
    y = add(y, glyph->offset_y);
    placeCharacter(object, x, y, glyphBox(glyph, x, y));
    return 1;
}

int modifyiCDC(DRIVERCTX* ctx, DEVSTATE* dev, SDLBLOCK* block, const PLACEMENT* placement) {
    if (!ctx || !dev || !block || !placement)
        return failWith(POSTLOG_NULL_EXCEPTION);
    // Objects before the first 0x31 count as drawn in copy mode. The state is set back after the
    // walk, on failure too, so the last page's operation does not carry over.
    dev->pending.rop = kRopCopy;
    const int ok = walkList(ctx, dev, block, placement);
    dev->pending.rop = kRopCopy;
    return ok;
}

// Answers the number of objects appended, also when an allocation fails part way. Unlike the span
// expansion it leaves the device's object count alone.
int drv_page_nup_frame(DRIVERCTX* ctx, DEVSTATE* dev, int cells) {
    if (!ctx || !dev) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    int added = frameStates(ctx);
    if (added < 6)
        return added;
    const int32_t w = dev->page_width, h = dev->page_height;
    // Lines stop this far short of the page edges; a resolution of 600 gives 47 pixels.
    const int32_t a = int32_t(dev->resolution * 0.0784);
    int32_t parts = 0;
    switch (cells) {
        case 2:
            parts = 2;
            break;
        case 4:
            parts = 2;
            break;
        case 9:
            parts = 3;
            break;
        case 16:
            parts = 4;
            break;
        default:
            // Other cell counts get no lines, but the six state objects have been appended by then
            // and are counted.
            return added;
    }
    // Two cells need one line, across the shorter side of the page: horizontal when the page is at
    // least as high as wide, otherwise vertical. The larger layouts get both directions.
    const bool horizontal = cells != 2 || h >= w;
    const bool vertical = cells != 2 || h < w;
    if (horizontal) {
        for (int32_t i = 1; i < parts; ++i) {
            // The cell height is divided first and then multiplied, so the lines are evenly spaced
            // and the remainder falls into the last cell: a height of 7017 in 4 parts puts lines
            // at 1754, 3508 and 5262.
            if (!frameLine(ctx, a, i * (h / parts), w - a, i * (h / parts)))
                return added;
            ++added;
        }
    }
    if (vertical) {
        for (int32_t i = 1; i < parts; ++i) {
            if (!frameLine(ctx, i * (w / parts), a, i * (w / parts), h - a))
                return added;
            ++added;
        }
    }
    return added;
}
