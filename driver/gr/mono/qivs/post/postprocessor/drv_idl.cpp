// The record handlers of the shapes and the graphic state: each turns one display-list record
// into page-list objects, applying the page rotation, the job's black forcing, the colour
// check of the page and the XOR-stroke work-around.
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

using idl_reader::fail;
using idl_reader::inputsGiven;
using idl_reader::peekRest;
using idl_reader::readRest;

constexpr BYTE kRopXorPen = 0x66;
constexpr BYTE kRopNotXorPen = 0x99;
constexpr size_t kShapeHead = 24;
constexpr size_t kPathPoints = 28;  // the first subpath of a path object
constexpr uint32_t kComplexNormal = 1500;
constexpr uint32_t kComplexMode3 = 5000;
constexpr BYTE kPathComplex = 0x80;

// Colour records: the colours that follow the 4-byte head.
constexpr BYTE kColorKindMask = 0x03;
constexpr BYTE kColorGray = 0;
constexpr BYTE kColorRgb = 1;
constexpr BYTE kColorBackground = 0x08;
constexpr BYTE kColorPen = 0x10;
constexpr BYTE kColorExtra = 0x20;

// ---- colour records ----

size_t colorSize(const BYTE* color) {
    return (color[2] & kColorKindMask) == kColorRgb ? 3 : 1;
}

// The n-th colour of the record (0 the foreground), or null when the record ends before it.
BYTE* colorAt(BYTE* color, unsigned n) {
    const size_t at = 4 + n * colorSize(color);
    return at + colorSize(color) <= color[1] ? color + at : nullptr;
}

// The colours the record holds, foreground first.
unsigned colorCount(const BYTE* color) {
    unsigned n = 1;
    for (BYTE flag : {kColorBackground, kColorPen, kColorExtra})
        n += (color[2] & flag) ? 1 : 0;
    return n;
}

bool equalBytes(const BYTE* c) {
    return c[0] == c[1] && c[1] == c[2];
}

bool isGrayRecord(BYTE* color) {
    const BYTE kind = color[2] & kColorKindMask;
    if (kind == kColorGray)
        return true;
    if (kind != kColorRgb)
        return false;
    for (unsigned n = 0; n < colorCount(color); ++n) {
        const BYTE* c = colorAt(color, n);
        if (c && !equalBytes(c))
            return false;
    }
    return true;
}

// Forces one colour of the record to black; false when it was black or white already.
bool forceBlack(BYTE* color, BYTE* c) {
    const BYTE kind = color[2] & kColorKindMask;
    if (kind == kColorRgb) {
        const bool black = c[0] == 0 && c[1] == 0 && c[2] == 0;
        const bool white = c[0] == 0xFF && c[1] == 0xFF && c[2] == 0xFF;
        if (black || white)
            return false;
        c[0] = c[1] = c[2] = 0;
        return true;
    }
    if (kind == kColorGray) {
        if (c[0] == 0 || c[0] == 0xFF)
            return false;
        c[0] = 0;
    }
    return true;
}

// The pen colour's place: the one after the background colour, else the second.
unsigned penColorIndex(const BYTE* color) {
    return (color[2] & kColorBackground) ? 2 : 1;
}

// Forces the n-th colour of the current colour record to black when the job asks it; the
// colour is looked for only then, as every shape asks.
void applyBlack(DEVSTATE* dev, unsigned n, bool on) {
    if (!on)
        return;
    BYTE* color = dev->idl_color;
    BYTE* c = colorAt(color, n);
    if (c && forceBlack(color, c))
        dev->idl_color_state |= IDL_COLOR_BLACK_FORCED;
}

// Black forcing of the current colour for a shape of the kind.
void forceShapeBlack(DEVSTATE* dev, BYTE kind) {
    BYTE* color = dev->idl_color;
    if (!color || (dev->idl_color_state & IDL_COLOR_BLACK_FORCED))
        return;
    switch (kind) {
        case 0:
            applyBlack(dev, 0, dev->black_line);
            break;
        case 1:
        case 2:
            applyBlack(dev, 0, dev->black_fill);
            break;
        case 3:
        case 4:
            applyBlack(dev, 0, dev->black_fill);
            applyBlack(dev, penColorIndex(color), dev->black_line);
            break;
        default:
            break;
    }
}

