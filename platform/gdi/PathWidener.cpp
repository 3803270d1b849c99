// Widening of geometric lines. Every piece of a line (a dash, or a whole figure) becomes one
// outline traced along one side with the outer joins, around the end cap, back along the other
// side and around the start cap; at an inner join the side passes through the vertex. Such an
// outline is the sum of the pieces' segment rectangles, join wedges and caps, all turning the
// same way, so a winding fill paints exactly their union.
#include "platform/gdi/PathWidener.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArcTolerance = 0.1;  // device pixels between an arc and its chords
constexpr size_t kMaxPoints = size_t(1) << 21;
// What a widener keeps of an outline for the next: the lists of this many figures of up to
// this many points (a dash has 4, one with a round end some 20).
constexpr size_t kKeptFigures = 8192;
constexpr size_t kKeptFigurePoints = 64;

double length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// The dash after idx of count, without a division: a dashed line steps through thousands.
size_t nextDash(size_t idx, size_t count) {
    return idx + 1 < count ? idx + 1 : 0;
}

// b lies on the way from a straight on to c.
bool passedThrough(const POINTFIX& a, const POINTFIX& b, const POINTFIX& c) {
    const int64_t ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return ux * vy - uy * vx == 0 && ux * vx + uy * vy >= 0;
}

// Each corner of the four turns: none is its neighbour, none lies on the way between its
// neighbours. A dash along an upright side is an upright rectangle on the grid, whose corners
// turn when both its sides have length; any other takes the four checks.
QIVS_ALWAYS_INLINE inline bool cornersTurn(const POINTFIX* q) {
    if (q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x)
        return q[0].x != q[1].x && q[1].y != q[2].y;
    if (q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y)
        return q[0].y != q[1].y && q[1].x != q[2].x;
    // A repeated corner passes through too: the way from it to itself is no way.
    return !(passedThrough(q[0], q[1], q[2]) || passedThrough(q[1], q[2], q[3]) ||
             passedThrough(q[2], q[3], q[0]) || passedThrough(q[3], q[0], q[1]));
}

bool hasCurves(const EngPath& path) {
    for (const PathFigure& f : path.figures)
        for (const auto& run : f.runs)
            if (run.bezier)
                return true;
    return false;
}

// The widener's style of a line's stroke style.
void takeStroke(const StrokeStyle& stroke, WidenStyle& st) {
    st.width = stroke.width;
    st.join = stroke.join;
    st.cap = stroke.cap;
    st.miterLimit = stroke.miter;
    st.dashes.assign(stroke.dashes.begin(), stroke.dashes.end());
    st.phase = stroke.dashOffset;
}

}  // namespace

WidenStyle widenStyleOf(const LINEATTRS& la, XFORMOBJ* xo) {
    WidenStyle st;
    takeStroke(strokeStyleOf(&la, xo), st);
    return st;
}

PathWidener::PathWidener(const WidenStyle& style) {
    setStyle(style);
}

void PathWidener::setStyle(const WidenStyle& style) {
    style_ = style;
    takeStyle();
}

void PathWidener::setStyleOf(const LINEATTRS& la, XFORMOBJ* xo) {
    strokeStyleInto(&la, xo, stroke_);
    takeStroke(stroke_, style_);
    takeStyle();
}

// Readies the widener for style_ as it was just set.
void PathWidener::takeStyle() {
    const double half = style_.width / 2;
    // The kept arcs hold for one half width only, and so does their step: the angle an arc's
    // chord may span at this width, the same for every join and cap.
    if (!arcStepMade_ || std::memcmp(&half, &half_, sizeof half) != 0) {
        arcCount_ = nextArc_ = 0;
        arcStep_ = half > kArcTolerance ? 2 * std::acos(1 - kArcTolerance / half) : kPi / 2;
        arcStepMade_ = true;
    }
    half_ = half;
    // An odd pattern repeats with drawn and gap swapped: one period holds it twice.
    if (style_.dashes.size() % 2) {
        style_.dashes.reserve(2 * style_.dashes.size());
        style_.dashes.insert(style_.dashes.end(), style_.dashes.begin(), style_.dashes.end());
    }
    double total = 0;
    for (double d : style_.dashes)
        total += d;
    if (!(total > 0) || !std::isfinite(total))
        style_.dashes.clear();
}

