// A path is read from the engine in one pass, each batch's points written as the record's
// elements into bytes the PDEV keeps, so that a path breaking the rules leaves nothing behind.
// The record is then copied into a generous reservation whose rest is given back.
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

namespace {

// Bytes that grow without being cleared first: each is written before it is read.
class Bytes {
  public:
    uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    // Room for n more bytes at the end.
    uint8_t* extend(size_t n) {
        if (size_ + n > capacity_)
            grow(size_ + n);
        uint8_t* at = data_.get() + size_;
        size_ += n;
        return at;
    }

  private:
    void grow(size_t least) {
        const size_t capacity = std::max(least, 2 * capacity_);
        std::unique_ptr<uint8_t[]> more(new uint8_t[capacity]);
        if (size_)
            std::memcpy(more.get(), data_.get(), size_);
        data_ = std::move(more);
        capacity_ = capacity;
    }

    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

// Where a subpath's bytes lie (its head, then its elements) and what the record says of it.
struct SubpathSpan {
    size_t offset = 0;
    uint32_t count = 0;
    uint32_t sizeCount = kSizeCountSubpath;
    bool closed = false;
    bool hasCurve = false;
};

// A path as the record bytes of its subpaths, every point moved by (-shift.x, -shift.y).
struct PathBytes {
    Bytes bytes;
    std::vector<SubpathSpan> subpaths;
    POINTFIX shift{};
    bool open = false;
    bool closed = false;
    bool hasCurve = false;
    RectL bounds{};

