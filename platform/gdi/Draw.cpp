// The GDI drawing calls: each becomes engine objects and one DDI call on the target surface:
// the driver's hook when the surface declares it, else the engine's own Eng* drawing. A hook
// answering FALSE hands the call back to the engine (a stroke first retried with its curves
// flattened, then, for a geometric line, offered as the fill of its outline); DDI_ERROR fails
// the call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/core/export.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/PathWidener.h"

namespace platform::gdi {

EngFont* currentFont(Dc& dc);
std::shared_ptr<BitmapObject> createDib(const BITMAPINFO* info, void** bitsOut);
std::shared_ptr<BitmapObject> createDibFrom(const BITMAPINFO* info, const void* bits);
std::shared_ptr<BitmapObject> borrowDib(const BITMAPINFO* info, const void* bits);

namespace {

// ---- engine objects for one call ----

// The brush object of one call, held in place: a page draws thousands of shapes.
struct Brush {
    std::optional<EngBrush> b;
    BRUSHOBJ* bo() { return b ? &b->bo : nullptr; }
};

Brush solidBrush(const Target& t, COLORREF color, FLONG icm) {
    Brush r;
    r.b.emplace();
    r.b->bo.flColorType = icm;
    EngSurface* s = surfaceOf(t.so);
    uint32_t bgr = bgrFromColorRef(color);
    r.b->bgr = bgr;
    r.b->target = t.so;
    const EngPalette& pal = s->palette;
    if (!pal.indexed()) {
        r.b->bo.iSolidColor = pal.fromBgr(bgr);
        return r;
    }
    ULONG idx = pal.nearest(bgr);
    if ((pal.colors[idx] & 0xFFFFFF) == bgr) {
        r.b->bo.iSolidColor = idx;
        return r;
    }
    // A colour the device has not: the driver says whether the engine halftones it.
    ULONG dither = DCR_SOLID;
    if (auto fn = t.device ? t.device->drv<PFN_DrvDitherColor>(INDEX_DrvDitherColor) : nullptr) {
        ULONG cells[64] = {};
        dither = fn(t.device->pdev, DM_DEFAULT, color, cells);
    }
    if (dither == DCR_HALFTONE && s->halftone) {
        // The engine paints the dither itself; a driver asking for the brush gets the cell.
        r.b->bo.iSolidColor = 0xFFFFFFFF;
        LONG n = 2 + LONG(s->htPatternSize / 2) * 2;
        HSURF h = createBitmapSurface(SIZEL{n, n}, 0, s->so.iBitmapFormat, BMF_TOPDOWN, nullptr);
        if (EngSurface* cell = lookupSurface(h)) {
            cell->palette = s->palette;
            for (LONG y = 0; y < n; ++y)
                for (LONG x = 0; x < n; ++x)
                    writePixel(&cell->so, x, y, deviceValue(*s, bgr, x, y));
            r.b->pattern = std::shared_ptr<EngSurface>(
                cell, [](EngSurface* c) { EngDeleteSurface(c->so.hsurf); });
            r.b->patternXlate = makeXlate(s->palette, s->palette);
        }
        return r;
    }
    r.b->bo.iSolidColor = idx;
    return r;
}

Brush logicalBrush(const Target& t, COLORREF bkColor, const BrushObject& lb, FLONG icm) {
    if (lb.style == BS_SOLID)
        return solidBrush(t, lb.color, icm);
    Brush r;
    r.b.emplace();
    r.b->bo.flColorType = icm;
    r.b->solid = false;
    r.b->bo.iSolidColor = 0xFFFFFFFF;
    r.b->target = t.so;
    r.b->bgr = bgrFromColorRef(lb.color);
    r.b->background = bgrFromColorRef(bkColor);
    EngSurface* s = surfaceOf(t.so);
    if (lb.style == BS_HATCHED) {
        r.b->hatch = lb.hatch;
        r.b->pattern = hatchSurface(lb.hatch);
        EngPalette src{0x4C415050, PAL_INDEXED, {r.b->bgr, r.b->background}};
        r.b->patternXlate = makeXlate(src, s->palette);
    } else if (lb.pattern && lb.pattern->surface) {
        auto* ps = lb.pattern->surface.get();
        r.b->pattern = std::shared_ptr<EngSurface>(ps, [](EngSurface*) {});
        r.b->patternXlate = makeXlate(ps->palette, s->palette);
    }
    return r;
}

// A pen's style array for one call, held in place: ExtCreatePen takes at most 16 entries, and
// the styles of its own have six at most.
struct LineStyles {
    static constexpr size_t kMost = 16;
    FLOAT_LONG entries[kMost];
    size_t count = 0;
    void push_back(FLOAT_LONG f) {
        if (count < kMost)
            entries[count++] = f;
    }
};

LINEATTRS lineAttrs(const PenObject& pen, LineStyles& styles, int resolution) {
    LINEATTRS la{};
    UINT kind = pen.style & PS_STYLE_MASK;
    bool geometric = (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC || pen.width > 1;
    if (geometric) {
        la.fl |= LA_GEOMETRIC;
        la.elWidth.e = static_cast<FLOATL>(std::max<LONG>(pen.width, 1));
        UINT join = pen.style & PS_JOIN_MASK, cap = pen.style & PS_ENDCAP_MASK;
        la.iJoin = join == PS_JOIN_BEVEL   ? JOIN_BEVEL
                   : join == PS_JOIN_MITER ? JOIN_MITER
                                           : JOIN_ROUND;
        la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE
                     : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT
                                             : ENDCAP_ROUND;
        la.eMiterLimit = 10;
    } else {
        la.elWidth.l = 1;
        la.eMiterLimit = 10;
    }
    static const LONG dash[] = {6, 2}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1},
                      dashDotDot[] = {3, 1, 1, 1, 1, 1};
    const LONG* pat = nullptr;
    size_t n = 0;
    switch (kind) {
        case PS_DASH:
            pat = dash, n = 2;
            break;
        case PS_DOT:
            pat = dot, n = 2;
            break;
        case PS_DASHDOT:
            pat = dashDot, n = 4;
            break;
        case PS_DASHDOTDOT:
            pat = dashDotDot, n = 6;
            break;
        default:
            break;
    }
    styles.count = 0;
    if (kind == PS_USERSTYLE)
        for (DWORD v : pen.userStyle) {
            FLOAT_LONG f;
            if (geometric)
                f.e = static_cast<FLOATL>(v);
            else
                f.l = static_cast<LONG>(v);
            styles.push_back(f);
        }
    for (size_t i = 0; i < n; ++i) {
        FLOAT_LONG f;
        if (geometric)
            f.e = static_cast<FLOATL>(pat[i] * std::max<LONG>(pen.width, 1));
        else
            f.l = pat[i];
        styles.push_back(f);
    }
    (void)resolution;
    if (styles.count) {
        la.fl |= LA_STYLED;
        la.cstyle = static_cast<ULONG>(styles.count);
        la.pstyle = styles.entries;
    }
    if (kind == PS_ALTERNATE)
        la.fl |= LA_ALTERNATE;
    return la;
}

std::unique_ptr<EngClip> clipFor(const Target& t, const std::optional<Region>& clip, ULONG uniq) {
    RECTL whole{0, 0, t.so->sizlBitmap.cx, t.so->sizlBitmap.cy};
    if (!clip)
        return makeClip(nullptr, whole, 0);
    Region r = *clip;
    r.offset(-t.offset.x, -t.offset.y);
    // A band sees its own part of the clip; the band's position makes another region.
    return makeClip(&r, whole, uniq ? uniq + ULONG(t.offset.y) * 7919u : 0);
}

// A T kept per thread from call to call for its lists. A call made while the thread's one is
// held (a driver drawing again from inside a DDI call) gets one of its own. Tag keeps the
// kept objects of different uses apart.
template <typename T, typename Tag>
class ThreadKept {
  public:
    ThreadKept() {
        thread_local Slot slot QIVS_INITIAL_EXEC_TLS;
        if (slot.inUse) {
            own_ = std::make_unique<T>();
            value_ = own_.get();
        } else {
            slot_ = &slot;
            slot.inUse = true;
            value_ = &slot.value;
        }
    }
    ~ThreadKept() {
        if (slot_)
            slot_->inUse = false;
    }
    ThreadKept(const ThreadKept&) = delete;
    ThreadKept& operator=(const ThreadKept&) = delete;
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

