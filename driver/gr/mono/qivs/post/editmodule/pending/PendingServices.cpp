// Routines of QIVSed's subsystems that are not built yet: page reading, the rasteriser and the
// stroker, font output and image processing. Each fails with an exception line, so a job
// that reaches one of them fails as a whole instead of printing less than it was given; the
// module links and loads meanwhile. A subsystem's own sources replace its part
// of this file. Compiled into the module only: the tests supply doubles instead.
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

#define PENDING() POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION)

// Post-processor: page control, display-list reading, rendering, fonts and images.

int drv_page_init(DRIVERCTX*, int32_t, PAGEQIJL*, VSTOR*) {
    return PENDING(), 0;
}
int drv_page_end(DRIVERCTX*) {
    return PENDING(), 0;
}
int drv_page_release(DRIVERCTX*) {
    return PENDING(), 0;
}
int drv_page_feed(DRIVERCTX*) {
    return PENDING(), 0;
}
int drv_page_read(DRIVERCTX*, int32_t, int32_t, PAGEQIJL*, const BYTE*, uint64_t) {
    return PENDING(), 0;
}

// Character and font caches.
int ModifyIDLPutCharBitmap(DRIVERCTX*, DEVSTATE*, BYTE*, const PLACEMENT*) {
    return PENDING(), 0;
}
int ModifyIDLPutCharBitmapUnCache(DRIVERCTX*, DEVSTATE*, BYTE*, const PLACEMENT*) {
    return PENDING(), 0;
}
DWORD CreateCharAndFontCacheTable(DRIVERCTX*, DEVSTATE*, BYTE*, const BYTE*, const BYTE*, int) {
    return PENDING(), 8;
}
int RegistFontToTable(DRIVERCTX*, DEVSTATE*, BYTE*) {
    return PENDING(), 0;
}
const char* FontTransLookup(DEVSTATE*, const char*) {
    return nullptr;  // no translation: the face keeps its name
}
bool DeviceFontLookup(DEVSTATE*, const char*, int16_t*) {
    return false;
}
DWORD fontIdRegist(DRIVERCTX*, DEVSTATE*, const char*, FONTIDKEY**) {
    return PENDING(), 8;
}
DWORD TTCacheControl(DRIVERCTX*, DEVSTATE*, BYTE*) {
    return PENDING(), 8;
}

// Watermarks: taken as coloured, so that no page with a watermark is printed as monochrome.
DWORD QWMK_CheckWaterMarkColor(DRIVERCTX*, const WMKINFO*) {
    return PENDING(), 1;
}

int CHAROBJ_InitWithParam(DRIVERCTX*, DEVSTATE*, CHAROBJ*, BYTE, BYTE, BYTE, BYTE) {
    return PENDING(), 0;
}
void CHAROBJ_End(DRIVERCTX*, DEVSTATE*, CHAROBJ*) {}
int init_color_adjust(CMMCTRL*, DEVSTATE*) {
    return PENDING(), 0;
}
DWORD adjust_color(const int8_t*, DWORD color) {
    return PENDING(), color;
}

int AllocCDCBitmapFromOutline(DRIVERCTX*, DEVSTATE*, CACHEDBITMAPOBJ*) {
    return PENDING(), 0;
}
