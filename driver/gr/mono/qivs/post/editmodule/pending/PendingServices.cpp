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
#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

#define PENDING() POSTLOG_Exception(__func__, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION)

// Post-processor: page control, display-list reading, rendering, fonts and images.

// The watermark library's entry points that the page printing calls: a sheet that asks for a
// watermark, caption or crop marks prints without them (the page code logs the failure); a
// watermark form is always defined again.
int QWMK_AddStringWaterMarkForFreeType(DRIVERCTX*, DEVSTATE*, WMKINFO*, WMKWORK*) {
    return PENDING(), 0;
}
int QWMK_AddImageWaterMark(DRIVERCTX*, DEVSTATE*, WMKINFO*, DRIVERCTX*, WMKWORK*) {
    return PENDING(), 0;
}
int QCAP_AddHeaderAndFooterForFreeType(DRIVERCTX*, DEVSTATE*, CAPWORK*) {
    return PENDING(), 0;
}
int AddMark(DRIVERCTX*, DEVSTATE*, const MARKBOX*) {
    return PENDING(), 0;
}
int WMKINFO_IsEqual(const WMKINFO*, const WMKINFO*) {
    return PENDING(), 0;
}

// Band output of images and text: no band of a page with such objects is written.
DWORD mkbandinfo_stretchblt(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_stretchblt(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_bitblt(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_bitblt(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_definefont(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_definefont(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_putchar(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_putchar(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_putcharbitmap(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_putcharbitmap(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_definefontex(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_definefontex(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_putcharbitmapuncache(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
int dl_out_putcharbitmapuncache(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}
DWORD mkbandinfo_registcharbitmap(DRIVERCTX*, DEVSTATE*, BANDINFO*) {
    return PENDING(), 0;
}

// Character and font caches.
int ModifyIDLPutCharBitmap(DRIVERCTX*, DEVSTATE*, BYTE*, const PLACEMENT*) {
    return PENDING(), 0;
}
int ModifyIDLPutCharBitmapUnCache(DRIVERCTX*, DEVSTATE*, BYTE*, const PLACEMENT*) {
    return PENDING(), 0;
}
const char* FontTransLookup(DEVSTATE*, const char*) {
    return nullptr;  // no translation: the face keeps its name
}
bool DeviceFontLookup(DEVSTATE*, const char*, int16_t*) {
    return false;
}
DWORD TTCacheControl(DRIVERCTX*, DEVSTATE*, BYTE*) {
    return PENDING(), 8;
}
DWORD AllocCDCTTBitmap(DRIVERCTX*, DEVSTATE*, CACHEDBITMAPOBJ*) {
    return PENDING(), 8;
}

// Watermarks: taken as coloured, so that no page with a watermark is printed as monochrome.
DWORD QWMK_CheckWaterMarkColor(DRIVERCTX*, const WMKINFO*) {
    return PENDING(), 1;
}

DWORD TTRasterInit(DRIVERCTX*, DEVSTATE*) {
    return PENDING(), 6;
}
int init_color_adjust(CMMCTRL*, DEVSTATE*) {
    return PENDING(), 0;
}
DWORD adjust_color(const int8_t*, DWORD color) {
    return PENDING(), color;
}
void adjust_setcolor(BYTE, BYTE*, CMMCTRL*, DEVSTATE*, BYTE, WORD*) {
    PENDING();
}
void adjust_setcolor_pair(DEVSTATE*, BYTE, BYTE*, CMMCTRL*, CMMCTRL*, BYTE, BYTE, WORD*) {
    PENDING();
}
void adjust_brush_color(BYTE, BYTE*, CMMCTRL*, DEVSTATE*) {
    PENDING();
}
void twin_color_setcolor(DEVSTATE*, BYTE, BYTE*, WORD*) {
    PENDING();
}
void gray_brush_pattern(BYTE, BYTE*, BYTE, CMMCTRL*) {
    PENDING();
}

int AllocCDCBitmapFromOutline(DRIVERCTX*, DEVSTATE*, CACHEDBITMAPOBJ*) {
    return PENDING(), 0;
}

// Background text patterns and copy-guard images.
int QJIM_AddJimonForFreeType(DRIVERCTX*, DEVSTATE*, WMKINFO*, WMKWORK*) {
    return PENDING(), 0;
}
