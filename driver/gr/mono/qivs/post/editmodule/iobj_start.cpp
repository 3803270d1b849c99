// The stream parser's page-start handler.
#include <cstdio>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/readqijl.h"

using namespace iobj;

namespace {

// Optimisation modes of the image optimiser.
constexpr BYTE kOptimizeReorder = 15;
// Also the mode while form data is saved, since anyMergeMode counts SAVEFORMDATA among its cases.
constexpr BYTE kOptimizeMergeFile = 1;
constexpr BYTE kOptimizePrint = 14;

// Shared failure exit of the page start: it logs the reason, drops the merge file and hands back
// FALSE, so a caller can return its result directly. With no merge file open, only the log line is
// written.
BOOL failStart(EDITMODULE* em, const char* reason) {
    POSTLOG_Exception("edt_iobj_page_start", __FILE__, __LINE__, reason);
    if (em->mergeFile != nullptr) {
        VSTOR_DeleteObj(em->mergeFile);
        // Clearing the pointer and the name together keeps later code from writing to, or deleting
        // again, the object just released.
        em->mergeFile = nullptr;
        em->mergeFileName[0] = '\0';
    }
    return FALSE;
}

// Writes the page's time line and notes the tick at which the page began. With the time log off it
// does nothing, so pageStartTick is left as it was.
void timeLine(EDITMODULE* em, LONG pageNumber) {
    if (!timeLog(em)) {
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "page_start\t\t\t(page no.%d)", static_cast<int>(pageNumber));
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when GetTickCount wraps to 0 in the middle of a job. A
    // difference of 12345 ms prints as " 12.345".
    const DWORD sinceJob = now - em->jobStartTick;
    edit_errlog(em, EDT_LOG_TIME, "[TIME] %3d.%03d : %s\t\t|par page :0.000",
                static_cast<int>(sinceJob / 1000), static_cast<int>(sinceJob % 1000), text);
    em->pageStartTick = now;
}

// Wider than mergeCase: it also counts saved form data and ignores pass-through. Use it to choose
// modes, and mergeCase or formCase to decide whether something is written to the file.
bool anyMergeMode(const EDITMODULE* em) {
    const GLOBALQIJL* g = em->global;
    return on(g->FILEMERGEPRINT) || jobPreview(em->currJob) || on(g->APICAPTUREPRINT) ||
           on(g->SAVEFORMDATA);
}

// The page's chapter entry: the first of the table whose page number is the page's, or whose
// range holds it. A range match turns the entry into a copy of pages.
void linkChapter(EDITMODULE* em, EDTPAGE* page) {
    PAGEQIJL* settings = page->settings;
    settings->chapterFlag = 1;
    for (CHAPTERPAGEENTRY& entry : em->global->chapterPages) {
        const bool byNumber = entry.CHAPTERPAGENUMBER == page->number;
        const bool byRange =
            entry.CHAPTERPAGESTART <= page->number && page->number <= entry.CHAPTERPAGEEND;
        // The search stops at the first entry that fits, so table order decides between
        // overlapping entries. If none fits, chapterEntry is not set here, while chapterFlag is
        // already 1.
        if (byNumber || byRange) {
            if (!byNumber) {
                entry.CHAPTERPAGE = CHAPTERPAGE_COPYPAGES;
            }
            settings->chapterEntry = &entry;
            return;
        }
    }
}

// Parses the page's settings from its text and kept lines the first time only; a page that already
// has settings keeps them. This must run before writePageStartToFiles, which may delete both
// texts.
bool readPageSettings(EDITMODULE* em, EDTPAGE* page) {
    if (page->settings == nullptr) {
        page->settings = static_cast<PAGEQIJL*>(edit_alloc(em, sizeof(PAGEQIJL)));
        if (page->settings == nullptr ||
            PJL_ReadPageIQIJL(em->parser, page->pageText, page->keptLines, page->settings) != 0) {
            return false;
        }
        if (on(em->global->CHAPTERPRINT)) {
            linkChapter(em, page);
        }
    }
    // Set on each successful pass, because needsPaperBreak reads the job of the preceding page
    // through this link.
    page->job = em->currJob;
    return true;
}

// True when pages may leave in another order or more than once (booklet, reverse order, repeats,
// speed layouts, posters, driver copies), so they can't go straight to paper as they arrive.
bool reordersPages(const EDITMODULE* em, const QIJLDATA* settings) {
    const GLOBALQIJL* g = em->global;
    return g->BOOKLET != BOOKLET_OFF || g->ORDERLY == ORDER_REVERSE ||
           g->DUPLEXORDERLY == ORDER_REVERSE || em->repeatCount != 0 ||
           settings->NUPPARAM.NUP == NUP_SPEEDP1 || settings->NUPPARAM.NUP == NUP_SPEEDP2 ||
           em->posterCount != 0 || g->DRIVERCOPIES > 1;
}

// Store mode and the optimiser's mode, first rule that applies.
void decideStoreMode(EDITMODULE* em, OPTIMIZESETUP* setup) {
    const QIJLDATA* settings = em->currJob->settings;
    bool store = true;
    // Reordering is tested ahead of merging, so a booklet that is also a file merge gets the
    // reorder mode. Both cases store; plain printing stores only when data files are kept.
    if (reordersPages(em, settings)) {
        setup->mode = kOptimizeReorder;
    } else if (anyMergeMode(em)) {
        setup->mode = kOptimizeMergeFile;
    } else {
        setup->mode = kOptimizePrint;
        store = keepsDataFiles(em);
    }
    setup->store = store ? 1 : 0;
    // edt_iobj_page_start reads this flag to decide whether the page is placed at once, so the
    // optimiser must be set up before that test.
    em->storeMode = store ? 1 : 0;
    em->storeData = store ? 1 : 0;
}

// Maps the setting's values 2 to 4 onto 1 to 3, so 3 becomes 2; a value outside that range, such
// as 1 or 5, gives 0.
BYTE accentPhotoMode(BYTE value) {
    return value >= IMGACCENTPHOTO_MODE1 && value <= IMGACCENTPHOTO_MODE3
               ? static_cast<BYTE>(value - IMGACCENTPHOTO_MODE1 + 1)
               : 0;
}

}  // namespace

