// DrvRealizeBrush and DrvDitherColor: the module paints hatches and patterns itself and lets
// the engine halftone every colour.
#include <cstdlib>
#include <cstring>

#include "driver/gr/mono/qivs/pre/BrushPatterns.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/records/RealizedBrush.h"

namespace {

constexpr ULONG kBlack = 0;
constexpr ULONG kWhite = 0xFFFFFF;

// A translation's entry, or the colour given for a call without one.
ULONG entryOf(XLATEOBJ* translation, ULONG index, ULONG without) {
    if (!translation)
        return without;
    if (translation->pulXlate && index < translation->cEntries)
        return translation->pulXlate[index];
    return XLATEOBJ_iXlate(translation, index);
}

RealizedBrush* allocateBrush(BRUSHOBJ* brush, uint8_t kind, uint16_t bits) {
    const size_t bytes = RealizedBrush::bytesFor(bits);
    void* memory = BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(bytes));
    if (!memory)
        return nullptr;
    std::memset(memory, 0, bytes);
    auto* b = static_cast<RealizedBrush*>(memory);
    b->kind = kind;
    b->bitsPerPixel = bits;
    b->size = RealizedBrush::kSize;
    return b;
}

void setPatternSize(RealizedBrush& b, const SURFOBJ* pattern, LONG fallback) {
    b.patternWidth = pattern ? std::abs(pattern->sizlBitmap.cx) : fallback;
    b.patternHeight = pattern ? std::abs(pattern->sizlBitmap.cy) : fallback;
}

// The hatch lines are the pattern's 1 bits; they take the translation's entry 0, the colour
// the engine gives the lines of its own hatch surfaces.
BOOL realizeHatch(BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation, ULONG hatch) {
    RealizedBrush* b = allocateBrush(brush, BrushKind::kHatch, 1);
    if (!b)
        return FALSE;
    b->foreground = entryOf(translation, 0, kBlack);
    b->background = entryOf(translation, 1, kWhite);
    fillHatchPattern(hatch, b->pattern);
    setPatternSize(*b, pattern, 8);
    return TRUE;
}

// A pattern that could not be converted stays all 0 bits: it paints its background, white.
BOOL realizeOneBit(PDEV& pdev, BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation) {
    RealizedBrush* b = allocateBrush(brush, BrushKind::kPattern, 1);
    if (!b)
        return FALSE;
    b->foreground = kBlack;
    b->background = kWhite;
    if (convertOneBitPattern(pdev, pattern, b->pattern)) {
        b->foreground = entryOf(translation, 0, kBlack);
        b->background = entryOf(translation, 1, kWhite);
    } else {
        std::memset(b->pattern, 0, RealizedBrush::patternBytes(1));
    }
    setPatternSize(*b, pattern, 0);
    return TRUE;
}

BOOL realizeDeep(PDEV& pdev, BRUSHOBJ* brush, SURFOBJ* pattern, XLATEOBJ* translation) {
    RealizedBrush* b = allocateBrush(brush, BrushKind::kPattern, 24);
    if (!b)
        return FALSE;
    b->foreground = kBlack;
    b->background = kWhite;
    if (!convertDeepPattern(pdev, pattern, translation, b->pattern))
        std::memset(b->pattern, 0, RealizedBrush::patternBytes(24));
    setPatternSize(*b, pattern, 0);
    return TRUE;
}

}  // namespace

BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*,
                            XLATEOBJ* translation, ULONG hatch) {
    PDEV* pdev = checkedPdev(target ? target->dhpdev : nullptr);
    if (!pdev)
        return FALSE;
    if (pdev->flags & PdevFlags::kJobSuppressed)
        return TRUE;
    if (pdev->flags & PdevFlags::kWriteFailure)
        return FALSE;
    if (hatch < HS_DDI_MAX)
        return realizeHatch(brush, pattern, translation, hatch);
    if (!pattern)
        return FALSE;
    if (pattern->iBitmapFormat == BMF_1BPP)
        return realizeOneBit(*pdev, brush, pattern, translation);
    return realizeDeep(*pdev, brush, pattern, translation);
}

ULONG WINAPI DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
    return DCR_HALFTONE;
}
