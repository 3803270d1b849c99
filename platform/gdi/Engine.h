// Internals of the stand-in graphics engine: the objects behind the DDI records (each record is
// the first member of its engine object, so the record's address is the object's), the pixel
// access of engine-managed bitmaps and the drawing the engine does itself.
//
// Pixel values: an indexed surface holds palette indexes; a 16/24/32-bit surface holds colours
// as 0x00RRGGBB (blue in the low byte, the byte order of 24-bit rows). Colours inside the engine
// ("bgr") use that layout too; COLORREF (red in the low byte) is turned into it at the GDI edge.
// Raster operations work on pixel values, as on Windows.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "platform/gdi/EngineLock.h"

// The engine's thread-local state uses the initial-exec model: every process loads the
// platform library at start, and the general model costs each access a __tls_get_addr call.
#define QIVS_INITIAL_EXEC_TLS __attribute__((tls_model("initial-exec")))
// For the few steps of a drawing call that the compiler would leave out of line.
#define QIVS_ALWAYS_INLINE __attribute__((always_inline))

namespace platform::gdi {

// A thread's memory of its last handle lookup, forgotten whenever the table loses an entry
// (removed counts those): a drawing thread asks for the same DC and surface at every call.
// lookup is the full look-up; a handle it does not find is not remembered.
template <typename Handle, typename Object, typename Lookup>
QIVS_ALWAYS_INLINE inline Object* rememberedLookup(Handle h, const std::atomic<uint64_t>& removed,
                                                   Lookup lookup) {
    struct Last {
        Handle h = nullptr;
        Object* object = nullptr;
        uint64_t removed = 0;
    };
    thread_local Last last QIVS_INITIAL_EXEC_TLS;
    // Read before the look-up: a removal after it makes the next call look again.
    const uint64_t now = removed.load(std::memory_order_acquire);
    if (h && h == last.h && now == last.removed)
        return last.object;
    Object* object = lookup(h);
    if (object)
        last = Last{h, object, now};
    return object;
}

// Serialises the engine's shared tables (handles, fonts); drawing on one DC is the caller's.
// Constant-initialised, it is there before any static constructor asks for it; in line, as a
// page takes it several times for every shape it draws.
extern EngineLock g_engineLock;
inline EngineLock& engineLock() {
    return g_engineLock;
}

inline uint32_t bgrFromColorRef(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF colorRefFromBgr(uint32_t v) {
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// ---- palettes and colour translation ----
struct EngPalette {
    uint32_t magic = 0x4C415050;  // 'PPAL'
    ULONG mode = PAL_BGR;
    std::vector<ULONG> colors;  // indexed: bgr values

    bool indexed() const { return mode == PAL_INDEXED; }
    uint32_t toBgr(ULONG value) const;
    ULONG nearest(uint32_t bgr) const;
    ULONG fromBgr(uint32_t bgr) const;
};
EngPalette* lookupPalette(HPALETTE hpal);
HPALETTE registerPalette(std::unique_ptr<EngPalette> pal);
// The palettes every 1-bit bitmap without one and every RGB bitmap use.
const EngPalette& monoPalette();
const EngPalette& bgrPalette();

struct EngXlate {
    XLATEOBJ xo{};
    EngPalette src;
    EngPalette dst;
    std::vector<ULONG> table;
};
// The translation from one palette to another; trivial when both are the same RGB layout.
std::unique_ptr<EngXlate> makeXlate(const EngPalette& src, const EngPalette& dst, FLONG extra = 0);

// ---- surfaces ----
struct Device;

struct EngSurface {
    SURFOBJ so{};
    uint32_t magic = 0x46525553;  // 'SURF'
    FLONG hooks = 0;
    bool banding = false;
    Device* device = nullptr;
    std::vector<BYTE> ownBits;
    EngPalette palette;     // the pixel values' meaning (indexed formats)
    bool halftone = false;  // colours written into a 1-bit surface are dithered
    ULONG htPatternSize = 6;
    // A window onto part of a device surface: drawing is limited to it (see DeviceWindow).
    bool windowed = false;
    RECTL window{};
};
EngSurface* lookupSurface(HSURF h);
EngSurface* surfaceOf(SURFOBJ* so);
HSURF createBitmapSurface(SIZEL size, LONG stride, ULONG format, FLONG flags, PVOID bits);
ULONG bitsPerPixel(ULONG format);
// A bitmap surface over memory someone else owns (DIB sections, GDI bitmaps).
std::unique_ptr<EngSurface> wrapBits(SIZEL size, ULONG format, PVOID scan0, LONG delta,
                                     const EngPalette& pal);

// Pixel access of a bitmap surface (no bounds checks: callers clip first).
uint32_t readPixel(const SURFOBJ* so, LONG x, LONG y);
void writePixel(SURFOBJ* so, LONG x, LONG y, uint32_t value);
// The device value a colour becomes on a surface at (x, y): nearest palette entry, or the
// ordered dither cell of a halftoned 1-bit surface.
uint32_t deviceValue(const EngSurface& s, uint32_t bgr, LONG x, LONG y);
uint32_t valueMask(ULONG format);

// ---- regions and clipping ----
struct Region {
    std::vector<RECTL> rects;  // disjoint
    RECTL bounds() const;
    bool empty() const { return rects.empty(); }
    void intersect(const RECTL& r);
    void intersect(const Region& r);
    void unite(const RECTL& r);
    void subtract(const RECTL& r);
    void offset(LONG dx, LONG dy);
};
bool rectEmpty(const RECTL& r);
RECTL intersectRect(const RECTL& a, const RECTL& b);

struct EngClip {
    CLIPOBJ co{};
    uint32_t magic = 0x50494C43;  // 'CLIP'
    Region region;
    std::vector<RECTL> order;
    size_t next = 0;
};
// A clip object for a region inside the given limit; trivial when the region covers the limit.
std::unique_ptr<EngClip> makeClip(const Region* region, const RECTL& limit, ULONG uniq);
// Makes c what makeClip makes, in place: its lists keep their room.
void resetClip(EngClip& c, const Region* region, const RECTL& limit, ULONG uniq);
EngClip* clipOf(CLIPOBJ* co);
// The clip rectangles of a clip object inside a surface (trivial: the whole surface).
Region clipRegion(CLIPOBJ* co, const SURFOBJ* so);

// ---- paths ----
// A figure's points lie in one list, its start first and then each run's points in order: a
// driver is handed the first batch (the start and the first run) where it lies.
struct PathFigure {
    struct Run {
        bool bezier;
        size_t end;  // one past the run's last point in points
    };
    // The points of one run, where they lie in the figure's list.
    struct RunPoints {
        const POINTFIX* first;
        const POINTFIX* last;
        const POINTFIX* begin() const { return first; }
        const POINTFIX* end() const { return last; }
        size_t size() const { return size_t(last - first); }
        const POINTFIX& operator[](size_t i) const { return first[i]; }
    };
    std::vector<POINTFIX> points;  // never empty once built: the start
    std::vector<Run> runs;
    bool closed = false;

    const POINTFIX& start() const { return points.front(); }
    size_t runBegin(size_t i) const { return i ? runs[i - 1].end : 1; }
    RunPoints pointsOf(size_t i) const {
        return RunPoints{points.data() + runBegin(i), points.data() + runs[i].end};
    }
};

// Figures an emptied path keeps with their lists for the next ones it is given: a DC builds
// a page's path brackets one after another in one path. A copy of a path starts without them.
class SpareFigures {
  public:
    SpareFigures() = default;
    SpareFigures(const SpareFigures&) {}
    SpareFigures& operator=(const SpareFigures&) { return *this; }
    SpareFigures(SpareFigures&&) = default;
    SpareFigures& operator=(SpareFigures&&) = default;

    // Takes the small figures, emptied, out of figures (which is left empty).
    void keep(std::vector<PathFigure>& figures);
    // A figure holding only start: a kept one, or a new one.
    PathFigure at(POINTFIX start);

  private:
    std::vector<PathFigure> kept_;
};

struct EngPath {
    PATHOBJ po{};
    uint32_t magic = 0x48544150;  // 'PATH'
    std::vector<PathFigure> figures;
    SpareFigures spares;
    // Enumeration: one record per run, the figure's first carrying its start point.
    size_t enumFigure = 0, enumRun = 0;
    // What fl, cCurves and the bounds are made of, kept as points are added so that building
    // a path stays linear in its points and its bounds cost no walk of their own.
    struct Counts {
        uint64_t curves = 0;
        uint64_t offGrid = 0;  // points that are not whole pixels
        bool beziers = false;
        RECTFX box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // of every point
        bool boxStale = false;  // a point was moved away: the box may be too large
    } counts;

    void moveTo(POINTFIX p);
    void lineTo(const POINTFIX* p, size_t n);
    void bezierTo(const POINTFIX* p, size_t n);
    void addFigure(const PathFigure& f);  // a whole figure, after the last
    // Takes a closed figure of lines built in place, its start and then its points, into the
    // counts: a path built figure by figure this way needs no update() walk of its own.
    // Inline: the drawing builds a figure for every short line it is given.
    inline void countBuiltLines(const POINTFIX* startAndPoints, size_t n);
    template <size_t N>
    inline void countBuiltFew(const POINTFIX* startAndPoints);
    void close();
    // Empties the path for new figures; its figure list and small figures' lists are kept.
    void clear();
    void update();  // recounts fl and cCurves after figures were changed in place
    RECTFX bounds() const;
    POINTFIX current() const;
    bool hasOpenFigure() const;
};
// Counts the points that are not whole pixels and takes them into a box. The tally works on
// copies: written through the counts, the box would be stored and loaded again for every
// point, as the points might lie in it.
class PointTally {
  public:
    explicit PointTally(const EngPath::Counts& c) : box_(c.box) {}
    PointTally() : PointTally(EngPath::Counts{}) {}
    // The box's sides are held in locals for the loop, where they stay in registers.
    void add(const POINTFIX* p, size_t n) {
        FIX left = box_.xLeft, top = box_.yTop, right = box_.xRight, bottom = box_.yBottom;
        uint64_t off = offGrid_;
        for (size_t i = 0; i < n; ++i) {
            const POINTFIX q = p[i];
            off += ((q.x | q.y) & 15) != 0;
            left = std::min(left, q.x);
            top = std::min(top, q.y);
            right = std::max(right, q.x);
            bottom = std::max(bottom, q.y);
        }
        box_ = RECTFX{left, top, right, bottom};
        offGrid_ = off;
    }
    // Two or four points at once, without the loop: vectorised for any count, the loop's set-up
    // and reduction cost a line or a dash's outline more than its points.
    QIVS_ALWAYS_INLINE void addTwo(const POINTFIX* p) {
        offGrid_ +=
            uint64_t(((p[0].x | p[0].y) & 15) != 0) + uint64_t(((p[1].x | p[1].y) & 15) != 0);
        box_.xLeft = std::min(box_.xLeft, std::min(p[0].x, p[1].x));
        box_.yTop = std::min(box_.yTop, std::min(p[0].y, p[1].y));
        box_.xRight = std::max(box_.xRight, std::max(p[0].x, p[1].x));
        box_.yBottom = std::max(box_.yBottom, std::max(p[0].y, p[1].y));
    }
    QIVS_ALWAYS_INLINE void addFour(const POINTFIX* p) {
        const auto offGrid = [](const POINTFIX& q) { return uint64_t(((q.x | q.y) & 15) != 0); };
        offGrid_ += offGrid(p[0]) + offGrid(p[1]) + offGrid(p[2]) + offGrid(p[3]);
        const auto least = [](FIX a, FIX b, FIX c, FIX d) {
            return std::min(std::min(a, b), std::min(c, d));
        };
        const auto most = [](FIX a, FIX b, FIX c, FIX d) {
            return std::max(std::max(a, b), std::max(c, d));
        };
        box_.xLeft = std::min(box_.xLeft, least(p[0].x, p[1].x, p[2].x, p[3].x));
        box_.yTop = std::min(box_.yTop, least(p[0].y, p[1].y, p[2].y, p[3].y));
        box_.xRight = std::max(box_.xRight, most(p[0].x, p[1].x, p[2].x, p[3].x));
        box_.yBottom = std::max(box_.yBottom, most(p[0].y, p[1].y, p[2].y, p[3].y));
    }
    void into(EngPath::Counts& c) const {
        c.box = box_;
        c.offGrid += offGrid_;
    }

  private:
    RECTFX box_;
    uint64_t offGrid_ = 0;
};

// The PATHOBJ's fl and cCurves from the counts.
inline void publishCounts(EngPath& path) {
    const EngPath::Counts& c = path.counts;
    path.po.cCurves =
        static_cast<ULONG>(std::min<uint64_t>(c.curves, std::numeric_limits<ULONG>::max()));
    path.po.fl = (c.beziers ? PO_BEZIERS : 0) | (c.offGrid ? 0 : PO_ALL_INTEGERS);
}

inline void EngPath::countBuiltLines(const POINTFIX* startAndPoints, size_t n) {
    if (!n)
        return;
    counts.curves += n - 1;
    PointTally t(counts);
    t.add(startAndPoints, n);
    t.into(counts);
    publishCounts(*this);
}

// countBuiltLines of a figure of two or four points (a line, a small outline): in line at
// its caller, where the few points need no loop.
template <size_t N>
QIVS_ALWAYS_INLINE inline void EngPath::countBuiltFew(const POINTFIX* startAndPoints) {
    static_assert(N == 2 || N == 4);
    counts.curves += N - 1;
    PointTally t(counts);
    if constexpr (N == 4)
        t.addFour(startAndPoints);
    else
        t.addTwo(startAndPoints);
    t.into(counts);
    publishCounts(*this);
}

// The engine's path of a PATHOBJ, or null when it is none; inline, as a driver enumerates a
// path with a call for each figure.
inline EngPath* pathOf(PATHOBJ* po) {
    auto* p = reinterpret_cast<EngPath*>(po);
    return p && p->magic == 0x48544150 ? p : nullptr;
}
std::unique_ptr<EngPath> newPath();
// The path with every curve flattened to lines.
std::unique_ptr<EngPath> flattened(const EngPath& p);
inline FIX toFix(double v) {
    return static_cast<FIX>(v * 16.0 + (v < 0 ? -0.5 : 0.5));
}

// ---- brushes ----
struct EngBrush {
    BRUSHOBJ bo{};
    uint32_t magic = 0x48535242;  // 'BRSH'
    // What the brush paints: a solid device value or a pattern of device values.
    bool solid = true;
    bool halftone = true;  // a colour the device lacks is dithered (DCR_HALFTONE), else nearest
    uint32_t bgr = 0;
    LONG hatch = -1;                         // 0..5 for hatch brushes
    std::shared_ptr<EngSurface> pattern;     // pattern brushes (device values or 1 bit)
    std::unique_ptr<EngXlate> patternXlate;  // pattern values to device values
    uint32_t background = 0xFFFFFF;          // bgr of a hatch's or a mono pattern's 0 bits
    std::vector<BYTE> realization;
    SURFOBJ* target = nullptr;
};
EngBrush* brushOf(BRUSHOBJ* bo);
// The device value of the brush at device pixel (x, y), with the brush origin.
uint32_t brushValue(EngBrush& b, const EngSurface& target, LONG x, LONG y, POINTL org);
// True with the value when the brush paints one device value at every pixel of the target.
bool brushConstant(const EngBrush& b, const EngSurface& target, uint32_t& value);

// ---- transforms ----
struct EngXform {
    XFORMOBJ xo{};
    uint32_t magic = 0x4D524658;  // 'XFRM'
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};
EngXform* xformOf(XFORMOBJ* xo);

// Drawing on a surface the engine has no bits of: the rectangle is read back from the driver
// with DrvCopyBits into a bitmap that stands at the same device coordinates, drawn there and
// written back with DrvCopyBits.
class DeviceWindow {
  public:
    DeviceWindow(SURFOBJ* so, const RECTL& rect);
    ~DeviceWindow();
    SURFOBJ* target() { return ok_ ? target_ : nullptr; }
    bool commit();

  private:
    SURFOBJ* device_;
    SURFOBJ* target_;
    std::unique_ptr<EngSurface> window_;
    HSURF bitmap_ = nullptr;
    RECTL rect_{};
    bool ok_ = false;
};

// ---- the engine's own drawing (cairo for coverage, raster operations on pixel values) ----
struct StrokeStyle {
    double width = 1;  // device pixels; 0 or 1 with cosmetic = one pixel
    bool geometric = false;
    ULONG join = JOIN_ROUND, cap = ENDCAP_ROUND;
    double miter = 10;
    std::vector<double> dashes;  // device pixels, drawn and gap alternating, drawn first
    double dashOffset = 0;       // how far into the dashes each figure starts
};
// The one reading of a line's attributes, for the engine's stroke and for widening.
StrokeStyle strokeStyleOf(const LINEATTRS* la, XFORMOBJ* xo);
// The same into a style of the caller's, its dash list's room kept.
void strokeStyleInto(const LINEATTRS* la, XFORMOBJ* xo, StrokeStyle& st);

// Fills or strokes a path into a bitmap surface through a clip with a brush and a mix.
bool rasterFillPath(SURFOBJ* so, EngPath& path, CLIPOBJ* co, BRUSHOBJ* bo, POINTL org, MIX mix,
                    bool winding);
bool rasterStrokePath(SURFOBJ* so, EngPath& path, CLIPOBJ* co, const StrokeStyle& style,
                      BRUSHOBJ* bo, POINTL org, MIX mix);
// The general bit-block transfer of a bitmap surface: source (optionally stretched), mask,
// brush and ROP4.
bool rasterBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo,
               const RECTL& dstRect, const RECTL& srcRect, POINTL maskOrg, BRUSHOBJ* bo,
               POINTL brushOrg, ROP4 rop4, ULONG stretchMode);
ULONG rop3Apply(ULONG rop3, ULONG p, ULONG s, ULONG d);

// ---- fonts ----
struct FontFace;
struct EngFont;
EngFont* fontOf(FONTOBJ* fo);
struct EngString;
EngString* stringOf(STROBJ* so);
bool rasterTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* fo, CLIPOBJ* co, RECTL* extra, RECTL* opaque,
                   BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL org, MIX mix);

}  // namespace platform::gdi
