/*
 * Functions that stand between a caller and the driver_* routines. Where a call carries pointers
 * besides ctx, GIVEN tests them first, and a null one is logged and refused without the driver
 * routine being run. The ctx argument is outside that test and goes on as received, so calls that
 * take nothing else are plain forwards. Nothing is kept here between calls.
 */
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// A missing required pointer refuses the call before anything else happens.
bool given(bool present, const char* function, int line) {
    if (!present)
        POSTLOG_Exception(function, __FILE__, line, POSTLOG_NULL_EXCEPTION);
    return present;
}
// A macro, so that __func__ and __LINE__ expand in the entry point that refused; inside given()
// they would name given() itself. Pointers joined with && arrive as one bool, so the log shows the
// call but not which pointer was null.
#define GIVEN(present) given((present), __func__, __LINE__)

}  // namespace

DRIVERCTX* ZOZEzoEnable(HANDLE printer, OPTIONDATA* options, GLOBALQIJL* qijl) {
    if (!GIVEN(printer && options && qijl))
        return DRIVERCTX_INVALID;
    return driver_enable(printer, options, qijl);
}

int ZOZEzoDisable(DRIVERCTX* ctx) {
    return driver_disable(ctx);
}

int ZOZEzoJobStart(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    if (!GIVEN(settings && storage))
        return 0;
    return driver_job_start(ctx, job_no, settings, storage);
}

int ZOZEzoJobEnd(DRIVERCTX* ctx) {
    return driver_job_end(ctx);
}

int ZOZEzoJobReset(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    if (!GIVEN(settings && storage))
        return 0;
    return driver_job_reset(ctx, job_no, settings, storage);
}

int ZOZEzoAbort(DRIVERCTX* ctx) {
    return driver_abort(ctx);
}

int ZOZEzoPageStart(DRIVERCTX* ctx, int32_t sheet_no, PAGEQIJL* geometry, VSTOR* page_text) {
    if (!GIVEN(geometry && page_text))
        return 0;
    return driver_page_start(ctx, sheet_no, geometry, page_text);
}

int ZOZEzoPageEnd(DRIVERCTX* ctx) {
    return driver_page_end(ctx);
}

// Whatever its name suggests, ignored is still handed on to driver_page_reset.
int ZOZEzoPageReset(DRIVERCTX* ctx, int32_t ignored, int32_t cell, PAGEQIJL* geometry) {
    if (!GIVEN(geometry))
        return 0;
    return driver_page_reset(ctx, ignored, cell, geometry);
}

int ZOZEzoWrite(DRIVERCTX* ctx, int32_t page_no, int32_t cell, PAGEQIJL* geometry, const BYTE* data,
                uint64_t length) {
    if (!GIVEN(geometry && data))
        return 0;
    return driver_write(ctx, page_no, cell, geometry, data, length);
}

int ZOZEzoPageFeed(DRIVERCTX* ctx) {
    return driver_page_feed(ctx);
}
