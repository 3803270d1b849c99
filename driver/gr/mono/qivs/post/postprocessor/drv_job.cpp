/*
 * Runs a print job from start to end: drv_job_init builds the record dispatch table, the job
 * record, the device state and the caches, and opens the output stream last. drv_job_print_start
 * then writes the header, and drv_job_end or drv_job_abort writes the matching trailer, closes the
 * stream and frees the job record last. These routines share the job record in the context, which
 * must exist before a header or trailer is written. The header_job_no field, 0 until a job header
 * has gone out, decides whether the once-only parts are written and whether an abort needs a
 * trailer.
 */
#include "driver/gr/mono/qivs/post/postprocessor/drv_job.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/foundation/PrinterHandle.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/StringUtil.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"
#include "driver/gr/mono/qivs/post/postprocessor/mm.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_line.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_writer.h"

// The index is the record id. Ids not listed here keep what the slot held before, which is null in
// the zeroed table from buildDispatch.
void drv_job_install_handlers(IDLHANDLER* slot) {
    slot[0x10] = idlRect;
    slot[0x11] = idlPolyBezier;
    slot[0x12] = idlPolyLine;
    slot[0x13] = idlScanline;
    slot[0x20] = idlStretchBlt;
    slot[0x30] = idlSetColor;
    slot[0x31] = idlSetRop;
    slot[0x32] = idlSetBackgroundMode;
    slot[0x33] = idlSetLineStyle;
    slot[0x34] = idlLineStyleShift;
    slot[0x35] = idlSetLineCap;
    slot[0x36] = idlSetLineJoin;
    slot[0x37] = idlResetClip;
    slot[0x40] = idlDefineBrush;
    slot[0x50] = idlDefineFont;
    slot[0x51] = idlPutChar;
    slot[0x52] = idlPutString;
    slot[0x53] = idlPutCharBitmap;
    slot[0x54] = idlRegistCharBitmap;
    slot[0x55] = idlPutStringEx;
    slot[0x56] = idlDefineFontEx;
    slot[0x57] = idlPutCharBitmapUnCache;
    slot[0x60] = idlPageStart;
    slot[0x61] = idlPageEnd;
    slot[0x70] = idlReadComment;
}

namespace {

// Brush cache start values.
constexpr WORD kBrushFirstFree = 556;
constexpr BYTE kBrushFirstId = 1;
// Longest job name of the remote-print header, in characters and in bytes.
constexpr int kRemoteJobNameLimit = 224;
// Ends the job-language part, so it has to follow the "@PJL SET" lines and come before any page
// command.
constexpr char kEnterLanguage[] = "@PJL ENTER LANGUAGE = QIVS\n";
constexpr char kProductVersionComment[] = "QIVS driver product version ";

// The false it returns becomes 0 in the int routines, so "return JOB_FAIL(...)" both logs and
// answers failure.
bool fail(const char* function, int line, const char* reason) {
    POSTLOG_Exception(function, __FILE__, line, reason);
    return false;
}
// A macro, so that the logged function and line are those of the failing place and not of fail
// itself.
#define JOB_FAIL(reason) fail(__func__, __LINE__, (reason))

// Sends exactly the string's characters, without a terminating zero.
bool put(DRIVERCTX* ctx, const std::string& text) {
    return dorwcwrite(ctx, text.data(), text.size()) != 0;
}

// A fixed text field of the job-language record, or null when it is empty.
const char* valueOrNull(const char* field) {
    return *field ? field : nullptr;
}

// ---- job start ----

IDLDISPATCH* buildDispatch(DRIVERCTX* ctx) {
    // Zeroed memory matters here: a slot without a handler must read as null, not as a stray
    // address.
    auto* dispatch =
        static_cast<IDLDISPATCH*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(IDLDISPATCH)));
    if (!dispatch)
        return nullptr;
    dispatch->ctx = ctx;
    dispatch->dev = ctx->dev;
    drv_job_install_handlers(dispatch->handlers);
    return dispatch;
}

