// DrvStartBanding and DrvNextBand, refused until raster mode sends its bands.
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/UnbuiltEntry.h"

BOOL WINAPI DrvStartBanding(SURFOBJ* so, POINTL*) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
BOOL WINAPI DrvNextBand(SURFOBJ* so, POINTL*) {
    return refuseUnbuilt<BOOL>(pdevOfSurface(so), FALSE);
}
