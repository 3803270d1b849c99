// Page control: opening a sheet (its record, layout, settings and colour matching), printing
// and closing it at page end, and dropping it on abort or a failed logical page.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_merge_qcm.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr BYTE kOff = 1;  // NUP, BOOKLET, colour-matching choices
constexpr BYTE kNewPage = 1;
// The printer's character memory of one page: what its font definitions and registered glyphs
// may take.
constexpr DWORD kPageCharBudget = 512000;

// A failure of drv_page_init after its record is made, logged under its name.
#define PAGE_INIT_FAIL(reason) POSTLOG_Exception("drv_page_init", __FILE__, __LINE__, (reason))

bool anyChoiceOn(const QIJLDATA* s) {
    for (const ICM& o : s->ICMPARAM.objects) {
        if (o.CMMOBJ != kOff)
            return true;
    }
    return false;
}

void freePageRecord(DRIVERCTX* ctx) {
    HeapFree(ctx->heap, 0, ctx->page);
    ctx->page = nullptr;
}

void freeLogicalPage(DRIVERCTX* ctx) {
    if (ctx->logical_page)
        HeapFree(ctx->heap, 0, ctx->logical_page);
    ctx->logical_page = nullptr;
}

void resetPageCounters(DRIVERCTX* ctx, DEVSTATE* dev) {
    dev->sdl_count = 0;
    dev->form_sdl_count = 0;
    dev->band_records_page = 0;
    dev->band_records_form = 0;
    ctx->cells_placed = 0;
    ctx->cell_count = 0;
    std::memset(ctx->cell_first, 0, sizeof ctx->cell_first);
}

// The printer starts every page with its character memory empty: no font defined, no glyph
// registered, font ids given anew.
void startPageText(DEVSTATE* dev) {
    dev->char_budget = kPageCharBudget;
    dev->char_bytes_used = 0;
    dev->font_id_counter = 0;
    dev->device_font_count = 0;
    dev->other_font_count = 0;
}

// After a page the next character is placed from the page origin.
void endPageText(DEVSTATE* dev) {
    dev->last_char_x = 0;
    dev->last_char_y = 0;
    dev->page_end_mark = 1;
}

// The printer's stored objects last one page: the next page numbers them from 1 with the whole
// object memory. Left as they were, every later page flushed early for objects long gone.
void endPageObjects(DEVSTATE* dev) {
    dev->last_object_id = 0;
    dev->object_memory_used = 0;
}

// Everything a sheet holds apart from its caches and colour matching: the page list, the form
// list, the logical page being read and the references into the lists.
void releaseSheet(DRIVERCTX* ctx) {
    DEVSTATE* dev = ctx->dev;
    drv_idl_input_reset(ctx);
    freeLogicalPage(ctx);
    if (ctx->saved_head) {
        // A form being prepended when the sheet is dropped: both lists go.
        dl_page_free(dev, ctx->saved_head);
        ctx->saved_head = ctx->saved_tail = nullptr;
    }
    dl_page_free(dev, ctx->sdl_head);
    ctx->sdl_head = ctx->sdl_tail = nullptr;
    dev->sdl = nullptr;
    if (ctx->formlist_head)
        drv_dl_form_end(ctx);
    resetPageCounters(ctx, dev);
    dev->idl_color = dev->idl_rop = dev->idl_brush = dev->idl_font = nullptr;
    dev->current_color = nullptr;
    dev->current_color_info = nullptr;
    dev->previous_fill = nullptr;
    dev->current_brush = nullptr;
    drv_page_init_gstate(dev);
    // Crop marks are requested per sheet.
    std::memset(ctx->marks, 0, sizeof ctx->marks);
    freePageRecord(ctx);
}

int layoutSheet(DRIVERCTX* ctx) {
    const QIJLDATA* s = ctx->job->settings;
    if (s->POSTERPRNTPARAM.POSTERPRINT != 0)
        return drv_page_layout_poster(ctx);
    if (idl_nup_on(s)) {
        if (ctx->qijl->BOOKLET == kOff && ctx->qijl->NUPLAYOUT == kNewPage)
            return drv_page_layout_nup_alt(ctx);
        return drv_page_layout_nup(ctx);
    }
    return drv_page_layout_normal(ctx);
}

// The merged profile names the file of every control: the first profile named.
void setMergedProfilePath(DEVSTATE* dev) {
    dev->merged_profile[0] = '\0';
    for (const CMMCTRL& c : dev->cmm) {
        if (c.profile_name && c.profile_name[0]) {
            std::strncpy(dev->merged_profile, c.profile_name, sizeof dev->merged_profile - 1);
            dev->merged_profile[sizeof dev->merged_profile - 1] = '\0';
            return;
        }
    }
}

