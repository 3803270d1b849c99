// DrvTextOut, refused until the text recording is there.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/UnbuiltEntry.h"

BOOL WINAPI DrvTextOut(SURFOBJ* so, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                       BRUSHOBJ*, POINTL*, MIX) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
