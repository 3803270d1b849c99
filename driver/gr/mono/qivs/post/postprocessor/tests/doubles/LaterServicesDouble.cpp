// Stand-ins for the later subsystems' routines that the post-processor core calls.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"

using namespace PostDoubles;

namespace PostDoubles {

const char kPageComment[] = "page";

PathEngineDouble& pathEngine() {
    static PathEngineDouble d;
    return d;
}
CharacterCacheDouble& characterCache() {
    static CharacterCacheDouble d;
    return d;
}
JobLanguageDouble& jobLanguage() {
    static JobLanguageDouble d;
    return d;
}
PageControlDouble& pageControl() {
    static PageControlDouble d;
    return d;
}

void resetDoubles() {
    pathEngine() = PathEngineDouble();
    characterCache() = CharacterCacheDouble();
    jobLanguage() = JobLanguageDouble();
    pageControl() = PageControlDouble();
}

}  // namespace PostDoubles

// ---- character cache ----

// The glyph rasteriser's drawing context: counted, made or refused as the test says.
DWORD TTRasterInit(DRIVERCTX*, DEVSTATE*) {
    CharacterCacheDouble& d = characterCache();
    ++d.inits;
    return d.initResult ? 0 : 6;
}

// ---- job language ----

int PJL_WriteJobQIJL(VSTOR* storage, GLOBALQIJL*, QIJLDATA* previous, QIJLDATA*, PAGEQIJL*) {
    JobLanguageDouble& d = jobLanguage();
    ++d.calls;
    d.previous = previous;
    if (d.result == -1)
        return -1;
    VSTOR_ClearData(storage);
    if (!d.text.empty())
        VSTOR_Write(storage, d.text.data(), static_cast<DWORD>(d.text.size()));
    return d.result;
}

// ---- page control ----

namespace {

// What page output does around a sheet's commands.
bool printSheet(DRIVERCTX* ctx) {
    if (ctx->job->job_no != ctx->header_job_no) {
        if (!drv_job_print_start(ctx))
            return false;
        ctx->header_job_no = ctx->job->job_no;
    }
    if (!PrnComment(ctx, kPageComment))
        return false;
    ++ctx->printed_pages;
    return true;
}

}  // namespace

int drv_page_print(DRIVERCTX* ctx) {
    PageControlDouble& d = pageControl();
    ++d.prints;
    return !d.printOnEnd || printSheet(ctx);
}

int drv_page_watermark(DRIVERCTX*, int order) {
    PageControlDouble& d = pageControl();
    d.watermarkOrders.push_back(order);
    return d.watermarkResult;
}

int drv_page_caption(DRIVERCTX*, int32_t cell, int order) {
    pageControl().captions.push_back({cell, order});
    return 1;
}

int drv_page_mark_request(DRIVERCTX* ctx) {
    pageControl().markRequests.push_back(ctx->logical_page ? ctx->logical_page->cell : -1);
    return 1;
}

int drv_page_feed(DRIVERCTX*) {
    ++pageControl().feeds;
    return 1;
}