// One of red and blue off green by 1 while the other two agree becomes their value.
void snapNearGray(BYTE* c) {
    const int r = c[0], g = c[1], b = c[2];
    if (r == g && (b - g == 1 || g - b == 1))
        c[2] = c[1];
    else if (b == g && (r - g == 1 || g - r == 1))
        c[0] = c[1];
    else if (r == b && (g - r == 1 || r - g == 1))
        c[1] = c[0];
}

bool isBlack(BYTE* color) {
    BYTE* c = colorAt(color, 0);
    if (!c)
        return false;
    return (color[2] & kColorKindMask) == kColorRgb ? (c[0] | c[1] | c[2]) == 0 : c[0] == 0;
}

// ---- brush patterns ----

bool patternIsColor(const BYTE* brush) {
    const size_t size = brush[2];
    if (brush[1] & 0x01) {
        const BYTE* p = brush + 6;
        for (size_t i = 0; i < size * size; ++i, p += 3)
            if (!equalBytes(p))
                return true;
        return false;
    }
    return false;
}

// ---- reading ----

void rotateRectAt(const IDLDISPATCH* dispatch, const DEVSTATE* dev, BYTE* at) {
    int32_t rect[4];
    std::memcpy(rect, at, sizeof rect);
    idl_rotate_rect(dispatch->rotation, dev->src_width, dev->src_height, rect);
    std::memcpy(at, rect, sizeof rect);
}

#define IDL_FAIL(reason) fail(__func__, __LINE__, (reason))

#define IDL_INPUTS()                                \
    if (!inputsGiven(dispatch, ctx, dev, __func__)) \
    return -1

