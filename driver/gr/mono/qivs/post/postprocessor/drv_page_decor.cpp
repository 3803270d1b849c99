// The decorations of a sheet and of its logical pages: watermark, captions and crop marks. Each
// builds the watermark library's page record for one call and hands it over; a decoration that
// fails is logged and the sheet prints without it.
#include <cmath>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/copyguardpattern.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr int kPageOrder = 2;  // WMKORDER and CAPORDER: PAGE (1 is PAPER)
constexpr BYTE kColorSelectColor = 1;
constexpr int kColorDeviceFlag = 8;  // OTHER byte 2 bit 7 among the decoded option flags
constexpr BYTE kBookletC = 2;
constexpr BYTE kBookletF = 3;
constexpr BYTE kMarksOff = 1;  // PRINTMARKS
constexpr BYTE kMarksAll = 1;  // PRINTMARKSPAGE
constexpr BYTE kMarksFirst = 2;
constexpr BYTE kLastPlainPosition = 6;
constexpr BYTE kLastBookletPosition = 16;
constexpr int32_t kScaleOne = 10000;  // 1/100 percent

void logFailure(const char* function, int line, const char* reason) {
    POSTLOG_Exception(function, __FILE__, line, reason);
}
// A macro rather than a direct call, so that __func__ and __LINE__ expand in the function that
// reports the failure.
#define DECOR_LOG(reason) logFailure(__func__, __LINE__, (reason))

// A page record of the watermark library, zeroed from the device heap for one call.
template <typename Work>
class PageRecord {
  public:
    // HeapAlloc may answer null, and the constructor reports nothing: the caller must test get()
    // before it fills the record.
    explicit PageRecord(HANDLE heap)
        : heap_(heap), work_(static_cast<Work*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Work)))) {}
    // Frees on whichever return path the drawing function takes, so pointers stored in the
    // record's consumer must not refer to the record itself after the call.
    ~PageRecord() {
        if (work_)
            HeapFree(heap_, 0, work_);
    }
    // Copying is deleted because two owners would free the same block twice.
    PageRecord(const PageRecord&) = delete;
    PageRecord& operator=(const PageRecord&) = delete;
    Work* get() const { return work_; }

  private:
    HANDLE heap_;
    Work* work_;
};

// Expects degrees already brought into 0 to 359 by rotationOf; a raw -90 would count as upright
// here.
bool turned(int32_t rotation) {
    return rotation == 90 || rotation == 270;
}

// The C++ remainder keeps the sign of the dividend, so negative turns need the extra 360: -90
// gives 270, and 450 gives 90.
WORD rotationOf(int32_t degrees) {
    const int32_t r = degrees % 360;
    return static_cast<WORD>(r < 0 ? r + 360 : r);
}

// The target area of a decoration: the sheet (order 1) or the logical page being read (2).
struct Target {
    int32_t device_width, device_height;
    int32_t document_width, document_height;
    int32_t resolution;
    WORD rotation;
};

// Starts from the device size that the layout stored and derives the document size from it. A
// sheet of 4800 x 6800 dots turned by 90 gets a document of 6800 x 4800.
Target sheetTarget(const DRIVERCTX* ctx) {
    const DEVSTATE* dev = ctx->dev;
    Target t{};
    t.device_width = dev->page_width;
    t.device_height = dev->page_height;
    t.resolution = dev->resolution;
    t.rotation = rotationOf(ctx->qijl->sheetRotation);
    const bool swap = turned(t.rotation);
    t.document_width = swap ? t.device_height : t.device_width;
    t.document_height = swap ? t.device_width : t.device_height;
    return t;
}

// Works in the opposite direction to sheetTarget: the printable area of the page is the document
// size, and the device size is the swapped one when the page is turned.
Target pageTarget(const PAGEQIJL* g) {
    Target t{};
    t.document_width = g->SRCPAPERPRNWIDTHDOT;
    t.document_height = g->SRCPAPERPRNLENGTHDOT;
    t.resolution = g->SRCRESOLUTIONW;
    t.rotation = rotationOf(g->rotation);
    const bool swap = turned(t.rotation);
    t.device_width = swap ? t.document_height : t.document_width;
    t.device_height = swap ? t.document_width : t.document_height;
    return t;
}

// A template because the watermark and the caption records are separate types that share these
// field names.
template <typename Work>
void putTarget(Work* w, const Target& t) {
    w->device_width = t.device_width;
    w->device_height = t.device_height;
    w->document_width = t.document_width;
    w->document_height = t.document_height;
    w->resolution = t.resolution;
    w->rotation = t.rotation;
}