// Collects the optimiser's inputs from three levels: the global settings, the current job's and
// the page's. Mode and store are left at their cleared values for decideStoreMode to fill in.
void edt_iobj_fill_optimize_setup(EDITMODULE* em, const PAGEQIJL* page, OPTIMIZESETUP* setup) {
    const GLOBALQIJL* g = em->global;
    const QIJLDATA* s = em->currJob->settings;
    *setup = OPTIMIZESETUP{};
    setup->artificial = on(g->IMGARTIFICIAL);
    setup->compressMode = g->IMGCOMPMODE == IMGCOMPMODE_MWACS;
    // Compared with 1 rather than through on(), as this is a single flag and not a QIJL_ON value.
    setup->forceShrink = g->other_flags[OTHER_FLAG_FORCE_SHRINK] == 1;
    setup->shrink = s->IMGSHRINK;
    setup->threshold = s->IMGTHRESHOLD;
    setup->resolution = static_cast<WORD>(page->SRCRESOLUTIONW);
    setup->accentPhoto = accentPhotoMode(s->IMGACCENTPHOTO);
    setup->color = s->COLORSELECT != COLORSELECT_MONO;
    // The threshold is passed only for monochrome output; in colour it is 0.
    setup->colorThreshold = s->COLORSELECT == COLORSELECT_MONO ? s->CWACS : 0;
    setup->dynamicRange = static_cast<signed char>(s->IMGACCENTPHOTODYNAMICRANGEPARAM);
    setup->monoMerge = on(s->IMGMONOMODEMERGE);
}

BOOL edt_iobj_setup_optimizer(EDITMODULE* em, const PAGEQIJL* page) {
    OPTIMIZESETUP setup;
    edt_iobj_fill_optimize_setup(em, page, &setup);
    decideStoreMode(em, &setup);
    return optimizeWriteInit(em, &setup);
}