  private:
    struct Slot {
        T value;
        bool inUse = false;
    };
    Slot* slot_ = nullptr;
    std::unique_ptr<T> own_;
    T* value_ = nullptr;
};

// The clip object of a shape. An unclipped shape, the common one, uses a trivial clip kept
// from call to call; a clipped one gets its own.
class ShapeClip {
  public:
    ShapeClip(const Target& t, const std::optional<Region>& clip, ULONG uniq) {
        if (clip) {
            own_ = clipFor(t, clip, uniq);
            co_ = &own_->co;
            return;
        }
        kept_.emplace();
        resetClip(**kept_, nullptr, RECTL{0, 0, t.so->sizlBitmap.cx, t.so->sizlBitmap.cy}, 0);
        co_ = &(*kept_)->co;
    }
    CLIPOBJ* co() const { return co_; }

  private:
    std::optional<ThreadKept<EngClip, ShapeClip>> kept_;
    std::unique_ptr<EngClip> own_;
    CLIPOBJ* co_ = nullptr;
};

std::unique_ptr<EngPath> offsetPath(const EngPath& src, POINTL off) {
    auto p = newPath();
    p->figures = src.figures;
    for (PathFigure& f : p->figures)
        for (POINTFIX& q : f.points) {
            q.x -= off.x * 16;
            q.y -= off.y * 16;
        }
    p->update();
    return p;
}

bool hooked(const Target& t, FLONG hook) {
    EngSurface* s = surfaceOf(t.so);
    return s && t.device && (s->hooks & hook);
}

// ---- the DDI calls ----

// A geometric line the device would not stroke goes to it as the fill of its widened outline
// (winding, the line's brush and mix). FALSE: the device refused that too.
ULONG fillWidened(const Target& t, EngPath& path, CLIPOBJ* co, XFORMOBJ* xo, BRUSHOBJ* bo,
                  POINTL org, const LINEATTRS& la, MIX mix) {
    if (!(la.fl & LA_GEOMETRIC) || !hooked(t, HOOK_FILLPATH))
        return FALSE;
    auto fn = t.device->drv<PFN_DrvFillPath>(INDEX_DrvFillPath);
    if (!fn)
        return FALSE;
    // One widener and outline a thread, kept from line to line for their lists.
    struct Widening {
        PathWidener widener;
        EngPath outline;
    };
    ThreadKept<Widening, Widening> k;
    k->widener.setStyleOf(la, xo);
    if (!k->widener.widen(path, k->outline))
        return FALSE;
    if (k->outline.figures.empty())
        return TRUE;
    return static_cast<ULONG>(fn(t.so, &k->outline.po, co, bo, &org, mix, FP_WINDINGMODE));
}

bool strokePath(const Target& t, EngPath& path, CLIPOBJ* co, BRUSHOBJ* bo, LINEATTRS* la, MIX mix) {
    EngXform xf;
    POINTL org{0, 0};
    if (hooked(t, HOOK_STROKEPATH))
        if (auto fn = t.device->drv<PFN_DrvStrokePath>(INDEX_DrvStrokePath)) {
            ULONG r = static_cast<ULONG>(fn(t.so, &path.po, co, &xf.xo, bo, &org, la, mix));
            if (r == DDI_ERROR)
                return false;
            if (r)
                return true;
            if (path.po.fl & PO_BEZIERS) {
                auto flat = flattened(path);
                r = static_cast<ULONG>(fn(t.so, &flat->po, co, &xf.xo, bo, &org, la, mix));
                if (r == DDI_ERROR)
                    return false;
                if (r)
                    return true;
            }
            if (la && (r = fillWidened(t, path, co, &xf.xo, bo, org, *la, mix)) != FALSE)
                return r != DDI_ERROR;
        }
    return EngStrokePath(t.so, &path.po, co, &xf.xo, bo, &org, la, mix);
}

bool fillPath(const Target& t, EngPath& path, CLIPOBJ* co, BRUSHOBJ* bo, POINTL org, MIX mix,
              FLONG opts) {
    if (hooked(t, HOOK_FILLPATH))
        if (auto fn = t.device->drv<PFN_DrvFillPath>(INDEX_DrvFillPath)) {
            ULONG r = static_cast<ULONG>(fn(t.so, &path.po, co, bo, &org, mix, opts));
            if (r == DDI_ERROR)
                return false;
            if (r)
                return true;
        }
    return EngFillPath(t.so, &path.po, co, bo, &org, mix, opts);
}

bool strokeAndFillPath(const Target& t, EngPath& path, CLIPOBJ* co, BRUSHOBJ* pen, LINEATTRS* la,
                       BRUSHOBJ* fill, POINTL org, MIX mix, FLONG opts) {
    EngXform xf;
    if (hooked(t, HOOK_STROKEANDFILLPATH))
        if (auto fn = t.device->drv<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)) {
            ULONG r =
                static_cast<ULONG>(fn(t.so, &path.po, co, &xf.xo, pen, la, fill, &org, mix, opts));
            if (r == DDI_ERROR)
                return false;
            if (r)
                return true;
        }
    return fillPath(t, path, co, fill, org, mix, opts) && strokePath(t, path, co, pen, la, mix);
}

bool bitBlt(const Target& t, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, RECTL dst,
            POINTL* srcOrg, POINTL* maskOrg, BRUSHOBJ* bo, POINTL brushOrg, ROP4 rop) {
    if (hooked(t, HOOK_BITBLT))
        if (auto fn = t.device->drv<PFN_DrvBitBlt>(INDEX_DrvBitBlt)) {
            BOOL r = fn(t.so, src, mask, co, xlo, &dst, srcOrg, maskOrg, bo, &brushOrg, rop);
            if (static_cast<ULONG>(r) == DDI_ERROR)
                return false;
            if (r)
                return true;
        }
    return EngBitBlt(t.so, src, mask, co, xlo, &dst, srcOrg, maskOrg, bo, &brushOrg, rop);
}

bool stretchBlt(const Target& t, SURFOBJ* src, CLIPOBJ* co, XLATEOBJ* xlo, RECTL dst, RECTL srcR,
                ULONG mode, DWORD rop) {
    COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    POINTL ht{0, 0};
    bool plain = rop == 0xCCCC;
    if (plain && hooked(t, HOOK_STRETCHBLT))
        if (auto fn = t.device->drv<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)) {
            BOOL r = fn(t.so, src, nullptr, co, xlo, &ca, &ht, &dst, &srcR, nullptr, mode);
            if (static_cast<ULONG>(r) == DDI_ERROR)
                return false;
            if (r)
                return true;
        }
    if (!plain && hooked(t, HOOK_STRETCHBLTROP))
        if (auto fn = t.device->drv<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)) {
            BOOL r =
                fn(t.so, src, nullptr, co, xlo, &ca, &ht, &dst, &srcR, nullptr, mode, nullptr, rop);
            if (static_cast<ULONG>(r) == DDI_ERROR)
                return false;
            if (r)
                return true;
        }
    return EngStretchBltROP(t.so, src, nullptr, co, xlo, &ca, &ht, &dst, &srcR, nullptr, mode,
                            nullptr, rop);
}

