/*
 * Turns bit-block calls into display list records, with the graphic state and clip going out
 * before the drawing they govern. A transfer is first sorted by its ROP4 into nothing, a filled
 * rectangle or an image; stretches and copies are images from the start. Brush, colour, background
 * mode, ROP and clip are written through short-lived recorders built over the one writer of the
 * PDEV. A step that fails ends the call with FALSE, and records already written are not taken back
 * here.
 */
#include "driver/gr/mono/qivs/pre/BitmapDrawing.h"

#include <memory>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/ColourKeyMask.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/records/ClipRecorder.h"
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"

using DisplayList::kBackgroundOpaque;
using DisplayList::kBackgroundTransparent;

namespace {

constexpr ULONG kBlack = 0;
constexpr ULONG kWhite = 0xFFFFFF;
// The ROP2 that leaves the destination as it is; drawFill compares the background code with it.
constexpr uint8_t kRop2Nop = 11;

// The low byte of a ROP4 applies to the foreground and the high byte to the background: 0xCCAA
// gives 0xAA here and 0xCC from backgroundCode.
uint8_t foregroundCode(ROP4 rop4) {
    return static_cast<uint8_t>(rop4 & 0xFF);
}

uint8_t backgroundCode(ROP4 rop4) {
    return static_cast<uint8_t>((rop4 >> 8) & 0xFF);
}

// Transparent when the background leaves the destination alone.
uint8_t imageBackgroundMode(ROP4 rop4) {
    return backgroundCode(rop4) == 0xAA ? kBackgroundTransparent : kBackgroundOpaque;
}

SelectedBrush solidBrush(ULONG colour) {
    return SelectedBrush{nullptr, BrushKind::kSolid, colour, kWhite, false, 0, 0};
}

}  // namespace

BitmapDrawing::BitmapDrawing(PDEV& pdev) : pdev_(pdev), writer_(displayListOf(pdev)) {}

GraphicStateRecords BitmapDrawing::states() {
    return GraphicStateRecords(writer_.buffer(), writer_.state(), writer_.activeMatching());
}

// Any result but Failed lets the caller go on to its drawing record.
bool BitmapDrawing::writeClip(CLIPOBJ* clip) {
    return ClipRecorder(writer_.buffer(), writer_.clip()).recordClip(clip) != ClipResult::Failed;
}

BOOL BitmapDrawing::record(const ImageCall& image) {
    return recordImage(pdev_, image);
}

// A missing or unselectable brush is no error, since an image can be drawn without one: colour
// then keeps its white defaults and no brush record is written. The colour request is only filled
// in here; the caller writes it.
bool BitmapDrawing::brushColours(BRUSHOBJ* brush, POINTL* origin, uint8_t backgroundMode,
                                 ColourRequest& colour) {
    GraphicStateRecords s = states();
    SelectedBrush selected{};
    colour = ColourRequest{ColourKind::Fill, backgroundMode, kWhite, kWhite, false, 0, false};
    if (!brush || !s.selectBrush(brush, origin, selected))
        return true;
    colour.foreground = selected.foreground;
    colour.background = selected.background;
    colour.colourMatched = selected.colourMatched;
    return s.writeBrush(selected);
}

// 0xAAAA keeps the destination everywhere, so nothing is recorded. Foreground codes 0x00 and 0xFF
// give constant black or white whatever the source holds, so they become fills even with a source:
// 0xCCCC with a source is an image, 0x0000 with the same source a black rectangle.
BOOL BitmapDrawing::bitBlt(const BitBltCall& call) {
    if (call.rop4 == 0xAAAA)
        return TRUE;
    const uint8_t fore = foregroundCode(call.rop4);
    if (call.source && fore != 0x00 && fore != 0xFF)
        return drawImage(call);
    return drawFill(call);
}

