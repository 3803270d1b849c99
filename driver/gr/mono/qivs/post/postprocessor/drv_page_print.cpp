// Printing a sheet: its decorations, the job header when the job has none yet, the page's
// job-language text and page start, the watermark form, the bands and the page end; and the
// page feed, which puts out a sheet that prints blank.
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/cmm_entry.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/modify.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"

namespace {

constexpr char kEnterLanguage[] = "@PJL ENTER LANGUAGE = QIVS\n";
constexpr int kSheetOrder = 1;    // decorations of the sheet, not of a logical page
constexpr BYTE kFormSupport = 2;  // OPTIONDATA form support: the watermark may be a form
constexpr WORD kWatermarkForm = 1;
constexpr BYTE kNupOff = 1;
constexpr BYTE kEnclosureOff = 1;
constexpr BYTE kReverse = 2;  // STAPLEDIRECTION, DUPLEXORDERLY
constexpr BYTE kStapleBooklet = 2;
constexpr BYTE kBookletC = 2;
constexpr int kFirstOwnProfile = 32;  // device profiles above it are downloaded
// The band height rules.
constexpr int32_t kFixedBandHeight = 1024;
constexpr int32_t kBandStep = 256;
// A device page of no size is fed as this many dots.
constexpr int32_t kFeedWidth = 4680;
constexpr int32_t kFeedLength = 6799;
// What a blank fed side carries: copy rop, then a black and a white 10 x 10 square.
constexpr BYTE kRopCommand = 0x60;
constexpr BYTE kRopCopy = 0xCC;
constexpr BYTE kFillWinding = 2;

bool fail(const char* function, int line, const char* reason) {
    POSTLOG_Exception(function, __FILE__, line, reason);
    return false;
}
#define PRINT_FAIL(reason) fail(__func__, __LINE__, (reason))

bool patterned(const WMKINFO& w) {
    return w.WMKFONTPATTERN > WMKPATTERN_NONE || w.WMKBACKGROUND > WMKPATTERN_NONE;
}

// ---- the watermark and its form ----

struct FormUse {
    bool define = false;
    bool paint = false;
};

// A patterned text watermark goes out as device form 1 where the printer and the job allow
// it; the form is defined again only when the sheet no longer matches it.
bool watermarkAsForm(const DRIVERCTX* ctx) {
    const WMKINFO& w = ctx->job->settings->WMKINFO;
    return w.WATERMARK == QIJL_ON && w.WMKKIND == WMKKIND_TEXT && patterned(w) && ctx->options &&
           ctx->options->form_support == kFormSupport && ctx->qijl->JIMONCDCFORM == QIJL_ON &&
           ctx->formlist_head;
}

FormUse sheetWatermark(DRIVERCTX* ctx) {
    DEVSTATE* dev = ctx->dev;
    FormUse form;
    if (!watermarkAsForm(ctx)) {
        dev->form_recording = 0;
        drv_page_watermark(ctx, kSheetOrder);
        return form;
    }
    form.paint = true;
    if (drv_page_form_changed(ctx)) {
        form.define = true;
        dev->form_recording = 1;
        drv_page_watermark(ctx, kSheetOrder);
    }
    return form;
}

void addNupFrame(DRIVERCTX* ctx) {
    const QIJLDATA* s = ctx->job->settings;
    if (s->POSTERPRNTPARAM.POSTERPRINT != 0 || s->NUPPARAM.NUP == kNupOff ||
        s->NUPPARAM.NUPENCLOSURE == kEnclosureOff)
        return;
    const int added = drv_page_nup_frame(ctx, ctx->dev, ctx->cell_count);
    if (added > 0)
        ctx->dev->sdl_count += static_cast<DWORD>(added);
}

// ---- header, counters ----

// The job header goes out before the first sheet of a job and again after a reset that
// brings a new job number.
bool writeJobHeaderWhenNew(DRIVERCTX* ctx) {
    if (ctx->job->job_no == ctx->header_job_no)
        return true;
    const bool first = ctx->header_job_no == 0;
    if (!drv_job_print_start(ctx))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION);
    if (first)
        ctx->job_start_time = GetTickCount();
    ctx->header_job_no = ctx->job->job_no;
    return true;
}

bool endPage(DRIVERCTX* ctx) {
    if (!PrnPageEnd(ctx))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION);
    ctx->page_end_time = GetTickCount();
    ++ctx->dev->output_page_no;
    ++ctx->printed_pages;
    return true;
}