bool textOut(const Target& t, STROBJ* str, FONTOBJ* fo, CLIPOBJ* co, RECTL* extra, RECTL* opaque,
             BRUSHOBJ* fore, BRUSHOBJ* back, MIX mix) {
    POINTL org{0, 0};
    if (hooked(t, HOOK_TEXTOUT))
        if (auto fn = t.device->drv<PFN_DrvTextOut>(INDEX_DrvTextOut)) {
            BOOL r = fn(t.so, str, fo, co, extra, opaque, fore, back, &org, mix);
            if (static_cast<ULONG>(r) == DDI_ERROR)
                return false;
            if (r)
                return true;
        }
    return EngTextOut(t.so, str, fo, co, extra, opaque, fore, back, &org, mix);
}

// Underline and strike-out of a horizontal run, from the face's metrics, as the extra
// rectangles of the text call; the list ends with an empty rectangle.
std::vector<RECTL> extraRects(EngFont& font, const EngString& str, POINTL baseline) {
    std::vector<RECTL> out;
    if (font.angle != 0 || str.glyphs.empty())
        return out;
    const IFIMETRICS* ifi = font.ifiMetrics();
    double s = font.emPixels / ifi->fwdUnitsPerEm;
    LONG right = str.so.rclBkGround.right;
    auto bar = [&](FWORD position, FWORD size) {
        LONG h = std::max<LONG>(1, LONG(std::lround(size * s)));
        LONG top = baseline.y - LONG(std::lround(position * s)) - h / 2;
        out.push_back(RECTL{baseline.x, top, right, top + h});
    };
    if (font.logFont.lfUnderline)
        bar(ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize);
    if (font.logFont.lfStrikeOut)
        bar(ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize);
    if (!out.empty())
        out.push_back(RECTL{0, 0, 0, 0});
    return out;
}

// ---- shapes ----

// 28.4 fixed point holds coordinates of 27 bits and a sign; Windows refuses the others with
// ERROR_INVALID_PARAMETER.
constexpr int64_t kFixMin = std::numeric_limits<FIX>::min() / 16;
constexpr int64_t kFixMax = std::numeric_limits<FIX>::max() / 16;

bool fixable(int64_t v) {
    return v >= kFixMin && v <= kFixMax;
}
// A value already in 28.4.
bool fitsFix(int64_t v) {
    return v >= std::numeric_limits<FIX>::min() && v <= std::numeric_limits<FIX>::max();
}
bool fixable(const POINT& p) {
    return fixable(p.x) && fixable(p.y);
}
// A plain loop: every line and curve a page draws checks its points here.
bool fixable(const POINT* pts, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!fixable(pts[i]))
            return false;
    return true;
}

// A device point in 28.4; the caller checked that it is fixable.
POINTFIX fix(int64_t x, int64_t y) {
    return POINTFIX{static_cast<FIX>(x * 16), static_cast<FIX>(y * 16)};
}
POINTFIX fix(const POINT& p) {
    return fix(p.x, p.y);
}

BOOL invalidCoordinates() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// What a shape's drawing takes from the DC at the time of the call. The pen and brush are the
// DC's, held by the DC while the shape is drawn at once and by a kept drawing for the bands.
struct ShapeState {
    const PenObject* pen = nullptr;
    const BrushObject* brush = nullptr;
    bool stroke = false, fill = false;
    int rop2 = R2_COPYPEN, fillMode = ALTERNATE, bkMode = OPAQUE;
    ULONG clipUniq = 0;
    COLORREF bk = 0;
    FLONG icm = 0;
    int resolution = 96;
    POINT brushOrg{0, 0};
};

// Paints the path (in device coordinates) on one target; clip is the DC's clip of the call.
bool paintShape(const Target& t, EngPath& devicePath, const std::optional<Region>& clip,
                const ShapeState& s) {
    // A band sees the path moved by its origin; drawn whole, the path is used as it is.
    std::unique_ptr<EngPath> moved;
    if (t.offset.x || t.offset.y)
        moved = offsetPath(devicePath, t.offset);
    EngPath& p = moved ? *moved : devicePath;
    const ShapeClip co(t, clip, s.clipUniq);
    MIX mix = static_cast<MIX>(s.rop2) |
              (static_cast<MIX>(s.bkMode == TRANSPARENT ? R2_NOP : s.rop2) << 8);
    FLONG opts = s.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    POINTL org{s.brushOrg.x - t.offset.x, s.brushOrg.y - t.offset.y};
    // Only what the call paints is made, where it stays: a brush object is not small.
    if (!s.stroke) {
        Brush fillBrush = logicalBrush(t, s.bk, *s.brush, s.icm);
        return fillPath(t, p, co.co(), fillBrush.bo(), org, mix, opts);
    }
    LineStyles styles;
    LINEATTRS la = lineAttrs(*s.pen, styles, s.resolution);
    Brush penBrush = solidBrush(t, s.pen->color, s.icm);
    if (!s.fill)
        return strokePath(t, p, co.co(), penBrush.bo(), &la, mix);
    Brush fillBrush = logicalBrush(t, s.bk, *s.brush, s.icm);
    return strokeAndFillPath(t, p, co.co(), penBrush.bo(), &la, fillBrush.bo(), org, mix, opts);
}

// Draws a path in device coordinates with the DC's pen and/or brush. Drawn at once (no
// bands), the call uses the DC's clip and the path in place; a banded page keeps copies.
bool drawShape(Dc& dc, EngPath& path, bool stroke, bool fill) {
    ShapeState s;
    s.pen = dc.pen.get();
    s.brush = dc.brush.get();
    s.stroke = stroke && !(s.pen && (s.pen->style & PS_STYLE_MASK) == PS_NULL);
    s.fill = fill && !(s.brush && s.brush->style == BS_NULL);
    if (!s.stroke && !s.fill)
        return true;
    s.rop2 = dc.rop2;
    s.fillMode = dc.fillMode;
    s.bkMode = dc.bkMode;
    s.clipUniq = dc.clipUniq;
    s.bk = dc.bkColor;
    s.icm = brushIcmFlags(dc);
    s.resolution = dc.printer ? static_cast<int>(dc.device->gdiInfo.ulLogPixelsX) : 96;
    s.brushOrg = dc.brushOrg;
    Target now;
    switch (drawPlace(dc, now)) {
        case DrawPlace::kNow:
            return paintShape(now, path, dc.clip, s);
        case DrawPlace::kKept:
            // The kept drawing holds the pen and brush that s points to.
            dc.pageOps.push_back(
                [copy = std::make_shared<EngPath>(path), clip = dc.clip, s, pen = dc.pen,
                 brush = dc.brush](const Target& t) { return paintShape(t, *copy, clip, s); });
            return true;
        case DrawPlace::kFailed:
            break;
    }
    return false;
}

// Points in 28.4. The few of a line, a rectangle or a curve lie on the stack, the many of a
// long polyline on the heap.
class FixPoints {
  public:
    FixPoints(const POINT* pts, size_t n) {
        if (n > std::size(few_)) {
            many_.resize(n);
            data_ = many_.data();
        }
        std::transform(pts, pts + n, data_, [](const POINT& p) { return fix(p); });
    }
    FixPoints(const FixPoints&) = delete;
    FixPoints& operator=(const FixPoints&) = delete;
    const POINTFIX* data() const { return data_; }

  private:
    POINTFIX few_[16];
    std::vector<POINTFIX> many_;
    POINTFIX* data_ = few_;
};

