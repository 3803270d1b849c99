// Page reading: each write of a logical page goes through the record dispatch into the page
// list; at the page's end its decorations are requested and its records are moved into their
// cell. Form pages are read the same way but placed by their own rules.
#include <algorithm>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr BYTE kFormOrderPaper = 1;
constexpr BYTE kFormPageValue = 2;
constexpr BYTE kFormAlgBack = 2;
constexpr BYTE kFormOrderPage = 2;
constexpr int kOrderPage = 2;  // decorations of the logical page

// A reader's failure under its own name.
#define READER_FAIL(reason) (POSTLOG_Exception(__func__, __FILE__, __LINE__, (reason)), 0)

bool nupOn(const DRIVERCTX* ctx) {
    return idl_nup_on(ctx->job->settings);
}

void freeLogicalPage(DRIVERCTX* ctx) {
    if (ctx->logical_page)
        HeapFree(ctx->heap, 0, ctx->logical_page);
    ctx->logical_page = nullptr;
}

// The read loop over the write: true when the logical page ended.
bool readToPageEnd(DRIVERCTX* ctx) {
    return drv_page_read_records(ctx) < 0;
}

// A fresh tail block, so that the next logical page starts a block of its own.
bool newPageBlock(DRIVERCTX* ctx) {
    SDLBLOCK* fresh = drv_dl_new_page(ctx->dispatch, ctx->sdl_tail);
    if (!fresh)
        return false;
    ctx->sdl_tail = fresh;
    ctx->sdl_bytes += static_cast<int32_t>(SDLBLOCK_SIZE);
    return true;
}

bool isIdentity(const PLACEMENT& p) {
    return p.x == 0 && p.y == 0 && p.xscale == 10000 && p.yscale == 10000;
}

PLACEMENT placementOf(const LAYOUTCELL& c) {
    return PLACEMENT{c.x, c.y, c.xscale, c.yscale};
}

bool place(DRIVERCTX* ctx, SDLBLOCK* first, const PLACEMENT& p) {
    return first && modifyiCDC(ctx, ctx->dev, first, &p) == 1;
}

// Captions, watermark and crop marks of the logical page, then its own block.
bool decorateAndClose(DRIVERCTX* ctx, int32_t cell) {
    drv_page_caption(ctx, cell, kOrderPage);
    if (!drv_page_watermark(ctx, kOrderPage))
        return false;
    drv_page_mark_request(ctx);
    return newPageBlock(ctx);
}

// The cell of a write: one of the sheet's cells.
bool validCell(const DRIVERCTX* ctx, int32_t cell) {
    return cell >= 0 && cell < ctx->cell_count && cell < DRIVERCTX_CELLS;
}

const PAGEQIJL* cellGeometry(const DRIVERCTX* ctx, int32_t cell) {
    return ctx->cells[cell].geometry ? ctx->cells[cell].geometry : ctx->page->geometry;
}

int64_t ratioScale(int64_t scale, int64_t num, int64_t den) {
    return den == 0 ? scale : scale * num / den;
}

// The placement of a form page read for cell, before fitting.
PLACEMENT formPlacement(const DRIVERCTX* ctx, const LAYOUTCELL& c, const PAGEQIJL* form,
                        const PAGEQIJL* ref) {
    PLACEMENT p = {c.x + form->xOffset, c.y + form->yOffset, c.xscale, c.yscale};
    if (form->SRCRESOLUTIONW != ref->SRCRESOLUTIONW) {
        p.xscale =
            static_cast<int32_t>(ratioScale(c.xscale, ref->SRCRESOLUTIONW, form->SRCRESOLUTIONW));
        p.yscale =
            static_cast<int32_t>(ratioScale(c.yscale, ref->SRCRESOLUTIONH, form->SRCRESOLUTIONH));
    }
    (void)ctx;
    return p;
}

// One fitting scale for a form of printable pw x pl in width x length, in 1/100 percent.
int32_t fitScale(int64_t width, int64_t length, const PAGEQIJL* form) {
    const int64_t pw = form->SRCPAPERPRNWIDTHDOT, pl = form->SRCPAPERPRNLENGTHDOT;
    if (pw <= 0 || pl <= 0)
        return 10000;
    return static_cast<int32_t>(std::min(width * 1000 / pw, length * 1000 / pl) * 10);
}

// The fitting of an N-up or poster form page.
void fitCellForm(const DRIVERCTX* ctx, const LAYOUTCELL& c, const PAGEQIJL* form, PLACEMENT* p) {
    if (ctx->qijl->FORMFITNESS != QIJL_ON)
        return;
    if (ctx->qijl->FORMORDER == kFormOrderPage) {
        p->xscale = p->yscale = fitScale(c.width, c.length, form);
        return;
    }
    p->xscale = p->yscale = fitScale(form->printableWidth, form->printableLength, form);
    p->x = form->xOffset;
    p->y = form->yOffset;
}

