// PATHOBJ: figures of 28.4 points, enumerated one run of lines or Béziers per record; and the
// paths drivers build with EngCreatePath.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/core/export.h"
#include "platform/gdi/Engine.h"

namespace platform::gdi {

namespace {

// Builds paths as figures, a start point followed by runs of lines or Béziers in one point list,
// and hands them out batch by batch. The drawing methods extend the last open figure, or begin one
// at the current point, and update the counts and box as points arrive instead of walking the
// path. The exported functions find the EngPath of a PATHOBJ with pathOf and forward to it. The
// place of an enumeration lives in the path, so PATHOBJ_vEnumStart has to precede another pass.
// Clearing a path saves its small figures' lists for later figures.
bool offGrid(const POINTFIX& p) {
    return ((p.x | p.y) & 15) != 0;
}

// The box must start inverted, as in walkedBounds, so that the first point sets all four edges.
// The right and bottom edges are the greatest coordinates themselves, not one past them.
void addToBox(RECTFX& r, const POINTFIX& p) {
    r.xLeft = std::min(r.xLeft, p.x);
    r.yTop = std::min(r.yTop, p.y);
    r.xRight = std::max(r.xRight, p.x);
    r.yBottom = std::max(r.yBottom, p.y);
}

void countPoints(EngPath::Counts& c, const POINTFIX* p, size_t n) {
    PointTally t(c);
    t.add(p, n);
    t.into(c);
}

void countPoint(EngPath::Counts& c, const POINTFIX& p) {
    countPoints(c, &p, 1);
}

void publish(EngPath& path) {
    publishCounts(path);
}

// A line takes one point and a Bézier three: a start, two lines and six control points have run
// ends 3 and 9, which gives 2 + 6 / 3 = 4 curves.
void countFigure(EngPath::Counts& c, const PathFigure& f) {
    countPoints(c, f.points.data(), f.points.size());
    for (size_t i = 0; i < f.runs.size(); ++i) {
        const size_t n = f.runs[i].end - f.runBegin(i);
        c.curves += f.runs[i].bezier ? n / 3 : n;
        c.beziers = c.beziers || f.runs[i].bezier;
    }
}

PathFigure figureAt(POINTFIX start) {
    PathFigure f;
    f.points.push_back(start);
    return f;
}

// Adds the points to the figure's last run, or to a new one when that is of the other kind.
void addToRun(PathFigure& f, const POINTFIX* p, size_t n, bool bezier) {
    if (f.runs.empty() || f.runs.back().bezier != bezier)
        f.runs.push_back({bezier, f.points.size()});
    // The source must not lie in f.points, since a vector cannot insert a range of itself. A run's
    // end indexes the whole list, start included, so it is set only after the insertion.
    f.points.insert(f.points.end(), p, p + n);
    f.runs.back().end = f.points.size();
}

PathFigure& openFigure(EngPath& path) {
    if (path.figures.empty() || path.figures.back().closed) {
        // Read before the push, while the last figure is still the one drawn before: after a
        // closed figure drawing goes on from its start, in an empty path from (0, 0).
        POINTFIX at = path.current();
        path.figures.push_back(path.spares.at(at));
        // Callers count only the points they add, so this implied start is counted here.
        countPoint(path.counts, at);
    }
    return path.figures.back();
}

RECTFX walkedBounds(const EngPath& path) {
    RECTFX r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const PathFigure& f : path.figures)
        for (const POINTFIX& p : f.points)
            addToBox(r, p);
    return r;
}

// What an emptied path keeps: a page's curves and shapes have a few points a figure.
constexpr size_t kSpareFigures = 64;
constexpr size_t kSparePoints = 256;

}  // namespace

void SpareFigures::keep(std::vector<PathFigure>& figures) {
    for (PathFigure& f : figures) {
        if (kept_.size() >= kSpareFigures)
            break;
        // Capacity decides, not size: a list that once grew long is freed with the rest below,
        // even if it holds few points now.
        if (f.points.capacity() > kSparePoints || f.runs.capacity() > kSparePoints)
            continue;
        // Clearing leaves the capacity, which is what a spare is kept for; at() relies on empty
        // lists, as it only appends the start.
        f.points.clear();
        f.runs.clear();
        f.closed = false;
        kept_.push_back(std::move(f));
    }
    figures.clear();
}