// storeRecord's fault: no space (object null), or the rest not there (its space given back).
BYTE* storeFailed(DRIVERCTX* ctx, BYTE* object, size_t length, const char* handler) {
    if (!object) {
        POSTLOG_Exception(handler, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    _sdl_give_back(ctx, object, length);
    POSTLOG_Exception(handler, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    return nullptr;
}

// The object of a record of the length whose id was read: the rest read straight from the input
// into it, its one copy (no zero fill, no head of its own). Null, with the fault logged and the
// list as it was, when the space or the rest cannot be had. Inline: the step of every path and
// colour record, whose fault handling would cost it a full call frame.
inline BYTE* storeRecord(DRIVERCTX* ctx, BYTE id, size_t length, const char* handler) {
    BYTE* object = _sdl_alloc_unwritten(ctx, length);
    if (!object || !readRest(ctx, object + 1, length - 1))
        return storeFailed(ctx, object, length, handler);
    object[0] = id;
    return object;
}

// A state record of fixed length stored whole; answers the object or null.
BYTE* storeFixed(DRIVERCTX* ctx, size_t length, BYTE id, const char* handler) {
    return storeRecord(ctx, id, length, handler);
}

void colorCheckAfterShape(DRIVERCTX* ctx, DEVSTATE* dev, BYTE kind) {
    if (kind != 5 && kind != 6)
        checkColorObject(ctx, dev);
}

// ---- paths ----

// The subpaths of a path object: their number and the size count they make.
struct PathShape {
    uint32_t subpaths = 0;
    uint64_t sizeCount = 0;
};

// Walks the subpaths of a path object, calling visit(point, linePoint) for each point (x, then
// y) in order; start and line points are the ones a PolyLine truncates. False when a subpath
// runs past the object or the object ends inside one. The walk reads no point, so a visit that
// moves points leaves a second walk the same.
template <typename Visit>
bool walkShape(BYTE* object, size_t length, bool polyLine, PathShape* shape, Visit visit) {
    size_t at = kPathPoints;
    while (at < length) {
        if (length - at < 12)
            return false;
        const uint32_t count = u32At(object + at);
        visit(object + at + 4, true);
        at += 12;
        for (uint32_t i = 0; i < count; ++i) {
            const bool curve = !polyLine && length - at >= 4 && u32At(object + at) == 1;
            const size_t element = curve ? 28 : 12;
            if (length - at < element)
                return false;
            for (size_t p = 0; p < (curve ? 3u : 1u); ++p)
                visit(object + at + 4 + 8 * p, !curve);
            at += element;
        }
        ++shape->subpaths;
        shape->sizeCount += 2ull * count + 3;
    }
    if (shape->subpaths > 1)
        shape->sizeCount += 1;
    return true;
}

constexpr size_t kLineTriple = 12;  // a subpath head (count, x, y) or a line (type, x, y)

// A PolyLine has lines only: each subpath is its head and count lines, so the heads alone tell
// whether the subpaths fit, without a step per point.
bool readLineShape(const BYTE* object, size_t length, PathShape* shape) {
    size_t at = kPathPoints;
    while (at < length) {
        if (length - at < kLineTriple)
            return false;
        const uint32_t count = u32At(object + at);
        at += kLineTriple;
        if (uint64_t{count} * kLineTriple > length - at)
            return false;
        at += size_t{count} * kLineTriple;
        ++shape->subpaths;
        shape->sizeCount += 2ull * count + 3;
    }
    if (shape->subpaths > 1)
        shape->sizeCount += 1;
    return true;
}

bool readShape(BYTE* object, size_t length, bool polyLine, PathShape* shape) {
    if (polyLine)
        return readLineShape(object, length, shape);
    return walkShape(object, length, polyLine, shape, [](BYTE*, bool) {});
}

// Called once readShape has accepted the PolyLine: its points are the last two words of the
// triples from the first subpath to the end (heads' start points included), truncated to whole
// pixels.
void truncateLinePoints(BYTE* object, size_t length) {
    for (size_t at = kPathPoints; at < length; at += kLineTriple) {
        putI32(object + at + 4, i32At(object + at + 4) & ~0xF);
        putI32(object + at + 8, i32At(object + at + 8) & ~0xF);
    }
}

// Called on a turned page once readShape has accepted the object.
void transformPoints(IDLDISPATCH* dispatch, DEVSTATE* dev, BYTE* object, size_t length,
                     bool polyLine, bool oneDot) {
    const int32_t rotation = dispatch->rotation;
    PathShape again;
    walkShape(object, length, polyLine, &again, [&](BYTE* at, bool linePoint) {
        int32_t x = i32At(at), y = i32At(at + 4);
        if (polyLine && linePoint) {
            x &= ~0xF;
            y &= ~0xF;
        }
        idl_rotate_point(rotation, dev->src_width, dev->src_height, oneDot, &x, &y);
        putI32(at, x);
        putI32(at + 4, y);
    });
}

// After a stroke under XOR the pen colour is inverted and drawn with its inverse operation;
// the colour and the operation in force before come back behind the path.
int xorStrokeFix(DRIVERCTX* ctx, DEVSTATE* dev) {
    BYTE* color = dev->idl_color;
    BYTE* rop = dev->idl_rop;
    if (!color || !rop || rop[1] != kRopXorPen)
        return 1;
    const size_t length = color[1];
    BYTE* copy = _sdl_alloc(ctx, length);
    BYTE* newRop = copy ? _sdl_alloc(ctx, 4) : nullptr;
    if (!newRop)
        return -1;
    std::memcpy(copy, color, length);
    for (unsigned n = 0; n < colorCount(color); ++n) {
        if (BYTE* c = colorAt(color, n))
            for (size_t i = 0; i < colorSize(color); ++i)
                c[i] = static_cast<BYTE>(~c[i]);
    }
    rop[1] = kRopNotXorPen;
    const BYTE again[4] = {0x31, kRopXorPen, 0, 0};
    std::memcpy(newRop, again, sizeof again);
    dev->idl_rop = newRop;
    // The copy holds the colour in force: a later stroke must not invert the earlier one's.
    dev->idl_color = copy;
    return 3;
}

int readPath(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, bool polyLine,
             const char* handler) {
    // The head is read where it lies (past the id): the whole record is copied once, below.
    const BYTE* head = peekRest(ctx, kShapeHead - 1);
    if (!head)
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const uint32_t length = u32At(head + 3);
    const BYTE kind = head[1] & 0x07;
    forceShapeBlack(dev, kind);
    if (length < kPathPoints)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    BYTE* object = storeRecord(ctx, polyLine ? 0x12 : 0x11, length, handler);
    if (!object)
        return -1;
    PathShape shape;
    if (!readShape(object, length, polyLine, &shape))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    if (dispatch->rotation != 0) {
        rotateRectAt(dispatch, dev, object + 8);
        const bool oneDot = kind == 0 || (polyLine && (kind == 3 || kind == 4));
        transformPoints(dispatch, dev, object, length, polyLine, oneDot);
    } else if (polyLine) {
        // An upright page's PolyLine is only truncated: most paths take no turn.
        truncateLinePoints(object, length);
    }
    if (polyLine)
        putU32(object + 24, static_cast<uint32_t>(shape.sizeCount));
    const uint32_t limit = dev->mode3 ? kComplexMode3 : kComplexNormal;
    if (u32At(object + 24) > limit)
        object[2] |= kPathComplex;
    colorCheckAfterShape(ctx, dev, kind);
    if (kind == 0 || kind == 3 || kind == 4) {
        const int added = xorStrokeFix(ctx, dev);
        if (added < 0)
            return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
        return added;
    }
    return 1;
}

}  // namespace

// ---- shared rules ----

void idl_rotate_rect(int32_t rotation, int32_t w, int32_t h, int32_t* r) {
    const int64_t l = r[0], t = r[1], rt = r[2], b = r[3];
    switch (rotation) {
        case 90:
            r[0] = idl_wrap(h - b), r[1] = int32_t(l), r[2] = idl_wrap(h - t), r[3] = int32_t(rt);
            break;
        case 180:
            r[0] = idl_wrap(w - rt), r[1] = idl_wrap(h - b), r[2] = idl_wrap(w - l);
            r[3] = idl_wrap(h - t);
            break;
        case 270:
            r[0] = int32_t(t), r[1] = idl_wrap(w - rt), r[2] = int32_t(b), r[3] = idl_wrap(w - l);
            break;
        default:
            break;
    }
}

void idl_rotate_point(int32_t rotation, int32_t w, int32_t h, bool oneDot, int32_t* x, int32_t* y) {
    const int64_t px = *x, py = *y;
    switch (rotation) {
        case 90:
            *x = idl_wrap(16 * int64_t(h) - (oneDot ? 16 : 0) - py), *y = int32_t(px);
            break;
        case 180:
            *x = idl_wrap(16 * int64_t(w) - px), *y = idl_wrap(16 * int64_t(h) - py);
            break;
        case 270:
            *x = int32_t(py), *y = idl_wrap(16 * int64_t(w) - px);
            break;
        default:
            break;
    }
}

void checkColorObject(DRIVERCTX*, DEVSTATE* dev) {
    if (!dev->check_page_mono || dev->page_is_color || dev->skip_color_check)
        return;
    if (const BYTE* brush = dev->idl_brush; brush && (brush[1] & 0x80)) {
        const bool oneBit = !(brush[1] & 0x01);
        if (!oneBit && patternIsColor(brush))
            dev->page_is_color = 1;
        return;
    }
    if (BYTE* color = dev->idl_color; color && !isGrayRecord(color))
        dev->page_is_color = 1;
}

void idl_text_color(DEVSTATE* dev) {
    BYTE* color = dev->idl_color;
    if (!color)
        return;
    if (dev->gray_snap && !(dev->idl_color_state & IDL_COLOR_GRAY_SNAPPED)) {
        if (!isBlack(color) && !(color[2] & kColorPen) &&
            (color[2] & kColorKindMask) == kColorRgb) {
            for (unsigned n = 0; n < ((color[2] & kColorBackground) ? 2u : 1u); ++n)
                if (BYTE* c = colorAt(color, n))
                    snapNearGray(c);
        }
        dev->idl_color_state |= IDL_COLOR_GRAY_SNAPPED;
    }
    if (!(dev->idl_color_state & IDL_COLOR_BLACK_FORCED))
        applyBlack(dev, 0, dev->black_text);
}

// ---- handlers ----

int idlRect(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    BYTE head[kShapeHead] = {0x10};
    if (!readRest(ctx, head + 1, kShapeHead - 1))
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    const BYTE kind = head[2] & 0x07;
    const uint32_t length = (kind == 5 || kind == 6) ? 24 : 40;
    // The record's own length decides what is read; a form other than the kind's is refused.
    if (u32At(head + 4) != length)
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    forceShapeBlack(dev, kind);
    BYTE* object = _sdl_alloc(ctx, length);
    if (!object) {
        if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
            POSTLOG_Write("Error : ZOZEzo.dll : can't read IDL(Rect)", __func__, __FILE__,
                          __LINE__);
        return IDL_FAIL(POSTLOG_NULL_EXCEPTION);
    }
    std::memcpy(object, head, kShapeHead);
    putU32(object + 4, length);
    if (i32At(object + 16) == i32At(object + 8))
        putI32(object + 16, idl_wrap(int64_t(i32At(object + 8)) + 1));
    if (i32At(object + 20) == i32At(object + 12))
        putI32(object + 20, idl_wrap(int64_t(i32At(object + 12)) + 1));
    rotateRectAt(dispatch, dev, object + 8);
    if (length == 40) {
        if (!readRest(ctx, object + 24, 16)) {
            if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
                POSTLOG_Write("Error : ZOZEzo.dll : can't read IDL(Rect)", __func__, __FILE__,
                              __LINE__);
            return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
        }
        rotateRectAt(dispatch, dev, object + 24);
    }
    colorCheckAfterShape(ctx, dev, kind);
    return 1;
}

int idlPolyBezier(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    return readPath(dispatch, ctx, dev, false, __func__);
}

int idlPolyLine(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    return readPath(dispatch, ctx, dev, true, __func__);
}

int idlSetColor(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    const BYTE* head = peekRest(ctx, 3);  // past the id
    if (!head)
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    const size_t length = head[0];
    if (length < 4)
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    BYTE* object = storeRecord(ctx, 0x30, length, __func__);
    if (!object)
        return -1;
    dev->idl_color = object;
    dev->idl_color_state = 0;
    return 1;
}

int idlSetRop(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    BYTE* object = storeFixed(ctx, 4, 0x31, __func__);
    if (!object)
        return -1;
    dev->idl_rop = object;
    return 1;
}

#define IDL_FIXED_RECORD(name, id, length)                           \
    int name(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) { \
        IDL_INPUTS();                                                \
        return storeFixed(ctx, (length), (id), __func__) ? 1 : -1;   \
    }
IDL_FIXED_RECORD(idlSetBackgroundMode, 0x32, 4)
IDL_FIXED_RECORD(idlSetLineStyle, 0x33, 8)
IDL_FIXED_RECORD(idlLineStyleShift, 0x34, 4)
IDL_FIXED_RECORD(idlSetLineCap, 0x35, 4)
IDL_FIXED_RECORD(idlSetLineJoin, 0x36, 8)
IDL_FIXED_RECORD(idlResetClip, 0x37, 4)

int idlPageEnd(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    BYTE rest[3];
    if (!readRest(ctx, rest, sizeof rest))
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 0;
}

int idlReadComment(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    BYTE head[3];
    if (!readRest(ctx, head, sizeof head))
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    const size_t length = head[1];
    if (length < 4)
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    BYTE skipped[256];
    if (!readRest(ctx, skipped, length - 4))
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 0;
}

// ---- scanlines ----

namespace {

struct Span {
    int32_t y, left, right;
};

constexpr size_t kSpansAt = 32;

bool readSpans(DRIVERCTX* ctx, const BYTE* head, std::vector<Span>* spans) {
    const uint32_t length = u32At(head + 4);
    const bool wide = (head[2] & 0x10) != 0;
    const size_t spanBytes = wide ? 12 : 6;
    const size_t bytes = length - kShapeHead;
    std::vector<BYTE> data(bytes);
    if (!readRest(ctx, data.data(), bytes))
        return false;
    for (size_t at = 0; at + spanBytes <= bytes; at += spanBytes) {
        const BYTE* p = data.data() + at;
        if (wide) {
            spans->push_back({i32At(p), i32At(p + 4), i32At(p + 8)});
        } else {
            int16_t v[3];
            std::memcpy(v, p, sizeof v);
            spans->push_back({v[0], v[1], v[2]});
        }
    }
    return true;
}

// The spans mirrored for a page turned by 180 degrees, those outside the bounds dropped.
std::vector<Span> mirrorSpans(const std::vector<Span>& spans, const int32_t* bounds, int32_t w,
                              int32_t h) {
    std::vector<Span> out;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (it->y < bounds[1] || it->y >= bounds[3])
            continue;
        out.push_back({idl_wrap(int64_t(h) - it->y - 1), idl_wrap(int64_t(w) - it->right - 1),
                       idl_wrap(int64_t(w) - it->left - 1)});
    }
    return out;
}

// A one-bit picture of the bounds (right and bottom inclusive) that the spans cover.
class SpanBitmap {
  public:
    SpanBitmap(HANDLE heap, const int32_t* bounds) : heap_(heap) {
        left_ = bounds[0], top_ = bounds[1];
        const int64_t w = int64_t(bounds[2]) - bounds[0] + 1;
        const int64_t h = int64_t(bounds[3]) - bounds[1] + 1;
        if (w <= 0 || h <= 0)
            return;
        width_ = w, height_ = h;
        const uint64_t bytes = (uint64_t(w) * uint64_t(h) + 7) / 8;
        if (bytes <= SIZE_MAX)
            bits_ = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, SIZE_T(bytes)));
    }
    ~SpanBitmap() {
        if (bits_)
            HeapFree(heap_, 0, bits_);
    }
    SpanBitmap(const SpanBitmap&) = delete;
    SpanBitmap& operator=(const SpanBitmap&) = delete;

    bool empty() const { return width_ == 0; }
    bool ok() const { return empty() || bits_; }
    void draw(const Span& s) {
        const int64_t row = int64_t(s.y) - top_;
        if (row < 0 || row >= height_)
            return;
        const int64_t from = std::max<int64_t>(int64_t(s.left) - left_, 0);
        const int64_t to = std::min<int64_t>(int64_t(s.right) - left_, width_ - 1);
        for (int64_t x = from; x <= to; ++x)
            set(x, row);
    }
    bool at(int64_t x, int64_t y) const {
        const uint64_t n = uint64_t(y) * uint64_t(width_) + uint64_t(x);
        return (bits_[n / 8] >> (n % 8)) & 1;
    }
    int64_t width() const { return width_; }
    int64_t height() const { return height_; }
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }

  private:
    void set(int64_t x, int64_t y) {
        const uint64_t n = uint64_t(y) * uint64_t(width_) + uint64_t(x);
        bits_[n / 8] = static_cast<BYTE>(bits_[n / 8] | (1u << (n % 8)));
    }
    HANDLE heap_;
    BYTE* bits_ = nullptr;
    int32_t left_ = 0, top_ = 0;
    int64_t width_ = 0, height_ = 0;
};