// Starts a form page on its first write. Its records go into a list of their own until its end,
// so that a form that fails to read can be dropped and leave the page as it was.
bool beginForm(DRIVERCTX* ctx) {
    if (ctx->cell_first[0])
        return true;
    if (!driver_form_list_start(ctx))
        return false;
    ctx->cell_first[0] = ctx->sdl_tail;
    return true;
}

// Ends a form page: its list beneath the page's records or after them, its own block, the
// logical page. The block is had before the lists are joined: a joined form can no longer be
// dropped alone.
bool endForm(DRIVERCTX* ctx) {
    SDLBLOCK* fresh = dl_page_init(ctx->dev);
    if (!fresh)
        return false;
    const bool back = ctx->qijl->FORMALG == kFormAlgBack;
    if (ctx->saved_head && !(back ? driver_form_list_end(ctx) : driver_form_list_append(ctx))) {
        dl_page_free(ctx->dev, fresh);
        return false;
    }
    fresh->next = ctx->sdl_tail->next;
    ctx->sdl_tail->next = fresh;
    ctx->sdl_tail = fresh;
    ctx->sdl_bytes += static_cast<int32_t>(SDLBLOCK_SIZE);
    freeLogicalPage(ctx);
    ctx->cell_first[0] = nullptr;
    return true;
}

}  // namespace

// ---- ordinary pages ----

int drv_page_read_normal(DRIVERCTX* ctx, int32_t) {
    if (ctx->cells_placed >= 1)
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!ctx->cell_first[0])
        ctx->cell_first[0] = ctx->sdl_tail;
    if (!readToPageEnd(ctx))
        return 1;
    if (!decorateAndClose(ctx, 0))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    const PLACEMENT p = placementOf(ctx->cells[0]);
    if (!isIdentity(p) && !place(ctx, ctx->cell_first[0], p))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    ++ctx->cells_placed;
    freeLogicalPage(ctx);
    ctx->cell_first[0] = nullptr;
    return 1;
}

int drv_page_read_nup(DRIVERCTX* ctx, int32_t cell) {
    if (ctx->cells_placed >= ctx->cell_count)
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (ctx->logical_page->page_no == 0) {
        freeLogicalPage(ctx);
        return 1;
    }
    const int32_t k = ctx->cells_placed;
    if (k >= DRIVERCTX_CELLS || !validCell(ctx, cell))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!ctx->cell_first[k])
        ctx->cell_first[k] = ctx->sdl_tail;
    if (!readToPageEnd(ctx))
        return 1;
    drv_page_nup_fit(ctx);
    if (!decorateAndClose(ctx, cell))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!place(ctx, ctx->cell_first[k], placementOf(ctx->cells[cell])))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    ctx->cell_first[k] = nullptr;
    ++ctx->cells_placed;
    freeLogicalPage(ctx);
    return 1;
}

int drv_page_read_poster(DRIVERCTX* ctx, int32_t cell) {
    if (ctx->cells_placed != 0 || !validCell(ctx, cell))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!ctx->cell_first[0])
        ctx->cell_first[0] = ctx->sdl_tail;
    if (!readToPageEnd(ctx))
        return 1;
    if (!decorateAndClose(ctx, cell))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!place(ctx, ctx->cell_first[0], placementOf(ctx->cells[cell])))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    // The page stays unplaced on the sheet: the next tile sheet gets the same page again.
    freeLogicalPage(ctx);
    ctx->cell_first[0] = nullptr;
    return 1;
}

// ---- form pages ----

