// The device-font queries, refused until the text recording is there.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/UnbuiltEntry.h"

PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
    return refuseUnbuilt<PIFIMETRICS>(dhpdev, nullptr);
}
LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    return refuseUnbuilt<LONG>(dhpdev, static_cast<LONG>(FD_ERROR));
}
PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
    return refuseUnbuilt<PVOID>(dhpdev, nullptr);
}
BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
    return refuseUnbuilt<BOOL>(dhpdev, FALSE);
}