// The part of the bounds (right and bottom inclusive) that the spans cover: the picture need
// not be larger. Empty (right below left) when no span lies inside.
void drawnExtent(const std::vector<Span>& spans, const int32_t* bounds, int32_t* extent) {
    extent[0] = extent[1] = 0;
    extent[2] = extent[3] = -1;
    bool any = false;
    for (const Span& s : spans) {
        if (s.y < bounds[1] || s.y > bounds[3])
            continue;
        const int32_t left = std::max(s.left, bounds[0]);
        const int32_t right = std::min(s.right, bounds[2]);
        if (left > right)
            continue;
        if (!any) {
            extent[0] = left, extent[1] = s.y, extent[2] = right, extent[3] = s.y;
            any = true;
            continue;
        }
        extent[0] = std::min(extent[0], left);
        extent[1] = std::min(extent[1], s.y);
        extent[2] = std::max(extent[2], right);
        extent[3] = std::max(extent[3], s.y);
    }
}

// Reads the picture back row by row of the turned page; each run of set pixels is a span,
// handed to emit in order. False when emit refuses one.
template <class Emit>
bool turnedSpans(const SpanBitmap& bitmap, int32_t rotation, int32_t w, int32_t h, Emit emit) {
    const int64_t height = bitmap.height();
    auto turnedX = [&](int64_t k) {
        const int64_t y = bitmap.top() + (rotation == 90 ? height - 1 - k : k);
        return idl_wrap(rotation == 90 ? h - 1 - y : y);
    };
    for (int64_t column = 0; column < bitmap.width(); ++column) {
        const int64_t x = rotation == 90 ? column : bitmap.width() - 1 - column;
        const int32_t row =
            rotation == 90 ? idl_wrap(bitmap.left() + x) : idl_wrap(w - 1 - (bitmap.left() + x));
        int64_t runStart = -1;
        for (int64_t k = 0; k <= height; ++k) {
            const bool set = k < height && bitmap.at(x, rotation == 90 ? height - 1 - k : k);
            if (set && runStart < 0)
                runStart = k;
            if (!set && runStart >= 0) {
                if (!emit(Span{row, turnedX(runStart), turnedX(k - 1)}))
                    return false;
                runStart = -1;
            }
        }
    }
    return true;
}