std::unique_ptr<EngPath> PathWidener::widen(const EngPath& path) {
    auto out = newPath();
    if (!widen(path, *out))
        return nullptr;
    return out;
}

bool PathWidener::widen(const EngPath& path, EngPath& out) {
    recycle(out);
    if (!(half_ > 0) || !std::isfinite(half_)) {
        keepUnbuilt(out);
        out.update();
        return false;
    }
    out_ = &out;
    points_ = 0;
    tally_ = PointTally(out.counts);
    lines_ = 0;
    figure_.clear();
    // Only curves need a flattened copy; lines are read where they are.
    if (hasCurves(path))
        strokeFigures(*flattened(path));
    else
        strokeFigures(path);
    out_ = nullptr;
    if (points_ > kMaxPoints) {
        built_ = 0;
        keepUnbuilt(out);
        out.update();
        return false;
    }
    keepUnbuilt(out);
    // Each figure was counted as it was built.
    tally_.into(out.counts);
    out.counts.curves += lines_;
    publishCounts(out);
    if (out.figures.empty())
        out.update();
    return true;
}

// Readies the path for an outline built over its figures: they are filled again one by one,
// their lists kept. A very large figure list is let go.
void PathWidener::recycle(EngPath& out) {
    if (out.figures.capacity() > kKeptFigures)
        std::vector<PathFigure>().swap(out.figures);
    out.counts = EngPath::Counts{};
    built_ = 0;
}

// The small figures of the path past the outline go to the spares, with their lists, for a
// later outline with more figures.
void PathWidener::keepUnbuilt(EngPath& out) {
    for (size_t i = built_; i < out.figures.size() && spareFigures_.size() < kKeptFigures; ++i) {
        PathFigure& f = out.figures[i];
        if (f.runs.size() == 1 && f.points.capacity() <= kKeptFigurePoints)
            spareFigures_.push_back(std::move(f));
    }
    out.figures.resize(built_);
}

// The next figure of the outline: one the path had there, a spare, or a new one; with one
// run of lines, of a list small enough to keep. Inline: a dash takes one.
inline PathFigure& PathWidener::nextFigure() {
    std::vector<PathFigure>& figures = out_->figures;
    if (built_ == figures.size())
        addFigure();
    PathFigure& f = figures[built_++];
    f.closed = true;
    if (f.runs.size() != 1)
        f.runs.resize(1);
    f.runs[0].bezier = false;
    if (f.points.capacity() > kKeptFigurePoints)
        std::vector<POINTFIX>().swap(f.points);
    return f;
}

// A figure more at the end of the outline: a spare, or a new one.
void PathWidener::addFigure() {
    std::vector<PathFigure>& figures = out_->figures;
    if (spareFigures_.empty()) {
        figures.emplace_back();
    } else {
        figures.push_back(std::move(spareFigures_.back()));
        spareFigures_.pop_back();
    }
}

// Inline: every point of an outline passes through here, a dash four times. The figure holds
// no point a side passes straight through: a new point first drops the ones it makes so. No
// two neighbours are one point, so a dropped point never leaves q's twin last: a point is
// not on the way from q to q.
inline void PathWidener::emit(Pt p) {
    const POINTFIX q{toFix(p.x), toFix(p.y)};
    if (!figure_.empty() && figure_.back().x == q.x && figure_.back().y == q.y)
        return;
    ++points_;
    while (figure_.size() >= 2 && passedThrough(figure_.end()[-2], figure_.back(), q))
        figure_.pop_back();
    figure_.push_back(q);
}

void PathWidener::strokeFigures(const EngPath& flat) {
    for (const PathFigure& f : flat.figures) {
        Line& pts = input_;
        pts.clear();
        for (const POINTFIX& p : f.points)
            pts.push_back({p.x / 16.0, p.y / 16.0});
        strokeFigure(pts, f.closed);
        if (points_ > kMaxPoints)
            return;
    }
}