// The one-figure path of a shape a call draws, kept from call to call with its lists: a page
// draws thousands of lines and rectangles of a few points each. A call made while another
// holds it (a driver drawing from inside a DDI call) gets a path of its own.
class ShapePath {
  public:
    // The figure of the points (each fixable), from the first, as moveTo, lineTo or bezierTo
    // and close would build it. A figure of lines is counted as its points lie, start first,
    // without a walk.
    EngPath& figure(const POINT* pts, size_t n, bool bezier, bool close) {
        EngPath& p = *path_;
        if (p.figures.size() != 1 || p.figures[0].points.capacity() > kKeptPoints)
            p.figures.assign(1, PathFigure{});
        PathFigure& f = p.figures[0];
        f.closed = close;
        const size_t rest = bezier ? (n - 1) - (n - 1) % 3 : n - 1;
        // The points go into the last shape's list in 28.4 as they are read: a page's lines
        // are all the same size, and a copy of their own cost a line more than its points.
        if (f.points.size() != 1 + rest)
            f.points.resize(1 + rest);
        POINTFIX* fixed = f.points.data();
        for (size_t i = 0; i < 1 + rest; ++i)
            fixed[i] = fix(pts[i]);
        f.runs.resize(rest ? 1 : 0);
        if (rest)
            f.runs[0] = PathFigure::Run{bezier, 1 + rest};
        if (bezier) {
            p.update();
        } else {
            p.counts = EngPath::Counts{};
            if (rest == 1)
                p.countBuiltFew<2>(fixed);
            else if (rest == 3)
                p.countBuiltFew<4>(fixed);
            else
                p.countBuiltLines(fixed, 1 + rest);
        }
        return p;
    }

  private:
    static constexpr size_t kKeptPoints = 4096;
    ThreadKept<EngPath, ShapePath> path_;
};

// The figure of points the caller found fixable, in shape.
EngPath& fixedPolyPath(ShapePath& shape, const POINT* pts, size_t n, bool close, bool bezier) {
    return shape.figure(pts, n, bezier, close);
}

// The figure of the points in shape; null when one lies outside what 28.4 holds.
EngPath* polyPath(ShapePath& shape, const POINT* pts, size_t n, bool close, bool bezier) {
    if (!fixable(pts, n))
        return nullptr;
    return &fixedPolyPath(shape, pts, n, close, bezier);
}

// In a path bracket the figure is added to the DC's path; otherwise it is drawn.
bool addOrDraw(Dc& dc, EngPath* figure, bool stroke, bool fill) {
    if (!figure)
        return invalidCoordinates();
    if (dc.inPath) {
        for (const PathFigure& f : figure->figures)
            dc.path->addFigure(f);
        return true;
    }
    return drawShape(dc, *figure, stroke, fill);
}

// ---- bitmaps of a call ----

struct Source {
    std::shared_ptr<BitmapObject> bitmap;
    SURFOBJ* so = nullptr;
};

std::unique_ptr<EngXlate> xlateTo(const Target& t, const EngPalette& src, FLONG icm) {
    EngSurface* s = surfaceOf(t.so);
    return makeXlate(src, s->palette, icm);
}

}  // namespace

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

QIVS_PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->cur;
    if (dc->inPath && !fixable(POINT{x, y}))
        return invalidCoordinates();
    dc->cur = POINT{x, y};
    if (dc->inPath)
        dc->path->moveTo(fix(x, y));
    return TRUE;
}

QIVS_PLATFORM_API BOOL LineTo(HDC hdc, int x, int y) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    POINT pts[2] = {dc->cur, {x, y}};
    if (!fixable(pts, 2))
        return invalidCoordinates();
    dc->cur = pts[1];
    if (dc->inPath) {
        POINTFIX p = fix(x, y);
        if (dc->path->figures.empty())
            dc->path->moveTo(fix(pts[0]));
        dc->path->lineTo(&p, 1);
        return TRUE;
    }
    ShapePath shape;
    return drawShape(*dc, fixedPolyPath(shape, pts, 2, false, false), true, false);
}

QIVS_PLATFORM_API BOOL Polyline(HDC hdc, const POINT* points, int count) {
    Dc* dc = dcOf(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    ShapePath shape;
    return addOrDraw(*dc, polyPath(shape, points, size_t(count), false, false), true, false);
}

QIVS_PLATFORM_API BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    Dc* dc = dcOf(hdc);
    if (!dc || !points || !count)
        return FALSE;
    if (!fixable(dc->cur) || !fixable(points, count))
        return invalidCoordinates();
    const POINT from = dc->cur;
    dc->cur = points[count - 1];
    if (dc->inPath) {
        if (dc->path->figures.empty())
            dc->path->moveTo(fix(from));
        const FixPoints f(points, count);
        dc->path->lineTo(f.data(), count);
        return TRUE;
    }
    std::vector<POINT> pts{from};
    pts.insert(pts.end(), points, points + count);
    ShapePath shape;
    return drawShape(*dc, fixedPolyPath(shape, pts.data(), pts.size(), false, false), true, false);
}

QIVS_PLATFORM_API BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
    Dc* dc = dcOf(hdc);
    if (!dc || !points || count < 4 || (count - 1) % 3)
        return FALSE;
    ShapePath shape;
    return addOrDraw(*dc, polyPath(shape, points, count, false, true), true, false);
}

QIVS_PLATFORM_API BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
    Dc* dc = dcOf(hdc);
    if (!dc || !points || count == 0 || count % 3)
        return FALSE;
    if (!fixable(dc->cur) || !fixable(points, count))
        return invalidCoordinates();
    const POINT from = dc->cur;
    dc->cur = points[count - 1];
    if (dc->inPath) {
        if (dc->path->figures.empty() || !dc->path->hasOpenFigure())
            dc->path->moveTo(fix(from));
        const FixPoints f(points, count);
        dc->path->bezierTo(f.data(), count);
        return TRUE;
    }
    std::vector<POINT> pts{from};
    pts.insert(pts.end(), points, points + count);
    ShapePath shape;
    return drawShape(*dc, fixedPolyPath(shape, pts.data(), pts.size(), false, true), true, false);
}

QIVS_PLATFORM_API BOOL Polygon(HDC hdc, const POINT* points, int count) {
    Dc* dc = dcOf(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    ShapePath shape;
    return addOrDraw(*dc, polyPath(shape, points, size_t(count), true, false), true, true);
}

QIVS_PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (!fixable(left) || !fixable(top) || !fixable(right) || !fixable(bottom))
        return invalidCoordinates();
    // The outline runs on the rectangle's last pixels: right and bottom are excluded.
    POINT pts[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    ShapePath shape;
    return addOrDraw(*dc, polyPath(shape, pts, 4, true, false), true, true);
}

QIVS_PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    if (!fixable(left) || !fixable(top) || !fixable(right) || !fixable(bottom))
        return invalidCoordinates();
    double cx = (double(left) + right - 1) / 2.0, cy = (double(top) + bottom - 1) / 2.0;
    double rx = (double(right) - left - 1) / 2.0, ry = (double(bottom) - top - 1) / 2.0;
    const double k = 0.5522847498;
    auto p = newPath();
    auto f = [](double x, double y) { return POINTFIX{toFix(x), toFix(y)}; };
    p->moveTo(f(cx + rx, cy));
    POINTFIX c[12] = {f(cx + rx, cy + k * ry), f(cx + k * rx, cy + ry), f(cx, cy + ry),
                      f(cx - k * rx, cy + ry), f(cx - rx, cy + k * ry), f(cx - rx, cy),
                      f(cx - rx, cy - k * ry), f(cx - k * rx, cy - ry), f(cx, cy - ry),
                      f(cx + k * rx, cy - ry), f(cx + rx, cy - k * ry), f(cx + rx, cy)};
    p->bezierTo(c, 12);
    p->close();
    return addOrDraw(*dc, p.get(), true, true);
}

QIVS_PLATFORM_API BOOL BeginPath(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    dc->path = dc->sparePath ? std::move(dc->sparePath) : newPath();
    dc->inPath = true;
    return TRUE;
}

QIVS_PLATFORM_API BOOL EndPath(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->inPath) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    dc->inPath = false;
    return TRUE;
}

