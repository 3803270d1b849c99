/*
 * Turns one stroke, fill or stroke-and-fill call into a run of display-list records: pen and
 * brush, background mode, raster operation, clip and colours first, the path itself last. Each
 * entry point takes one view of the state records from the writer, and the steps stop at the first
 * that fails, so a path is recorded only after its state and clip have gone through. A combined
 * call becomes one path record when both brushes are solid, and otherwise runs the fill and then
 * the stroke as separate calls.
 */
#include "driver/gr/mono/qivs/pre/records/PathDrawing.h"

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"

using DisplayList::PaintKind;

namespace {

// As a BOOL this is -1, which is nonzero and would pass a plain truth test, so results are
// compared with TRUE.
constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);
// The engine's iSolidColor value for a brush that has no single colour, such as a pattern.
constexpr ULONG kNotSolid = 0xFFFFFFFF;
constexpr ULONG kWhite = 0xFFFFFF;

uint8_t kindOf(PaintKind k) {
    return static_cast<uint8_t>(k);
}

bool matchedBy(const BRUSHOBJ* brush) {
    return brush && (brush->flColorType & BR_HOST_ICM);
}

}  // namespace

GraphicStateRecords PathDrawing::states() {
    return GraphicStateRecords(writer_.buffer(), writer_.state(), writer_.activeMatching());
}

bool PathDrawing::writeLineAttributes(GraphicStateRecords& s, LINEATTRS* line, BRUSHOBJ* brush,
                                      XFORMOBJ* transform) {
    // No line attributes means no pen, and the caller answers FALSE.
    if (!line)
        return false;
    PenDescription pen;
    const PenResult made =
        writer_.pens().make(*line, brush->iSolidColor, transform, writer_.resolution(), pen);
    // A cosmetic pen that could not be made whole goes on with what was set.
    if (!made.ok && made.geometric)
        return false;
    return s.writePen(pen);
}

BOOL PathDrawing::selectAndWriteBrush(GraphicStateRecords& s, BRUSHOBJ* brush, POINTL* origin,
                                      SelectedBrush& selected) {
    // The two failures differ: a brush that can't be selected sets the last error and gives
    // DDI_ERROR, while one that can't be written gives plain FALSE.
    if (!s.selectBrush(brush, origin, selected)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return kDdiError;
    }
    return s.writeBrush(selected) ? TRUE : FALSE;
}

// The recorder answers null when the path can't be enumerated, breaks the subpath rules or finds
// no room. State records written earlier in the call are not taken back here.
bool PathDrawing::recordPath(PATHOBJ* path, uint8_t kind) {
    return PathRecorder(writer_.buffer()).recordPath(path, kind) != nullptr;
}

BOOL PathDrawing::strokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                             POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
    // Refused before anything is written, since both the pen and the stroke colour below come from
    // iSolidColor.
    if (brush && brush->iSolidColor == kNotSolid)
        return FALSE;
    // One view of the state records for the call's records.
    GraphicStateRecords s = states();
    if (brush && !writeLineAttributes(s, line, brush, transform))
        return FALSE;
    SelectedBrush selected{};
    const BOOL b = selectAndWriteBrush(s, brush, brushOrigin, selected);
    if (b != TRUE)
        return b;
    // The low byte of the mix is the foreground ROP2, so 0x0D0D gives 0x0D; the background mode is
    // worked out from the whole mix.
    if (!s.writeBackgroundMode(backgroundModeOfMix(mix)) || !s.writeRop(ropOfRop2(mix & 0xFF)))
        return FALSE;
    // Only Failed ends the call; any other clip result goes on to the path.
    if (ClipRecorder(writer_.buffer(), writer_.clip()).recordClip(clip) == ClipResult::Failed)
        return FALSE;
    ColourRequest colour{
        ColourKind::Stroke, backgroundModeOfMix(mix), brush->iSolidColor, kWhite, false, 0,
        matchedBy(brush)};
    if (!s.writeColour(colour))
        return FALSE;
    // With the Stroke kind, several subpaths of which one is closed become a record each; the fill
    // kinds keep them in one record.
    return recordPath(path, kindOf(PaintKind::Stroke)) ? TRUE : FALSE;
}

BOOL PathDrawing::fillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                           MIX mix, FLONG options) {
    GraphicStateRecords s = states();
    SelectedBrush selected{};
    const BOOL b = selectAndWriteBrush(s, brush, brushOrigin, selected);
    if (b != TRUE)
        return b;
    const uint8_t mixMode = backgroundModeOfMix(mix);
    ColourRequest colour{ColourKind::Fill,      mixMode, selected.foreground,
                         selected.background,   false,   0,
                         selected.colourMatched};
    if (!s.writeColour(colour))
        return FALSE;
    // A pattern brush gets an opaque background mode record whatever the mix says, while the
    // colour request above keeps the mode of the mix.
    const uint8_t mode =
        selected.kind == BrushKind::kPattern ? DisplayList::kBackgroundOpaque : mixMode;
    if (!s.writeBackgroundMode(mode) || !s.writeRop(ropOfRop2(mix & 0xFF)))
        return FALSE;
    if (ClipRecorder(writer_.buffer(), writer_.clip()).recordClip(clip) == ClipResult::Failed)
        return FALSE;
    const PaintKind kind =
        (options & FP_WINDINGMODE) ? PaintKind::FillWinding : PaintKind::FillAlternate;
    return recordPath(path, kindOf(kind)) ? TRUE : FALSE;
}

BOOL PathDrawing::strokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform,
                                    BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                                    POINTL* brushOrigin, MIX fillMix, FLONG options) {
    const bool bothSolid = strokeBrush && fillBrush && strokeBrush->iSolidColor != kNotSolid &&
                           fillBrush->iSolidColor != kNotSolid;
    // The fill goes first so that the stroke lies on top of it; each call writes its own state,
    // clip and path records.
    if (!bothSolid) {
        // A fill that failed or erred ends the call with its result; no stroke is drawn.
        const BOOL filled = fillPath(path, clip, fillBrush, brushOrigin, fillMix, options);
        if (filled != TRUE)
            return filled;
        return strokePath(path, clip, transform, strokeBrush, brushOrigin, line, fillMix);
    }
    GraphicStateRecords s = states();
    // The pen comes from the stroke brush, while the brush selected below is the fill's.
    if (!writeLineAttributes(s, line, strokeBrush, transform))
        return FALSE;
    SelectedBrush selected{};
    const BOOL b = selectAndWriteBrush(s, fillBrush, brushOrigin, selected);
    if (b != TRUE)
        return b;
    const uint8_t mode = backgroundModeOfMix(fillMix);
    if (!s.writeBackgroundMode(mode) || !s.writeRop(ropOfRop2(fillMix & 0xFF)))
        return FALSE;
    if (ClipRecorder(writer_.buffer(), writer_.clip()).recordClip(clip) == ClipResult::Failed)
        return FALSE;
    // Foreground, background and colour matching follow the fill brush; the stroke's colour
    // travels beside them, marked as present by the true before it.
    ColourRequest colour{ColourKind::FillAndStroke, mode, selected.foreground,
                         selected.background,       true, strokeBrush->iSolidColor,
                         selected.colourMatched};
    if (!s.writeColour(colour))
        return FALSE;
    const PaintKind kind =
        (options & FP_WINDINGMODE) ? PaintKind::FillStrokeWinding : PaintKind::FillStrokeAlternate;
    return recordPath(path, kindOf(kind)) ? TRUE : FALSE;
}
