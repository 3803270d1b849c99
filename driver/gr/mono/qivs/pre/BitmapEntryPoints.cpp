// DrvBitBlt, DrvStretchBlt, DrvStretchBltROP and DrvCopyBits: the PDEV checks every DDI
// function makes, the engine's own drawing in raster mode, the records of BitmapDrawing in
// vector mode.
#include "driver/gr/mono/qivs/pre/BitmapDrawing.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/records/RealizedBrush.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;

// Runs draw for a good PDEV whose job draws: TRUE without drawing for a suppressed job,
// FALSE once a write to the post-processor has failed.
template <typename Draw>
BOOL drawWith(SURFOBJ* so, Draw draw) {
    BOOL answer = FALSE;
    PDEV* pdev = drawingPdev(so, FALSE, answer);
    if (!pdev)
        return answer;
    try {
        return draw(*pdev);
    } catch (...) {
        return FALSE;
    }
}

bool plainBitmap(const SURFOBJ* so) {
    return so && so->iType == STYPE_BITMAP;
}

// A brush the module realized earlier keeps its pattern in phase across the bands: its origin
// moves up with the band's top. The brush is not realized for this: the engine paints the band
// with its own pattern and origin.
POINTL bandBrushOrigin(const PDEV& pdev, const BRUSHOBJ* brush, const POINTL* origin) {
    POINTL at = origin ? *origin : POINTL{0, 0};
    if (!brush || brush->iSolidColor != 0xFFFFFFFF || !brush->pvRbrush)
        return at;
    const auto* realized = static_cast<const RealizedBrush*>(brush->pvRbrush);
    if (realized->kind == BrushKind::kPattern && realized->patternHeight > 0)
        at.y -= pdev.bandTop % realized->patternHeight;
    return at;
}

ImageCall imageCall(XLATEOBJ* translation, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                    POINTL* halftoneOrigin, const RECTL& target, const RECTL& sourceRect,
                    SURFOBJ* mask, POINTL* maskOrigin, ROP4 rop4) {
    ImageCall call;
    call.translation = translation;
    call.source = source;
    call.adjustment = adjustment;
    call.halftoneOrigin = halftoneOrigin;
    call.destination = target;
    call.sourceRect = sourceRect;
    call.mask = mask;
    call.maskOrigin = maskOrigin ? *maskOrigin : POINTL{0, 0};
    call.rop4 = rop4;
    return call;
}

}  // namespace

BOOL WINAPI DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* translation, RECTL* targetRect, POINTL* sourceOrigin,
                      POINTL* maskOrigin, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
    return drawWith(target, [&](PDEV& pdev) -> BOOL {
        if (!targetRect)
            return FALSE;
        if (pdev.settings.rasterMode) {
            POINTL origin = bandBrushOrigin(pdev, brush, brushOrigin);
            return EngBitBlt(target, source, mask, clip, translation, targetRect, sourceOrigin,
                             maskOrigin, brush, &origin, rop4);
        }
        return BitmapDrawing(pdev).bitBlt(BitBltCall{source, mask, clip, translation, targetRect,
                                                     sourceOrigin, maskOrigin, brush, brushOrigin,
                                                     rop4});
    });
}

BOOL WINAPI DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                          XLATEOBJ* translation, COLORADJUSTMENT* adjustment,
                          POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                          POINTL* maskOrigin, ULONG mode) {
    return drawWith(target, [&](PDEV& pdev) -> BOOL {
        if (!targetRect || !sourceRect)
            return FALSE;
        if (pdev.settings.rasterMode) {
            const JobSettings& s = pdev.settings;
            if (s.dataProcessingMode == 1 && s.colorMode == DMCOLOR_MONOCHROME)
                mode = HALFTONE;
            return EngStretchBlt(target, source, mask, clip, translation, adjustment,
                                 halftoneOrigin, targetRect, sourceRect, maskOrigin, mode);
        }
        if (!plainBitmap(source))
            return FALSE;
        return BitmapDrawing(pdev).stretchBlt(
            clip, imageCall(translation, source, adjustment, halftoneOrigin, *targetRect,
                            *sourceRect, mask, maskOrigin, mask ? 0xCCAA : 0xCCCC));
    });
}

BOOL WINAPI DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* translation, COLORADJUSTMENT* adjustment,
                             POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                             POINTL* maskOrigin, ULONG mode, BRUSHOBJ* brush, DWORD rop4) {
    return drawWith(target, [&](PDEV& pdev) -> BOOL {
        if (!targetRect || !sourceRect || !plainBitmap(source))
            return FALSE;
        if (pdev.settings.rasterMode)
            return EngStretchBltROP(target, source, mask, clip, translation, adjustment,
                                    halftoneOrigin, targetRect, sourceRect, maskOrigin, mode, brush,
                                    rop4);
        return BitmapDrawing(pdev).stretchBltRop(
            clip, brush,
            imageCall(translation, source, adjustment, halftoneOrigin, *targetRect, *sourceRect,
                      mask, maskOrigin, rop4));
    });
}

// The engine reads the device surface back before it draws on it itself: the module keeps no
// pixels, so what it reads is white paper. The PDEV is then the source's.
BOOL WINAPI DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* translation,
                        RECTL* targetRect, POINTL* sourceOrigin) {
    const bool readBack = source && !plainBitmap(source);
    return drawWith(readBack ? source : target, [&](PDEV& pdev) -> BOOL {
        if (!targetRect)
            return FALSE;
        if (readBack)
            return EngEraseSurface(target, targetRect, kWhite);
        if (!source || !target || target->iType != STYPE_DEVICE ||
            target->dhpdev != reinterpret_cast<DHPDEV>(&pdev))
            return FALSE;
        const POINTL from = sourceOrigin ? *sourceOrigin : POINTL{0, 0};
        const RECTL sourceRect{from.x, from.y, from.x + (targetRect->right - targetRect->left),
                               from.y + (targetRect->bottom - targetRect->top)};
        return BitmapDrawing(pdev).copyBits(
            clip, imageCall(translation, source, nullptr, nullptr, *targetRect, sourceRect, nullptr,
                            nullptr, 0xCCCC));
    });
}
