// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath: the PDEV checks every DDI function
// makes, then the recording of PathDrawing.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/records/PathDrawing.h"

namespace {

constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

// Runs draw with the PDEV's writer: DDI_ERROR for a bad PDEV, TRUE without recording for a
// suppressed job, FALSE once a write to the post-processor has failed.
template <typename Draw>
BOOL drawWith(SURFOBJ* so, Draw draw) {
    BOOL answer = FALSE;
    PDEV* pdev = drawingPdev(so, kDdiError, answer);
    if (!pdev)
        return answer;
    try {
        PathDrawing drawing(displayListOf(*pdev));
        return draw(drawing);
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

BOOL WINAPI DrvStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                          BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
    return drawWith(so, [&](PathDrawing& d) {
        return d.strokePath(path, clip, transform, brush, brushOrigin, line, mix);
    });
}

BOOL WINAPI DrvFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                        POINTL* brushOrigin, MIX mix, FLONG options) {
    return drawWith(so, [&](PathDrawing& d) {
        return d.fillPath(path, clip, brush, brushOrigin, mix, options);
    });
}

BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                 BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                                 POINTL* brushOrigin, MIX fillMix, FLONG options) {
    return drawWith(so, [&](PathDrawing& d) {
        return d.strokeAndFillPath(path, clip, transform, strokeBrush, line, fillBrush, brushOrigin,
                                   fillMix, options);
    });
}