PathFigure SpareFigures::at(POINTFIX start) {
    if (kept_.empty())
        return figureAt(start);
    PathFigure f = std::move(kept_.back());
    kept_.pop_back();
    f.points.push_back(start);
    return f;
}

// A move straight after a move replaces the bare start, so no stray one-point figure is left
// behind.
void EngPath::moveTo(POINTFIX p) {
    if (!figures.empty() && figures.back().runs.empty() && !figures.back().closed) {
        // The old start has to leave the off-grid count before it is overwritten. The box cannot
        // shrink by a point, so it is marked stale and bounds() walks the points instead.
        counts.offGrid -= offGrid(figures.back().start());
        figures.back().points[0] = p;
        counts.boxStale = true;
    } else {
        figures.push_back(spares.at(p));
    }
    countPoint(counts, p);
    publish(*this);
}

void EngPath::lineTo(const POINTFIX* p, size_t n) {
    if (!n)
        return;
    addToRun(openFigure(*this), p, n, false);
    counts.curves += n;
    countPoints(counts, p, n);
    publish(*this);
}

void EngPath::bezierTo(const POINTFIX* p, size_t n) {
    // Leftover points are dropped: 7 become 6, and 2 become none, which opens no figure.
    n -= n % 3;
    if (!n)
        return;
    addToRun(openFigure(*this), p, n, true);
    counts.curves += n / 3;
    countPoints(counts, p, n);
    counts.beziers = true;
    publish(*this);
}

// Copies the figure as it stands, closed or open. It needs at least one point, because current()
// reads the last one.
void EngPath::addFigure(const PathFigure& f) {
    figures.push_back(f);
    countFigure(counts, f);
    publish(*this);
}

// Adds no point for the closing line, so the counts stay as they are; a second close changes
// nothing.
void EngPath::close() {
    if (!figures.empty() && !figures.back().closed)
        figures.back().closed = true;
}

void EngPath::clear() {
    spares.keep(figures);
    enumFigure = enumRun = 0;
    counts = Counts{};
    publish(*this);
}

POINTFIX EngPath::current() const {
    if (figures.empty())
        return POINTFIX{0, 0};
    const PathFigure& f = figures.back();
    return f.closed ? f.start() : f.points.back();
}

bool EngPath::hasOpenFigure() const {
    return !figures.empty() && !figures.back().closed;
}

// Recounts from nothing, for code that fills figures directly, as flattened does.
void EngPath::update() {
    counts = Counts{};
    for (const PathFigure& f : figures)
        countFigure(counts, f);
    publish(*this);
}

RECTFX EngPath::bounds() const {
    RECTFX r = counts.boxStale ? walkedBounds(*this) : counts.box;
    // Left beyond right means no point was ever added, and an empty path answers a zero rectangle.
    if (r.xLeft > r.xRight)
        r = RECTFX{0, 0, 0, 0};
    return r;
}

std::unique_ptr<EngPath> newPath() {
    return std::make_unique<EngPath>();
}

// Lines and chords of a figure end up in a single run of lines; a figure without segments stays a
// bare start.
std::unique_ptr<EngPath> flattened(const EngPath& src) {
    auto out = newPath();
    for (const PathFigure& f : src.figures) {
        PathFigure g = figureAt(f.start());
        g.closed = f.closed;
        std::vector<POINTFIX> pts;
        POINTFIX cur = f.start();
        for (size_t r = 0; r < f.runs.size(); ++r) {
            const PathFigure::RunPoints run = f.pointsOf(r);
            if (!f.runs[r].bezier) {
                pts.insert(pts.end(), run.begin(), run.end());
                cur = run[run.size() - 1];
                continue;
            }
            for (size_t i = 0; i + 2 < run.size(); i += 3) {
                const POINTFIX &a = cur, &b = run[i], &c = run[i + 1], &d = run[i + 2];
                const int steps = 16;
                // Step 0 is the point already reached, so it is skipped; at step 16 u is 0 and the
                // curve ends exactly on d. For (0,0), (0,160), (160,160), (160,0), step 8 gives
                // (80,120).
                for (int s = 1; s <= steps; ++s) {
                    double t = double(s) / steps, u = 1 - t;
                    double x = u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x +
                               t * t * t * d.x;
                    double y = u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y +
                               t * t * t * d.y;
                    pts.push_back(POINTFIX{FIX(std::lround(x)), FIX(std::lround(y))});
                }
                cur = d;
            }
        }
        if (!pts.empty())
            addToRun(g, pts.data(), pts.size(), false);
        out->figures.push_back(std::move(g));
    }
    out->update();
    return out;
}

}  // namespace platform::gdi

