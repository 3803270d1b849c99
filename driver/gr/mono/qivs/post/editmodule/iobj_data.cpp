// The stream parser's drawing-data and page-end handlers: drawing data go through the image
// optimiser into the page's data file or straight on to the post-processor; at a page end the
// page is printed, placed for later, or copied into the merge or form file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

using namespace iobj;

namespace {

// Index into em->fileHeader of the byte that writePageEndToFile sets to 1 once a page differs in
// size from page 1.
constexpr size_t kMixedSizeOffset = 448;

// Pass the page only when its data file should go too. The sequence and merge-file failures pass
// null and leave page->data alone.
BOOL failData(EDITMODULE* em, EDTPAGE* page, const char* reason) {
    POSTLOG_Exception("edt_iobj_icdc", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_icdc()\r\n");
    if (page != nullptr && page->data != nullptr) {
        VSTOR_DeleteObj(page->data);
        page->data = nullptr;
    }
    return FALSE;
}

BOOL failEnd(EDITMODULE* em, const char* reason) {
    POSTLOG_Exception("edt_iobj_page_end", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_page_end()\r\n");
    return FALSE;
}

// The page's drawing-data file, made on first use: QDF with the job start, job id and page.
VSTOR* pageDataFile(EDITMODULE* em, EDTPAGE* page) {
    // All drawing items of a page share one file, so only the first of them gets past this test.
    if (page->data != nullptr) {
        return page->data;
    }
    char name[MAX_PATH];
    const SYSTEMTIME& t = em->jobStartTime;
    // Job id 12, page 4, started on 7 March at 09:05, gives QDF03070905_00012.00004 in the spool
    // folder.
    const int n = snprintf(name, sizeof name, "%s\\QDF%02d%02d%02d%02d_%05d.%05d",
                           em->conf->spoolDir, t.wMonth, t.wDay, t.wHour, t.wMinute,
                           static_cast<int>(em->jobId), static_cast<int>(page->number));
    // A name cut short could point to another file, so truncation counts as failure and no file is
    // made.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof name) {
        return nullptr;
    }
    page->data = VSTOR_CreateFile(name);
    return page->data;
}

void pageEndTimeLine(EDITMODULE* em, const char* what, LONG pageNumber) {
    if (!timeLog(em)) {
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%s\t(page no.%d)", what, static_cast<int>(pageNumber));
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps past zero. 12345 ms is split
    // into 12 and 345 for the log line.
    const DWORD sinceJob = now - em->jobStartTick;
    const DWORD sincePage = now - em->pageStartTick;
    edit_errlog(em, EDT_LOG_TIME, "[TIME] %3d.%03d : %s\t\t|par page :%d.%03d",
                static_cast<int>(sinceJob / 1000), static_cast<int>(sinceJob % 1000), text,
                static_cast<int>(sincePage / 1000), static_cast<int>(sincePage % 1000));
}

// Store mode keeps the texts in files, and a job part whose settings equal its predecessor's
// shares them.
void storePage(EDITMODULE* em, EDTPAGE* page) {
    EDTJOB* job = em->currJob;
    edt_job_iqijl_convert_file(em, job);
    edt_job_uel_convert_file(em, job);
    edt_page_iqijl_convert_file(em, page);
    edt_page_uel_convert_file(em, page);
    EDTJOB* before = page->prev != nullptr ? page->prev->job : nullptr;
    // Settings are compared only at the first page of a new part: on later pages the previous page
    // has the same job. Parts that already share a pointer are left alone too.
    if (before == nullptr || before == job || before->settings == nullptr ||
        job->settings == before->settings) {
        return;
    }
    // Only settings the part owns may be freed. Clearing ownsSettings afterwards marks the pointer
    // as borrowed, so dropJobSettings will not free it a second time; the owning part's settings
    // must outlive every part that borrows them.
    if (QIJLDATA_IsEqual(before->settings, job->settings) && job->ownsSettings) {
        edit_free(em, job->settings);
        job->settings = before->settings;
        job->ownsSettings = 0;
    }
}

// Compares short side with short side and long with long, so orientation does not matter: 2480 x
// 3508 equals 3508 x 2480.
bool sameSizes(const PAGEQIJL* a, const PAGEQIJL* b) {
    const LONG a1 = std::min(a->SRCPAPERWIDTHDOT, a->SRCPAPERLENGTHDOT);
    const LONG a2 = std::max(a->SRCPAPERWIDTHDOT, a->SRCPAPERLENGTHDOT);
    const LONG b1 = std::min(b->SRCPAPERWIDTHDOT, b->SRCPAPERLENGTHDOT);
    const LONG b2 = std::max(b->SRCPAPERWIDTHDOT, b->SRCPAPERLENGTHDOT);
    return a1 == b1 && a2 == b2;
}

// The page end into the merge or form file; page 1's settings are kept to spot mixed sizes.
bool writePageEndToFile(EDITMODULE* em, EDTPAGE* page) {
    // The settings are copied by value, so later comparisons do not depend on page 1's record. The
    // mark is set in the header held in memory, and no later page clears it.
    if (page->number == 1) {
        em->firstPageQijl = *page->settings;
    } else if (!sameSizes(&em->firstPageQijl, page->settings)) {
        em->fileHeader[kMixedSizeOffset] = 1;
    }
    return edt_iobj_write_current(em, em->mergeFile) == TRUE;
}

// Prints the paper with its own job part as the current one.
bool printPaper(EDITMODULE* em, EDTPAPER* paper) {
    // The current job part is put back before the result is looked at, so a failed print does not
    // leave another part as current.
    EDTJOB* current = em->currJob;
    em->currJob = paper->job != nullptr ? paper->job : current;
    const BOOL printed = edt_out_page(em, paper);
    em->currJob = current;
    return printed == TRUE;
}

bool storeModeOutput(EDITMODULE* em, EDTPAGE* page) {
    const QIJLDATA* settings = em->currJob->settings;
    // These two layouts place and print nothing at the page end.
    if (settings->NUPPARAM.NUP == NUP_SPEEDP1 || settings->NUPPARAM.NUP == NUP_SPEEDP2) {
        return true;
    }
    switch (em->pagesPerSheet) {
        case 1: {
            EDTPAPER* paper = edt_page_put_page(em, page);
            if (paper == nullptr) {
                return false;
            }
            const GLOBALQIJL* g = em->global;
            // Reverse order needs the last page first, and more than one driver copy needs the
            // pages again, so the placed paper is held instead of printed now.
            if (g->ORDERLY == ORDER_REVERSE || g->DUPLEXORDERLY == ORDER_REVERSE ||
                g->DRIVERCOPIES > 1) {
                return true;
            }
            return printPaper(em, paper);
        }
        case 2:
            return edt_page_nup2(em, page, em->sheetOrder) == TRUE;
        case 4:
            return edt_page_nup4(em, page, em->sheetOrder) == TRUE;
        case 9:
            return edt_page_nup9(em, page, em->sheetOrder) == TRUE;
        case 16:
            return edt_page_nup16(em, page, em->sheetOrder) == TRUE;
        // Any other page count per sheet fails the page end. The 0 that outputPage sets for
        // posters does not get here, because that case returns first.
        default:
            return false;
    }
}

// Step 6 of the page end: print now, hold for the job end, or make repeat and poster sheets.
bool outputPage(EDITMODULE* em, EDTPAGE* page) {
    GLOBALQIJL* g = em->global;
    // The form is read at the first page that needs it. If that fails, the overlay is switched
    // off, so the job prints without it and later pages do not try again.
    if (on(g->FORMOVERLAY) && em->formData == nullptr && !edt_iobj_read_formdata(em)) {
        g->FORMOVERLAY = QIJL_OFF;
    }
    // A booklet page counts as done here and nothing is printed; this test comes before the poster
    // and store-mode branches, so it overrides them.
    if (g->BOOKLET != BOOKLET_OFF) {
        return true;
    }
    if (em->repeatCount != 0 || em->posterCount != 0) {
        em->pagesPerSheet = 0;
        return edt_page_poster(em, page) == TRUE;
    }
    if (em->storeMode) {
        return storeModeOutput(em, page);
    }
    EDTPAPER* paper = em->currPaper;
    // In immediate mode a sheet prints when it is full: with four pages per sheet, the first three
    // page ends only return true and the fourth prints.
    if (paper != nullptr && paper->pageCount == em->pagesPerSheet) {
        return printPaper(em, paper);
    }
    return true;
}

}  // namespace

// Handles one block of drawing data; a page may have several in a row. For a merge or form job the
// item is copied unchanged, header included, and neither the optimiser nor the page's data file is
// touched.
BOOL edt_iobj_icdc(EDITMODULE* em) {
    EDTPAGE* page = em->currPage;
    if (!follows(em, {IOBJ_PAGE_START, IOBJ_DRAWING_DATA}) || page == nullptr) {
        return failData(em, nullptr, POSTLOG_FALSE_EXCEPTION);
    }
    if (mergeCase(em) || formCase(em, page->number)) {
        if (!edt_iobj_write_current(em, em->mergeFile)) {
            return failData(em, nullptr, POSTLOG_FALSE_EXCEPTION);
        }
        accept(em);
        return TRUE;
    }
    // A null target means no data file is kept for the page, and the output calls below get that
    // null instead of a file.
    VSTOR* target = nullptr;
    if (em->storeData || keepsDataFiles(em)) {
        target = pageDataFile(em, page);
        if (target == nullptr) {
            return failData(em, page, POSTLOG_NULL_EXCEPTION);
        }
    }
    if (!on(em->options->option.NOOPTIMIZE)) {
        const int taken = optimizeWrite(em, target, body(em), bodyLength(em));
        // Both 0 and -1 count as failure here, while the unoptimised path must report exactly the
        // body's length.
        if (taken == 0 || taken == -1) {
            return failData(em, page, POSTLOG_FALSE_EXCEPTION);
        }
    } else if (edt_out_data(em, target, body(em), bodyLength(em)) != bodyLength(em)) {
        return failData(em, page, POSTLOG_FALSE_EXCEPTION);
    }
    accept(em);
    return TRUE;
}

// Needs a drawing-data item directly before it, so a page without any is refused. Store-mode
// conversion runs first, then the page goes to the merge file, the form file or the output, in
// that order of precedence.
BOOL edt_iobj_page_end(EDITMODULE* em) {
    EDTPAGE* page = em->currPage;
    if (!follows(em, {IOBJ_DRAWING_DATA}) || page == nullptr || page->settings == nullptr) {
        return failEnd(em, POSTLOG_FALSE_EXCEPTION);
    }
    pageEndTimeLine(em, "page_end : optimize", page->number);
    if (em->storeMode) {
        storePage(em, page);
    }
    if (!passThrough(em)) {
        bool done = true;
        if (mergeCase(em)) {
            done = writePageEndToFile(em, page);
        } else if (on(em->global->SAVEFORMDATA)) {
            // With form saving on, a page that formCase does not select is neither written nor
            // printed, yet its page end succeeds.
            done = !formCase(em, page->number) || writePageEndToFile(em, page);
        } else if (!outputPage(em, page)) {
            // The page is dropped as current, so the null checks here and in edt_iobj_icdc would
            // refuse further items for it.
            em->currPage = nullptr;
            done = false;
        }
        if (!done) {
            return failEnd(em, POSTLOG_FALSE_EXCEPTION);
        }
    }
    // Logged against the same start ticks as the first line, so the difference between the two is
    // the time spent on output.
    pageEndTimeLine(em, "page_end : banding", page->number);
    // Reached only on success: a failed page end returns before it is accepted as the item that
    // the next one follows.
    accept(em);
    return TRUE;
}