QIVS_PLATFORM_API BOOL AbortPath(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    dc->inPath = false;
    dc->path.reset();
    return TRUE;
}

QIVS_PLATFORM_API BOOL CloseFigure(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc || !dc->inPath || !dc->path->hasOpenFigure())
        return FALSE;
    dc->path->close();
    return TRUE;
}

// Keeps a used path for the DC's next bracket, unless its lists grew large.
static void keepSparePath(Dc& dc, std::unique_ptr<EngPath> used) {
    constexpr size_t kKeptFigures = 256;
    if (used->figures.capacity() > kKeptFigures)
        return;
    used->clear();
    dc.sparePath = std::move(used);
}

static BOOL paintPath(HDC hdc, bool stroke, bool fill) {
    Dc* dc = dcOf(hdc);
    if (!dc || dc->inPath || !dc->path) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    std::unique_ptr<EngPath> p = std::move(dc->path);
    // Filling closes every open figure.
    if (fill)
        for (PathFigure& f : p->figures)
            f.closed = true;
    const bool drawn = drawShape(*dc, *p, stroke, fill);
    keepSparePath(*dc, std::move(p));
    return drawn;
}

QIVS_PLATFORM_API BOOL FillPath(HDC hdc) {
    return paintPath(hdc, false, true);
}
QIVS_PLATFORM_API BOOL StrokePath(HDC hdc) {
    return paintPath(hdc, true, false);
}
QIVS_PLATFORM_API BOOL StrokeAndFillPath(HDC hdc) {
    return paintPath(hdc, true, true);
}

QIVS_PLATFORM_API int GetPath(HDC hdc, LPPOINT points, LPBYTE types, int count) {
    Dc* dc = dcOf(hdc);
    if (!dc || dc->inPath || !dc->path) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return -1;
    }
    std::vector<POINT> pts;
    std::vector<BYTE> ty;
    auto px = [](const POINTFIX& p) { return POINT{(p.x + 8) >> 4, (p.y + 8) >> 4}; };
    for (const PathFigure& f : dc->path->figures) {
        pts.push_back(px(f.start()));
        ty.push_back(PT_MOVETO);
        for (size_t r = 0; r < f.runs.size(); ++r)
            for (const POINTFIX& p : f.pointsOf(r)) {
                pts.push_back(px(p));
                ty.push_back(f.runs[r].bezier ? PT_BEZIERTO : PT_LINETO);
            }
        if (f.closed)
            ty.back() |= PT_CLOSEFIGURE;
    }
    int n = static_cast<int>(pts.size());
    if (count == 0)
        return n;
    if (count < n || !points || !types) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::copy(pts.begin(), pts.end(), points);
    std::copy(ty.begin(), ty.end(), types);
    return n;
}

// ---- text ----

}  // extern "C"

