/*
 * Turns one text call into display list records in a fixed order: clip, opaque rectangle, text
 * colours, glyphs, extra rectangles. The steps share the writer's buffer and cached state, and the
 * first one that fails ends the call with FALSE. The extra rectangles bring no colours of their
 * own, so they take the text colours written before them.
 */
#include "driver/gr/mono/qivs/pre/records/TextDrawing.h"

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/records/ClipRecorder.h"
#include "driver/gr/mono/qivs/pre/records/FontSizes.h"
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"
#include "driver/gr/mono/qivs/pre/records/TextRecorder.h"

using namespace DisplayList;

namespace {

// GDI puts this value in iSolidColor when a brush has no single colour and must be realized.
constexpr ULONG kNotSolid = 0xFFFFFFFF;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kBlack = 0;

// BR_HOST_ICM marks colours the host has already matched; the request passes this on so that they
// are not matched a second time. A null brush counts as not matched.
bool matchedBy(const BRUSHOBJ* brush) {
    return brush && (brush->flColorType & BR_HOST_ICM);
}

// Right and bottom lie outside a GDI rectangle, so left 5 and right 5 already enclose nothing.
bool emptyRect(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

}  // namespace

GraphicStateRecords TextDrawing::states() {
    return GraphicStateRecords(writer_.buffer(), writer_.state(), writer_.activeMatching());
}

bool TextDrawing::writeColours(const ColourRequest& colour, MIX mix) {
    GraphicStateRecords s = states();
    // A MIX keeps the foreground ROP2 in its low byte and the background one in the next; the mask
    // takes the foreground one.
    return s.writeColour(colour) && s.writeBackgroundMode(colour.backgroundMode) &&
           s.writeRop(ropOfRop2(mix & 0xFF));
}

// The opaque brush only lends its colours: a pattern brush its two (white on white when it
// cannot be realized) on an opaque background, a solid brush its colour on a transparent one.
bool TextDrawing::writeOpaqueRect(const RECTL& rect, BRUSHOBJ* opaqueBrush, BRUSHOBJ* foreground,
                                  MIX mix) {
    ColourRequest colour{
        ColourKind::Fill,     kBackgroundTransparent, opaqueBrush->iSolidColor, kWhite, false, 0,
        matchedBy(foreground)};
    if (opaqueBrush->iSolidColor == kNotSolid) {
        // GDI realizes the brush on this call if it has not done so yet and gives null on failure,
        // which the two fallbacks to white below rely on.
        const auto* realized = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(opaqueBrush));
        colour.backgroundMode = kBackgroundOpaque;
        colour.foreground = realized ? realized->foreground : kWhite;
        colour.background = realized ? realized->background : kWhite;
    }
    return writeColours(colour, mix) && PathRecorder(writer_.buffer()).writeFilledRect(rect);
}

bool TextDrawing::writeTextColours(BRUSHOBJ* foreground, POINTL* brushOrigin, MIX mix) {
    // These values stand when there is no foreground brush: black text on a transparent
    // background.
    ColourRequest colour{ColourKind::Text,     kBackgroundTransparent, kBlack, kWhite, false, 0,
                         matchedBy(foreground)};
    if (foreground) {
        SelectedBrush selected{};
        if (!states().selectBrush(foreground, brushOrigin, selected))
            return false;
        colour.foreground = selected.foreground;
        // A realized brush brings two colours, and the second shows only on an opaque background.
        if (selected.realized) {
            colour.background = selected.background;
            colour.backgroundMode = kBackgroundOpaque;
        }
    }
    return writeColours(colour, mix);
}

bool TextDrawing::writeText(STROBJ* string, FONTOBJ* font) {
    const IFIMETRICS* metrics = FONTOBJ_pifi(font);
    XFORMOBJ* transform = FONTOBJ_pxoGetXform(font);
    // The identity stays in force when the font has no transform object.
    FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
    if (!metrics || (transform && XFORMOBJ_iGetFloatObjXform(transform, &m) == DDI_ERROR))
        return false;
    const FontSizes sizes = fontSizesOf(m, *metrics);
    return TextRecorder(writer_.buffer(), writer_.text(), captureOutlines_)
        .record(string, font, transform, sizes);
}

bool TextDrawing::writeExtraRects(const RECTL* extra) {
    // The first empty rectangle ends the list: {10, 50, 90, 52} followed by {0, 0, 0, 0} writes
    // one rectangle. A null list writes none and succeeds.
    for (const RECTL* r = extra; r && !emptyRect(*r); ++r)
        if (!PathRecorder(writer_.buffer()).writeFilledRect(*r))
            return false;
    return true;
}

BOOL TextDrawing::textOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                          BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin,
                          MIX mix) {
    if (ClipRecorder(writer_.buffer(), writer_.clip()).recordClip(clip) == ClipResult::Failed)
        return FALSE;
    // The rectangle comes before the text so that the glyphs land on top of it. It also sets its
    // own colours, so the text colours have to follow it.
    if (opaque && opaqueBrush && !emptyRect(*opaque) &&
        !writeOpaqueRect(*opaque, opaqueBrush, foreground, mix))
        return FALSE;
    if (!writeTextColours(foreground, brushOrigin, mix) || !writeText(string, font))
        return FALSE;
    return writeExtraRects(extra) ? TRUE : FALSE;
}