// The geometry of the logical page being read, or of the page placed in the cell.
const PAGEQIJL* logicalGeometry(const DRIVERCTX* ctx, int32_t cell) {
    // The page being read wins over the cell. A cell of -1, as the watermark passes, switches the
    // fallback off, and the answer may be null in either case.
    if (ctx->logical_page && ctx->logical_page->geometry)
        return ctx->logical_page->geometry;
    if (cell >= 0 && cell < DRIVERCTX_CELLS)
        return ctx->cells[cell].geometry;
    return nullptr;
}

int32_t logicalPageNumber(const DRIVERCTX* ctx) {
    return ctx->logical_page ? ctx->logical_page->page_no : 0;
}

// The helpers below follow these pointers without testing them, so each public function has to
// pass this check first.
bool sheetOpen(const DRIVERCTX* ctx) {
    return ctx && ctx->dev && ctx->job && ctx->job->settings && ctx->qijl && ctx->page &&
           ctx->page->geometry;
}

// ---- watermark ----

bool watermarkOnPage(const WMKINFO& w, int order, int32_t number) {
    // The order must match exactly, so a watermark is drawn either for the sheet or for the
    // logical pages, not for both.
    if (w.WATERMARK != QIJL_ON || w.WMKORDER != order)
        return false;
    // Both ends of the range are included, and the range counts only for WMKPAGE_VALUE. The number
    // is a sheet number for order 1 and a logical page number for order 2.
    return w.WMKPAGE != WMKPAGE_VALUE || (number >= w.WMKPAGESTART && number <= w.WMKPAGEEND);
}

void fillWatermark(const DRIVERCTX* ctx, const Target& t, WMKWORK* w) {
    putTarget(w, t);
    // Read from the sheet's geometry even when the target is a logical page.
    w->no_offset = ctx->page->geometry->SRCPRNXOFFSET == 0 ? 1 : 0;
    w->two_color = ctx->dev->two_color ? 1 : 0;
    w->pattern_file = ctx->qijl->IJDEPENDSFILENAME;
    w->color_device = ctx->qijl->other_flags[kColorDeviceFlag] == 1 ? 1 : 0;
    w->color_page = ctx->job->settings->COLORSELECT == kColorSelectColor ? 1 : 0;
    // Points into the device state, so the cached image outlives this record, which is freed when
    // the call ends.
    w->image_cache = &ctx->dev->wmk_image;
}

bool addWatermark(DRIVERCTX* ctx, WMKINFO* w, WMKWORK* work) {
    DEVSTATE* dev = ctx->dev;
    if (w->WMKKIND == WMKKIND_TEXT) {
        // A pattern in either the text or the background is enough to leave the plain string path.
        const bool pattern =
            w->WMKFONTPATTERN > WMKPATTERN_NONE || w->WMKBACKGROUND > WMKPATTERN_NONE;
        return pattern ? QJIM_AddJimonForFreeType(ctx, dev, w, work) != 0
                       : QWMK_AddStringWaterMarkForFreeType(ctx, dev, w, work) != 0;
    }
    if (w->WMKKIND == WMKKIND_IMAGE)
        return QWMK_AddImageWaterMark(ctx, dev, w, ctx, work) != 0;
    // Answers true after logging, so that the caller does not log the same failure a second time.
    DECOR_LOG("unknown watermark kind");
    return true;
}

// ---- captions ----

bool anyCaption(const PAGEQIJL* g) {
    for (const CAPPARAM& c : g->captions) {
        if (c.CAPTION == QIJL_ON)
            return true;
    }
    return false;
}

// 1 or 2: a landscape sheet counts turned pages as 2, any other sheet the upright ones.
int orientationCode(const DEVSTATE* dev, WORD rotation) {
    // A square sheet does not count as landscape.
    const bool landscape = dev->page_height < dev->page_width;
    // Comparing the two flags covers both cases: a 4800 x 6800 sheet with rotation 0 is neither
    // landscape nor turned, the flags agree, and the code is 2.
    return landscape == turned(rotation) ? 2 : 1;
}

BYTE captionPosition(const DRIVERCTX* ctx, int order, int code, int32_t cell, BYTE given) {
    // Positions 1 to 6 need no translation. Positions 7 to 16 depend on the booklet cell, so
    // outside a booklet, or for a sheet caption, they fall back to 1.
    if (given >= 1 && given <= kLastPlainPosition)
        return given;
    const BYTE booklet = ctx->qijl->BOOKLET;
    if (order == kPageOrder && (booklet == kBookletC || booklet == kBookletF) &&
        given <= kLastBookletPosition) {
        BYTE out = 1;
        drv_page_caption_position(code, cell, given, &out);
        return out;
    }
    return 1;
}

