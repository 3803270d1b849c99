// Routines of QIVSed's subsystems that are not built yet: page reading, the rasteriser and the
// stroker, font output, image processing, and the edit module's page store, n-up layout, image
// optimiser, print log, and merge and form files. Each fails with an exception line, so a job
// that reaches one of them fails as a whole instead of printing less than it was given; the
// module links and loads meanwhile. A subsystem's own sources replace its part
// of this file. Compiled into the module only: the tests supply doubles instead.
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/coloradjust.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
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
SDLBLOCK* dl_page_init(DEVSTATE*) {
    return PENDING(), nullptr;
}
void dl_page_free(DEVSTATE*, SDLBLOCK*) {}

#define PENDING_RECORD(name)                        \
    int name(IDLDISPATCH*, DRIVERCTX*, DEVSTATE*) { \
        return PENDING(), 0;                        \
    }
PENDING_RECORD(idlRect)
PENDING_RECORD(idlPolyBezier)
PENDING_RECORD(idlPolyLine)
PENDING_RECORD(idlScanline)
PENDING_RECORD(idlStretchBlt)
PENDING_RECORD(idlSetColor)
PENDING_RECORD(idlSetRop)
PENDING_RECORD(idlSetBackgroundMode)
PENDING_RECORD(idlSetLineStyle)
PENDING_RECORD(idlLineStyleShift)
PENDING_RECORD(idlSetLineCap)
PENDING_RECORD(idlSetLineJoin)
PENDING_RECORD(idlResetClip)
PENDING_RECORD(idlDefineBrush)
PENDING_RECORD(idlDefineFont)
PENDING_RECORD(idlPutChar)
PENDING_RECORD(idlPutString)
PENDING_RECORD(idlPutCharBitmap)
PENDING_RECORD(idlRegistCharBitmap)
PENDING_RECORD(idlPutStringEx)
PENDING_RECORD(idlDefineFontEx)
PENDING_RECORD(idlPutCharBitmapUnCache)
PENDING_RECORD(idlPageStart)
PENDING_RECORD(idlPageEnd)
PENDING_RECORD(idlReadComment)

int CHAROBJ_InitWithParam(DRIVERCTX*, DEVSTATE*, CHAROBJ*, BYTE, BYTE, BYTE, BYTE) {
    return PENDING(), 0;
}
void CHAROBJ_End(DRIVERCTX*, DEVSTATE*, CHAROBJ*) {}
DWORD CreateAlignedBitmap(DRIVERCTX*, DEVSTATE*, WORD, DWORD, DWORD, const BYTE*, DWORD,
                          const BYTE**, BYTE*) {
    return PENDING(), 8;
}
int32_t bitmap_comp_ex(DEVSTATE*, const BYTE*, WORD, WORD, DWORD, BYTE*) {
    return PENDING(), -1;
}
int init_color_adjust(CMMCTRL*, DEVSTATE*) {
    return PENDING(), 0;
}
DWORD adjust_color(const int8_t*, DWORD color) {
    return PENDING(), color;
}

// Path engine: the rasteriser, the regions and the stroker.
int ge_initraster(GECONTEXT*) {
    return PENDING(), 0;
}
void ge_freeraster(GERASTER*) {}
void ge_resetraster(GERASTER*, int32_t) {}
int ge_fillpath(GECONTEXT*, GEELEMENT*, GEELEMENT*, int) {
    return PENDING(), 0;
}
void rg_free(GERASTER*, GEREGIONLIST*) {}
int sk_create(GECONTEXT*) {
    return PENDING(), 0;
}
void sk_freedots(GESTROKE*) {}
int ge_stroke(GECONTEXT*, int) {
    return PENDING(), 0;
}

// Edit module: image optimiser, print log, merge and form files.

BOOL logInit(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL fillLog2(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL logEnd(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL edt_iobj_set_mergeheader(EDITMODULE*, BYTE*, const char*, const char*, const char*,
                              const char*, GLOBALQIJL*, const char*) {
    return PENDING(), FALSE;
}
BOOL edt_iobj_read_formdata(EDITMODULE*) {
    return PENDING(), FALSE;
}
