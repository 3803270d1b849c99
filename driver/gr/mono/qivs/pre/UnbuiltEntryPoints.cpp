// The brush and bitmap entry points, refused until their recording is there.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/UnbuiltEntry.h"

// The surface serves only to find the PDEV. Without one, pdevOfSurface gives null, and the answer
// is FALSE in either case; the error code is set only when checkedPdev accepts the PDEV.
BOOL WINAPI DrvBitBlt(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                      POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
BOOL WINAPI DrvStretchBlt(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                          POINTL*, RECTL*, RECTL*, POINTL*, ULONG) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
BOOL WINAPI DrvStretchBltROP(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                             POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
BOOL WINAPI DrvCopyBits(SURFOBJ* so, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
// The PDEV is taken from the target surface, and the brush is left untouched.
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* target, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(target), FALSE);
}
// The PDEV handle comes directly as an argument, so no surface is needed to find it.
ULONG WINAPI DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) {
    return refuseUnbuilt<ULONG>(dhpdev, 0);
}
