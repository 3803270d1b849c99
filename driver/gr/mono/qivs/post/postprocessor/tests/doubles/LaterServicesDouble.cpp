// Stand-ins for the later subsystems' routines that the post-processor core calls.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/PostDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"

using namespace PostDoubles;

namespace PostDoubles {

const char kPageComment[] = "page";

PathEngineDouble& pathEngine() {
    static PathEngineDouble d;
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
    jobLanguage() = JobLanguageDouble();
    pageControl() = PageControlDouble();
}

}  // namespace PostDoubles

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

namespace {

// Length of a page-list object by its id; 0 for a length that cannot be walked.
size_t pageListObjectLength(const BYTE* p) {
    const auto u16 = [p](int at) { return size_t(p[at] | p[at + 1] << 8); };
    switch (p[0]) {
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x20:
        case 0x51:
        case 0x53:
        case 0x54:
        case 0x57:
            return size_t(p[4]) | size_t(p[5]) << 8 | size_t(p[6]) << 16 | size_t(p[7]) << 24;
        case 0x30:
            return (size_t(p[1]) + 3) & ~size_t(3);
        case 0x33:
        case 0x36:
            return 8;
        case 0x40:
            return u16(4) + 8;
        case 0x50:
        case 0x56:
            return u16(14);
        case 0x70:
            return p[2];
        default:
            return 4;
    }
}

}  // namespace

// Counts the objects handed over by their length rules; the placement itself is modify's.
int modifyiCDC(DRIVERCTX*, DEVSTATE*, SDLBLOCK* first, const PLACEMENT* p) {
    PageControlDouble& d = pageControl();
    size_t objects = 0;
    for (SDLBLOCK* b = first; b; b = b->next)
        for (const BYTE* q = reinterpret_cast<BYTE*>(b + 1); q < b->free; ++objects) {
            const size_t n = pageListObjectLength(q);
            if (n == 0)
                break;
            q += n;
        }
    d.placements.push_back({p->x, p->y, p->xscale, p->yscale, objects});
    return d.modifyResult;
}

int drv_page_feed(DRIVERCTX*) {
    ++pageControl().feeds;
    return 1;
}