// The members of the device state that the job's job-language record decides.
void setJobState(DEVSTATE* dev, GLOBALQIJL* qijl) {
    // GetVersionExA fails unless the structure's size is filled in before the call.
    dev->os_version = OSVERSIONINFOA{};
    dev->os_version.dwOSVersionInfoSize = sizeof dev->os_version;
    GetVersionExA(&dev->os_version);
    dev->qijl = qijl;
    // The four names point into the job-language record rather than to copies, so the record must
    // stay in place as long as the device state uses them. An empty field gives null, so readers
    // test the pointer and not the text.
    dev->printer_name = valueOrNull(qijl->HOSTPRINTERNAME);
    dev->driver_name = valueOrNull(qijl->QIVSDRIVERNAME);
    dev->job_name = valueOrNull(qijl->JOBNAME);
    dev->track_id = valueOrNull(qijl->TRACKID);
    dev->band_size = qijl->bandsize;
    dev->work_memory_size = qijl->workmemsize;
    // Only the explicit 4-byte setting gives 4; any other value falls back to 2.
    dev->coord_width = qijl->CDCCOORD == CDCCOORD_4BYTE ? 4 : 2;
    dev->mode1 = qijl_mode_rank(qijl->QIVSMODE) < 2;
    dev->image_compression = qijl->IMGCOMPMODE == IMGCOMPMODE_MWACS;
    // Needs both the flag at exactly 1 and image compression not switched off; either one alone
    // leaves the mode off.
    dev->modifier_mode =
        qijl->other_flags[QIJL_OTHER_MODIFIER] == 1 && qijl->IMGCOMPMODE != IMGCOMPMODE_OFF;
    // The Windows rule is the default: any value other than the PS one selects it.
    dev->windows_scanline_rule = qijl->SCANLINERULE != SCANLINERULE_PS;
    dev->primitive_line = qijl->DRAWPRIMITIVELINE == QIJL_ON;
    dev->black_line = qijl->DRAWLINEBLACK == QIJL_ON;
    dev->black_fill = qijl->DRAWFILLBLACK == QIJL_ON;
    dev->brush_method = qijl->DRAWBRUSHMETHOD == DRAWBRUSHMETHOD_MODE1;
    dev->brush_magnification = qijl->BRUSHMAGNIFICATION;
    dev->output_page_no = 1;
    dev->object_id_counter = 0;
    dev->object_memory_used = 0;
}

void startBrushCache(DEVSTATE* dev) {
    dev->brush_used = kBrushFirstFree;
    dev->brush_next_id = kBrushFirstId;
    dev->brush_list = nullptr;
}

// The job's dither file is loaded once; a file that cannot be read leaves the job without one.
void startDither(DRIVERCTX* ctx, DEVSTATE* dev, QIJLDATA* settings) {
    // Tables already loaded are kept and not read again, and a dither_count of -1 skips loading
    // altogether. init_dither answers 1 for success; after any other answer both pointers are
    // cleared, so endDither finds nothing to free.
    if (!settings->DITHERFILE[0]) {
        dev->dither_file = nullptr;
        dev->dither_tables = nullptr;
    } else {
        dev->dither_file = settings->DITHERFILE;
        if (!dev->dither_tables && dev->dither_count != -1 &&
            init_dither(ctx, dev, dev->dither_file) != 1) {
            dev->dither_file = nullptr;
            dev->dither_tables = nullptr;
        }
    }
    dev->dither_index = -1;
}

// Tests the same two members as the loading in startDither, so it may be called for a job that has
// no dither tables.
void endDither(DEVSTATE* dev) {
    if (dev->dither_tables && dev->dither_count != -1)
        end_dither(dev);
}

// The pool's contents go before its own block is returned to the device heap. Clearing the pointer
// makes a second call do nothing.
void freeJobPool(DEVSTATE* dev) {
    if (!dev->job_pool)
        return;
    mmDestroy(dev->job_pool);
    HeapFree(dev->heap, 0, dev->job_pool);
    dev->job_pool = nullptr;
}

void freeDispatch(DRIVERCTX* ctx) {
    if (ctx->dispatch)
        HeapFree(ctx->heap, 0, ctx->dispatch);
    ctx->dispatch = nullptr;
}

// Frees the job record alone; the settings and storage it points to are left to the caller. Unlike
// freeDispatch it doesn't test for null, so callers make sure a job exists.
void freeJob(DRIVERCTX* ctx) {
    HeapFree(ctx->heap, 0, ctx->job);
    ctx->job = nullptr;
}

// ---- job header ----

// The job name in the ANSI code page with its double quotes turned into single quotes, cut to
// 224 characters and 224 bytes.
std::string quotableJobName(const char* jobName) {
    // The cut is made on wide characters, so that a multi-byte character is never split in the
    // middle.
    std::wstring wide = StringUtil::ansiToWide(jobName);
    if (wide.size() > size_t(kRemoteJobNameLimit))
        wide.resize(kRemoteJobNameLimit);
    // The value is written between double quotes, so one inside the name would end it early.
    for (wchar_t& c : wide)
        if (c == L'"')
            c = L'\'';
    std::string narrow = StringUtil::wideToAnsi(wide);
    // Characters may take more than one byte in the ANSI code page, so the byte limit needs its
    // own pass. For example, 224 two-byte characters give 448 bytes; one character is dropped at a
    // time until 112 are left, which take 224 bytes.
    while (narrow.size() > size_t(kRemoteJobNameLimit) && !wide.empty()) {
        wide.pop_back();
        narrow = StringUtil::wideToAnsi(wide);
    }
    return narrow;
}