    const uint8_t* begin(const SubpathSpan& s) const { return bytes.data() + s.offset; }
    size_t length(size_t i) const {
        const size_t end = i + 1 < subpaths.size() ? subpaths[i + 1].offset : bytes.size();
        return end - subpaths[i].offset;
    }
};

// In line at both writers: a widened outline's every figure is a batch of a few lines.
[[gnu::always_inline]] inline void putLines(const POINTFIX* q, size_t n, POINTFIX d, uint8_t* at) {
    for (size_t i = 0; i < n; ++i, at += sizeof(IdlLineElement))
        store(IdlLineElement{kLineElement, q[i].x - d.x, q[i].y - d.y}, at);
}

// n curves of three points each.
void putCurves(const POINTFIX* q, size_t n, POINTFIX d, uint8_t* at) {
    for (size_t i = 0; i < n; ++i, q += 3, at += sizeof(IdlCurveElement))
        store(IdlCurveElement{kCurveElement, q[0].x - d.x, q[0].y - d.y, q[1].x - d.x, q[1].y - d.y,
                              q[2].x - d.x, q[2].y - d.y},
              at);
}

// One batch: the head of the subpath it begins, if it does, then its lines or curves, all in
// one extension of the bytes (a dashed outline is a batch a figure).
bool addBatch(const PATHDATA& pd, PathBytes& path) {
    const POINTFIX* q = pd.pptfx;
    const bool begins = (pd.flags & PD_BEGINSUBPATH) != 0;
    if (begins ? pd.count == 0 || !q : !path.open || (pd.count > 0 && !q))
        return false;
    const bool curves = (pd.flags & PD_BEZIERS) != 0;
    const size_t points = pd.count - (begins ? 1 : 0);
    if (curves && points % 3 != 0)
        return false;
    const size_t added = curves ? points / 3 : points;
    const size_t offset = path.bytes.size();
    uint8_t* at =
        path.bytes.extend((begins ? sizeof(IdlSubpathHead) : 0) +
                          added * (curves ? sizeof(IdlCurveElement) : sizeof(IdlLineElement)));
    const POINTFIX d = path.shift;
    if (begins) {
        SubpathSpan sub;
        sub.offset = offset;
        path.subpaths.push_back(sub);
        store(IdlSubpathHead{0, q->x - d.x, q->y - d.y}, at);
        at += sizeof(IdlSubpathHead);
        ++q;
        path.open = true;
    }
    if (curves)
        putCurves(q, added, d, at);
    else
        putLines(q, added, d, at);
    SubpathSpan& sub = path.subpaths.back();
    sub.count += static_cast<uint32_t>(added);
    sub.sizeCount += static_cast<uint32_t>(added * (curves ? kSizeCountCurve : kSizeCountLine));
    store(sub.count, path.bytes.data() + sub.offset);
    if (curves && added > 0)
        sub.hasCurve = path.hasCurve = true;
    if (pd.flags & PD_CLOSEFIGURE)
        sub.closed = path.closed = true;
    if (pd.flags & PD_ENDSUBPATH)
        path.open = false;
    return true;
}

// A batch that is a whole figure of lines, a widened outline's every figure: its subpath's
// head and lines in one extension, the span made whole at once. The bytes addBatch writes.
bool addWholeLines(const PATHDATA& pd, PathBytes& path) {
    const POINTFIX* q = pd.pptfx;
    if (pd.count == 0 || !q)
        return false;
    const size_t added = pd.count - 1;
    SubpathSpan sub;
    sub.offset = path.bytes.size();
    sub.count = static_cast<uint32_t>(added);
    sub.sizeCount += static_cast<uint32_t>(added * kSizeCountLine);
    sub.closed = (pd.flags & PD_CLOSEFIGURE) != 0;
    uint8_t* at = path.bytes.extend(sizeof(IdlSubpathHead) + added * sizeof(IdlLineElement));
    const POINTFIX d = path.shift;
    store(IdlSubpathHead{sub.count, q->x - d.x, q->y - d.y}, at);
    putLines(q + 1, added, d, at + sizeof(IdlSubpathHead));
    path.subpaths.push_back(sub);
    path.closed = path.closed || sub.closed;
    path.open = false;
    return true;
}

constexpr FLONG kWholeLines = PD_BEGINSUBPATH | PD_ENDSUBPATH;

// Reads po into path. A glyph outline (outlineBounds given) is moved by its bounds' top-left
// corner, and its bounds are answered there.
bool readPath(PATHOBJ* po, PathBytes& path, RECTFX* outlineBounds = nullptr) {
    if (!po)
        return false;
    RECTFX b{};
    PATHOBJ_vGetBounds(po, &b);
    path.bounds = {b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
    path.shift = outlineBounds ? POINTFIX{b.xLeft, b.yTop} : POINTFIX{0, 0};
    if (outlineBounds)
        *outlineBounds = b;
    PATHOBJ_vEnumStart(po);
    BOOL more;
    do {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(po, &pd);
        if ((pd.flags & (kWholeLines | PD_BEZIERS)) == kWholeLines) {
            if (!addWholeLines(pd, path))
                return false;
        } else if ((pd.count > 0 || pd.flags) && !addBatch(pd, path)) {
            return false;
        }
    } while (more);
    return !path.subpaths.empty();
}

uint32_t wholeSizeCount(const PathBytes& p) {
    uint32_t sizeCount = p.subpaths.size() > 1 ? kSizeCountManySubpaths : 0;
    for (const auto& s : p.subpaths)
        sizeCount += s.sizeCount;
    return sizeCount;
}

struct RecordPlan {
    uint8_t id;
    uint8_t flags;
    uint32_t sizeCount;
};

// One record of the body's bytes in a reservation of at least reserve bytes.
uint8_t* putPath(RecordBuffer& buffer, size_t reserve, const PathBytes& p, const uint8_t* body,
                 size_t bodyBytes, const RecordPlan& plan) {
    const size_t length = sizeof(IdlPathHead) + bodyBytes;
    uint8_t* record = buffer.allocateRecord(std::max(reserve, length));
    if (!record)
        return nullptr;
    store(IdlPathHead{plan.id, 0, plan.flags, 0, static_cast<uint32_t>(length), p.bounds,
                      plan.sizeCount},
          record);
    std::memcpy(record + sizeof(IdlPathHead), body, bodyBytes);
    buffer.giveBack(record, length);
    return record;
}

uint8_t pathId(bool curve) {
    return idOf(curve ? RecordId::PolyBezier : RecordId::PolyLine);
}

uint8_t* putWholePath(RecordBuffer& buffer, size_t reserve, const PathBytes& p, uint8_t kind) {
    const bool many = p.subpaths.size() > 1;
    const uint8_t flags = static_cast<uint8_t>(kind | (many ? PathFlags::kSubpaths : 0) |
                                               (p.closed ? PathFlags::kClosed : 0));
    const RecordPlan plan{pathId(p.hasCurve), flags, wholeSizeCount(p)};
    return putPath(buffer, reserve, p, p.bytes.data(), p.bytes.size(), plan);
}

// A stroke of several subpaths with a closed figure: one record a subpath, so that each
// figure closes on its own.
uint8_t* putEachSubpath(RecordBuffer& buffer, size_t reserve, const PathBytes& p) {
    uint8_t* first = nullptr;
    uint32_t written = 0;
    bool curveSeen = false;
    for (size_t i = 0; i < p.subpaths.size(); ++i) {
        const SubpathSpan& s = p.subpaths[i];
        curveSeen = curveSeen || s.hasCurve;
        const RecordPlan plan{pathId(curveSeen),
                              static_cast<uint8_t>(s.closed ? PathFlags::kClosed : 0), s.sizeCount};
        uint8_t* r = putPath(buffer, reserve, p, p.begin(s), p.length(i), plan);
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

// A path the engine hands over in one batch, a whole subpath (a line, a curve, a rectangle),
// written as its record at once: the same bytes putWholePath writes, without the copy through
// the scratch bytes. False, having written nothing, when the path is more than that or breaks
// the rules (the caller then reads it anew); true with record null when there is no room.
bool putOneBatch(RecordBuffer& buffer, PATHOBJ* po, uint8_t kind, uint8_t*& record) {
    RECTFX b{};
    PATHOBJ_vGetBounds(po, &b);
    PATHOBJ_vEnumStart(po);
    PATHDATA pd{};
    if (PATHOBJ_bEnum(po, &pd) || !(pd.flags & PD_BEGINSUBPATH) || pd.count == 0 || !pd.pptfx)
        return false;
    const bool curves = (pd.flags & PD_BEZIERS) != 0;
    const size_t points = pd.count - 1;
    if (curves && points % 3 != 0)
        return false;
    const size_t added = curves ? points / 3 : points;
    const size_t length = sizeof(IdlPathHead) + sizeof(IdlSubpathHead) +
                          added * (curves ? sizeof(IdlCurveElement) : sizeof(IdlLineElement));
    const size_t reserve = size_t{po->cCurves} * 40 + 40;
    record = buffer.allocateRecord(std::max(reserve, length));
    if (!record)
        return true;
    const bool closed = (pd.flags & PD_CLOSEFIGURE) != 0;
    const uint8_t flags = static_cast<uint8_t>(kind | (closed ? PathFlags::kClosed : 0));
    const uint32_t sizeCount =
        kSizeCountSubpath +
        static_cast<uint32_t>(added * (curves ? kSizeCountCurve : kSizeCountLine));
    const RectL bounds{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
    store(IdlPathHead{pathId(curves && added > 0), 0, flags, 0, static_cast<uint32_t>(length),
                      bounds, sizeCount},
          record);
    uint8_t* at = record + sizeof(IdlPathHead);
    const POINTFIX* q = pd.pptfx;
    store(IdlSubpathHead{static_cast<uint32_t>(added), q->x, q->y}, at);
    at += sizeof(IdlSubpathHead);
    if (curves)
        putCurves(q + 1, added, POINTFIX{0, 0}, at);
    else
        putLines(q + 1, added, POINTFIX{0, 0}, at);
    buffer.giveBack(record, length);
    return true;
}

}  // namespace

// The bytes and spans grow to the paths drawn and stay, up to a size worth keeping.
struct PathScratch::Lists {
    static constexpr size_t kKeptBytes = 4096 * sizeof(IdlCurveElement);
    static constexpr size_t kKeptSubpaths = 4096;
    PathBytes path;
};

PathScratch::PathScratch() : lists_(std::make_unique<Lists>()) {}

PathScratch::~PathScratch() = default;

PathScratch::Lists& PathScratch::fresh() {
    PathBytes& p = lists_->path;
    if (p.bytes.capacity() > Lists::kKeptBytes || p.subpaths.capacity() > Lists::kKeptSubpaths)
        p = PathBytes{};
    p.bytes.clear();
    p.subpaths.clear();
    p.open = p.closed = p.hasCurve = false;
    return *lists_;
}

bool PathRecorder::recordOutline(PATHOBJ* path, GlyphOutlineData& outline) {
    // An outline is read once, when its glyph is first registered.
    PathBytes p;
    if (!readPath(path, p, &outline.bounds))
        return false;
    outline.bytes.resize(sizeof(uint32_t) + p.bytes.size());
    store(wholeSizeCount(p), outline.bytes.data());
    std::memcpy(outline.bytes.data() + sizeof(uint32_t), p.bytes.data(), p.bytes.size());
    return true;
}

uint8_t* PathRecorder::recordPath(PATHOBJ* path, uint8_t kind) {
    if (!path)
        return nullptr;
    if (uint8_t* record = nullptr; putOneBatch(buffer_, path, kind, record))
        return record;
    PathBytes& p = buffer_.pathScratch().fresh().path;
    if (!readPath(path, p))
        return nullptr;
    const size_t reserve = size_t{path->cCurves} * 40 + 40;
    if (kind == static_cast<uint8_t>(PaintKind::Stroke) && p.closed && p.subpaths.size() > 1)
        return putEachSubpath(buffer_, reserve, p);
    return putWholePath(buffer_, reserve, p, kind);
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