// ---- page start output ----

// The sheet's geometry is kept as the previous one for the next page's job-language text and
// form check; a copy, since the edit module owns the record.
bool rememberGeometry(DRIVERCTX* ctx, const PAGEQIJL* geometry) {
    if (!ctx->previous_geometry) {
        ctx->previous_geometry =
            static_cast<PAGEQIJL*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(PAGEQIJL)));
        if (!ctx->previous_geometry)
            return PRINT_FAIL(POSTLOG_NULL_EXCEPTION);
    }
    std::memcpy(ctx->previous_geometry, geometry, sizeof(PAGEQIJL));
    return true;
}

bool writePageText(DRIVERCTX* ctx, VSTOR* text) {
    const DWORD size = VSTOR_GetDataSize(text);
    if (size == 0)
        return true;
    if (!VSTOR_SetPosition(text, 0, VSTOR_FROM_START))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION);
    void* view = VSTOR_MapView(text);
    if (!view)
        return PRINT_FAIL(POSTLOG_NULL_EXCEPTION);
    const bool sent = PrnUELStart(ctx) && dorwcwrite(ctx, view, size);
    const bool released = VSTOR_UnmapView(text, view) != 0;
    if (!sent || !released || !dorwcwrite(ctx, kEnterLanguage, sizeof kEnterLanguage - 1))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION);
    return true;
}

// With the printer matching colours, the job's own profiles go out before its first page
// start, each number once.
bool defineProfiles(DRIVERCTX* ctx) {
    DEVSTATE* dev = ctx->dev;
    if (!dev->cmm[CMM_IMAGE].printer_side || ctx->page_start_written)
        return true;
    for (int i = 0; i < CMM_OBJECTS; ++i) {
        const CMMCTRL& c = dev->cmm[i];
        bool usedBefore = false;
        for (int j = 0; j < i; ++j)
            usedBefore = usedBefore || dev->cmm[j].profile_id == c.profile_id;
        if (c.profile_id <= kFirstOwnProfile || usedBefore)
            continue;
        if (!PrnDefineProfile(ctx, c.profile_id, c.profile_name))
            return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    return true;
}

// PrnPageStart answers the band count, which is 0 for a page without height as well as for a
// failure: the flag it sets when the command went out tells them apart.
bool writePageStart(DRIVERCTX* ctx, DEVSTATE* dev) {
    const DWORD before = ctx->page_start_written;
    ctx->page_start_written = 0;
    PrnPageStart(ctx, dev);
    if (ctx->page_start_written)
        return true;
    ctx->page_start_written = before;
    return false;
}

// ---- the form ----

// Puts count-only mode and the form-render switch back when a form step fails half-way.
class FormOutput {
  public:
    explicit FormOutput(DRIVERCTX* ctx) : ctx_(ctx) {}
    ~FormOutput() {
        if (!done_) {
            drv_set_count_only(ctx_, false);
            ctx_->dev->form_render = 0;
        }
    }
    void done() { done_ = true; }

  private:
    DRIVERCTX* ctx_;
    bool done_ = false;
};

// A whole form: job start, page start, the form list's bands, page end and job end.
bool writeFormBody(DRIVERCTX* ctx, DEVSTATE* dev) {
    return PrnJobStart(ctx, dev) && writePageStart(ctx, dev) && dobanding(ctx, dev) &&
           PrnPageEnd(ctx) && PrnJobEnd(ctx);
}

// ---- band height ----

bool modelIs(const GLOBALQIJL* q, const char* model) {
    return std::strncmp(q->MACHINEID, model, sizeof q->MACHINEID) == 0;
}

// The bits a device row of the page takes, in dots of one bit.
int64_t rowDots(const DEVSTATE* dev) {
    int64_t dots = dev->page_width;
    const int64_t h = dev->bits_per_dot;
    if (h == 2 && dev->resolution == 600)
        dots *= 2;
    else if (h > 2)
        dots *= h;
    const int64_t d = dev->depth_per_dots;
    if (d == 2)
        dots *= 2;
    else if (d > 2)
        dots *= d;
    return dots;
}

int32_t bandHeightFromMemory(const DEVSTATE* dev, const GLOBALQIJL* q, int32_t current) {
    const int64_t kb = dev->work_memory_size;
    const int64_t rowBytes = ((rowDots(dev) + 31) / 32) * 4;
    if (kb <= 0 || rowBytes <= 0)
        return current;
    int64_t lines = kb * 1024 / rowBytes;
    if (dev->bits_per_dot_v != 0)
        lines /= dev->bits_per_dot_v;
    lines = lines / kBandStep * kBandStep;
    if (lines < kBandStep)
        lines = kBandStep;
    if (q->band_limit > 0 && lines > q->band_limit)
        lines = q->band_limit;
    return static_cast<int32_t>(lines);
}

// ---- page feed ----

bool fullFeedStart(const DRIVERCTX* ctx) {
    const GLOBALQIJL* q = ctx->qijl;
    const bool reverseBooklet =
        q->STAPLEDIRECTION == kReverse && q->STAPLE == kStapleBooklet && q->BOOKLET == kBookletC;
    return ctx->page && (reverseBooklet || q->DUPLEXORDERLY == kReverse);
}

void setSolidColor(DEVSTATE* dev, BYTE value) {
    BYTE* c = dev->pending.color;
    std::memset(c, 0, sizeof dev->pending.color);
    c[0] = 0x30;  // SetColor
    c[1] = 8;     // bytes compared
    c[2] = 0x01;  // one RGB value
    c[4] = c[5] = c[6] = value;
}

bool blankSquare(DRIVERCTX* ctx, DEVSTATE* dev, BYTE value) {
    setSolidColor(dev, value);
    return PrnPutSetColor(ctx, dev) &&
           PrnRect(ctx, dev, 0, 0, 10, 10, PrnRectPaintByte(dev, kFillWinding));
}

// Every band empty but the first, which draws a black square and paints it white again: the
// side carries drawing and prints blank.
bool feedBands(DRIVERCTX* ctx, DEVSTATE* dev) {
    for (int32_t band = 0; band < dev->band_count; ++band) {
        if (!PrnBandStart(ctx, dev, band))
            return false;
        if (band == 0) {
            const BYTE rop[2] = {kRopCommand, kRopCopy};
            if (!dorwcwrite(ctx, rop, sizeof rop) || !blankSquare(ctx, dev, 0x00) ||
                !blankSquare(ctx, dev, 0xFF))
                return false;
        }
        if (!PrnBandEnd(ctx, dev, band))
            return false;
    }
    return true;
}

}  // namespace

