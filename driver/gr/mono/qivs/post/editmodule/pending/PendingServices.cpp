// Routines of QIVSed's subsystems that are not built yet: page reading, the rasteriser and the
// stroker, font output and image processing. Each fails with an exception line, so a job
// that reaches one of them fails as a whole instead of printing less than it was given; the
// module links and loads meanwhile. A subsystem's own sources replace its part
// of this file. Compiled into the module only: the tests supply doubles instead.
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/ge.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/mmrenc.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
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

int AllocCDCBitmapFromOutline(DRIVERCTX*, DEVSTATE*, CACHEDBITMAPOBJ*) {
    return PENDING(), 0;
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

// Image processing: the block line coders.

#define PENDING_BLOCK_CODERS(m)                                            \
    WORD cwacs##m##_code_line_pair(const BYTE*, WORD, BYTE*, BYTE, WORD) { \
        return PENDING(), 0;                                               \
    }                                                                      \
    WORD cwacs##m##_code_line(const BYTE*, WORD, BYTE*, BYTE, WORD) {      \
        return PENDING(), 0;                                               \
    }
PENDING_BLOCK_CODERS(1)
PENDING_BLOCK_CODERS(2)
PENDING_BLOCK_CODERS(3)
PENDING_BLOCK_CODERS(4)
#define PENDING_GRAY_CODERS(m)                                                \
    int32_t mwacs##m##_code_line_pair(const BYTE*, WORD, BYTE*, BYTE, WORD) { \
        return PENDING(), MWACS_TOO_LONG;                                     \
    }                                                                         \
    int32_t mwacs##m##_code_line(const BYTE*, WORD, BYTE*, BYTE, WORD) {      \
        return PENDING(), MWACS_TOO_LONG;                                     \
    }
PENDING_GRAY_CODERS(11)
PENDING_GRAY_CODERS(12)
PENDING_GRAY_CODERS(13)

// Image processing: colour matching of image palettes and pixels.

void CmmPalette(BYTE*, CMMCTRL*) {
    PENDING();
}
void CmmImageColor(bool, BYTE*, DWORD, CMMCTRL*) {
    PENDING();
}
void CmmImageColorKeepBlack(bool, BYTE*, DWORD, CMMCTRL*) {
    PENDING();
}
int CmmStretchBlt_24BPP(DEVSTATE*, CMMCTRL*, IDLStretchBltOBJ*, bool) {
    return PENDING(), 0;
}