// Copies the points without their repeats.
void PathWidener::withoutRepeats(const Pt* from, const Pt* to, Line& into) {
    into.clear();
    for (const Pt* p = from; p != to; ++p)
        if (into.empty() || p->x != into.back().x || p->y != into.back().y)
            into.push_back(*p);
}

void PathWidener::strokeFigure(const Line& in, bool closed) {
    Line& pts = figurePoints_;
    withoutRepeats(in.data(), in.data() + in.size(), pts);
    if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
        pts.pop_back();
    if (pts.size() < 2)
        return;
    if (!style_.dashes.empty())
        dashFigure(pts, closed);
    else if (closed)
        outlineClosed(pts);
    else
        outlineOpen(pts);
}

// Cuts the figure into its drawn dashes, each outlined as it ends; on a closed figure a dash
// running over the start joins the one that ends there, so the start vertex gets a join like
// any other. A closed figure's first dash is held for that until the end: when the figure
// ends in a gap it is outlined then and its figures are moved before the later dashes', the
// order in which the dashes lie.
void PathWidener::dashFigure(const Line& figure, bool closed) {
    Line& pts = dashPath_;
    pts.assign(figure.begin(), figure.end());
    if (closed)
        pts.push_back(figure.front());
    const std::vector<double>& e = style_.dashes;
    double total = 0;
    for (double d : e)
        total += d;
    double pos = std::fmod(style_.phase, total);
    if (pos < 0)
        pos += total;
    size_t idx = 0;
    for (size_t k = 0; k < 2 * e.size() && pos >= e[idx]; ++k) {
        pos -= e[idx];
        idx = nextDash(idx, e.size());
    }
    pos = std::max(pos, 0.0);
    double remain = e[idx] - pos;
    bool on = idx % 2 == 0;
    const bool holdFirst = closed && on;
    const size_t figuresFrom = built_;
    Line& dash = dash_;  // the dash being drawn
    Line& first = heldFirstDash_;
    dash.clear();
    size_t ended = 0;  // dashes drawn to their end
    if (on)
        dash.push_back(pts[0]);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const Pt a = pts[i], b = pts[i + 1];
        const double len = length(b.x - a.x, b.y - a.y);
        double t = 0;
        while (len - t > remain) {
            t += remain;
            const Pt p{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
            if (on) {
                dash.push_back(p);
                if (holdFirst && ended == 0)
                    first.assign(dash.begin(), dash.end());
                else
                    outlineDash(dash.data(), dash.data() + dash.size());
                ++ended;
            } else {
                dash.clear();
                dash.push_back(p);
            }
            on = !on;
            idx = nextDash(idx, e.size());
            remain = e[idx];
            if (ended > kMaxPoints / 8) {
                points_ = kMaxPoints + 1;
                return;
            }
        }
        remain -= len - t;
        if (on)
            dash.push_back(b);
    }
    if (holdFirst && on && ended == 0) {
        outlineClosed(figure);
        return;
    }
    if (holdFirst && on) {
        dash.insert(dash.end(), first.begin() + 1, first.end());
    } else if (holdFirst) {
        const size_t later = built_;
        outlineDash(first.data(), first.data() + first.size());
        auto figures = out_->figures.begin();
        std::rotate(figures + figuresFrom, figures + later, figures + built_);
        return;
    }
    if (on)
        outlineDash(dash.data(), dash.data() + dash.size());
}

void PathWidener::outlineDash(const Pt* from, const Pt* to) {
    if (to - from == 2 && (from[0].x != from[1].x || from[0].y != from[1].y)) {
        outlineSegment(from[0], from[1]);
        return;
    }
    withoutRepeats(from, to, dashLine_);
    if (dashLine_.size() >= 2)
        outlineOpen(dashLine_);
}