BYTE* storeSpans(DRIVERCTX* ctx, const BYTE* head, const int32_t* bounds, const Span* spans,
                 size_t count) {
    const size_t length = kSpansAt + 12 * count;
    BYTE* object = _sdl_alloc(ctx, length);
    if (!object)
        return nullptr;
    std::memcpy(object, head, 8);
    putU32(object + 4, static_cast<uint32_t>(length));
    std::memcpy(object + 8, bounds, 16);
    std::memset(object + 24, 0, 8);
    for (size_t i = 0; i < count; ++i) {
        putI32(object + kSpansAt + 12 * i, spans[i].y);
        putI32(object + kSpansAt + 12 * i + 4, spans[i].left);
        putI32(object + kSpansAt + 12 * i + 8, spans[i].right);
    }
    return object;
}

// Objects of runs of rows that do not go back up; -1 when one cannot be stored.
int storeRuns(DRIVERCTX* ctx, const BYTE* head, const int32_t* bounds,
              const std::vector<Span>& spans) {
    int objects = 0;
    for (size_t from = 0; from < spans.size();) {
        size_t to = from + 1;
        while (to < spans.size() && spans[to].y >= spans[to - 1].y)
            ++to;
        if (!storeSpans(ctx, head, bounds, spans.data() + from, to - from))
            return -1;
        ++objects;
        from = to;
    }
    return objects;
}

