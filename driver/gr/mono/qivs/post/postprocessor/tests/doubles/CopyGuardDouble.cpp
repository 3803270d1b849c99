// Test double of the copy-guard cells and image composition: it keeps the text clip it was
// given and the descriptor's rotation and size, and answers what the test set.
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

int QJIM_CreateCopyGuardPatternBitmap(DRIVERCTX*, DEVSTATE*, const WMKINFO*, const WMKWORK* work,
                                      const BYTE* textClip, CGPINFO* info) {
    auto& d = PostDoubles::copyGuard();
    ++d.cellCalls;
    d.hadClip = textClip != nullptr;
    d.clip.clear();
    if (textClip)
        d.clip.assign(textClip, textClip + u32At(textClip + 4));
    info->width = work->device_width;
    info->height = work->device_height;
    info->text_clip = textClip;
    return d.cellResult;
}

void QJIM_FreePatternBitmaps(DEVSTATE*, CGPINFO*) {
    ++PostDoubles::copyGuard().freeCalls;
}

DWORD MakeCopyGuardPatternV2(DRIVERCTX*, DEVSTATE*, CGPINFO* info) {
    auto& d = PostDoubles::copyGuard();
    ++d.imageCalls;
    d.patternRotation = info->pattern_rotation;
    d.width = info->width;
    d.height = info->height;
    return d.imageResult;
}