namespace {

// The page text (or, for a form, the kept lines) and the page start into the merge or form file.
bool writePageStartToFiles(EDITMODULE* em, EDTPAGE* page) {
    VSTOR* text = nullptr;
    // The merge case wins over the form case. Where neither holds, as in pass-through, nothing is
    // written and the page keeps its texts.
    if (mergeCase(em)) {
        text = page->pageText;
    } else if (formCase(em, page->number)) {
        text = page->keptLines;
    } else {
        return true;
    }
    // The text goes in ahead of the current item, matching the order the parser itself demands of
    // a page start. A missing or empty text fails the page.
    if (text == nullptr || VSTOR_GetDataSize(text) == 0 ||
        !edt_iobj_write_storage_item(em->mergeFile, IOBJ_PAGE_TEXT, text) ||
        !edt_iobj_write_current(em, em->mergeFile)) {
        return false;
    }
    VSTOR_DeleteObj(page->pageText);
    page->pageText = nullptr;
    VSTOR_DeleteObj(page->keptLines);
    page->keptLines = nullptr;
    return true;
}

// An entry with its own page number breaks at its page. For a range entry of number 0 covering 3
// to 5, page 3 breaks because the entry changes, 4 and 5 do not, and page 6 breaks because the
// entry ends.
bool chapterBreak(const EDTPAGE* page) {
    const CHAPTERPAGEENTRY* entry = page->settings->chapterEntry;
    const CHAPTERPAGEENTRY* before = page->prev->settings->chapterEntry;
    if (entry != nullptr) {
        return entry->CHAPTERPAGENUMBER != 0 || entry != before;
    }
    return before != nullptr;
}

// A new paper starts where the page's settings part from its predecessor's.
bool needsPaperBreak(const EDITMODULE* em, const EDTPAGE* page) {
    const GLOBALQIJL* g = em->global;
    const QIJLDATA* settings = em->currJob->settings;
    // The checks on the predecessor also guard the reads below, as chapterBreak follows
    // page->prev->settings without a test of its own.
    if (g->BOOKLET != BOOKLET_OFF || settings->NUPPARAM.NUP == NUP_SPEEDP1 ||
        settings->NUPPARAM.NUP == NUP_SPEEDP2 || anyMergeMode(em) || page->prev == nullptr ||
        page->prev->job == nullptr || page->prev->settings == nullptr) {
        return false;
    }
    const QIJLDATA* before = page->prev->job->settings;
    if (before->NUPPARAM.NUP != settings->NUPPARAM.NUP || before->DUPLEX != settings->DUPLEX) {
        return true;
    }
    // With chapters in use this answer is final, and the poster comparison is reached only for
    // page 1 or without chapters.
    if (page->settings->chapterFlag && page->number != 1) {
        return chapterBreak(page);
    }
    return before->POSTERPRNTPARAM.POSTERPRINT != settings->POSTERPRNTPARAM.POSTERPRINT;
}

}  // namespace

BOOL edt_iobj_page_start(EDITMODULE* em) {
    EDTPAGE* page = em->currPage;
    EDTJOB* job = em->currJob;
    if (page == nullptr || job == nullptr || job->settings == nullptr) {
        return failStart(em, POSTLOG_NULL_EXCEPTION);
    }
    timeLine(em, page->number);
    if (!anyMergeMode(em) && job == em->firstJob && page->number == 1 && on(em->global->LOGGING)) {
        logInit(em);  // a failed log start loses only the log
    }
    if (jobPreview(job)) {
        em->global->previewMark = 1;
    }
    // The last accepted item must be the page text; anything else is a stream out of order.
    if (!follows(em, {IOBJ_PAGE_TEXT})) {
        return failStart(em, POSTLOG_FALSE_EXCEPTION);
    }
    if (!readPageSettings(em, page) || !edt_iobj_setup_optimizer(em, page->settings)) {
        return failStart(em, POSTLOG_FALSE_EXCEPTION);
    }
    if (page->number == 1) {
        em->global->firstPageLayout = page->settings->APLPAGELAYOUT;
    }
    if (!writePageStartToFiles(em, page)) {
        return failStart(em, POSTLOG_FALSE_EXCEPTION);
    }
    // The flush comes before the placement below, so the earlier pages are out before this one is
    // placed.
    if (needsPaperBreak(em, page) && !edt_page_flush(em)) {
        return failStart(em, POSTLOG_FALSE_EXCEPTION);
    }
    if (!em->storeMode &&
        edt_page_place_page(em, page, em->pagesPerSheet, em->sheetOrder) == nullptr) {
        return failStart(em, POSTLOG_NULL_EXCEPTION);
    }
    if (!jobPreview(job)) {
        edt_iobj_set_page_rotation(em, page);
    }
    // Last on purpose: a page start that failed does not become the item the next one is checked
    // against.
    accept(em);
    return TRUE;
}