// outlineOpen of a line of one segment, the common dash, without its lists: the same points.
void PathWidener::outlineSegment(Pt a, Pt b) {
    const double l = length(b.x - a.x, b.y - a.y);
    const Pt d{(b.x - a.x) / l, (b.y - a.y) / l};
    const Pt back{-d.x, -d.y};
    auto offset = [&](Pt p, Pt dir) { return Pt{p.x - dir.y * half_, p.y + dir.x * half_}; };
    if (style_.cap != ENDCAP_SQUARE && style_.cap != ENDCAP_ROUND &&
        addQuad({offset(a, d), offset(b, d), offset(b, back), offset(a, back)}))
        return;
    emit(offset(a, d));
    emit(offset(b, d));
    cap(b, d);
    emit(offset(b, back));
    emit(offset(a, back));
    cap(a, back);
    endFigure();
}

// The line's points in order, or from its last back to its first: the way back along an
// outline reads them where they lie.
struct PathWidener::Ahead {
    const Pt* p;
    Pt operator()(size_t i) const { return p[i]; }
};
struct PathWidener::Behind {
    const Pt* p;
    size_t last;
    Pt operator()(size_t i) const { return p[last - i]; }
};

void PathWidener::outlineOpen(const Line& pts) {
    auto dir = [](const Pt& a, const Pt& b) {
        double l = length(b.x - a.x, b.y - a.y);
        return Pt{(b.x - a.x) / l, (b.y - a.y) / l};
    };
    const size_t n = pts.size();
    side(Ahead{pts.data()}, n, false);
    cap(pts.back(), dir(pts[n - 2], pts.back()));
    side(Behind{pts.data(), n - 1}, n, false);
    cap(pts.front(), dir(pts[1], pts.front()));
    endFigure();
}

void PathWidener::outlineClosed(const Line& pts) {
    side(Ahead{pts.data()}, pts.size(), true);
    endFigure();
    side(Behind{pts.data(), pts.size() - 1}, pts.size(), true);
    endFigure();
}

// One side of the line: the offset points of each segment with the joins between them. Each
// segment's direction is worked out as the walk reaches it.
template <class At>
void PathWidener::side(At pt, size_t n, bool closed) {
    auto dirOf = [&](size_t i) {
        const Pt a = pt(i), b = pt(i + 1 < n ? i + 1 : 0);
        const double l = length(b.x - a.x, b.y - a.y);
        return Pt{(b.x - a.x) / l, (b.y - a.y) / l};
    };
    auto offset = [&](Pt p, Pt dir) { return Pt{p.x - dir.y * half_, p.y + dir.x * half_}; };
    // The direction of the segment before the vertex: for a closed line the last.
    Pt da = dirOf(closed ? n - 1 : 0);
    if (!closed)
        emit(offset(pt(0), da));
    const size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
    for (size_t i = first; i < last; ++i) {
        const Pt at = pt(i), db = dirOf(i);
        emit(offset(at, da));
        join(at, da, db);
        emit(offset(at, db));
        da = db;
    }
    if (!closed)
        emit(offset(pt(n - 1), da));
}

// The points between the offsets of two segments meeting at a vertex, on this side.
void PathWidener::join(Pt at, Pt da, Pt db) {
    const double cross = da.x * db.y - da.y * db.x, dot = da.x * db.x + da.y * db.y;
    const bool halfTurn = std::fabs(cross) < 1e-9 && dot < 0;
    if (std::fabs(cross) < 1e-9 && !halfTurn)
        return;
    if (cross > 0) {
        emit(at);  // inner side
        return;
    }
    const Pt na{-da.y, da.x}, nb{-db.y, db.x};
    if (style_.join == JOIN_ROUND) {
        arc(at, na, nb, halfTurn);
    } else if (style_.join == JOIN_MITER && !halfTurn) {
        // The apex lies 1 / cos(turn / 2) line widths from the inner corner.
        const double ratio = 1 / std::sqrt((1 + dot) / 2);
        if (ratio <= style_.miterLimit)
            emit(Pt{at.x + half_ * (na.x + nb.x) / (1 + dot),
                    at.y + half_ * (na.y + nb.y) / (1 + dot)});
    }
}

