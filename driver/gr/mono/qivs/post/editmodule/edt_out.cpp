// Printing of paper sides through the post-processor: a side is one post-processor page (or,
// for poster pieces, one page per piece) into which its pages are reset and, in store mode,
// sent from their drawing files. Every failed post-processor call ends the open page and
// reports FALSE up to the page end or job end.
#include <cstdio>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

using namespace iobj;

namespace {

constexpr BYTE kFormOrderPage = 2;

bool logging(const EDITMODULE* em) {
    return on(em->global->LOGGING);
}

// A failed log only loses the log record.
void countSide(EDITMODULE* em) {
    if (logging(em) && !fillLog2(em)) {
        POSTLOG_Exception("edt_out_page", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    }
}

bool feedEmptySide(EDITMODULE* em, const char* message) {
    if (!ZOZEzoPageFeed(em->post)) {
        POSTLOG_Exception("edt_out_page", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "%s", message);
        return false;
    }
    return true;
}

// One side as edt_out_page prints it: a side without pages is a blank page feed.
bool printSide(EDITMODULE* em, EDTPAPER* side, bool countFirst) {
    em->currPaper = side;
    if (countFirst) {
        countSide(em);
    }
    if (side->pageCount == 0) {
        if (!passThrough(em) && !feedEmptySide(em, "edt_out_page(): ZOZEzoPageFeed() failed\r\n")) {
            return false;
        }
    } else if (!edt_out_currpaper(em, side)) {
        return false;
    }
    ++em->papersPrinted;
    if (!countFirst) {
        countSide(em);
    }
    return true;
}

// The back of a sheet printed before its front: a blank back is fed within a page of the front.
bool printReverseFirst(EDITMODULE* em, EDTPAPER* front) {
    EDTPAPER* side = front->reverse;
    em->currPaper = side;
    if (side->pageCount != 0) {
        if (!edt_out_currpaper(em, side)) {
            return false;
        }
    } else if (!passThrough(em)) {
        if (!edt_page_start(em, front) ||
            !feedEmptySide(em, "edt_out_reverse_page(): ZOZEzoPageFeed() failed\r\n")) {
            return false;
        }
        em->status &= ~EDT_STATUS_PAGE_OPEN;
    }
    countSide(em);
    ++em->papersPrinted;
    return true;
}

BOOL failFile(EDITMODULE* em, const char* reason) {
    POSTLOG_Exception("edt_out_currfile", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "edt_out_currfile()\r\n");
    edt_page_end(em);
    return FALSE;
}

// The whole of a drawing file into the open post-processor page, as the given page: null, or
// why it could not be sent.
const char* writeFile(EDITMODULE* em, VSTOR* file, LONG number, LONG position, PAGEQIJL* settings) {
    if (file == nullptr || !VSTOR_SetPosition(file, 0, VSTOR_FROM_START)) {
        return POSTLOG_NULL_EXCEPTION;
    }
    const DWORD size = VSTOR_GetDataSize(file);
    if (size == 0) {
        return POSTLOG_TRUE_EXCEPTION;
    }
    auto* view = static_cast<const BYTE*>(VSTOR_MapView(file));
    if (view == nullptr) {
        return POSTLOG_NULL_EXCEPTION;
    }
    const bool written = ZOZEzoWrite(em->post, number, position, settings, view, size) != 0;
    const bool unmapped = VSTOR_UnmapView(file, const_cast<BYTE*>(view)) != 0;
    return written && unmapped ? nullptr : POSTLOG_FALSE_EXCEPTION;
}

BOOL sendFile(EDITMODULE* em, VSTOR* file, LONG number, LONG position, PAGEQIJL* settings) {
    const char* failed = writeFile(em, file, number, position, settings);
    return failed == nullptr ? TRUE : failFile(em, failed);
}

// The form overlay drawn with the page: the form page takes the page's place and rotation. A
// form whose drawing data cannot be sent is dropped, never the page: the page prints without it,
// and the overlay is switched off for the rest of the job.
void printForm(EDITMODULE* em, const EDTPAGE* page) {
    EDTFORMDATA* form = em->formData;
    if (form == nullptr || form->settings == nullptr || form->pageData == nullptr) {
        em->global->FORMOVERLAY = QIJL_OFF;
        return;
    }
    form->settings->rotation = page->settings->rotation;
    if (const char* failed =
            writeFile(em, form->pageData, page->number, page->position, form->settings)) {
        POSTLOG_Exception("edt_out_form", __FILE__, __LINE__, failed);
        edit_errlog(em, EDT_LOG_ERROR, "edt_out_form(): form overlay dropped\r\n");
        em->global->FORMOVERLAY = QIJL_OFF;
    }
}

bool wantsForm(const EDITMODULE* em, bool lastPage) {
    const GLOBALQIJL* g = em->global;
    return on(g->FORMOVERLAY) &&
           (em->posterCount != 0 || g->FORMORDER == kFormOrderPage || lastPage);
}

bool printPageOfSide(EDITMODULE* em, EDTPAPER* side, LONG i) {
    EDTPAGE* page = side->pages[i];
    const bool lastPage = i == side->pageCount - 1;
    if (((em->storeMode && i == 0) || em->posterCount != 0) && !edt_page_start(em, side)) {
        return false;
    }
    if (!ZOZEzoPageReset(em->post, page->number, page->position, page->settings)) {
        POSTLOG_Exception("edt_out_currpaper", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_out_currpaper(): ZOZEzoPageReset() failed\r\n");
        edt_page_end(em);
        return false;
    }
    if (em->storeMode && !edt_out_currfile(em, page)) {
        return false;
    }
    if (wantsForm(em, lastPage)) {
        printForm(em, page);
    }
    return !(em->posterCount != 0 || lastPage) || edt_page_end(em);
}

// Pages printed for the last time give up their spool files.
void releasePrintedFiles(EDITMODULE* em, EDTPAPER* side) {
    const GLOBALQIJL* g = em->global;
    const bool lastTime =
        g->ORDERLY != ORDER_REVERSE && g->DUPLEXORDERLY != ORDER_REVERSE && g->DRIVERCOPIES == 1;
    for (LONG i = 0; i < side->pageCount; ++i) {
        if (lastTime) {
            edt_page_file_delete(em, side->pages[i]);
        }
        if (!em->storeMode) {
            edt_out_currpaper_job_delete(em, side, i);
        }
    }
}

// The numbered-sort text watermark of a copy: its number padded to six characters.
void numberCopy(EDITMODULE* em, EDTJOB* job, LONG copy, LONG copies) {
    if (job == nullptr || job->settings == nullptr) {
        return;
    }
    WMKINFO& wmk = job->settings->WMKINFO;
    if (!on(wmk.WATERMARK) || wmk.WMKKIND != WMKKIND_TEXT || wmk.WMKTEXT != WMKTEXT_NUMSORT) {
        return;
    }
    const bool reverse = em->global->ORDERLY == ORDER_REVERSE;
    const long number = wmk.WMKINITNUM + (reverse ? copies - 1 - copy : copy);
    std::snprintf(wmk.WMKCHAR, sizeof wmk.WMKCHAR, "%-6ld", number);
}

// A duplex job that ends on a front gets a blank back, so that every copy starts on a front.
bool completeLastSheet(EDITMODULE* em) {
    const GLOBALQIJL* g = em->global;
    const EDTJOB* first = em->firstJob;
    if (first == nullptr || first->settings == nullptr || !on(first->settings->DUPLEX) ||
        g->BOOKLET != BOOKLET_OFF || g->SPEEDPNUP != 1 || em->lastPaper == nullptr ||
        em->lastPaper->reverse != nullptr) {
        return true;
    }
    return edt_page_add_reverse_paper(em) != nullptr;
}

bool printCopy(EDITMODULE* em, LONG copy, LONG copies) {
    const bool reverse = em->global->ORDERLY == ORDER_REVERSE;
    for (EDTPAPER* paper = reverse ? em->lastPaper : em->firstPaper; paper != nullptr;
         paper = reverse ? paper->prev : paper->next) {
        em->currJob = paper->job != nullptr ? paper->job : em->currJob;
        numberCopy(em, em->currJob, copy, copies);
        const BOOL printed = em->global->DUPLEXORDERLY == ORDER_REVERSE
                                 ? edt_out_reverse_page(em, paper)
                                 : edt_out_page(em, paper);
        if (!printed) {
            return false;
        }
    }
    return true;
}

}  // namespace

BOOL edt_out_page(EDITMODULE* em, EDTPAPER* paper) {
    if (em == nullptr || paper == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    if (!printSide(em, paper, true)) {
        return FALSE;
    }
    return paper->reverse == nullptr || printSide(em, paper->reverse, false) ? TRUE : FALSE;
}

BOOL edt_out_reverse_page(EDITMODULE* em, EDTPAPER* paper) {
    if (em == nullptr || paper == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    if (paper->reverse != nullptr && !printReverseFirst(em, paper)) {
        return FALSE;
    }
    return printSide(em, paper, true) ? TRUE : FALSE;
}

BOOL edt_out_all_paper(EDITMODULE* em) {
    if (em == nullptr || em->global == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // A copy count below one still prints the job once.
    const LONG copies = em->global->DRIVERCOPIES > 1 ? em->global->DRIVERCOPIES : 1;
    for (LONG copy = 0; copy < copies; ++copy) {
        if (!completeLastSheet(em) || !printCopy(em, copy, copies)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL edt_out_currpaper(EDITMODULE* em, EDTPAPER* side) {
    if (em == nullptr || side == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    for (LONG i = 0; i < side->pageCount; ++i) {
        if (!printPageOfSide(em, side, i)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return FALSE;
        }
    }
    releasePrintedFiles(em, side);
    return TRUE;
}

BOOL edt_out_currfile(EDITMODULE* em, EDTPAGE* page) {
    if (em == nullptr || page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return sendFile(em, page->data, page->number, page->position, page->settings);
}

DWORD edt_out_data(EDITMODULE* em, VSTOR* file, const BYTE* data, DWORD length) {
    if (length == 0) {
        return 0;
    }
    if (file != nullptr) {
        return VSTOR_Write(file, data, length) ? length : 0;
    }
    const EDTPAGE* page = em != nullptr ? em->currPage : nullptr;
    if (page == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    return ZOZEzoWrite(em->post, page->number, page->position, page->settings, data, length)
               ? length
               : 0;
}

BOOL edt_page_start(EDITMODULE* em, EDTPAPER* paper) {
    const EDTJOB* job = em->currJob;
    const bool ready = (em->status & EDT_STATUS_PAGE_OPEN) == 0 && paper != nullptr &&
                       paper->pageCount != 0 && job != nullptr && job->settings != nullptr;
    if (!ready || !ZOZEzoJobReset(em->post, job->number, job->settings, job->keptLines) ||
        !ZOZEzoPageStart(em->post, paper->number, paper->pages[0]->settings,
                         paper->pages[0]->keptLines)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_page_start(): failed\r\n");
        return FALSE;
    }
    em->status |= EDT_STATUS_PAGE_OPEN;
    return TRUE;
}

BOOL edt_page_end(EDITMODULE* em) {
    if ((em->status & EDT_STATUS_PAGE_OPEN) == 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        em->status &= ~EDT_STATUS_NUP_WAITING;
        return FALSE;
    }
    const bool ended = ZOZEzoPageEnd(em->post) != 0;
    em->status &= ~(EDT_STATUS_PAGE_OPEN | EDT_STATUS_NUP_WAITING);
    return ended ? TRUE : FALSE;
}

void edt_out_currpaper_job_delete(EDITMODULE* em, EDTPAPER* side, LONG index) {
    if (side == nullptr || side->pageCount == 0 || index < 0 || index >= side->pageCount) {
        return;
    }
    EDTJOB* first = side->pages[0]->job;
    if (first != nullptr && first->prev != nullptr) {
        edt_job_file_delete(em, first->prev);
    }
    EDTJOB* part = side->pages[index]->job;
    if (part != nullptr && part != side->pages[side->pageCount - 1]->job) {
        edt_job_file_delete(em, part);
    }
}