void prepareColorMatching(DRIVERCTX* ctx, DEVSTATE* dev, const QIJLDATA* s) {
    if (dev->mono) {
        bool any = false;
        for (CMMCTRL& c : dev->cmm) {
            c.adjust_on = c.adjust_setting[0] != 0 || c.adjust_setting[1] != 0;
            any = any || c.adjust_on;
        }
        if (any)
            init_CmmCtrl_Obj(ctx, dev);
        return;
    }
    for (CMMCTRL& c : dev->cmm) {
        c.adjust_on = 0;
        for (int8_t v : c.adjust_setting)
            c.adjust_on = c.adjust_on || v != 0;
    }
    if (CMM_IsMergedProfile(dev))
        setMergedProfilePath(dev);
    if (dev->cmm[CMM_IMAGE].printer_side) {
        dev->media_type = s->MEDIATYPE;
        GetPaperTypeIDFromMergedProfile(ctx, dev, &dev->paper_type_id);
    } else if (anyChoiceOn(s)) {
        dev->media_type = s->MEDIATYPE;
        init_CmmCtrl_Obj(ctx, dev);
    }
}

// Page start after the record is made; 0 on failure, logged by the step.
int openPage(DRIVERCTX* ctx, PAGEQIJL* geometry) {
    DEVSTATE* dev = ctx->dev;
    dev->bits_per_dot = static_cast<DWORD>(geometry->BITSPERDOT);
    dev->bits_per_dot_v = static_cast<DWORD>(geometry->BITSPERDOTV);
    dev->depth_per_dots = static_cast<DWORD>(geometry->DEPTHPERDOTS);
    resetPageCounters(ctx, dev);
    startPageText(dev);
    if (!CharAndFontCacheInit(ctx, dev))
        return PAGE_INIT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    dev->mode3 = ctx->qijl->QIVSMODE == QIVSMODE_MODE3;
    if (!layoutSheet(ctx))
        return PAGE_INIT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    geometry->horizontalScale = ctx->cells[0].xscale;
    geometry->verticalScale = ctx->cells[0].yscale;
    const QIJLDATA* s = ctx->job->settings;
    if (ctx->job->job_no != ctx->header_job_no && !drv_page_copy_settings(ctx, dev, s))
        return PAGE_INIT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    prepareColorMatching(ctx, dev, s);
    return 1;
}

// A record whose head or body is still being gathered when its sheet ends: a record cannot run
// on past its page, so the rest of the page went into it.
bool recordLeftOpen(const DRIVERCTX* ctx) {
    return ctx->spill.start || ctx->head_spill.start;
}

}  // namespace

int drv_page_init(DRIVERCTX* ctx, int32_t sheet_no, PAGEQIJL* geometry, VSTOR* page_text) {
    if (!ctx || !ctx->dev || !ctx->job || !ctx->job->settings || !ctx->qijl || !geometry ||
        !page_text) {
        PAGE_INIT_FAIL(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (ctx->page) {
        PAGE_INIT_FAIL(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    ctx->page = static_cast<PPPAGE*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(PPPAGE)));
    if (!ctx->page) {
        PAGE_INIT_FAIL(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    *ctx->page = PPPAGE{sheet_no, geometry, page_text};
    if (openPage(ctx, geometry))
        return 1;
    // The caches were set up before the layout failed: the sheet goes as on release.
    releaseSheet(ctx);
    return 0;
}

int drv_page_end(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    if (!ctx->page)
        return 1;
    if (recordLeftOpen(ctx)) {
        // What the open record took in (the page's end with it) never reached the page list:
        // the sheet is failed rather than printed without it.
        POSTLOG_Exception("drv_page_end", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        drv_page_close(ctx);
        return 0;
    }
    const bool print = !ctx->qijl || ctx->qijl->FORMJOB != QIJL_ON || ctx->page->sheet_no == 1;
    const int result = print ? drv_page_print(ctx) : 1;
    drv_page_close(ctx);
    return result;
}

void drv_page_close(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev || !ctx->page)
        return;
    DEVSTATE* dev = ctx->dev;
    CharAndFontCacheEnd(ctx, dev);
    endPageText(dev);
    endPageObjects(dev);
    const QIJLDATA* s = ctx->job ? ctx->job->settings : nullptr;
    releaseSheet(ctx);
    if (s && !dev->mono && !dev->cmm[CMM_IMAGE].printer_side && anyChoiceOn(s))
        end_CmmCtrl_Obj(dev);
}

int drv_page_release(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    if (!ctx->page) {
        freeLogicalPage(ctx);
        return 0;
    }
    releaseSheet(ctx);
    return 1;
}
