// DrvTextOut: the checks every DDI function makes; in raster mode the engine draws the text
// into the band, in vector mode TextDrawing records it.
#include <new>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/TextRecording.h"
#include "driver/gr/mono/qivs/pre/records/TextDrawing.h"

// A null surface, string or font, or a font without metrics, is refused before the PDEV is looked
// up. FALSE tells the engine that the text was not drawn.
BOOL WINAPI DrvTextOut(SURFOBJ* so, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                       RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush,
                       POINTL* brushOrigin, MIX mix) {
    if (!so || !string || !font || !FONTOBJ_pifi(font)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL answer = FALSE;
    PDEV* pdev = drawingPdev(so, FALSE, answer);
    if (!pdev)
        return answer;
    if (pdev->settings.rasterMode) {
        // The engine gets an origin of (0, 0) when the caller gives none; the vector path passes
        // the null on to TextDrawing.
        POINTL origin{0, 0};
        return EngTextOut(so, string, font, clip, extra, opaque, foreground, opaqueBrush,
                          brushOrigin ? brushOrigin : &origin, mix);
    }
    try {
        TextDrawing drawing(displayListOf(*pdev), capturesGlyphOutlines(*pdev));
        return drawing.textOut(string, font, clip, extra, opaque, foreground, opaqueBrush,
                               brushOrigin, mix);
    } catch (const std::bad_alloc&) {
        // Recording may have stopped halfway, so the glyph registrations are dropped and later
        // text does not count on them. No exception from the recording leaves this function, since
        // the caller is the graphics engine.
        clearGlyphRegistrations(*pdev);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}