int drv_page_print(DRIVERCTX* ctx) {
    if (!ctx || !ctx->page || !ctx->dev || !ctx->job || !ctx->job->settings || !ctx->qijl)
        return 0;
    DEVSTATE* dev = ctx->dev;
    const FormUse form = sheetWatermark(ctx);
    drv_page_caption(ctx, 0, kSheetOrder);
    drv_page_out_mark(ctx);
    addNupFrame(ctx);
    if (!writeJobHeaderWhenNew(ctx))
        return 0;
    ctx->page_start_time = GetTickCount();
    drv_page_band_height(ctx);
    if (!drv_page_print_start(ctx))
        return 0;
    if (form.define && !drv_page_print_defineform(ctx))
        return 0;
    if (!dobanding(ctx, dev))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    if (form.paint)
        drv_page_print_paintform(ctx);
    // The form's recording ends with its sheet: the next sheet's logical pages draw their own
    // decorations into their page list.
    dev->form_recording = 0;
    return endPage(ctx) ? 1 : 0;
}

int drv_page_print_start(DRIVERCTX* ctx) {
    if (!ctx || !ctx->page || !ctx->dev || !ctx->qijl)
        return PRINT_FAIL(POSTLOG_NULL_EXCEPTION), 0;
    PAGEQIJL* geometry = ctx->page->geometry;
    VSTOR* text = ctx->page->page_text;
    if (PJL_WritePageQIJL(text, ctx->previous_geometry, geometry, ctx->qijl) == -1)
        return PRINT_FAIL(POSTLOG_TRUE_EXCEPTION), 0;
    if (!rememberGeometry(ctx, geometry) || !writePageText(ctx, text) || !defineProfiles(ctx))
        return 0;
    if (!writePageStart(ctx, ctx->dev))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

int drv_page_print_defineform_count_size(DRIVERCTX* ctx, uint64_t* size, GSTATE* pending,
                                         GSTATE* sent) {
    if (!ctx || !ctx->dev || !size || !pending || !sent)
        return PRINT_FAIL(POSTLOG_NULL_EXCEPTION), 0;
    DEVSTATE* dev = ctx->dev;
    FormOutput guard(ctx);
    dev->byte_count = 0;
    drv_set_count_only(ctx, true);
    *pending = dev->pending;
    *sent = dev->sent;
    dev->form_render = 1;
    const bool counted = writeFormBody(ctx, dev);
    drv_set_count_only(ctx, false);
    dev->pending = *pending;
    dev->sent = *sent;
    if (!counted || !PrnDeleteForm(ctx))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    *size = dev->byte_count;
    guard.done();
    return 1;
}

int drv_page_print_defineform(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev)
        return PRINT_FAIL(POSTLOG_NULL_EXCEPTION), 0;
    DEVSTATE* dev = ctx->dev;
    FormOutput guard(ctx);
    dev->form_no = kWatermarkForm;
    GSTATE pending, sent;
    uint64_t size = 0;
    if (!drv_page_print_defineform_count_size(ctx, &size, &pending, &sent))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    dev->form_render = 1;
    if (!PrnDefineForm(ctx, dev->form_no, size) || !writeFormBody(ctx, dev))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    dev->form_render = 0;
    dev->pending = pending;
    dev->sent = sent;
    guard.done();
    return 1;
}