// Collects turned spans into objects of at most IDL_SCANLINE_OBJECT_SPANS spans, so that no
// more than one object's spans are held outside the page list.
class SpanChunks {
  public:
    SpanChunks(DRIVERCTX* ctx, const BYTE* head, const int32_t* bounds)
        : ctx_(ctx), head_(head), bounds_(bounds) {}
    bool add(const Span& span) {
        spans_.push_back(span);
        return spans_.size() < IDL_SCANLINE_OBJECT_SPANS || flush();
    }
    bool flush() {
        if (spans_.empty())
            return true;
        if (!storeSpans(ctx_, head_, bounds_, spans_.data(), spans_.size()))
            return false;
        ++objects_;
        spans_.clear();
        return true;
    }
    int objects() const { return objects_; }

  private:
    DRIVERCTX* ctx_;
    const BYTE* head_;
    const int32_t* bounds_;
    std::vector<Span> spans_;
    int objects_ = 0;
};

}  // namespace

int idlScanline(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    BYTE head[kShapeHead] = {0x13};
    std::vector<Span> spans;
    if (!readRest(ctx, head + 1, kShapeHead - 1) || u32At(head + 4) < kShapeHead ||
        !readSpans(ctx, head, &spans))
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    int32_t bounds[4];
    std::memcpy(bounds, head + 8, sizeof bounds);
    const int32_t rotation = dispatch->rotation;
    int objects = 0;
    if (rotation == 90 || rotation == 270) {
        int32_t drawn[4];
        drawnExtent(spans, bounds, drawn);
        SpanBitmap bitmap(ctx->heap, drawn);
        if (!bitmap.ok())
            return IDL_FAIL(POSTLOG_NULL_EXCEPTION);
        int32_t turnedBounds[4] = {bounds[0], bounds[1], bounds[2], bounds[3]};
        idl_rotate_rect(rotation, dev->src_width, dev->src_height, turnedBounds);
        SpanChunks chunks(ctx, head, turnedBounds);
        if (!bitmap.empty()) {
            for (const Span& s : spans)
                bitmap.draw(s);
            const bool stored = turnedSpans(bitmap, rotation, dev->src_width, dev->src_height,
                                            [&](const Span& s) { return chunks.add(s); }) &&
                                chunks.flush();
            if (!stored)
                return IDL_FAIL(POSTLOG_TRUE_EXCEPTION);
        }
        objects = chunks.objects();
    } else {
        if (rotation == 180) {
            spans = mirrorSpans(spans, bounds, dev->src_width, dev->src_height);
            idl_rotate_rect(rotation, dev->src_width, dev->src_height, bounds);
        }
        objects = storeRuns(ctx, head, bounds, spans);
    }
    if (objects < 0)
        return IDL_FAIL(POSTLOG_TRUE_EXCEPTION);
    if (!(head[2] & 0x01))
        checkColorObject(ctx, dev);
    return objects;
}