void fillCaptions(const DRIVERCTX* ctx, int order, int32_t cell, const PAGEQIJL* g, CAPWORK* w) {
    const QIJLDATA* s = ctx->job->settings;
    const GLOBALQIJL* q = ctx->qijl;
    w->level = static_cast<BYTE>(order);
    w->black_text = s->BLACKTEXT == QIJL_ON ? 1 : 0;
    w->date = q->DATE;
    w->time = q->TIME;
    w->user_name = q->host_login_name;
    w->job_name = q->JOBNAME;
    w->computer_name = q->host_computer_name;
    w->address = q->ipAddress;
    // Reads the rotation from the record, so putTarget must have run before this function.
    const int code = orientationCode(ctx->dev, w->rotation);
    for (int n = 0; n < CAP_COUNT; ++n) {
        CAPENTRY& e = w->entries[n];
        const CAPPARAM& p = g->captions[n];
        // Position and style come from the job settings, text and shifts from the page geometry.
        // The entry keeps the address of the style, so the settings must stay in place during the
        // library call.
        const CAPSTYLE& style = s->CAPINFO.styles[n];
        e.enabled = p.CAPTION == QIJL_ON ? 1 : 0;
        e.position = captionPosition(ctx, order, code, cell, style.CAPPOSITION);
        e.text = p.CAPCHAR;
        e.shift_x = p.CAPSHIFTX;
        e.shift_y = p.CAPSHIFTY;
        e.style = &style;
    }
}

// ---- crop marks ----

bool marksOnThisSide(const DRIVERCTX* ctx) {
    const QIJLDATA* s = ctx->job->settings;
    if (s->PRINTMARKS == kMarksOff)
        return false;
    // On a duplex job the marks go on printed pages 0, 2, 4 and so on, which is one side of each
    // sheet as long as printed_pages counts sides.
    if (s->PRINTMARKSPAGE == kMarksAll && s->DUPLEX == QIJL_ON)
        return ctx->printed_pages % 2 == 0;
    if (s->PRINTMARKSPAGE == kMarksFirst)
        return ctx->printed_pages == 0;
    return true;
}

// The 64-bit parameter keeps the product from overflowing before the division. The result is cut
// towards zero: 4960 at 7070 gives 3506.
int32_t scaled(int64_t value, int32_t scale) {
    return static_cast<int32_t>(value * scale / kScaleOne);
}

// Hundredths of a millimetre in dots, rounded at the hundredth and then truncated.
int32_t millimetresToDots(int64_t hundredths, int32_t resolution) {
    return static_cast<int32_t>(std::round(hundredths * resolution / 25.4) / 100);
}

}  // namespace

