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
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"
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

int init_dither(DRIVERCTX*, DEVSTATE*, const char*) {
    return PENDING(), 0;
}
void end_dither(DEVSTATE*) {}
int CHAROBJ_InitWithParam(DRIVERCTX*, DEVSTATE*, CHAROBJ*, BYTE, BYTE, BYTE, BYTE) {
    return PENDING(), 0;
}
void CHAROBJ_End(DRIVERCTX*, DEVSTATE*, CHAROBJ*) {}
int32_t bitmap_comp_ex(DEVSTATE*, const BYTE*, WORD, WORD, DWORD, BYTE*) {
    return PENDING(), -1;
}

// Edit module: page store and output order.

EDTPAGE* edt_page_add_page(EDITMODULE*) {
    return PENDING(), nullptr;
}
EDTPAPER* edt_page_put_page(EDITMODULE*, EDTPAGE*) {
    return PENDING(), nullptr;
}
EDTPAPER* edt_page_place_page(EDITMODULE*, EDTPAGE*, LONG, LONG) {
    return PENDING(), nullptr;
}
BOOL edt_page_nup2(EDITMODULE*, EDTPAGE*, LONG) {
    return PENDING(), FALSE;
}
BOOL edt_page_nup4(EDITMODULE*, EDTPAGE*, LONG) {
    return PENDING(), FALSE;
}
BOOL edt_page_nup9(EDITMODULE*, EDTPAGE*, LONG) {
    return PENDING(), FALSE;
}
BOOL edt_page_nup16(EDITMODULE*, EDTPAGE*, LONG) {
    return PENDING(), FALSE;
}
BOOL edt_page_poster(EDITMODULE*, EDTPAGE*) {
    return PENDING(), FALSE;
}
BOOL edt_page_flush(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL edt_page_speed_nup(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL edt_page_booklet_c(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL edt_page_booklet_f(EDITMODULE*) {
    return PENDING(), FALSE;
}
BOOL edt_out_page(EDITMODULE*, EDTPAPER*) {
    return PENDING(), FALSE;
}
BOOL edt_out_all_paper(EDITMODULE*) {
    return PENDING(), FALSE;
}
DWORD edt_out_data(EDITMODULE*, VSTOR*, const BYTE*, DWORD) {
    return PENDING(), 0;
}
BOOL edt_page_iqijl_convert_file(EDITMODULE*, EDTPAGE*) {
    return PENDING(), FALSE;
}
BOOL edt_page_uel_convert_file(EDITMODULE*, EDTPAGE*) {
    return PENDING(), FALSE;
}
void edt_page_file_delete(EDITMODULE*, EDTPAGE*) {}

// Edit module: n-up layout. Without it every page is one sheet of its own.

void edt_iobj_get_nup_layout(LONG, LONG* pagesPerSheet, LONG* sheetOrder, LONG* repeatCount) {
    PENDING();
    *pagesPerSheet = 1;
    *sheetOrder = 1;
    *repeatCount = 0;
}
void edt_iobj_set_page_rotation(EDITMODULE*, EDTPAGE*) {
    PENDING();
}

// Edit module: image optimiser, print log, merge and form files.

BOOL optimizeWriteInit(EDITMODULE*, const OPTIMIZESETUP*) {
    return PENDING(), FALSE;
}
int optimizeWrite(EDITMODULE*, VSTOR*, const BYTE*, DWORD) {
    return PENDING(), 0;
}
BOOL logInit(EDITMODULE*) {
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