namespace {

// Where a run's first glyph stands, and where the current position goes after it.
struct TextPlacement {
    POINTL base{};
    std::optional<POINT> next;
};

LONG runWidth(EngFont& font, const std::vector<ULONG>& codes, bool glyphIndexes,
              const std::vector<INT>& advances) {
    const int64_t width = font.runAdvance(codes, glyphIndexes, advances);
    return static_cast<LONG>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

// The text alignment of the DC: the reference point (or the current position with
// TA_UPDATECP) is the run's left end, right end or middle on the baseline, top or bottom; the
// current position then moves to the run's other end (not for centred text).
TextPlacement placeText(const Dc& dc, EngFont& font, POINT ref, const std::vector<ULONG>& codes,
                        bool glyphIndexes, const std::vector<INT>& advances) {
    const UINT align = dc.textAlign;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    if (updateCp)
        ref = dc.cur;
    const double c = std::cos(font.angle), sn = std::sin(font.angle);
    const UINT vert = align & TA_BASELINE;
    const double down = vert == TA_TOP      ? font.metrics.ascent
                        : vert == TA_BOTTOM ? -font.metrics.descent
                                            : 0;
    const UINT horizontal = align & TA_CENTER;
    // Left-aligned text that leaves the current position alone has no use for its width.
    const bool needsWidth = horizontal != TA_LEFT || updateCp;
    const double width = needsWidth ? runWidth(font, codes, glyphIndexes, advances) : 0;
    const double along = horizontal == TA_CENTER ? -width / 2 : horizontal == TA_RIGHT ? -width : 0;
    TextPlacement out;
    out.base = POINTL{LONG(std::lround(ref.x + down * sn + along * c)),
                      LONG(std::lround(ref.y + down * c - along * sn))};
    if (updateCp && horizontal != TA_CENTER) {
        const double moved = horizontal == TA_RIGHT ? -width : width;
        out.next =
            POINT{LONG(std::lround(ref.x + moved * c)), LONG(std::lround(ref.y - moved * sn))};
    }
    return out;
}

}  // namespace

extern "C" {

// Draws the run with its first glyph at base, or adds its outlines to the path bracket.
namespace {

// What a text call draws on a target, its lists and clip pointed to: the call's own while it
// draws at once, the kept drawing's copies while a band draws it.
struct TextRun {
    const std::vector<ULONG>* codes = nullptr;
    const std::vector<INT>* advances = nullptr;
    const std::optional<Region>* clip = nullptr;
    POINTL base{0, 0};
    bool glyphIndexes = false;
    COLORREF fore = 0, back = 0;
    FLONG icm = 0;
    bool opaque = false;
    std::optional<RECTL> opaqueRect;
    ULONG uniq = 0;
    int rop2 = R2_COPYPEN;
};

// The run laid out in str at the target's place and drawn there.
bool drawTextOn(const Target& t, EngFont& font, const TextRun& run, EngString& str) {
    POINTL b{run.base.x - t.offset.x, run.base.y - t.offset.y};
    layoutStringInto(str, font, *run.codes, run.glyphIndexes, b, *run.advances);
    ShapeClip clip(t, *run.clip, run.uniq);
    Brush fb = solidBrush(t, run.fore, run.icm), bb = solidBrush(t, run.back, run.icm);
    RECTL o = str.so.rclBkGround;
    if (run.opaqueRect)
        o = RECTL{run.opaqueRect->left - t.offset.x, run.opaqueRect->top - t.offset.y,
                  run.opaqueRect->right - t.offset.x, run.opaqueRect->bottom - t.offset.y};
    MIX mix = static_cast<MIX>(run.rop2) | (static_cast<MIX>(R2_COPYPEN) << 8);
    std::vector<RECTL> extra = extraRects(font, str, b);
    return textOut(t, &str.so, &font.fo, clip.co(), extra.empty() ? nullptr : extra.data(),
                   run.opaque ? &o : nullptr, fb.bo(), run.opaque ? bb.bo() : nullptr, mix);
}

}  // namespace

static BOOL drawTextRun(Dc* dc, EngFont* font, POINTL base, UINT options, const RECT* rect,
                        const std::vector<ULONG>& codes, bool glyphIndexes,
                        const std::vector<INT>& advances) {
    if (dc->inPath) {
        // Text in a path bracket adds the glyph outlines at their places, all or none; opaque
        // text first records its background box, as a closed rectangle of four points.
        auto s = layoutString(*font, codes, glyphIndexes, base, advances);
        std::vector<PathFigure> figures;
        bool inRange = true;
        if (dc->bkMode == OPAQUE || (options & ETO_OPAQUE)) {
            RECTL b = s->so.rclBkGround;
            if ((options & ETO_OPAQUE) && rect)
                b = RECTL{rect->left, rect->top, rect->right, rect->bottom};
            auto fix = [&](LONG x, LONG y) {
                inRange = inRange && fitsFix(int64_t(x) * 16) && fitsFix(int64_t(y) * 16);
                return POINTFIX{static_cast<FIX>(int64_t(x) * 16),
                                static_cast<FIX>(int64_t(y) * 16)};
            };
            PathFigure box;
            box.points = {fix(b.left, b.top), fix(b.right, b.top), fix(b.right, b.bottom),
                          fix(b.left, b.bottom)};
            box.runs.push_back({false, 4});
            box.closed = true;
            figures.push_back(std::move(box));
        }
        for (const GLYPHPOS& gp : s->glyphs) {
            GlyphEntry* e = font->glyph(gp.hg, FO_PATHOBJ);
            if (!e)
                continue;
            for (PathFigure f : e->path->figures) {
                auto shift = [&](POINTFIX& p) {
                    const int64_t x = p.x + int64_t(gp.ptl.x) * 16,
                                  y = p.y + int64_t(gp.ptl.y) * 16;
                    inRange = inRange && fitsFix(x) && fitsFix(y);
                    p = POINTFIX{static_cast<FIX>(x), static_cast<FIX>(y)};
                };
                for (POINTFIX& p : f.points)
                    shift(p);
                figures.push_back(std::move(f));
            }
        }
        if (!inRange)
            return invalidCoordinates();
        for (const PathFigure& f : figures)
            dc->path->addFigure(f);
        return TRUE;
    }
    TextRun run;
    run.codes = &codes;
    run.advances = &advances;
    run.clip = &dc->clip;
    run.base = base;
    run.glyphIndexes = glyphIndexes;
    run.fore = dc->textColor;
    run.back = dc->bkColor;
    run.icm = brushIcmFlags(*dc);
    run.opaque = dc->bkMode == OPAQUE || (options & ETO_OPAQUE);
    if ((options & ETO_OPAQUE) && rect)
        run.opaqueRect = RECTL{rect->left, rect->top, rect->right, rect->bottom};
    std::optional<Region> clipped;
    if ((options & ETO_CLIPPED) && rect) {
        RECTL r{rect->left, rect->top, rect->right, rect->bottom};
        clipped = dc->clip;
        if (clipped)
            clipped->intersect(r);
        else
            clipped = Region{{r}};
        run.clip = &clipped;
    }
    run.uniq = dc->clipUniq;
    run.rop2 = dc->rop2;
    Target now;
    switch (drawPlace(*dc, now)) {
        case DrawPlace::kNow: {
            ThreadKept<EngString, TextRun> laid;
            return drawTextOn(now, *font, run, *laid);
        }
        case DrawPlace::kKept:
            // The kept drawing owns what the run points to.
            dc->pageOps.push_back([run, keep = dc->font->realized, codes, advances,
                                   clip = *run.clip](const Target& t) mutable {
                run.codes = &codes;
                run.advances = &advances;
                run.clip = &clip;
                EngString laid;
                return drawTextOn(t, *keep, run, laid);
            });
            return true;
        case DrawPlace::kFailed:
            break;
    }
    return FALSE;
}

static BOOL textOutCodes(HDC hdc, int x, int y, UINT options, const RECT* rect,
                         std::vector<ULONG> codes, const INT* dx) {
    Dc* dc = dcOf(hdc);
    EngFont* font = dc ? currentFont(*dc) : nullptr;
    if (!font)
        return FALSE;
    bool glyphIndexes = (options & ETO_GLYPH_INDEX) != 0;
    std::vector<INT> advances;
    if (dx)
        advances.assign(dx, dx + codes.size());
    const TextPlacement at = placeText(*dc, *font, POINT{x, y}, codes, glyphIndexes, advances);
    const POINTL base = at.base;
    if (!drawTextRun(dc, font, base, options, rect, codes, glyphIndexes, advances))
        return FALSE;
    if (at.next)
        dc->cur = *at.next;
    return TRUE;
}

static std::vector<ULONG> wideCodes(LPCWSTR text, size_t n) {
    return std::vector<ULONG>(text, text + n);
}

static std::vector<ULONG> ansiCodes(LPCSTR text, int n) {
    if (n <= 0)
        return {};
    int w = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
    std::wstring s(w > 0 ? w : 0, L'\0');
    if (w > 0)
        MultiByteToWideChar(CP_ACP, 0, text, n, s.data(), w);
    return wideCodes(s.c_str(), s.size());
}

QIVS_PLATFORM_API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect,
                                   LPCWSTR text, UINT count, const INT* dx) {
    if (!text && count)
        return FALSE;
    return textOutCodes(hdc, x, y, options, rect, wideCodes(text, count), dx);
}

QIVS_PLATFORM_API BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect,
                                   LPCSTR text, UINT count, const INT* dx) {
    if (!text && count)
        return FALSE;
    if (options & ETO_GLYPH_INDEX) {
        // Glyph indexes come as 16-bit values, whatever the character width.
        std::vector<ULONG> codes;
        for (UINT i = 0; i < count; ++i) {
            WORD g;
            std::memcpy(&g, text + 2 * i, 2);
            codes.push_back(g);
        }
        return textOutCodes(hdc, x, y, options, rect, codes, dx);
    }
    return textOutCodes(hdc, x, y, options, rect, ansiCodes(text, int(count)), dx);
}

QIVS_PLATFORM_API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    if (count < 0 || (!text && count))
        return FALSE;
    return textOutCodes(hdc, x, y, 0, nullptr, wideCodes(text, size_t(count)), nullptr);
}

QIVS_PLATFORM_API BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    if (count < 0 || (!text && count))
        return FALSE;
    return textOutCodes(hdc, x, y, 0, nullptr, ansiCodes(text, count), nullptr);
}

QIVS_PLATFORM_API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    Dc* dc = dcOf(hdc);
    EngFont* font = dc ? currentFont(*dc) : nullptr;
    if (!font || !size || count < 0 || (!text && count))
        return FALSE;
    LONG w = 0;
    for (int i = 0; i < count; ++i)
        w += font->advance(font->glyphOf(static_cast<ULONG>(text[i])));
    *size = SIZE{w, font->metrics.height};
    return TRUE;
}

QIVS_PLATFORM_API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    std::vector<ULONG> codes = ansiCodes(text, count);
    std::wstring w;
    for (ULONG c : codes)
        w.push_back(static_cast<wchar_t>(c));
    return GetTextExtentPoint32W(hdc, w.c_str(), int(w.size()), size);
}

// ---- bitmaps ----

QIVS_PLATFORM_API BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    auto brush = dc->brush;
    auto clip = dc->clip;
    ULONG uniq = dc->clipUniq;
    POINT bo = dc->brushOrg;
    COLORREF bk = dc->bkColor;
    FLONG icm = brushIcmFlags(*dc);
    ULONG rop3 = (rop >> 16) & 0xFF;
    RECTL r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width),
            std::max(y, y + height)};
    return draw(*dc, [=](const Target& t) {
        auto co = clipFor(t, clip, uniq);
        Brush b = brush ? logicalBrush(t, bk, *brush, icm) : Brush{};
        RECTL d{r.left - t.offset.x, r.top - t.offset.y, r.right - t.offset.x,
                r.bottom - t.offset.y};
        return bitBlt(t, nullptr, nullptr, &co->co, nullptr, d, nullptr, nullptr, b.bo(),
                      POINTL{bo.x - t.offset.x, bo.y - t.offset.y}, rop3 | (rop3 << 8));
    });
}

