// The entry points whose work comes with banding, the drawing hooks and the fonts. Until then
// each checks its PDEV as every DDI function does and refuses the call with
// ERROR_CALL_NOT_IMPLEMENTED, so nothing is reported as printed that was not.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"

namespace {

DHPDEV pdevOf(SURFOBJ* so) {
    return so ? so->dhpdev : nullptr;
}

// FALSE, 0 or null with the PDEV's error, or with ERROR_CALL_NOT_IMPLEMENTED.
template <typename R>
R refuse(DHPDEV dhpdev, R failure) {
    if (checkedPdev(dhpdev))
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return failure;
}

}  // namespace

BOOL WINAPI DrvStartBanding(SURFOBJ* so, POINTL*) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvNextBand(SURFOBJ* so, POINTL*) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvBitBlt(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                      POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvStretchBlt(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                          POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvStretchBltROP(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                             POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvCopyBits(SURFOBJ* so, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvTextOut(SURFOBJ* so, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                       BRUSHOBJ*, POINTL*, MIX) {
    return refuse<BOOL>(pdevOf(so), FALSE);
}
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* target, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return refuse<BOOL>(pdevOf(target), FALSE);
}
ULONG WINAPI DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) {
    return refuse<ULONG>(dhpdev, 0);
}
PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
    return refuse<PIFIMETRICS>(dhpdev, nullptr);
}
LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    return refuse<LONG>(dhpdev, static_cast<LONG>(FD_ERROR));
}
PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
    return refuse<PVOID>(dhpdev, nullptr);
}
BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
    return refuse<BOOL>(dhpdev, FALSE);
}
