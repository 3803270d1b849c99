/*
 * Writes a clip record only when the clip differs from the one ClipCache describes. recordClip
 * picks the path by the region's complexity, and each path updates the cache only after its record
 * is written, so a failed write never passes for a clip in force. A rectangle or complex clip is
 * reused only while the cache is valid, whereas a reset looks at the state alone.
 */
#include "driver/gr/mono/qivs/pre/records/ClipRecorder.h"

#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

namespace {

bool sameRect(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

ClipResult ClipRecorder::resetClip() {
    // The state outlives a page start, so a clip from the previous page still gets its reset
    // record. Setting kNone is enough to end reuse, as both comparisons ask for their own state.
    if (cache_.state != ClipCache::kNone) {
        if (!putRecord(buffer_, IdlResetClip{idOf(RecordId::ResetClip), {0, 0, 0}}))
            return ClipResult::Failed;
        cache_.state = ClipCache::kNone;
    }
    return ClipResult::None;
}

ClipResult ClipRecorder::rectClip(const RECTL& bounds) {
    if (cache_.valid && cache_.state == ClipCache::kRect && sameRect(cache_.rect, bounds))
        return ClipResult::Clipped;
    const IdlRect record{idOf(RecordId::Rect),
                         0,
                         static_cast<uint8_t>(PaintKind::Clip),
                         0,
                         kRectClipLength,
                         RectL{bounds.left, bounds.top, bounds.right, bounds.bottom}};
    if (!putRecord(buffer_, record))
        return ClipResult::Failed;
    cache_.valid = true;
    cache_.state = ClipCache::kRect;
    cache_.rect = bounds;
    return ClipResult::Clipped;
}

ClipResult ClipRecorder::complexClip(CLIPOBJ* clip) {
    // An iUniq of 0 identifies no region, so such a clip is written each time.
    if (clip->iUniq != 0 && cache_.valid && cache_.state == ClipCache::kComplex &&
        cache_.uniq == clip->iUniq)
        return ClipResult::Clipped;
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path)
        return ClipResult::Failed;
    const bool written =
        PathRecorder(buffer_).recordPath(path, static_cast<uint8_t>(PaintKind::Clip)) != nullptr;
    // CLIPOBJ_ppoGetPath hands over a path the driver must delete, whether or not it was recorded.
    EngDeletePath(path);
    // Unclipped means unclipped: an earlier clip must not stay in force for this shape.
    if (!written)
        return resetClip();
    cache_.valid = true;
    cache_.state = ClipCache::kComplex;
    cache_.uniq = clip->iUniq;
    return ClipResult::Clipped;
}

ClipResult ClipRecorder::recordClip(CLIPOBJ* clip) {
    if (!clip || clip->iDComplexity == DC_TRIVIAL)
        return resetClip();
    if (clip->iDComplexity == DC_RECT)
        return rectClip(clip->rclBounds);
    return complexClip(clip);
}
