// Test double of the copy-guard image composition: it keeps a copy of the descriptor it was
// given (cells, text clip, rotation, size and flags) and answers what the test set.
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/CopyGuardDouble.h"

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace PostDoubles {

CopyGuardDouble& copyGuard() {
    static CopyGuardDouble d;
    return d;
}

}  // namespace PostDoubles

namespace {

PostDoubles::CellCopy cellOf(const CGPATTR& c) {
    PostDoubles::CellCopy out;
    out.numbers = {c.cell_width,    c.cell_height, c.angle,     c.bitmap_width,
                   c.bitmap_height, c.bitmap_size, c.mask_index};
    if (c.bitmap)
        out.bitmap.assign(c.bitmap, c.bitmap + c.bitmap_size);
    return out;
}

}  // namespace

DWORD MakeCopyGuardPatternV2(DRIVERCTX*, DEVSTATE*, CGPINFO* info) {
    auto& d = PostDoubles::copyGuard();
    ++d.imageCalls;
    d.patternRotation = info->pattern_rotation;
    d.width = info->width;
    d.height = info->height;
    d.flags = info->flags;
    d.hadClip = info->text_clip != nullptr;
    d.clip.clear();
    if (info->text_clip)
        d.clip.assign(info->text_clip, info->text_clip + u32At(info->text_clip + 4));
    d.fore = cellOf(info->fore);
    d.back = cellOf(info->back);
    return d.imageResult;
}