static BOOL bltFromBitmap(Dc& dc, std::shared_ptr<BitmapObject> src, RECTL dst, RECTL srcRect,
                          DWORD rop, bool stretch) {
    if (!src || !src->surface)
        return FALSE;
    // A destination without area draws nothing.
    if (dst.left == dst.right || dst.top == dst.bottom)
        return TRUE;
    auto clip = dc.clip;
    ULONG uniq = dc.clipUniq;
    int mode = dc.stretchMode;
    auto brush = dc.brush;
    COLORREF bk = dc.bkColor;
    FLONG bicm = brushIcmFlags(dc), xicm = xlateIcmFlags(dc);
    ULONG rop3 = (rop >> 16) & 0xFF;
    return draw(dc, [=](const Target& t) {
        auto co = clipFor(t, clip, uniq);
        auto xlo = xlateTo(t, src->palette, xicm);
        RECTL d{dst.left - t.offset.x, dst.top - t.offset.y, dst.right - t.offset.x,
                dst.bottom - t.offset.y};
        SURFOBJ* so = &src->surface->so;
        bool sameSize = std::abs(d.right - d.left) == srcRect.right - srcRect.left &&
                        std::abs(d.bottom - d.top) == srcRect.bottom - srcRect.top;
        if (!stretch || sameSize) {
            POINTL from{srcRect.left, srcRect.top};
            if (rop3 == 0xCC && hooked(t, HOOK_COPYBITS))
                if (auto fn = t.device->drv<PFN_DrvCopyBits>(INDEX_DrvCopyBits)) {
                    BOOL r = fn(t.so, so, &co->co, &xlo->xo, &d, &from);
                    if (static_cast<ULONG>(r) == DDI_ERROR)
                        return false;
                    if (r)
                        return true;
                }
            Brush b = brush ? logicalBrush(t, bk, *brush, bicm) : Brush{};
            return bitBlt(t, so, nullptr, &co->co, &xlo->xo, d, &from, nullptr, b.bo(),
                          POINTL{0, 0}, rop3 | (rop3 << 8));
        }
        return stretchBlt(t, so, &co->co, &xlo->xo, d, srcRect, ULONG(mode), rop3 | (rop3 << 8));
    });
}

QIVS_PLATFORM_API BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSrc, int xSrc,
                              int ySrc, DWORD rop) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    ULONG rop3 = (rop >> 16) & 0xFF;
    if (((rop3 >> 2) & 0x33) == (rop3 & 0x33))
        return PatBlt(hdc, x, y, width, height, rop);
    Dc* src = dcOf(hdcSrc);
    if (!src || src->printer)
        return FALSE;
    return bltFromBitmap(*dc, src->bitmap, RECTL{x, y, x + width, y + height},
                         RECTL{xSrc, ySrc, xSrc + width, ySrc + height}, rop, false);
}

QIVS_PLATFORM_API BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSrc,
                                  int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop) {
    Dc* dc = dcOf(hdc);
    Dc* src = dcOf(hdcSrc);
    if (!dc || !src || src->printer || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    return bltFromBitmap(*dc, src->bitmap, RECTL{x, y, x + width, y + height},
                         RECTL{xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight}, rop, true);
}

QIVS_PLATFORM_API int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight,
                                    int xSrc, int ySrc, int srcWidth, int srcHeight,
                                    const void* bits, const BITMAPINFO* info, UINT usage,
                                    DWORD rop) {
    Dc* dc = dcOf(hdc);
    if (!dc || !bits || !info || usage != DIB_RGB_COLORS)
        return 0;
    // A picture drawn on the printer at once is read where the caller keeps it. It is copied
    // when a band keeps the call for later (the caller may change or free its bits) and on a
    // memory DC (the bits may be the target bitmap's own).
    const bool inPlace = dc->printer && drawsAtOnce(*dc);
    auto bm = inPlace ? borrowDib(info, bits) : createDibFrom(info, bits);
    if (!bm)
        return 0;
    // Source rows count from the DIB's bottom for a bottom-up DIB.
    LONG top = bm->topDown ? ySrc : bm->height - ySrc - srcHeight;
    RECTL src{xSrc, top, xSrc + srcWidth, top + srcHeight};
    if (!bltFromBitmap(*dc, bm, RECTL{xDest, yDest, xDest + destWidth, yDest + destHeight}, src,
                       rop, true))
        return 0;
    return srcHeight;
}

QIVS_PLATFORM_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height,
                                        int xSrc, int ySrc, UINT, UINT lines, const void* bits,
                                        const BITMAPINFO* info, UINT usage) {
    int r = StretchDIBits(hdc, xDest, yDest, int(width), int(height), xSrc, ySrc, int(width),
                          int(height), bits, info, usage, SRCCOPY);
    return r ? int(lines) : 0;
}

}  // extern "C"

// Drawing the engine composes itself: read the destination, compose, write it back. fn gets
// the page coordinates and the destination colour and answers whether to write its colour.
template <typename Compose>
static bool composeOn(const Target& t, const std::optional<Region>& clip, ULONG uniq,
                      const RECTL& area, const Compose& fn) {
    RECTL a{area.left - t.offset.x, area.top - t.offset.y, area.right - t.offset.x,
            area.bottom - t.offset.y};
    auto co = clipFor(t, clip, uniq);
    DeviceWindow w(t.so, a);
    SURFOBJ* so = w.target();
    if (!so)
        return false;
    Region r = clipRegion(&co->co, so);
    EngSurface* s = surfaceOf(so);
    if (s->windowed)
        r.intersect(s->window);
    r.intersect(a);
    for (const RECTL& c : r.rects)
        for (LONG y = c.top; y < c.bottom; ++y)
            for (LONG x = c.left; x < c.right; ++x) {
                uint32_t d = s->palette.toBgr(readPixel(so, x, y));
                uint32_t v;
                if (fn(x + t.offset.x, y + t.offset.y, d, v))
                    writePixel(so, x, y, deviceValue(*s, v, x, y));
            }
    return w.commit();
}

template <typename Compose>
static BOOL compose(Dc& dc, RECTL area, Compose fn) {
    auto clip = dc.clip;
    ULONG uniq = dc.clipUniq;
    return draw(dc, [=](const Target& t) { return composeOn(t, clip, uniq, area, fn); });
}

extern "C" {

QIVS_PLATFORM_API BOOL GradientFill(HDC hdc, PTRIVERTEX v, ULONG nv, PVOID mesh, ULONG nm,
                                    ULONG mode) {
    Dc* dc = dcOf(hdc);
    if (!dc || !v || !mesh || mode > GRADIENT_FILL_RECT_V)
        return FALSE;
    BOOL ok = TRUE;
    auto* rects = static_cast<GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < nm && ok; ++i) {
        if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv)
            return FALSE;
        TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
        RECTL area{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        ok = compose(*dc, area, [=](LONG x, LONG y, uint32_t, uint32_t& out) {
            double span = horizontal ? double(b.x - a.x) : double(b.y - a.y);
            double f = span == 0 ? 0 : (horizontal ? (x - a.x) : (y - a.y)) / span;
            f = std::clamp(f, 0.0, 1.0);
            auto mix = [&](COLOR16 p, COLOR16 q) { return uint32_t((p + (q - p) * f) / 256.0); };
            out = (mix(a.Red, b.Red) << 16) | (mix(a.Green, b.Green) << 8) | mix(a.Blue, b.Blue);
            return true;
        });
    }
    return ok;
}