// Every value goes through the job header's cleaning, so that none can start a line of its own;
// the lines end in LF and are never cut.
bool writeRemotePrintHeader(DRIVERCTX* ctx, const GLOBALQIJL* q) {
    std::string text = "@PJL JOB\n";
    const std::pair<const char*, const char*> before[] = {{"USERCODE", q->USERCODE},
                                                          {"USERID", q->USERID},
                                                          {"TRACKID", q->TRACKID},
                                                          {"DATE", q->DATE},
                                                          {"TIME", q->TIME}};
    for (const auto& v : before)
        if (*v.second)
            text += pjl_quoted_line(v.first, v.second, "\n");
    if (q->JOBNAME[0])
        text += pjl_quoted_line("JOBNAME", quotableJobName(q->JOBNAME).c_str(), "\n");
    const std::pair<const char*, const char*> after[] = {{"HOSTNAME", q->host_computer_name},
                                                         {"HOSTLOGINNAME", q->host_login_name},
                                                         {"HOSTPORTNAME", q->HOSTPORTNAME},
                                                         {"HOSTPRINTERNAME", q->HOSTPRINTERNAME},
                                                         {"HOSTCHARSET", q->HOSTCHARSET}};
    for (const auto& v : after)
        if (*v.second)
            text += pjl_quoted_line(v.first, v.second, "\n");
    // Written even when its fields are empty, unlike the lines above, which are left out for an
    // empty value.
    text += "@PJL REMOTEPRINTJOB TELNO=\"" + pjl_clean_text(q->TELNO) +
            "\" TELLINE=" + pjl_clean_text(q->TELLINE) + " QIVSVER=" + pjl_clean_text(q->QIVSVER) +
            "\n";
    return PrnUELStart(ctx) && put(ctx, text);
}

// The job's "@PJL SET" lines, framed by the universal exit and the language switch.
bool writeJobLanguage(DRIVERCTX* ctx) {
    PPJOB* job = ctx->job;
    // The lines are gathered in the job's storage first and sent from there. Without an open page
    // there is no geometry to pass, and -1 is the failure answer.
    if (PJL_WriteJobQIJL(job->storage, ctx->qijl, ctx->previous_settings, job->settings,
                         ctx->page ? ctx->page->geometry : nullptr) == -1)
        return JOB_FAIL(POSTLOG_TRUE_EXCEPTION);
    // Recorded before the size test, so that settings which produced no lines still count as the
    // previous ones at the next call.
    ctx->previous_settings = job->settings;
    const DWORD size = VSTOR_GetDataSize(job->storage);
    // With no lines to send, the universal exit and the language switch are left out too.
    if (size == 0)
        return true;
    if (!VSTOR_SetPosition(job->storage, 0, VSTOR_FROM_START))
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    void* text = VSTOR_MapView(job->storage);
    if (!text)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    const bool sent = PrnUELStart(ctx) && dorwcwrite(ctx, text, size);
    // The result of sending is kept rather than returned at once, so that the view is unmapped
    // also after a failed write.
    const bool released = VSTOR_UnmapView(job->storage, text) != 0;
    if (!sent || !released || !put(ctx, kEnterLanguage))
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    return true;
}

// ---- trailers ----

