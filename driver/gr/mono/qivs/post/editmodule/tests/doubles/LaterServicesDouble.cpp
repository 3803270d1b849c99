// Doubles of the later services the edit module calls: the page store (the plain path of one
// page per sheet, printed at once), n-up layout, image optimiser, and the job-information
// lookup of the job-language reader.
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/doubles/EditDoubles.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlconf.h"

using EditDoubles::later;
using EditDoubles::post;

namespace {

void record(const char* call, long number = -1) {
    char text[96];
    if (number < 0) {
        snprintf(text, sizeof text, "%s", call);
    } else {
        snprintf(text, sizeof text, "%s %ld", call, number);
    }
    post().calls.push_back(text);
}

void closeStorage(VSTOR*& storage) {
    if (storage != nullptr) {
        VSTOR_DeleteObj(storage);
        storage = nullptr;
    }
}

}  // namespace

namespace EditDoubles {

LaterServicesDouble& later() {
    static LaterServicesDouble d;
    return d;
}

void resetDoubles() {
    post() = PostProcessorDouble();
    later() = LaterServicesDouble();
}

}  // namespace EditDoubles

// Page store.

EDTPAGE* edt_page_add_page(EDITMODULE* em) {
    auto* page = static_cast<EDTPAGE*>(edit_alloc(em, sizeof(EDTPAGE)));
    if (page == nullptr) {
        return nullptr;
    }
    page->ownsFiles = 1;
    page->number = ++em->pageCount;
    page->prev = em->lastPage;
    (em->lastPage != nullptr ? em->lastPage->next : em->firstPage) = page;
    em->lastPage = page;
    record("edt_page_add_page", page->number);
    return page;
}

EDTPAPER* edt_page_add_paper(EDITMODULE* em) {
    auto* paper = static_cast<EDTPAPER*>(edit_alloc(em, sizeof(EDTPAPER)));
    if (paper == nullptr) {
        return nullptr;
    }
    paper->number = ++em->paperCount;
    paper->job = em->currJob;
    paper->prev = em->lastPaper;
    (em->lastPaper != nullptr ? em->lastPaper->next : em->firstPaper) = paper;
    em->lastPaper = em->currPaper = paper;
    return paper;
}

EDTPAPER* edt_page_put_page(EDITMODULE* em, EDTPAGE* page) {
    record("edt_page_put_page", page->number);
    EDTPAPER* paper = edt_page_add_paper(em);
    if (paper != nullptr) {
        paper->pages[paper->pageCount++] = page;
    }
    return paper;
}

EDTPAPER* edt_page_place_page(EDITMODULE* em, EDTPAGE* page, LONG pagesPerSheet, LONG) {
    record("edt_page_place_page", page->number);
    EDTPAPER* paper = em->currPaper;
    if (paper == nullptr || paper->pageCount >= pagesPerSheet) {
        paper = edt_page_add_paper(em);
        if (paper == nullptr ||
            !ZOZEzoPageStart(em->post, paper->number, page->settings, page->keptLines)) {
            return nullptr;
        }
    }
    page->position = paper->pageCount;
    paper->pages[paper->pageCount++] = page;
    return paper;
}

BOOL edt_page_nup2(EDITMODULE*, EDTPAGE* page, LONG) {
    record("edt_page_nup2", page->number);
    return TRUE;
}
BOOL edt_page_nup4(EDITMODULE*, EDTPAGE* page, LONG) {
    record("edt_page_nup4", page->number);
    return TRUE;
}
BOOL edt_page_nup9(EDITMODULE*, EDTPAGE* page, LONG) {
    record("edt_page_nup9", page->number);
    return TRUE;
}
BOOL edt_page_nup16(EDITMODULE*, EDTPAGE* page, LONG) {
    record("edt_page_nup16", page->number);
    return TRUE;
}
BOOL edt_page_poster(EDITMODULE*, EDTPAGE* page) {
    record("edt_page_poster", page->number);
    return TRUE;
}
BOOL edt_page_flush(EDITMODULE*) {
    record("edt_page_flush");
    return TRUE;
}
BOOL edt_page_speed_nup(EDITMODULE*) {
    record("edt_page_speed_nup");
    return TRUE;
}
BOOL edt_page_booklet_c(EDITMODULE*) {
    record("edt_page_booklet_c");
    return TRUE;
}
BOOL edt_page_booklet_f(EDITMODULE*) {
    record("edt_page_booklet_f");
    return TRUE;
}

BOOL edt_out_page(EDITMODULE* em, EDTPAPER* paper) {
    record("edt_out_page", paper->number);
    ++em->papersPrinted;
    // The page output counts every side it prints for the print log.
    if (em->global->LOGGING == QIJL_ON) {
        EDTPAPER* current = em->currPaper;
        em->currPaper = paper;
        fillLog2(em);
        em->currPaper = current;
    }
    return ZOZEzoPageEnd(em->post) != 0;
}

BOOL edt_out_all_paper(EDITMODULE*) {
    record("edt_out_all_paper");
    return TRUE;
}

DWORD edt_out_data(EDITMODULE* em, VSTOR* file, const BYTE* data, DWORD length) {
    if (file != nullptr) {
        return length == 0 || VSTOR_Write(file, data, length) ? length : 0;
    }
    EDTPAGE* page = em->currPage;
    return ZOZEzoWrite(em->post, page->number, page->position, page->settings, data, length)
               ? length
               : 0;
}

BOOL edt_page_iqijl_convert_file(EDITMODULE*, EDTPAGE* page) {
    record("edt_page_iqijl_convert_file", page->number);
    return TRUE;
}
BOOL edt_page_uel_convert_file(EDITMODULE*, EDTPAGE* page) {
    record("edt_page_uel_convert_file", page->number);
    return TRUE;
}

void edt_page_file_delete(EDITMODULE*, EDTPAGE* page) {
    closeStorage(page->pageText);
    closeStorage(page->keptLines);
    closeStorage(page->data);
}

// N-up layout: OFF is one page per sheet; the others are the layout's own business.

void edt_iobj_get_nup_layout(LONG nup, LONG* pagesPerSheet, LONG* sheetOrder, LONG* repeatCount) {
    record("edt_iobj_get_nup_layout", nup);
    *pagesPerSheet = 1;
    *sheetOrder = 1;
    *repeatCount = 0;
}

void edt_iobj_set_page_rotation(EDITMODULE*, EDTPAGE* page) {
    record("edt_iobj_set_page_rotation", page->number);
}

// Image optimiser: every piece goes on unchanged.

BOOL optimizeWriteInit(EDITMODULE*, const OPTIMIZESETUP* setup) {
    record("optimizeWriteInit", setup->mode);
    later().setups.push_back(*setup);
    return TRUE;
}

int optimizeWrite(EDITMODULE* em, VSTOR* output, const BYTE* data, DWORD length) {
    return edt_out_data(em, output, data, length) == length ? 1 : 0;
}

// Job information of the job-language reader.

int getQIVSJobInfo(PJLPARSER*) {
    return 0;
}
