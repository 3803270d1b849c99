// A path is read from the engine into subpaths first, so that a path breaking the rules
// leaves nothing behind; the record is then built in place in a generous reservation whose
// rest is given back.
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"

#include <algorithm>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

namespace {

struct Element {
    // Left unset when made: readPath sizes the list for a batch, then fills each element.
    Element() {}
    bool curve;
    POINTFIX points[3];
};

// A subpath's elements are a range of the path's one element list; its lines and curves are
// counted as they are read, for the record's sizes.
struct SubpathData {
    POINTFIX start;
    size_t first = 0, count = 0;
    size_t curves = 0;
    bool closed = false;
    bool hasCurve = false;
};

struct PathData {
    std::vector<SubpathData> subpaths;
    std::vector<Element> elements;
    bool closed = false;
    bool hasCurve = false;
    RectL bounds{};

    const Element* begin(const SubpathData& s) const { return elements.data() + s.first; }
    const Element* end(const SubpathData& s) const { return begin(s) + s.count; }
};

bool addBatch(const PATHDATA& pd, PathData& path, bool& open) {
    ULONG first = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
        if (pd.count == 0)
            return false;
        SubpathData sub;
        sub.start = pd.pptfx[0];
        sub.first = path.elements.size();
        path.subpaths.push_back(sub);
        open = true;
        first = 1;
    }
    if (!open || (pd.count > 0 && !pd.pptfx))
        return false;
    SubpathData& sub = path.subpaths.back();
    const bool curves = (pd.flags & PD_BEZIERS) != 0;
    if (curves && (pd.count - first) % 3 != 0)
        return false;
    // Sized once for the batch and filled in place.
    const size_t added = curves ? (pd.count - first) / 3 : pd.count - first;
    const size_t at = path.elements.size();
    path.elements.resize(at + added);
    Element* e = path.elements.data() + at;
    for (ULONG i = first; i < pd.count; i += curves ? 3 : 1, ++e) {
        e->curve = curves;
        e->points[0] = pd.pptfx[i];
        if (curves)
            e->points[1] = pd.pptfx[i + 1], e->points[2] = pd.pptfx[i + 2];
    }
    if (curves)
        sub.curves += added;
    sub.count = path.elements.size() - sub.first;
    sub.hasCurve = sub.hasCurve || (curves && pd.count > first);
    path.hasCurve = path.hasCurve || sub.hasCurve;
    if (pd.flags & PD_CLOSEFIGURE)
        sub.closed = path.closed = true;
    if (pd.flags & PD_ENDSUBPATH)
        open = false;
    return true;
}