int drv_page_form_read_normal(DRIVERCTX* ctx, int32_t) {
    if (!beginForm(ctx))
        return READER_FAIL(POSTLOG_NULL_EXCEPTION);
    const PAGEQIJL* form = ctx->logical_page->geometry;
    const PAGEQIJL* ref = cellGeometry(ctx, 0);
    DEVSTATE* dev = ctx->dev;
    const int32_t savedWidth = dev->src_width, savedHeight = dev->src_height;
    const bool rescale =
        form->SRCRESOLUTIONW != ref->SRCRESOLUTIONW || form->SRCRESOLUTIONH != ref->SRCRESOLUTIONH;
    if (rescale) {
        dev->src_width =
            static_cast<int32_t>(ratioScale(savedWidth, form->SRCRESOLUTIONW, ref->SRCRESOLUTIONW));
        dev->src_height = static_cast<int32_t>(
            ratioScale(savedHeight, form->SRCRESOLUTIONH, ref->SRCRESOLUTIONH));
    }
    const bool ended = readToPageEnd(ctx);
    dev->src_width = savedWidth;
    dev->src_height = savedHeight;
    if (!ended)
        return 1;
    const LAYOUTCELL& c = ctx->cells[0];
    PLACEMENT p = formPlacement(ctx, c, form, ref);
    if (ctx->qijl->FORMFITNESS == QIJL_ON) {
        p.xscale = p.yscale = fitScale(c.width, c.length, form);
        p.x = form->xOffset;
        p.y = form->yOffset;
    }
    if (!isIdentity(p) && !place(ctx, ctx->cell_first[0], p))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!endForm(ctx))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int drv_page_form_read_nup(DRIVERCTX* ctx, int32_t cell) {
    if (ctx->logical_page->page_no == 0) {
        freeLogicalPage(ctx);
        return 1;
    }
    if (!validCell(ctx, cell))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!beginForm(ctx))
        return READER_FAIL(POSTLOG_NULL_EXCEPTION);
    if (!readToPageEnd(ctx))
        return 1;
    // The turn shifts the form alone: the cell keeps its place for the page read into it.
    const LAYOUTCELL kept = ctx->cells[cell];
    if (nupOn(ctx))
        drv_page_nup_rotate(ctx);
    const LAYOUTCELL c = ctx->cells[cell];
    ctx->cells[cell] = kept;
    const PAGEQIJL* form = ctx->logical_page->geometry;
    PLACEMENT p = formPlacement(ctx, c, form, cellGeometry(ctx, cell));
    fitCellForm(ctx, c, form, &p);
    if (!place(ctx, ctx->cell_first[0], p) || !endForm(ctx))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int drv_page_form_read_poster(DRIVERCTX* ctx, int32_t cell) {
    if (!validCell(ctx, cell))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (!beginForm(ctx))
        return READER_FAIL(POSTLOG_NULL_EXCEPTION);
    if (!readToPageEnd(ctx))
        return 1;
    const LAYOUTCELL& c = ctx->cells[cell];
    const PAGEQIJL* form = ctx->logical_page->geometry;
    PLACEMENT p = formPlacement(ctx, c, form, cellGeometry(ctx, cell));
    fitCellForm(ctx, c, form, &p);
    if (!place(ctx, ctx->cell_first[0], p) || !endForm(ctx))
        return READER_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

// ---- one write ----

namespace {

// A form page outside the job's form page range is not read.
bool formSkipped(const DRIVERCTX* ctx, int32_t page_no) {
    const GLOBALQIJL* job = ctx->qijl;
    if (job->FORMPAGE != kFormPageValue)
        return false;
    const int32_t number = job->FORMORDER == kFormOrderPaper ? ctx->page->sheet_no : page_no;
    return number < job->FORMPAGESTART || number > job->FORMPAGEEND;
}

typedef int (*PAGEREADER)(DRIVERCTX* ctx, int32_t cell);

PAGEREADER chooseReader(const DRIVERCTX* ctx, bool form) {
    if (ctx->job->settings->POSTERPRNTPARAM.POSTERPRINT != 0)
        return form ? drv_page_form_read_poster : drv_page_read_poster;
    if (!nupOn(ctx))
        return form ? drv_page_form_read_normal : drv_page_read_normal;
    return form ? drv_page_form_read_nup : drv_page_read_nup;
}

int dropSheet(DRIVERCTX* ctx, const char* reason) {
    POSTLOG_Exception("drv_page_read", __FILE__, __LINE__, reason);
    freeLogicalPage(ctx);
    drv_page_release(ctx);
    return 0;
}

// A form page that fails to read goes alone: the sheet keeps the pages read into it. The state
// records in force may lie in the form's records; each page writes its own again.
int dropForm(DRIVERCTX* ctx, const char* reason) {
    POSTLOG_Exception("drv_page_read", __FILE__, __LINE__, reason);
    drv_idl_input_reset(ctx);
    driver_form_list_drop(ctx);
    ctx->cell_first[0] = nullptr;
    freeLogicalPage(ctx);
    DEVSTATE* dev = ctx->dev;
    dev->idl_color = dev->idl_rop = dev->idl_brush = dev->idl_font = nullptr;
    return 0;
}

}  // namespace

int drv_page_read(DRIVERCTX* ctx, int32_t page_no, int32_t cell, PAGEQIJL* geometry,
                  const BYTE* data, uint64_t length) {
    if (!ctx || !ctx->dev)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    if (length == 0)
        return 1;
    if (!ctx->page || !ctx->job || !ctx->job->settings || !ctx->qijl || !geometry || !data)
        return dropSheet(ctx, POSTLOG_NULL_EXCEPTION);
    const bool form = geometry->formPage != 0;
    if (form && formSkipped(ctx, page_no))
        return 1;
    if (!ctx->logical_page) {
        ctx->logical_page =
            static_cast<PPPAGEDATA*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(PPPAGEDATA)));
        if (!ctx->logical_page)
            return form ? dropForm(ctx, POSTLOG_NULL_EXCEPTION)
                        : dropSheet(ctx, POSTLOG_NULL_EXCEPTION);
    }
    *ctx->logical_page = PPPAGEDATA{page_no, cell, geometry};
    ctx->input = IDLINPUT{data, data, length, length};
    if (!chooseReader(ctx, form)(ctx, cell))
        return form ? dropForm(ctx, POSTLOG_FALSE_EXCEPTION)
                    : dropSheet(ctx, POSTLOG_FALSE_EXCEPTION);
    return 1;
}