// The end of the job-language part of a trailer and, for a remote-print job, the closing block
// header followed by the unframed end-of-job line.
bool writeTrailerEnd(DRIVERCTX* ctx, const std::string& eojLine) {
    const GLOBALQIJL* q = ctx->qijl;
    // A job without job-language storage had no such lines in its header, so this part of the
    // trailer is left out as well.
    if (ctx->job->storage) {
        if (!PrnUELStart(ctx) || !put(ctx, eojLine))
            return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
        // The field may fill its whole array without a terminating zero; strnlen keeps the copy
        // inside it.
        if (q->EMUCHANGEAFTER != EMUCHANGEAFTER_NONE &&
            !put(ctx, std::string(q->emulation_switch,
                                  strnlen(q->emulation_switch, sizeof q->emulation_switch))))
            return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    if (q->REMOTEPRINT == QIJL_ON) {
        // Flushed while framing is still on, so that bytes waiting in the block go out framed;
        // only what follows is written without it.
        if (Fflush(ctx) != 0)
            return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
        ctx->block_framing = 0;
        // The closing block header is all zero bytes. The end-of-job line after it repeats the one
        // above, this time outside the blocks.
        const BYTE closing[PRNFILE_HEADER_SIZE] = {};
        if (!dorwcwrite(ctx, closing, sizeof closing) || !PrnUELStart(ctx) || !put(ctx, eojLine))
            return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    }
    return true;
}

// A job command name of "abc" gives @PJL EOJ NAME = "abc"; without a name the plain line is used.
// Both end in CR LF.
std::string eojLine(const GLOBALQIJL* q) {
    if (!q->job_command_name[0])
        return "@PJL EOJ\r\n";
    const std::string name(q->job_command_name,
                           strnlen(q->job_command_name, sizeof q->job_command_name));
    return "@PJL EOJ NAME = \"" + name + "\"\r\n";
}

// A missing or empty registry value answers "?", but a printer handle that cannot be made throws,
// so the caller has to catch.
std::string productVersion(HANDLE printer) {
    std::unique_ptr<PrinterHandle> handle(PrinterHandle::createFromHandle(printer));
    if (!handle)
        throw std::runtime_error(" Bad Allocation : PrinterHandle. \n");
    RegistryAccess registry(handle.get(), nullptr, L"PrinterDriverData");
    std::wstring version;
    if (!registry.getString(L"DriverProductVersion", version, L"common_scope") || version.empty())
        return "?";
    return StringUtil::wideToAnsi(version);
}

}  // namespace

int drv_job_init(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    if (!ctx || !settings || !storage || !ctx->dev || !ctx->dev->heap || !ctx->qijl)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    DEVSTATE* dev = ctx->dev;
    ctx->dispatch = buildDispatch(ctx);
    ctx->page_start_written = 0;
    ctx->job = static_cast<PPJOB*>(HeapAlloc(ctx->heap, HEAP_ZERO_MEMORY, sizeof(PPJOB)));
    // Both allocations are tried before this test, so either one may be the one missing; what was
    // obtained is given back.
    if (!ctx->dispatch || !ctx->job) {
        freeDispatch(ctx);
        if (ctx->job)
            freeJob(ctx);
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    }
    *ctx->job = PPJOB{job_no, settings, storage};
    dev->job_pool = mmInit(dev->heap, MMPOOL_JOB_CHUNK);
    setJobState(dev, ctx->qijl);
    const GLOBALQIJL* q = ctx->qijl;
    bool ok = dev->job_pool != nullptr;
    // When this fails, the brush cache, dither tables and stream have not been started, so the
    // common cleanup below needs to free only the pool, the dispatch table and the job record.
    if (ok && !CHAROBJ_InitWithParam(ctx, dev, &dev->charobj, settings->CHARCOMPRESSION,
                                     q->CHARCOMPRESSIONENABLE, q->ENHANCEBOLDENABLE,
                                     q->CHARPROCESSSPEC)) {
        ok = JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    } else if (ok) {
        startBrushCache(dev);
        startDither(ctx, dev, settings);
        if (!Fopen(ctx)) {
            // The caches the job opened close again with it.
            endDither(dev);
            CHAROBJ_End(ctx, dev, &dev->charobj);
            ok = JOB_FAIL(POSTLOG_NULL_EXCEPTION);
        }
    }
    if (!ok) {
        freeJobPool(dev);
        freeDispatch(ctx);
        freeJob(ctx);
        return 0;
    }
    dev->bitblt_version = q->CDCBITBLTVER;
    return 1;
}

// A failed step is noted and the rest still runs, so the job is closed and freed whatever the
// answer.
int drv_job_end(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev || !ctx->job)
        return 0;
    DEVSTATE* dev = ctx->dev;
    bool ok = true;
    // Comes first because printing the page still uses the job record, the caches and the stream.
    if (ctx->page && !drv_page_end(ctx))
        ok = JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    freeDispatch(ctx);
    // With no page printed there is no trailer. It has to be written before Fclose and while the
    // job record exists.
    if (ctx->printed_pages > 0 && !drv_job_print_end(ctx))
        ok = JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    freeJobPool(dev);
    drv_brush_cache_free(dev);
    CHAROBJ_End(ctx, dev, &dev->charobj);
    endDither(dev);
    // Fclose and Fflush answer 0 for success, the opposite of the routines here.
    if (Fclose(ctx) != 0)
        ok = JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    freeJob(ctx);
    return ok;
}

