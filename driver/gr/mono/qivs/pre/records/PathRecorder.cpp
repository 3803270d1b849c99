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
    bool curve;
    POINTFIX points[3];
};

struct SubpathData {
    POINTFIX start;
    std::vector<Element> elements;
    bool closed = false;
    bool hasCurve = false;
};

struct PathData {
    std::vector<SubpathData> subpaths;
    bool closed = false;
    bool hasCurve = false;
    RectL bounds{};
};

bool addBatch(const PATHDATA& pd, PathData& path, bool& open) {
    ULONG first = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
        if (pd.count == 0)
            return false;
        path.subpaths.push_back({pd.pptfx[0], {}, false, false});
        open = true;
        first = 1;
    }
    if (!open || (pd.count > 0 && !pd.pptfx))
        return false;
    SubpathData& sub = path.subpaths.back();
    const bool curves = (pd.flags & PD_BEZIERS) != 0;
    if (curves && (pd.count - first) % 3 != 0)
        return false;
    for (ULONG i = first; i < pd.count; i += curves ? 3 : 1) {
        Element e{curves, {pd.pptfx[i], {}, {}}};
        if (curves)
            e.points[1] = pd.pptfx[i + 1], e.points[2] = pd.pptfx[i + 2];
        sub.elements.push_back(e);
    }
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
    size_t n = sizeof(IdlSubpathHead);
    for (const auto& e : s.elements)
        n += e.curve ? sizeof(IdlCurveElement) : sizeof(IdlLineElement);
    return n;
}

uint32_t subpathSizeCount(const SubpathData& s) {
    uint32_t n = kSizeCountSubpath;
    for (const auto& e : s.elements)
        n += e.curve ? kSizeCountCurve : kSizeCountLine;
    return n;
}

uint8_t* putSubpath(uint8_t* at, const SubpathData& s) {
    store(IdlSubpathHead{static_cast<uint32_t>(s.elements.size()), s.start.x, s.start.y}, at);
    at += sizeof(IdlSubpathHead);
    for (const auto& e : s.elements) {
        const POINTFIX* p = e.points;
        if (e.curve) {
            store(IdlCurveElement{kCurveElement, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y},
                  at);
            at += sizeof(IdlCurveElement);
        } else {
            store(IdlLineElement{kLineElement, p[0].x, p[0].y}, at);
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

// One record of the given subpaths in a reservation of at least reserve bytes.
uint8_t* putPath(RecordBuffer& buffer, size_t reserve, const RectL& bounds,
                 const SubpathData* subpaths, size_t count, const RecordPlan& plan) {
    size_t length = sizeof(IdlPathHead);
    for (size_t i = 0; i < count; ++i)
        length += subpathBytes(subpaths[i]);
    uint8_t* record = buffer.allocateRecord(std::max(reserve, length));
    if (!record)
        return nullptr;
    uint8_t* at = record + sizeof(IdlPathHead);
    for (size_t i = 0; i < count; ++i)
        at = putSubpath(at, subpaths[i]);
    store(IdlPathHead{plan.id, 0, plan.flags, 0, static_cast<uint32_t>(length), bounds,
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
    for (const auto& s : p.subpaths) {
        curveSeen = curveSeen || s.hasCurve;
        const RecordPlan plan{pathId(curveSeen),
                              static_cast<uint8_t>(s.closed ? PathFlags::kClosed : 0),
                              subpathSizeCount(s)};
        uint8_t* r = putPath(buffer, reserve, p.bounds, &s, 1, plan);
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

void shiftSubpath(SubpathData& s, FIX dx, FIX dy) {
    auto shift = [&](POINTFIX& p) { p.x -= dx, p.y -= dy; };
    shift(s.start);
    for (auto& e : s.elements)
        for (int i = 0; i < (e.curve ? 3 : 1); ++i)
            shift(e.points[i]);
}

}  // namespace

bool PathRecorder::recordOutline(PATHOBJ* path, GlyphOutlineData& outline) {
    PathData p;
    if (!readPath(path, p))
        return false;
    PATHOBJ_vGetBounds(path, &outline.bounds);
    size_t length = sizeof(uint32_t);
    for (auto& s : p.subpaths) {
        shiftSubpath(s, outline.bounds.xLeft, outline.bounds.yTop);
        length += subpathBytes(s);
    }
    outline.bytes.assign(length, 0);
    store(wholePathPlan(p, 0).sizeCount, outline.bytes.data());
    uint8_t* at = outline.bytes.data() + sizeof(uint32_t);
    for (const auto& s : p.subpaths)
        at = putSubpath(at, s);
    return true;
}

uint8_t* PathRecorder::recordPath(PATHOBJ* path, uint8_t kind) {
    PathData p;
    if (!readPath(path, p))
        return nullptr;
    const size_t reserve = size_t{path->cCurves} * 40 + 40;
    if (kind == static_cast<uint8_t>(PaintKind::Stroke) && p.closed && p.subpaths.size() > 1)
        return putEachSubpath(buffer_, reserve, p);
    return putPath(buffer_, reserve, p.bounds, p.subpaths.data(), p.subpaths.size(),
                   wholePathPlan(p, kind));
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