int drv_page_print_paintform(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev)
        return PRINT_FAIL(POSTLOG_NULL_EXCEPTION), 0;
    if (!PrnPaintForm(ctx, ctx->dev->form_no))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

int drv_page_form_changed(DRIVERCTX* ctx) {
    const PAGEQIJL* before = ctx->previous_geometry;
    const PAGEQIJL* now = ctx->page ? ctx->page->geometry : nullptr;
    if (ctx->printed_pages == 0 || !before || !now || !ctx->previous_settings)
        return 1;
    const bool sameSheet =
        before->deviceResolutionH == now->deviceResolutionH &&
        before->deviceResolutionV == now->deviceResolutionV &&
        before->BITSPERDOT == now->BITSPERDOT && before->DEPTHPERDOTS == now->DEPTHPERDOTS &&
        before->APLPAGESIZE == now->APLPAGESIZE && before->APLPAGELAYOUT == now->APLPAGELAYOUT &&
        before->printableWidth == now->printableWidth &&
        before->printableLength == now->printableLength;
    if (!sameSheet)
        return 1;
    return WMKINFO_IsEqual(&ctx->previous_settings->WMKINFO, &ctx->job->settings->WMKINFO) ? 0 : 1;
}

void drv_page_band_height(DRIVERCTX* ctx) {
    DEVSTATE* dev = ctx->dev;
    const GLOBALQIJL* q = ctx->qijl;
    if (modelIs(q, "ZOL-P") ||
        (modelIs(q, "ZOL-P2") && q->QIVSMODE <= 2 && q->CDCCOORD == CDCCOORD_2BYTE)) {
        dev->band_height = kFixedBandHeight;
        return;
    }
    if (q->QIVSMODE == QIVSMODE_MODE3) {
        dev->band_height = dev->page_height;
        return;
    }
    // A job that names no work memory keeps its band size.
    const int32_t current = dev->band_height > 0 ? dev->band_height : dev->band_size;
    dev->band_height = bandHeightFromMemory(dev, q, current);
}

int drv_page_feed(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev || !ctx->job || !ctx->job->settings || !ctx->qijl)
        return PRINT_FAIL(POSTLOG_NULL_EXCEPTION), 0;
    DEVSTATE* dev = ctx->dev;
    if (!writeJobHeaderWhenNew(ctx))
        return 0;
    ctx->page_start_time = GetTickCount();
    if (dev->page_width == 0 || dev->page_height == 0) {
        dev->page_width = kFeedWidth;
        dev->page_height = kFeedLength;
    }
    // The full page start defines the profiles itself.
    const bool full = fullFeedStart(ctx);
    if (!full && !defineProfiles(ctx))
        return 0;
    drv_page_band_height(ctx);
    const bool started = full ? drv_page_print_start(ctx) != 0 : writePageStart(ctx, dev);
    if (!started)
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    if (ctx->qijl->DUP1PFEED == QIJL_OFF && !feedBands(ctx, dev))
        return PRINT_FAIL(POSTLOG_FALSE_EXCEPTION), 0;
    if (!endPage(ctx))
        return 0;
    drv_page_close(ctx);
    drv_page_init_gstate(dev);
    return 1;
}