bool readPath(PATHOBJ* po, PathData& path) {
    if (!po)
        return false;
    PATHOBJ_vEnumStart(po);
    bool open = false;
    BOOL more;
    do {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(po, &pd);
        if ((pd.count > 0 || pd.flags) && !addBatch(pd, path, open))
            return false;
    } while (more);
    if (path.subpaths.empty())
        return false;
    RECTFX b{};
    PATHOBJ_vGetBounds(po, &b);
    path.bounds = {b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
    return true;
}

size_t subpathBytes(const SubpathData& s) {
    const size_t lines = s.count - s.curves;
    return sizeof(IdlSubpathHead) + lines * sizeof(IdlLineElement) +
           s.curves * sizeof(IdlCurveElement);
}

uint32_t subpathSizeCount(const SubpathData& s) {
    const size_t lines = s.count - s.curves;
    return static_cast<uint32_t>(kSizeCountSubpath + lines * kSizeCountLine +
                                 s.curves * kSizeCountCurve);
}

uint8_t* putSubpath(uint8_t* at, const PathData& p, const SubpathData& s) {
    store(IdlSubpathHead{static_cast<uint32_t>(s.count), s.start.x, s.start.y}, at);
    at += sizeof(IdlSubpathHead);
    for (const Element* e = p.begin(s); e != p.end(s); ++e) {
        const POINTFIX* q = e->points;
        if (e->curve) {
            store(IdlCurveElement{kCurveElement, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y},
                  at);
            at += sizeof(IdlCurveElement);
        } else {
            store(IdlLineElement{kLineElement, q[0].x, q[0].y}, at);
            at += sizeof(IdlLineElement);
        }
    }
    return at;
}

struct RecordPlan {
    uint8_t id;
    uint8_t flags;
    uint32_t sizeCount;
};

// One record of the subpaths [first, first + count) in a reservation of at least reserve bytes.
uint8_t* putPath(RecordBuffer& buffer, size_t reserve, const PathData& p, size_t first,
                 size_t count, const RecordPlan& plan) {
    size_t length = sizeof(IdlPathHead);
    for (size_t i = first; i < first + count; ++i)
        length += subpathBytes(p.subpaths[i]);
    uint8_t* record = buffer.allocateRecord(std::max(reserve, length));
    if (!record)
        return nullptr;
    uint8_t* at = record + sizeof(IdlPathHead);
    for (size_t i = first; i < first + count; ++i)
        at = putSubpath(at, p, p.subpaths[i]);
    store(IdlPathHead{plan.id, 0, plan.flags, 0, static_cast<uint32_t>(length), p.bounds,
                      plan.sizeCount},
          record);
    buffer.giveBack(record, length);
    return record;
}

uint8_t pathId(bool curve) {
    return idOf(curve ? RecordId::PolyBezier : RecordId::PolyLine);
}

RecordPlan wholePathPlan(const PathData& p, uint8_t kind) {
    const bool many = p.subpaths.size() > 1;
    uint32_t sizeCount = many ? kSizeCountManySubpaths : 0;
    for (const auto& s : p.subpaths)
        sizeCount += subpathSizeCount(s);
    const uint8_t flags = static_cast<uint8_t>(kind | (many ? PathFlags::kSubpaths : 0) |
                                               (p.closed ? PathFlags::kClosed : 0));
    return {pathId(p.hasCurve), flags, sizeCount};
}

// A stroke of several subpaths with a closed figure: one record a subpath, so that each
// figure closes on its own.
uint8_t* putEachSubpath(RecordBuffer& buffer, size_t reserve, const PathData& p) {
    uint8_t* first = nullptr;
    uint32_t written = 0;
    bool curveSeen = false;
    for (size_t i = 0; i < p.subpaths.size(); ++i) {
        const SubpathData& s = p.subpaths[i];
        curveSeen = curveSeen || s.hasCurve;
        const RecordPlan plan{pathId(curveSeen),
                              static_cast<uint8_t>(s.closed ? PathFlags::kClosed : 0),
                              subpathSizeCount(s)};
        uint8_t* r = putPath(buffer, reserve, p, i, 1, plan);
        if (!r) {
            if (first)
                buffer.withdrawSince(first, written);
            return nullptr;
        }
        first = first ? first : r;
        ++written;
    }
    return first;
}

// Moves every point of the path by (-dx, -dy).
void shiftPath(PathData& p, FIX dx, FIX dy) {
    auto shift = [&](POINTFIX& q) { q.x -= dx, q.y -= dy; };
    for (auto& s : p.subpaths)
        shift(s.start);
    for (auto& e : p.elements)
        for (int i = 0; i < (e.curve ? 3 : 1); ++i)
            shift(e.points[i]);
}

}  // namespace

// The lists grow to the paths drawn and stay, up to a size worth keeping.
struct PathScratch::Lists {
    static constexpr size_t kKeptElements = 4096;
    PathData path;
};

PathScratch::PathScratch() : lists_(std::make_unique<Lists>()) {}

PathScratch::~PathScratch() = default;

PathScratch::Lists& PathScratch::fresh() {
    PathData& p = lists_->path;
    if (p.elements.capacity() > Lists::kKeptElements)
        p = PathData{};
    p.subpaths.clear();
    p.elements.clear();
    p.closed = p.hasCurve = false;
    p.bounds = RectL{};
    return *lists_;
}

bool PathRecorder::recordOutline(PATHOBJ* path, GlyphOutlineData& outline) {
    // An outline is read once, when its glyph is first registered.
    PathData p;
    if (!readPath(path, p))
        return false;
    PATHOBJ_vGetBounds(path, &outline.bounds);
    shiftPath(p, outline.bounds.xLeft, outline.bounds.yTop);
    size_t length = sizeof(uint32_t);
    for (const auto& s : p.subpaths)
        length += subpathBytes(s);
    outline.bytes.assign(length, 0);
    store(wholePathPlan(p, 0).sizeCount, outline.bytes.data());
    uint8_t* at = outline.bytes.data() + sizeof(uint32_t);
    for (const auto& s : p.subpaths)
        at = putSubpath(at, p, s);
    return true;
}

uint8_t* PathRecorder::recordPath(PATHOBJ* path, uint8_t kind) {
    PathData& p = buffer_.pathScratch().fresh().path;
    if (!readPath(path, p))
        return nullptr;
    const size_t reserve = size_t{path->cCurves} * 40 + 40;
    if (kind == static_cast<uint8_t>(PaintKind::Stroke) && p.closed && p.subpaths.size() > 1)
        return putEachSubpath(buffer_, reserve, p);
    return putPath(buffer_, reserve, p, 0, p.subpaths.size(), wholePathPlan(p, kind));
}

uint8_t* PathRecorder::writeFilledRect(const RECTL& rect) {
    uint8_t* at = buffer_.allocateRecord(kRectPaintLength);
    if (!at)
        return nullptr;
    const RectL r{rect.left, rect.top, rect.right, rect.bottom};
    store(IdlRect{idOf(RecordId::Rect), 0, static_cast<uint8_t>(PaintKind::FillAlternate), 0,
                  kRectPaintLength, r},
          at);
    store(r, at + sizeof(IdlRect));
    return at;
}