// Inline: a flat end, the common one, costs no call.
inline void PathWidener::cap(Pt at, Pt d) {
    const Pt n{-d.y, d.x};
    if (style_.cap == ENDCAP_SQUARE) {
        emit(Pt{at.x + (n.x + d.x) * half_, at.y + (n.y + d.y) * half_});
        emit(Pt{at.x + (d.x - n.x) * half_, at.y + (d.y - n.y) * half_});
    } else if (style_.cap == ENDCAP_ROUND) {
        arc(at, n, Pt{-n.x, -n.y}, true);
    }
}

// The inner points of an arc of radius half_ from one unit direction to another, turning the
// way the outline's joins turn (through the line's direction, for a half turn).
void PathWidener::arc(Pt centre, Pt from, Pt to, bool halfTurn) {
    for (const Pt& o : arcOffsets(from, to, halfTurn))
        emit(Pt{centre.x + o.x, centre.y + o.y});
}

const std::vector<PathWidener::Pt>& PathWidener::arcOffsets(Pt from, Pt to, bool halfTurn) {
    std::array<uint64_t, 5> key{0, 0, 0, 0, halfTurn};
    std::memcpy(&key[0], &from, sizeof from);
    std::memcpy(&key[2], &to, sizeof to);
    // Most misses differ in the first word already.
    for (size_t i = 0; i < arcCount_; ++i)
        if (arcs_[i].key[0] == key[0] && arcs_[i].key == key)
            return arcs_[i].offsets;
    ArcShape& shape = arcs_[nextArc_];
    nextArc_ = (nextArc_ + 1) % arcs_.size();
    arcCount_ = std::max(arcCount_, nextArc_ == 0 ? arcs_.size() : nextArc_);
    shape.key = key;
    shape.offsets.clear();
    double sweep =
        halfTurn ? -kPi : std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
    if (sweep > 0)
        sweep -= 2 * kPi;
    const double step = arcStep_;
    const int steps = std::clamp(int(std::ceil(-sweep / step)), 1, 256);
    const double a0 = std::atan2(from.y, from.x);
    for (int k = 1; k < steps; ++k) {
        const double a = a0 + sweep * k / steps;
        shape.offsets.push_back(Pt{half_ * std::cos(a), half_ * std::sin(a)});
    }
    return shape.offsets;
}

// A flat-ended dash's outline, its four corners, taken as a figure of its own when each corner
// turns (no two are one point, none lies on the way between its neighbours): emit and endFigure
// would keep all four. False, taking nothing, otherwise.
bool PathWidener::addQuad(const std::array<Pt, 4>& corners) {
    POINTFIX q[4];
    for (size_t i = 0; i < 4; ++i)
        q[i] = POINTFIX{toFix(corners[i].x), toFix(corners[i].y)};
    if (!cornersTurn(q))
        return false;
    points_ += 4;
    PathFigure& f = nextFigure();
    // Written in place: a list of four, the common one here, needs no copy call.
    if (f.points.size() != 4)
        f.points.resize(4);
    POINTFIX* to = f.points.data();
    to[0] = q[0], to[1] = q[1], to[2] = q[2], to[3] = q[3];
    f.runs[0].end = 4;
    lines_ += 3;
    tally_.addFour(q);
    return true;
}

// Closes the figure, leaving out the points it passes straight through across its closing
// point (emit has dropped the others): the figure's points are [first, kept).
void PathWidener::endFigure() {
    const POINTFIX* pts = figure_.data();
    size_t first = 0, kept = figure_.size();
    for (bool changed = true; changed && kept - first >= 3;) {
        changed = false;
        if (passedThrough(pts[kept - 2], pts[kept - 1], pts[first])) {
            --kept;
            changed = true;
        } else if (passedThrough(pts[kept - 1], pts[first], pts[first + 1])) {
            ++first;
            changed = true;
        }
    }
    if (kept - first >= 3) {
        PathFigure& f = nextFigure();
        f.points.assign(pts + first, pts + kept);
        f.runs[0].end = kept - first;
        lines_ += kept - first - 1;
        tally_.add(pts + first, kept - first);
    }
    figure_.clear();
}

}  // namespace platform::gdi