BOOL BitmapDrawing::drawFill(const BitBltCall& call) {
    const uint8_t fore = foregroundCode(call.rop4);
    GraphicStateRecords s = states();
    // Black and white need no brush from the caller, nor does inverting the destination (0x55),
    // which takes white when none is given. Other codes depend on the brush, so failing to select
    // it fails the fill.
    SelectedBrush brush{};
    if (fore == 0x00)
        brush = solidBrush(kBlack);
    else if (fore == 0xFF || (fore == 0x55 && !call.brush))
        brush = solidBrush(kWhite);
    else if (!s.selectBrush(call.brush, call.brushOrigin, brush))
        return FALSE;
    if (!s.writeBrush(brush))
        return FALSE;
    const uint8_t mode = rop2OfRop3(backgroundCode(call.rop4)) == kRop2Nop ? kBackgroundTransparent
                                                                           : kBackgroundOpaque;
    const ColourRequest colour{
        ColourKind::Fill, mode, brush.foreground, brush.background, false, 0, brush.colourMatched};
    // The ROP3 is reduced to a ROP2 and mapped back, which leaves a code without a source term, as
    // a fill has no source.
    if (!s.writeColour(colour) || !s.writeBackgroundMode(mode) ||
        !s.writeRop(ropOfRop2(rop2OfRop3(fore))) || !writeClip(call.clip))
        return FALSE;
    return PathRecorder(writer_.buffer()).writeFilledRect(*call.target) ? TRUE : FALSE;
}

BOOL BitmapDrawing::drawImage(const BitBltCall& call) {
    const uint8_t mode = imageBackgroundMode(call.rop4);
    ColourRequest colour;
    if (!brushColours(call.brush, call.brushOrigin, mode, colour))
        return FALSE;
    GraphicStateRecords s = states();
    if (!s.writeBackgroundMode(mode) || !s.writeRop(foregroundCode(call.rop4)) ||
        !s.writeColour(colour) || !writeClip(call.clip))
        return FALSE;
    // The source rectangle takes the size of the target, so nothing is scaled: origin (10, 20) and
    // target (100, 100, 150, 130) give source (10, 20, 60, 50).
    const POINTL from = call.sourceOrigin ? *call.sourceOrigin : POINTL{0, 0};
    const RECTL& to = *call.target;
    ImageCall recorded;
    recorded.translation = call.translation;
    recorded.source = call.source;
    recorded.destination = to;
    recorded.sourceRect =
        RECTL{from.x, from.y, from.x + (to.right - to.left), from.y + (to.bottom - to.top)};
    recorded.mask = call.mask;
    recorded.maskOrigin = call.maskOrigin ? *call.maskOrigin : POINTL{0, 0};
    recorded.rop4 = call.rop4;
    recorded.flags = call.rop4 == 0xCCCC ? 0 : DisplayList::BltFormat::kRopBlt;
    // Owns the mask bitmap while recorded.mask merely points at its surface, so it is declared
    // outside the if and must live until record returns.
    std::unique_ptr<LockedBitmap> keyMask;
    // With 0xCCAA, no mask and a brush, the brush's solid colour serves as the key from which a
    // mask is built.
    if (call.rop4 == 0xCCAA && !call.mask && call.brush) {
        keyMask = makeColourKeyMask(pdev_, call.source, call.translation, from,
                                    call.brush->iSolidColor, recorded.maskOrigin);
        // Unmasked, the key colour would cover what the image must leave visible.
        if (!keyMask)
            return FALSE;
        recorded.mask = keyMask->surface();
    }
    return record(recorded);
}

BOOL BitmapDrawing::stretchBlt(CLIPOBJ* clip, const ImageCall& image) {
    if (!writeClip(clip) || !states().writeRop(0xCC))
        return FALSE;
    return record(image);
}

BOOL BitmapDrawing::stretchBltRop(CLIPOBJ* clip, BRUSHOBJ* brush, const ImageCall& image) {
    const uint8_t mode = imageBackgroundMode(image.rop4);
    ColourRequest colour;
    if (!states().writeBackgroundMode(mode) || !brushColours(brush, nullptr, mode, colour) ||
        !states().writeColour(colour))
        return FALSE;
    // The foreground code of 0xCCAA is 0xAA, which would keep the destination; without a mask to
    // choose between the two codes, the plain copy 0xCC is written instead.
    const bool unmasked = image.rop4 == 0xCCAA && !image.mask;
    if (!states().writeRop(unmasked ? 0xCC : foregroundCode(image.rop4)) || !writeClip(clip))
        return FALSE;
    return record(image);
}

BOOL BitmapDrawing::copyBits(CLIPOBJ* clip, const ImageCall& image) {
    if (!states().writeRop(0xCC) || !writeClip(clip))
        return FALSE;
    return record(image);
}