QIVS_PLATFORM_API BOOL AlphaBlend(HDC hdc, int x, int y, int width, int height, HDC hdcSrc,
                                  int xSrc, int ySrc, int srcWidth, int srcHeight,
                                  BLENDFUNCTION blend) {
    Dc* dc = dcOf(hdc);
    Dc* src = dcOf(hdcSrc);
    if (!dc || !src || src->printer || !src->bitmap || width <= 0 || height <= 0 || srcWidth <= 0 ||
        srcHeight <= 0)
        return FALSE;
    auto bm = src->bitmap;
    return compose(
        *dc, RECTL{x, y, x + width, y + height}, [=](LONG px, LONG py, uint32_t d, uint32_t& out) {
            LONG sx = xSrc + (px - x) * srcWidth / width;
            LONG sy = ySrc + (py - y) * srcHeight / height;
            if (sx < 0 || sy < 0 || sx >= bm->width || sy >= bm->height)
                return false;
            const SURFOBJ* so = &bm->surface->so;
            uint32_t s = bm->palette.toBgr(readPixel(so, sx, sy));
            uint32_t alpha = blend.SourceConstantAlpha;
            if ((blend.AlphaFormat & AC_SRC_ALPHA) && bm->bitCount == 32) {
                const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + LONG_PTR(sy) * so->lDelta;
                uint32_t a = row[4 * sx + 3] * alpha / 255;
                out = 0;
                for (int sh = 0; sh < 24; sh += 8) {
                    // Premultiplied source: s + d * (1 - a).
                    uint32_t c =
                        ((s >> sh) & 0xFF) * alpha / 255 + ((d >> sh) & 0xFF) * (255 - a) / 255;
                    out |= std::min<uint32_t>(c, 255) << sh;
                }
                return true;
            }
            out = 0;
            for (int sh = 0; sh < 24; sh += 8)
                out |= ((((s >> sh) & 0xFF) * alpha + ((d >> sh) & 0xFF) * (255 - alpha)) / 255)
                       << sh;
            return true;
        });
}

QIVS_PLATFORM_API BOOL TransparentBlt(HDC hdc, int x, int y, int width, int height, HDC hdcSrc,
                                      int xSrc, int ySrc, int srcWidth, int srcHeight,
                                      UINT transparent) {
    Dc* dc = dcOf(hdc);
    Dc* src = dcOf(hdcSrc);
    if (!dc || !src || src->printer || !src->bitmap || width <= 0 || height <= 0 || srcWidth <= 0 ||
        srcHeight <= 0)
        return FALSE;
    auto bm = src->bitmap;
    uint32_t key = bgrFromColorRef(transparent);
    auto clip = dc->clip;
    ULONG uniq = dc->clipUniq;
    FLONG xicm = xlateIcmFlags(*dc);
    RECTL area{x, y, x + width, y + height};
    auto copy = [=](LONG px, LONG py, uint32_t, uint32_t& out) {
        LONG sx = xSrc + (px - x) * srcWidth / width;
        LONG sy = ySrc + (py - y) * srcHeight / height;
        if (sx < 0 || sy < 0 || sx >= bm->width || sy >= bm->height)
            return false;
        out = bm->palette.toBgr(readPixel(&bm->surface->so, sx, sy));
        return out != key;
    };
    return draw(*dc, [=](const Target& t) {
        if (hooked(t, HOOK_TRANSPARENTBLT))
            if (auto fn = t.device->drv<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt)) {
                auto co = clipFor(t, clip, uniq);
                auto xlo = xlateTo(t, bm->palette, xicm);
                RECTL d{area.left - t.offset.x, area.top - t.offset.y, area.right - t.offset.x,
                        area.bottom - t.offset.y};
                RECTL sr{xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight};
                // The key colour in the source's own pixel values.
                ULONG keyValue = bm->palette.fromBgr(key);
                BOOL r = fn(t.so, &bm->surface->so, &co->co, &xlo->xo, &d, &sr, keyValue, 0);
                if (static_cast<ULONG>(r) == DDI_ERROR)
                    return false;
                if (r)
                    return true;
            }
        return composeOn(t, clip, uniq, area, copy);
    });
}

QIVS_PLATFORM_API BOOL PlgBlt(HDC hdc, const POINT* points, HDC hdcSrc, int xSrc, int ySrc,
                              int width, int height, HBITMAP mask, int xMask, int yMask) {
    Dc* dc = dcOf(hdc);
    Dc* src = dcOf(hdcSrc);
    if (!dc || !points || !src || src->printer || !src->bitmap || width <= 0 || height <= 0)
        return FALSE;
    std::shared_ptr<BitmapObject> maskBm;
    if (mask) {
        maskBm = std::dynamic_pointer_cast<BitmapObject>(lookupObject(mask));
        if (!maskBm || maskBm->bitCount != 1)
            return FALSE;
    }
    auto bm = src->bitmap;
    // The parallelogram: points[0] upper left, [1] upper right, [2] lower left.
    double ax = points[1].x - points[0].x, ay = points[1].y - points[0].y;
    double bx = points[2].x - points[0].x, by = points[2].y - points[0].y;
    double det = ax * by - ay * bx;
    if (det == 0)
        return FALSE;
    LONG xs[4] = {points[0].x, points[1].x, points[2].x, points[1].x + points[2].x - points[0].x};
    LONG ys[4] = {points[0].y, points[1].y, points[2].y, points[1].y + points[2].y - points[0].y};
    RECTL area{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
               *std::max_element(xs, xs + 4) + 1, *std::max_element(ys, ys + 4) + 1};
    POINT o = points[0];
    return compose(*dc, area, [=](LONG px, LONG py, uint32_t, uint32_t& out) {
        double dx = px + 0.5 - o.x, dy = py + 0.5 - o.y;
        double u = (dx * by - dy * bx) / det, v = (ax * dy - ay * dx) / det;
        if (u < 0 || v < 0 || u >= 1 || v >= 1)
            return false;
        LONG sx = xSrc + LONG(u * width), sy = ySrc + LONG(v * height);
        if (sx < 0 || sy < 0 || sx >= bm->width || sy >= bm->height)
            return false;
        if (maskBm) {
            LONG mx = xMask + (sx - xSrc), my = yMask + (sy - ySrc);
            if (mx < 0 || my < 0 || mx >= maskBm->width || my >= maskBm->height ||
                !readPixel(&maskBm->surface->so, mx, my))
                return false;
        }
        out = bm->palette.toBgr(readPixel(&bm->surface->so, sx, sy));
        return true;
    });
}

// Where a pixel of a memory or window DC lies on its bitmap; false outside it or its clip.
static bool pixelPlace(Dc* dc, int& x, int& y) {
    if (!dc || dc->printer || !dc->bitmap)
        return false;
    if (dc->windowDc) {
        if (!dc->clip ||
            !std::any_of(dc->clip->rects.begin(), dc->clip->rects.end(), [x, y](const RECTL& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            }))
            return false;
        x += dc->origin.x;
        y += dc->origin.y;
    }
    return x >= 0 && y >= 0 && x < dc->bitmap->width && y < dc->bitmap->height;
}

QIVS_PLATFORM_API COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* dc = dcOf(hdc);
    if (!pixelPlace(dc, x, y))
        return CLR_INVALID;
    const SURFOBJ* so = &dc->bitmap->surface->so;
    return colorRefFromBgr(dc->bitmap->palette.toBgr(readPixel(so, x, y)));
}

QIVS_PLATFORM_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Dc* dc = dcOf(hdc);
    int sx = x, sy = y;
    if (!pixelPlace(dc, sx, sy))
        return CLR_INVALID;
    SURFOBJ* so = &dc->bitmap->surface->so;
    writePixel(so, sx, sy, deviceValue(*dc->bitmap->surface, bgrFromColorRef(color), sx, sy));
    return GetPixel(hdc, x, y);
}

QIVS_PLATFORM_API int SaveDC(HDC hdc) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(static_cast<const DcState&>(*dc));
    return static_cast<int>(dc->saved.size());
}

QIVS_PLATFORM_API BOOL RestoreDC(HDC hdc, int saved) {
    Dc* dc = dcOf(hdc);
    if (!dc)
        return FALSE;
    // A positive number names a level, a negative one counts back from the last save.
    int n = static_cast<int>(dc->saved.size());
    int level = saved > 0 ? saved : n + saved + 1;
    if (saved == 0 || level < 1 || level > n) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static_cast<DcState&>(*dc) = dc->saved[size_t(level - 1)];
    dc->saved.resize(size_t(level - 1));
    return TRUE;
}

}  // extern "C"