int drv_page_watermark(DRIVERCTX* ctx, int order) {
    if (!sheetOpen(ctx))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    WMKINFO* w = &ctx->job->settings->WMKINFO;
    // The cell of -1 limits the choice to the page being read. Without one the page is null, and
    // the function leaves quietly below.
    const PAGEQIJL* page = order == kPageOrder ? logicalGeometry(ctx, -1) : nullptr;
    const int32_t number = order == kPageOrder ? logicalPageNumber(ctx) : ctx->page->sheet_no;
    if (!watermarkOnPage(*w, order, number) || (order == kPageOrder && !page))
        return 1;
    PageRecord<WMKWORK> work(ctx->dev->heap);
    if (!work.get())
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    fillWatermark(ctx, order == kPageOrder ? pageTarget(page) : sheetTarget(ctx), work.get());
    if (!addWatermark(ctx, w, work.get()))
        DECOR_LOG(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int drv_page_caption(DRIVERCTX* ctx, int32_t cell, int order) {
    if (!sheetOpen(ctx))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    const QIJLDATA* s = ctx->job->settings;
    // This test looks at the sheet's geometry for both orders, while the texts are taken from g,
    // which may be another page.
    if (!anyCaption(ctx->page->geometry) || s->CAPINFO.CAPORDER != order)
        return 1;
    const PAGEQIJL* g = order == kPageOrder ? logicalGeometry(ctx, cell) : ctx->page->geometry;
    if (!g)
        return 1;
    PageRecord<CAPWORK> work(ctx->dev->heap);
    if (!work.get())
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    const int32_t number = order == kPageOrder ? logicalPageNumber(ctx) : ctx->page->sheet_no;
    // The first page carries CAPINITPAGE itself: with a start of 5, page 1 shows 5 and page 3
    // shows 7.
    work.get()->page_number = s->CAPINFO.CAPINITPAGE + number - 1;
    // Must come before fillCaptions, which derives the orientation code from the rotation stored
    // here.
    putTarget(work.get(), order == kPageOrder ? pageTarget(g) : sheetTarget(ctx));
    fillCaptions(ctx, order, cell, g, work.get());
    if (!QCAP_AddHeaderAndFooterForFreeType(ctx, ctx->dev, work.get()))
        DECOR_LOG(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

// First exchanges some positions according to the orientation, then looks up the row p - 7 and the
// column of orientation and cell. For orientation 1, cell 0 and position 9, the position becomes
// 13, which selects row 6, column 0.
void drv_page_caption_position(int orientation, int32_t cell, BYTE position, BYTE* out) {
    // Rows of positions 7 to 16: cell 0 and cell 1 for orientation 1, then for orientation 2.
    static const BYTE kTable[10][4] = {
        {3, 1, 6, 3}, {1, 3, 1, 4}, {3, 1, 4, 1}, {1, 3, 1, 4}, {6, 4, 6, 3},
        {4, 6, 3, 6}, {6, 4, 6, 3}, {4, 6, 3, 6}, {3, 1, 5, 2}, {1, 3, 2, 5},
    };
    // The loops compare the given position, not p, so an exchanged value is not exchanged again.
    // Any orientation other than 1 takes the second pair of lists.
    BYTE p = position;
    if (orientation == 1) {
        const BYTE from[] = {9, 10, 11, 12}, to[] = {13, 14, 7, 8};
        for (int i = 0; i < 4; ++i)
            if (position == from[i])
                p = to[i];
    } else {
        const BYTE from[] = {7, 8, 13, 14}, to[] = {11, 12, 9, 10};
        for (int i = 0; i < 4; ++i)
            if (position == from[i])
                p = to[i];
    }
    *out = 1;
    // The answer is already 1 at this point, so leaving here also keeps the table index in range.
    if (p < 7 || p > kLastBookletPosition || cell < 0 || cell > 1)
        return;
    *out = kTable[p - 7][(orientation == 1 ? 0 : 2) + cell];
}

// Stores the box of the page in the slot of its cell; drv_page_out_mark draws it later. It needs
// the final position and scale of the cell, so it belongs after the refit of an N-up page.
int drv_page_mark_request(DRIVERCTX* ctx) {
    if (!sheetOpen(ctx) || !ctx->logical_page || !ctx->logical_page->geometry)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    const int32_t cell = ctx->logical_page->cell;
    if (!marksOnThisSide(ctx) || cell < 0 || cell >= DRIVERCTX_CELLS)
        return 1;
    const LAYOUTCELL& c = ctx->cells[cell];
    const PAGEQIJL* g = ctx->logical_page->geometry;
    const bool swap = turned(rotationOf(g->rotation));
    const int32_t resolution = ctx->dev->resolution;
    MARKBOX& m = ctx->marks[cell];
    // The cell position refers to the printable area, so the scaled offset is taken off to reach
    // the paper edge. With x 2400, offset 100 and scale 5000 the left edge is 2350.
    m.left = c.x - scaled(g->SRCPRNXOFFSET, c.xscale);
    m.top = c.y - scaled(g->SRCPRNYOFFSET, c.yscale);
    m.right = m.left + scaled(swap ? g->SRCPAPERLENGTHDOT : g->SRCPAPERWIDTHDOT, c.xscale);
    m.bottom = m.top + scaled(swap ? g->SRCPAPERWIDTHDOT : g->SRCPAPERLENGTHDOT, c.yscale);
    // Whole multiples of 600 dots per inch set the width: 1200 gives 2, and 300 would give 0 and
    // is raised to 1.
    m.line_width = resolution / 600 > 0 ? resolution / 600 : 1;
    m.length = millimetresToDots(ctx->job->settings->CROPMARKSLENGTHMM, resolution);
    // A gap of 2 mm: at 600 dots per inch 200 x 600 / 25.4 rounds to 4724, and a hundredth of that
    // is cut to 47 dots.
    m.gap = millimetresToDots(200, resolution);
    m.used = 1;
    return 1;
}

int drv_page_out_mark(DRIVERCTX* ctx) {
    if (!sheetOpen(ctx))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 1;
    // The same test as in the request, so printed_pages must not change between the two calls.
    if (!marksOnThisSide(ctx))
        return 1;
    for (MARKBOX& m : ctx->marks) {
        if (!m.used)
            continue;
        const bool added = AddMark(ctx, ctx->dev, &m) != 0;
        // Cleared before the result is examined, so a box that could not be added is not tried
        // again on a later sheet.
        m = MARKBOX{};
        if (!added) {
            DECOR_LOG(POSTLOG_FALSE_EXCEPTION);
            break;
        }
    }
    return 1;
}