// Stream, caches and device state carry on unchanged, and the old settings and storage are not
// freed. A job number differing from header_job_no makes the next page start copy its settings
// again.
int drv_job_reset(DRIVERCTX* ctx, int32_t job_no, QIJLDATA* settings, VSTOR* storage) {
    if (!ctx || !ctx->job || !settings || !storage)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    *ctx->job = PPJOB{job_no, settings, storage};
    return 1;
}

int drv_job_abort(DRIVERCTX* ctx) {
    if (!ctx || !ctx->dev || !ctx->job)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    // A job is aborted also between pages: left open, it would later be ended as printed.
    const bool pageOpen = ctx->page != nullptr;
    // drv_page_release answers 0 also when no page is open, so its answer counts as a failure only
    // if one was. pageOpen is read beforehand because the release clears ctx->page.
    if (!drv_page_release(ctx) && pageOpen)
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    DEVSTATE* dev = ctx->dev;
    // After a failed write the printer still gets the abort trailer when it takes bytes again.
    // The job closes also when the trailer cannot be written; the failure is reported.
    if (ctx->stream && (ctx->stream->flags & PRNFILE_FLAG_ERROR) != 0)
        Fresume(ctx);
    // While header_job_no is 0 no header has gone out, so there is nothing to close and this
    // counts as success.
    const bool trailer = ctx->header_job_no == 0 || drv_job_print_abort(ctx);
    drv_brush_cache_free(dev);
    CHARINFO& info = dev->charobj.info;
    // Cleared after deletion, so that later code cannot use or delete the same device context
    // again.
    for (HDC* dc : {&info.memory_dc, &info.second_dc}) {
        if (*dc)
            DeleteDC(*dc);
        *dc = nullptr;
    }
    freeJobPool(dev);
    freeDispatch(ctx);
    // The answer is held back until the job record is freed; a trailer or close failure is
    // reported only then.
    const bool closed = Fclose(ctx) == 0;
    freeJob(ctx);
    if (!trailer || !closed)
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

// Runs again for a later job number after drv_job_reset: the "@PJL SET" lines are then written
// anew, while the remote-print header, the version comment and the job start are written only the
// first time.
int drv_job_print_start(DRIVERCTX* ctx) {
    if (!ctx || !ctx->job || !ctx->qijl)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    const bool first = ctx->header_job_no == 0;
    if (ctx->qijl->REMOTEPRINT == QIJL_ON && first) {
        if (!writeRemotePrintHeader(ctx, ctx->qijl))
            return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
        // The header itself must leave unframed, so the block is emptied before framing is
        // switched on for everything after it.
        if (Fflush(ctx) != 0)
            return JOB_FAIL(POSTLOG_TRUE_EXCEPTION);
        ctx->block_framing = 1;
    }
    // writeJobLanguage has logged its own failure, so this returns 0 without a second entry.
    if (ctx->job->storage && !writeJobLanguage(ctx))
        return 0;
    if (!first)
        return 1;
    if (!drv_job_output_driver_product_ver(ctx, ctx->dev, ctx->module_context) ||
        !PrnJobStart(ctx, ctx->dev))
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    return 1;
}

int drv_job_print_end(DRIVERCTX* ctx) {
    if (!ctx || !ctx->job || !ctx->qijl)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    // The printer's own job end comes before the trailer, whose universal exit leaves the printer
    // language.
    if (!PrnJobEnd(ctx))
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    return writeTrailerEnd(ctx, eojLine(ctx->qijl));
}

int drv_job_print_abort(DRIVERCTX* ctx) {
    if (!ctx || !ctx->job || !ctx->qijl)
        return JOB_FAIL(POSTLOG_NULL_EXCEPTION);
    if (!PrnJobAbort(ctx))
        return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
    // An abort uses a fixed line without the job command name, ending in LF alone.
    return writeTrailerEnd(ctx, "@PJL EOJ\n");
}

// The printer is taken from the context; the other two parameters are not used. Standard
// exceptions from the handle or registry access end here and become the answer 0.
int drv_job_output_driver_product_ver(DRIVERCTX* ctx, DEVSTATE*, void*) {
    try {
        const std::string text = kProductVersionComment + productVersion(ctx->printer);
        if (!PrnComment(ctx, text.c_str()))
            return JOB_FAIL(POSTLOG_FALSE_EXCEPTION);
        return 1;
    } catch (const std::exception& error) {
        // This extra line appears only when error logging is on; the exception's own text is
        // passed to JOB_FAIL either way.
        if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
            POSTLOG_Write("Error in drv_job_output_driver_product_ver", __func__, __FILE__,
                          __LINE__);
        return JOB_FAIL(error.what());
    }
}
