/*
 * Turns shapes into pixel runs and applies those runs to the bits of a page. Coverage collects the
 * runs of polygons, strokes and hairlines through add(), and runs() sorts and merges them on
 * demand. PageRaster takes the merged runs either as its clip or as the area to paint. Painting
 * first condenses level, dither and raster operation into one ByteOp per dither row, then changes
 * whole page bytes under masks. A pixel counts as inside a polygon by its centre, at coordinate +
 * 0.5.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsPageRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace QivsStream {

namespace {

// Twice the shoelace area; stroke() needs just its sign. The square (0,0), (1,0), (1,1), (0,1)
// gives 2, and the same points in reverse order give -2.
double signedArea(const Polygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const FloatPoint& u = p[i];
        const FloatPoint& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

// A polygon edge in its own direction; it crosses the rows whose centre lies in [top, bottom).
struct Edge {
    // The direction from a to b is kept because the winding rule counts a downward edge as +1 and
    // an upward one as -1.
    FloatPoint a, b;
    double top, bottom;
};

// The modulo adds the closing edge from the last point to the first. Horizontal edges are left
// out: they cross no row centre and would divide by zero in fillPolygons(). The order by top lets
// fillPolygons() admit edges with a single forward index.
std::vector<Edge> edgesOf(const std::vector<Polygon>& polygons) {
    std::vector<Edge> edges;
    for (const Polygon& poly : polygons)
        for (size_t i = 0; i < poly.size(); ++i) {
            const FloatPoint& a = poly[i];
            const FloatPoint& b = poly[(i + 1) % poly.size()];
            if (a.y != b.y)
                edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.top < r.top; });
    return edges;
}

// The bits of a bitmap row from pixel `from` on, as one byte; pixels outside the row are clear.
uint8_t bitsFrom(const uint8_t* bits, size_t rowBytes, int64_t from) {
    if (from <= -8)
        return 0;
    // The bitmap starts inside this byte. With from = -3 its first pixel lands on bit 4, three
    // pixels in from the left.
    if (from < 0)
        return static_cast<uint8_t>(bits[0] >> -from);
    const size_t i = static_cast<size_t>(from / 8);
    // The byte is put together from two neighbours: from = 10 gives bits[1] << 2 | bits[2] >> 6.
    // With shift 0 the second part is shifted out entirely.
    const int shift = static_cast<int>(from % 8);
    if (i >= rowBytes)
        return 0;
    const unsigned next = i + 1 < rowBytes ? bits[i + 1] : 0;
    return static_cast<uint8_t>(bits[i] << shift | next >> (8 - shift));
}

// The pixels a to b of page byte `index`, as a mask.
uint8_t rangeMask(int64_t a, int64_t b, int64_t index) {
    // The byte must overlap a to b, or a shift count leaves its range. For a = 3 and b = 12, byte
    // 0 gives 0x1F and byte 1 gives 0xF8.
    const int64_t first = std::max(a - index * 8, int64_t{0});
    const int64_t last = std::min(b - index * 8, int64_t{7});
    return static_cast<uint8_t>((0xFF >> first) & (0xFF << (7 - last)));
}

}  // namespace

// ---- coverage ----

void Coverage::add(int64_t y, int64_t x1, int64_t x2) {
    if (y < rows_.top || y >= rows_.bottom)
        return;
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min(x2, width_ - 1);
    if (x1 > x2)
        return;
    // While merged_ is true, runs_ is sorted, disjoint and apart. A run that comes before the last
    // one breaks this and leaves the work to runs(). One that touches the last run extends it:
    // 2..5 followed by 6..9 becomes 2..9, while 7..9 would stay separate.
    if (!runs_.empty()) {
        Run& last = runs_.back();
        if (last.y > y || (last.y == y && last.x1 > x1)) {
            merged_ = false;
        } else if (last.y == y && x1 <= last.x2 + 1) {  // joins the last run
            last.x2 = std::max(last.x2, x2);
            return;
        }
    }
    runs_.push_back({y, x1, x2});
}

// Merges in place: out marks the last finished run and never passes the reading index i. The
// returned reference is to the live list, so a later add() can change it.
const std::vector<Run>& Coverage::runs() {
    if (merged_)
        return runs_;
    std::sort(runs_.begin(), runs_.end(),
              [](const Run& l, const Run& r) { return l.y != r.y ? l.y < r.y : l.x1 < r.x1; });
    size_t out = 0;
    for (size_t i = 1; i < runs_.size(); ++i) {
        Run& last = runs_[out];
        if (runs_[i].y == last.y && runs_[i].x1 <= last.x2 + 1)
            last.x2 = std::max(last.x2, runs_[i].x2);
        else
            runs_[++out] = runs_[i];
    }
    runs_.resize(runs_.empty() ? 0 : out + 1);
    merged_ = true;
    return runs_;
}

// Rows by their centres, with the edges that cross the row kept active.
void Coverage::fillPolygons(const std::vector<Polygon>& polygons, bool winding) {
    double top = 1e300, bottom = -1e300;
    for (const Polygon& poly : polygons)
        for (const FloatPoint& p : poly) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    // No point was seen, so the bounds still hold their start values.
    if (top > bottom)
        return;
    const std::vector<Edge> edges = edgesOf(polygons);
    const int64_t y0 = std::max<int64_t>(rows_.top, static_cast<int64_t>(std::floor(top)));
    const int64_t y1 = std::min<int64_t>(rows_.bottom - 1, static_cast<int64_t>(std::ceil(bottom)));
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        const double cy = static_cast<double>(y) + 0.5;
        // An edge is active while top <= centre < bottom. The half-open range makes two edges that
        // meet at a vertex on a row centre count once when they continue in the same vertical
        // direction. Edges that ended above the first row are admitted and removed in the same
        // pass.
        while (next < edges.size() && edges[next].top <= cy)
            active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [cy](const Edge* e) { return e->bottom <= cy; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) {
            const FloatPoint &a = e->a, &b = e->b;
            crossings.push_back({a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
        int count = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            count += winding ? crossings[i].second : 1;
            const bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside)
                continue;
            // The first pixel whose centre is at or past the left crossing, and below it the last
            // one whose centre lies before the right crossing. Crossings 2.5 and 5.5 give pixels 2
            // to 4. Crossings 2.6 and 3.4 give 3 to 2, which add() drops as empty.
            const int64_t x1 = static_cast<int64_t>(std::ceil(crossings[i].first - 0.5));
            const int64_t x2 = static_cast<int64_t>(std::ceil(crossings[i + 1].first - 0.5)) - 1;
            add(y, x1, x2);
        }
    }
}

void Coverage::stroke(const std::vector<Polygon>& lines, bool closed, double lineWidth) {
    const double w = std::max(1.0, lineWidth);
    // Widths up to one pixel, zero included, take the hairline path. A closed polyline has one
    // segment more than an open one, so a single closed point still marks its pixel.
    if (w <= 1.0) {
        for (const Polygon& line : lines)
            for (size_t i = 0; i + 1 < line.size() + (closed ? 1 : 0); ++i)
                hairline(line[i], line[(i + 1) % line.size()]);
        return;
    }
    std::vector<Polygon> parts;
    const double r = w / 2;
    for (const Polygon& line : lines) {
        const size_t segments = line.size() < 2 ? 0 : line.size() - 1 + (closed ? 1 : 0);
        for (size_t i = 0; i < segments; ++i) {
            const FloatPoint a = line[i], b = line[(i + 1) % line.size()];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len = std::hypot(dx, dy);
            // A segment without length has no normal; the disc at its point still marks it.
            if (len == 0)
                continue;
            // The segment's normal, scaled to half the width. A horizontal line at y = 10.5 with
            // width 3 becomes a box from 9 to 12, which covers rows 9, 10 and 11.
            const double nx = -dy / len * r, ny = dx / len * r;
            parts.push_back({{a.x + nx, a.y + ny},
                             {b.x + nx, b.y + ny},
                             {b.x - nx, b.y - ny},
                             {a.x - nx, a.y - ny}});
        }
        for (const FloatPoint& p : line) {
            Polygon disc;
            // A 16-sided polygon stands in for the disc, which rounds the joints and the ends.
            for (int k = 0; k < 16; ++k) {
                const double t = k * 3.14159265358979 / 8;
                disc.push_back({p.x + r * std::cos(t), p.y + r * std::sin(t)});
            }
            parts.push_back(disc);
        }
    }
    // Under the winding rule, parts of opposite orientation would cancel to zero where they
    // overlap and leave holes.
    for (Polygon& part : parts)  // one orientation, so that the parts unite
        if (signedArea(part) < 0)
            std::reverse(part.begin(), part.end());
    fillPolygons(parts, true);
}

void Coverage::hairline(FloatPoint a, FloatPoint b) {
    int64_t x0 = static_cast<int64_t>(std::floor(a.x)), y0 = static_cast<int64_t>(std::floor(a.y));
    const int64_t x1 = static_cast<int64_t>(std::floor(b.x)),
                  y1 = static_cast<int64_t>(std::floor(b.y));
    // Bresenham's line, with dy kept negative. Since dy <= 0 <= dx, at least one of the two tests
    // below moves on each step, so dx - dy steps are enough. From (0,0) to (4,2) it marks (0,0),
    // (1,1), (2,1), (3,2) and (4,2).
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (int64_t steps = 0; steps <= dx - dy; ++steps) {
        add(y0, x0, x0);
        if (x0 == x1 && y0 == y1)
            break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// ---- the page ----

void PageRaster::setClip(Coverage& shape) {
    // The runs are copied, so the shape need not outlive the call. The new clip replaces the old
    // one without intersecting it, and an empty shape lets nothing through, unlike resetClip().
    clip_ = shape.runs();
    clipped_ = true;
}

PageRaster::RowOps::RowOps(const Paint& paint) {
    // The operation's result for pattern and source white or not, destination white or not.
    auto result = [&](int index) { return ((paint.rop >> index) & 1) ? 0xFF : 0x00; };
    for (int y = 0; y < 4; ++y) {
        int white = 0;
        for (int k = 0; k < 8; ++k)
            if (!inkAt(paint.level, k, y))
                white |= 0x80 >> k;
        // The index into the operation has pattern as 4, source as 2 and destination as 1. As the
        // level is both pattern and source, just 0, 1, 6 and 7 occur. Level 128 on row 0 has white
        // = 0xAA; with rop 0xCC both results are 0xAA, which inverts to marks of 0x55 whatever the
        // page holds.
        const int whiteIfMarked = (white & result(6)) | (~white & result(0));
        const int whiteIfClear = (white & result(7)) | (~white & result(1));
        byRow[y] = {static_cast<uint8_t>(~whiteIfMarked), static_cast<uint8_t>(~whiteIfClear)};
    }
}

void PageRaster::fill(int64_t y, int64_t a, int64_t b, ByteOp op) {
    uint8_t* row = &page_.bits[static_cast<size_t>(y) * page_.rowBytes()];
    const int64_t first = a / 8, last = b / 8;
    auto apply = [&](int64_t index, uint8_t mask) {
        uint8_t& byte = row[index];
        byte = static_cast<uint8_t>((byte & ~mask) | (op.on(byte) & mask));
    };
    if (first == last)
        return apply(first, rangeMask(a, b, first));
    apply(first, rangeMask(a, b, first));
    // Equal results mean that the page's old bits do not matter, so the whole bytes between the
    // ends can be set at once.
    if (op.ifMarked == op.ifClear) {
        std::memset(row + first + 1, op.ifMarked, static_cast<size_t>(last - first - 1));
    } else {
        for (int64_t i = first + 1; i < last; ++i)
            row[i] = op.on(row[i]);
    }
    apply(last, rangeMask(a, b, last));
}

void PageRaster::paint(Coverage& shape, const Paint& paint) {
    // Working from merged runs matters here: with an operation that inverts the page, such as
    // 0x55, a pixel painted twice would return to its old state.
    const RowOps ops(paint);
    for (const Run& r : shape.runs())
        clipped(r.y, r.x1, r.x2, [&](int64_t a, int64_t b) { fill(r.y, a, b, ops.at(r.y)); });
}

void PageRaster::applyBits(int64_t y, int64_t a, int64_t b, int64_t x, const uint8_t* bits,
                           size_t rowBytes, ByteOp op) {
    uint8_t* row = &page_.bits[static_cast<size_t>(y) * page_.rowBytes()];
    for (int64_t index = a / 8; index <= b / 8; ++index) {
        // index * 8 - x is the bitmap pixel under the page byte's first pixel, negative where the
        // bitmap starts inside that byte. Clear bitmap bits drop out of the mask and leave the
        // page as it is.
        const uint8_t mask = rangeMask(a, b, index) & bitsFrom(bits, rowBytes, index * 8 - x);
        uint8_t& byte = row[index];
        byte = static_cast<uint8_t>((byte & ~mask) | (op.on(byte) & mask));
    }
}

void PageRaster::paintBitmap(int64_t x, int64_t y, const uint8_t* rows, size_t rowBytes,
                             int64_t width, int64_t height, const Paint& paint) {
    const RowOps ops(paint);
    // Rows outside the current band are skipped up front: with y = -5 and a band from row 0, the
    // first bitmap row used is 5.
    for (int64_t row = std::max(int64_t{0}, rows_.top - y);
         row < std::min(height, rows_.bottom - y); ++row) {
        const uint8_t* bits = rows + static_cast<size_t>(row) * rowBytes;
        clipped(y + row, x, x + width - 1, [&](int64_t a, int64_t b) {
            applyBits(y + row, a, b, x, bits, rowBytes, ops.at(y + row));
        });
    }
}

void PageRaster::markBits(int64_t y, int64_t x, const uint8_t* bits, size_t rowBytes,
                          int64_t width) {
    // Both results are all ones, so a set bit marks its pixel whatever the page held before.
    const ByteOp mark{0xFF, 0xFF};
    clipped(y, x, x + width - 1,
            [&](int64_t a, int64_t b) { applyBits(y, a, b, x, bits, rowBytes, mark); });
}

}  // namespace QivsStream