using namespace platform::gdi;

extern "C" {

// The caller owns the path through its embedded PATHOBJ and gives it back with EngDeletePath.
QIVS_PLATFORM_API PATHOBJ* EngCreatePath() {
    return &newPath().release()->po;
}

QIVS_PLATFORM_API void EngDeletePath(PATHOBJ* ppo) {
    EngPath* p = pathOf(ppo);
    if (p) {
        p->magic = 0;
        delete p;
    }
}

QIVS_PLATFORM_API void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (EngPath* p = pathOf(ppo)) {
        p->enumFigure = 0;
        p->enumRun = 0;
    }
}

// TRUE means more batches follow, so the last batch comes with FALSE and must still be used. Two
// lines then one Bézier give points 0 to 2 with TRUE, then points 3 to 5 with FALSE.
QIVS_PLATFORM_API BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    EngPath* p = pathOf(ppo);
    if (!p || !ppd)
        return FALSE;
    const size_t figures = p->figures.size();
    // Figures without segments still enumerate as their start point.
    if (p->enumFigure >= figures) {
        *ppd = PATHDATA{0, 0, nullptr};
        return FALSE;
    }
    const PathFigure& f = p->figures[p->enumFigure];
    const size_t at = p->enumRun, runs = f.runs.size();
    // A figure of one run or none, the common one, is one batch: its whole list.
    if (at == 0 && runs <= 1) {
        const bool bezier = runs && f.runs[0].bezier;
        ppd->flags = PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH |
                     (f.closed ? PD_CLOSEFIGURE : 0) | (bezier ? PD_BEZIERS : 0);
        ppd->count = static_cast<ULONG>(runs ? f.runs[0].end : 1);
        // Points into the path's own list, without a copy: the batch holds only until the path is
        // changed or deleted.
        ppd->pptfx = const_cast<POINTFIX*>(f.points.data());
        return ++p->enumFigure < figures;
    }
    // Past the case above, the figure has a run at the enumeration's place.
    const PathFigure::Run& run = f.runs[at];
    // The first batch is the start and the first run: the list's front.
    const size_t from = at ? f.runs[at - 1].end : 0, to = run.end;
    FLONG flags = run.bezier ? PD_BEZIERS : 0;
    if (at + 1 >= runs) {
        flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
        ++p->enumFigure;
        p->enumRun = 0;
    } else {
        ++p->enumRun;
    }
    // Taken after the place has moved on; the flags below still test at, the run this batch began
    // with.
    const BOOL more = p->enumFigure < figures;
    if (at == 0)
        flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
    ppd->flags = flags;
    ppd->count = static_cast<ULONG>(to - from);
    ppd->pptfx = const_cast<POINTFIX*>(f.points.data() + from);
    return more;
}

QIVS_PLATFORM_API void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    EngPath* p = pathOf(ppo);
    if (p && prectfx)
        *prectfx = p->bounds();
}

QIVS_PLATFORM_API BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
    EngPath* p = pathOf(ppo);
    if (!p)
        return FALSE;
    p->moveTo(ptfx);
    return TRUE;
}

QIVS_PLATFORM_API BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    EngPath* p = pathOf(ppo);
    // No points at all is a success, even with a null pointer.
    if (!p || (!pptfx && cptfx))
        return FALSE;
    p->lineTo(pptfx, cptfx);
    return TRUE;
}

QIVS_PLATFORM_API BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    EngPath* p = pathOf(ppo);
    // A count that is not a multiple of three is refused whole, where bezierTo would cut it down.
    if (!p || cptfx % 3 || (!pptfx && cptfx))
        return FALSE;
    p->bezierTo(pptfx, cptfx);
    return TRUE;
}

// TRUE says only that the path was found; with no open figure nothing is closed.
QIVS_PLATFORM_API BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
    EngPath* p = pathOf(ppo);
    if (!p)
        return FALSE;
    p->close();
    return TRUE;
}

}  // extern "C"
