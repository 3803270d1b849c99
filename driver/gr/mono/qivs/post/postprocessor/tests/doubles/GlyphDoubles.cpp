/*
 * Answers AllocCDCBitmapFromOutline with a result the test chooses and counts the calls; the glyph
 * object is not touched, so no bitmap is attached even on the default result 1.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/GlyphDoubles.h"

#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"

namespace GlyphDoubles {

OutlineDouble& outline() {
    static OutlineDouble d;
    return d;
}

void resetGlyphDoubles() {
    outline() = OutlineDouble{};
}

}  // namespace GlyphDoubles

int AllocCDCBitmapFromOutline(DRIVERCTX*, DEVSTATE*, CACHEDBITMAPOBJ*) {
    GlyphDoubles::OutlineDouble& d = GlyphDoubles::outline();
    ++d.calls;
    return d.result;
}
