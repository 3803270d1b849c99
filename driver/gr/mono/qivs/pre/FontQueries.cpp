// The device-font queries: the module offers no device fonts, so the engine rasterises every
// glyph itself; only the kerning pairs are answered, with an empty list.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/Pdev.h"

namespace {

const FD_KERNINGPAIR kNoKerningPairs[1] = {};

// The PDEV check every DDI function makes; these queries then refuse as well.
void refuse(DHPDEV dhpdev) {
    if (checkedPdev(dhpdev))
        SetLastError(ERROR_INVALID_PARAMETER);
}

}  // namespace

PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
    refuse(dhpdev);
    return nullptr;
}

LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    refuse(dhpdev);
    return static_cast<LONG>(FD_ERROR);
}

PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG mode, ULONG_PTR*) {
    if (!checkedPdev(dhpdev) || mode != QFT_KERNPAIRS)
        return nullptr;
    return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
}

BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG glyphs) {
    if (!checkedPdev(dhpdev))
        return FALSE;
    if (glyphs == 0)
        return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