// ---- page start ----

bool idl_nup_on(const QIJLDATA* page) {
    // OFF is 1; 0 is a record that never named it.
    return page->NUPPARAM.NUP > 1;
}

int32_t idl_page_rotation(DRIVERCTX* ctx, const PAGEQIJL* geometry) {
    const QIJLDATA* page = ctx->job ? ctx->job->settings : nullptr;
    const GLOBALQIJL* job = ctx->qijl;
    if (!page || !job || !geometry)
        return 0;
    if (idl_nup_on(page)) {
        const BYTE layout = job->BOOKLET == 1 ? job->NUPLAYOUT : job->BOOKLAYOUT;
        return layout == 2 ? job->sheetRotation : geometry->rotation;
    }
    if (page->POSTERPRNTPARAM.POSTERPRINT == 0) {
        const bool sourceLandscape = geometry->SRCPAPERLENGTHDOT < geometry->SRCPAPERWIDTHDOT;
        const bool paperLandscape = geometry->pageLength < geometry->pageWidth;
        return sourceLandscape != paperLandscape ? 90 : 0;
    }
    return geometry->rotation;
}

int idlPageStart(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    IDL_INPUTS();
    BYTE rest[15];
    if (!readRest(ctx, rest, sizeof rest))
        return IDL_FAIL(POSTLOG_FALSE_EXCEPTION);
    const QIJLDATA* page = ctx->job ? ctx->job->settings : nullptr;
    const PAGEQIJL* geometry = ctx->logical_page ? ctx->logical_page->geometry : nullptr;
    const bool placed = page && (idl_nup_on(page) || page->POSTERPRNTPARAM.POSTERPRINT != 0);
    if (placed && geometry) {
        dispatch->rotation = idl_page_rotation(ctx, geometry);
        dev->src_width = geometry->SRCPAPERPRNWIDTHDOT;
        dev->src_height = geometry->SRCPAPERPRNLENGTHDOT;
    }
    BYTE* object = _sdl_alloc(ctx, 4);
    if (!object)
        return IDL_FAIL(POSTLOG_NULL_EXCEPTION);
    const BYTE resetClip[4] = {0x37, 0, 0, 0};
    std::memcpy(object, resetClip, sizeof resetClip);
    return 1;
}
