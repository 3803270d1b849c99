// The stream parser's page-text and page-start handlers: the first page text of a job part reads
// the job's settings and starts the post-processor job; the page start reads the page's
// settings, sets up the image optimiser, decides between store and immediate mode, and places
// the page.
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_layout.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_merge.h"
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

constexpr char kMergeSignature[] = "QIVS Form File Header";
constexpr char kDefaultMergeName[] = "QIVSMergeFile";

void closeStorage(VSTOR*& storage) {
    if (storage != nullptr) {
        VSTOR_DeleteObj(storage);
        storage = nullptr;
    }
}

void closeMergeFile(EDITMODULE* em) {
    closeStorage(em->mergeFile);
    em->mergeFileName[0] = '\0';
}

BOOL failPageText(EDITMODULE* em, const char* message, const char* reason) {
    POSTLOG_Exception("edt_iobj_page_iqijl", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "%s", message);
    return FALSE;
}

// A merge-file name is a plain name inside its folder: no folder part of its own.
bool isPlainName(const char* name) {
    return strpbrk(name, "\\/:") != nullptr ? false : strcmp(name, "..") != 0;
}

// Makes the merge or form file named `path` afresh and writes its header. The items go to the
// file's write copy, which replaces the file only at the merge end: a job that fails leaves the
// file there was.
bool openMergeFile(EDITMODULE* em, const char* path) {
    char copy[MAX_PATH];
    if (!edt_is_local_file_path(path) || !edt_merge_write_copy_name(path, copy)) {
        POSTLOG_Exception("edt_iobj_page_iqijl", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    DeleteFileA(copy);
    em->mergeFile = VSTOR_CreateFile(copy);
    if (em->mergeFile == nullptr) {
        return false;
    }
    strcpy(em->mergeFileName, path);
    GLOBALQIJL* g = em->global;
    if (!edt_iobj_set_mergeheader(em, em->fileHeader, kMergeSignature, g->IQIJLVER, g->ICDCVER,
                                  g->QIVSDRIVERNAME, g, g->JOBNAME) ||
        !VSTOR_Write(em->mergeFile, em->fileHeader, EDT_FILE_HEADER_SIZE)) {
        closeMergeFile(em);
        return false;
    }
    return true;
}

bool openMergeFileOfJob(EDITMODULE* em) {
    GLOBALQIJL* g = em->global;
    if (g->MERGEFILEPATH[0] == '\0') {
        snprintf(g->MERGEFILEPATH, sizeof g->MERGEFILEPATH, "%s", em->conf->spoolDir);
    }
    if (g->MERGEFILENAME[0] == '\0') {
        snprintf(g->MERGEFILENAME, sizeof g->MERGEFILENAME, "%s", kDefaultMergeName);
    }
    if (!isPlainName(g->MERGEFILENAME)) {
        POSTLOG_Exception("edt_iobj_page_iqijl", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    char path[MAX_PATH];
    const int n = snprintf(path, sizeof path, "%s\\%s", g->MERGEFILEPATH, g->MERGEFILENAME);
    return n > 0 && static_cast<size_t>(n) < sizeof path && openMergeFile(em, path);
}

bool mergeModeOfJob(const EDITMODULE* em, const EDTJOB* job) {
    const GLOBALQIJL* g = em->global;
    return (on(g->FILEMERGEPRINT) || on(job->settings->PREVIEWPRINT) || on(g->APICAPTUREPRINT)) &&
           !passThrough(em);
}

// The merge or form file of the job, opened at the first page text that needs it, and the job
// part's texts written into it.
bool writeJobToFiles(EDITMODULE* em, EDTJOB* job) {
    const bool merge = mergeModeOfJob(em, job);
    if (merge && (job == em->firstJob || em->mergeFile == nullptr) &&
        em->mergeFileName[0] == '\0' && !openMergeFileOfJob(em)) {
        return false;
    }
    const bool form = !merge && on(em->global->SAVEFORMDATA) && !passThrough(em);
    if (form && em->mergeFile == nullptr && !openMergeFile(em, em->global->FORMFILENAME)) {
        return false;
    }
    if (merge) {
        if (VSTOR_GetDataSize(job->jobText) == 0 ||
            !edt_iobj_write_storage_item(em->mergeFile, IOBJ_JOB_TEXT, job->jobText)) {
            return false;
        }
        if (on(job->settings->PREVIEWPRINT) &&
            (job->devmode == nullptr || VSTOR_GetDataSize(job->devmode) == 0 ||
             !edt_iobj_write_storage_item(em->mergeFile, IOBJ_DEVMODE, job->devmode))) {
            return false;
        }
    } else if (form &&
               (em->global->SAVEFORMPAGE == SAVEFORMPAGE_ALL || em->currPage->number == 1)) {
        return edt_iobj_write_storage_item(em->mergeFile, IOBJ_JOB_TEXT, job->jobText) == TRUE;
    }
    return true;
}

// "7" becomes "7     ": the start number, padded with blanks to six characters.
void numberWatermark(QIJLDATA* settings) {
    WMKINFO& wmk = settings->WMKINFO;
    if (on(wmk.WATERMARK) && wmk.WMKKIND == WMKKIND_TEXT && wmk.WMKTEXT == WMKTEXT_NUMSORT) {
        snprintf(wmk.WMKCHAR, sizeof wmk.WMKCHAR, "%-6ld", static_cast<long>(wmk.WMKINITNUM));
    }
}

// A later job part takes the first part's NUP in booklets and shared n-up layouts, and its
// paper scale mode unless page positions are not adjusted.
void alignWithFirstPart(EDITMODULE* em, QIJLDATA* settings) {
    const EDTJOB* first = em->firstJob;
    if (first == nullptr || first->settings == nullptr || first->settings == settings) {
        return;
    }
    const GLOBALQIJL* g = em->global;
    if (g->BOOKLET != BOOKLET_OFF ||
        (settings->NUPPARAM.NUP != NUP_OFF && g->NUPLAYOUT != NUPLAYOUT_NEWPAGE)) {
        settings->NUPPARAM.NUP = first->settings->NUPPARAM.NUP;
    }
    if (g->PAGEPOSADJUST != QIJL_OFF) {
        settings->PAPERSCALEMODE = first->settings->PAPERSCALEMODE;
    }
}

// Step 3 of the page text: the job part's settings from its job text.
bool readJobSettings(EDITMODULE* em, EDTJOB* job) {
    auto* settings = static_cast<QIJLDATA*>(edit_alloc(em, sizeof(QIJLDATA)));
    if (settings == nullptr) {
        failPageText(em, "edt_iobj_page_iqijl(): not enough memory for QIJLDATA\r\n",
                     POSTLOG_NULL_EXCEPTION);
        return false;
    }
    job->settings = settings;
    job->ownsSettings = 1;
    if (PJL_ReadJobIQIJL(em->printer, em->parser, job->jobText, job->keptLines, em->global,
                         settings) != 0) {
        failPageText(em, "edt_iobj_page_iqijl(): can't read job iQIJL\r\n",
                     POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    numberWatermark(settings);
    snprintf(em->global->HOSTPORTNAME, sizeof em->global->HOSTPORTNAME, "%s", em->conf->portName);
    em->posterCount = settings->POSTERPRNTPARAM.POSTERPRINT;
    alignWithFirstPart(em, settings);
    edt_iobj_get_nup_layout(settings->NUPPARAM.NUP, &em->pagesPerSheet, &em->sheetOrder,
                            &em->repeatCount);
    return writeJobToFiles(em, job);
}

void dropJobSettings(EDITMODULE* em, EDTJOB* job) {
    if (job->ownsSettings) {
        edit_free(em, job->settings);
    }
    job->settings = nullptr;
    job->ownsSettings = 0;
    closeMergeFile(em);
}

bool openPage(EDITMODULE* em) {
    if (em->pageCount >= IOBJ_MAX_PAGES) {
        failPageText(em, "edt_iobj_page_iqijl(): page overflow\r\n", POSTLOG_TRUE_EXCEPTION);
        return false;
    }
    EDTPAGE* page = edt_page_add_page(em);
    if (page == nullptr) {
        failPageText(em, "edt_iobj_page_iqijl()\r\n", POSTLOG_NULL_EXCEPTION);
        return false;
    }
    em->currPage = page;
    return true;
}

bool appendPageText(EDITMODULE* em, EDTPAGE* page) {
    if (page->pageText == nullptr && (page->pageText = VSTOR_CreateMemory(0, 1)) == nullptr) {
        return false;
    }
    if (bodyLength(em) != 0 && !VSTOR_Write(page->pageText, body(em), bodyLength(em))) {
        return false;
    }
    if (page->keptLines == nullptr) {
        return (page->keptLines = VSTOR_CreateMemory(0, 1)) != nullptr;
    }
    return VSTOR_ClearData(page->keptLines) != 0;
}

}  // namespace

BOOL edt_iobj_page_iqijl(EDITMODULE* em) {
    if (follows(em, {IOBJ_PAGE_END, IOBJ_JOB_TEXT, IOBJ_DEVMODE})) {
        if (!openPage(em)) {
            return FALSE;
        }
    } else if (!follows(em, {IOBJ_PAGE_TEXT})) {
        return failPageText(em, "edt_iobj_page_iqijl(): invalid sequence(IOBJPageIQIJL)\r\n",
                            POSTLOG_FALSE_EXCEPTION);
    }
    EDTPAGE* page = em->currPage;
    EDTJOB* job = em->currJob;
    if (page == nullptr || job == nullptr) {
        return failPageText(em, "edt_iobj_page_iqijl()\r\n", POSTLOG_NULL_EXCEPTION);
    }
    if (!appendPageText(em, page)) {
        return failPageText(em, "edt_iobj_page_iqijl()\r\n", POSTLOG_FALSE_EXCEPTION);
    }
    if (job->settings == nullptr && !readJobSettings(em, job)) {
        edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_page_iqijl()\r\n");
        dropJobSettings(em, job);
        return FALSE;
    }
    if (on(job->settings->PREVIEWPRINT)) {
        ++em->previewPages;
    }
    if ((em->status & EDT_STATUS_JOB_STARTED) == 0 && !edt_job_start(em)) {
        return failPageText(em, "edt_iobj_page_iqijl()\r\n", POSTLOG_FALSE_EXCEPTION);
    }
    accept(em);
    return TRUE;
}
