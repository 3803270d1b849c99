// Job control of the edit-module object: the start with its spool-folder housekeeping and
// stream file, the end that prints what the job still holds, the abort, and the release of
// everything a job made.
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_page.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj.h"
#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"

using namespace iobj;

namespace {

// Bytes per file name in the search buffer, so a name has room for 31 characters and its
// terminator.
constexpr size_t kNameSlot = 32;
constexpr BYTE kBookletC = 2;
constexpr BYTE kBookletF = 3;
constexpr LONG kResetMethodFloor = 100;

typedef char NameSlot[kNameSlot];

// The names of the spool folder that match the pattern, from the object's heap; null with no
// match or a failed allocation (failed set then).
NameSlot* listSpoolFiles(EDITMODULE* em, const char* pattern, DWORD* count, bool* failed) {
    *failed = false;
    *count = edt_search_files(em->conf->spoolDir, pattern, nullptr, 0);
    // No match is not a failure: failed stays false, and the callers report success with nothing
    // deleted.
    if (*count == 0) {
        return nullptr;
    }
    // The first search only counts, the second fills the buffer. The folder can change in between,
    // so the second count replaces the first and may be 0 although names is not null; callers have
    // to check both.
    auto* names = static_cast<NameSlot*>(edit_alloc(em, *count * kNameSlot));
    if (names == nullptr) {
        POSTLOG_Exception("edit_save_icdc", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        *failed = true;
        return nullptr;
    }
    *count = edt_search_files(em->conf->spoolDir, pattern, names, *count);
    return names;
}

// Needs at least one name, since it reads names[0] first. The result points into names and dies
// with that block. The names openStreamFile makes start with zero-padded month, day, hour and
// minute, so within one year the smallest text is the oldest file.
const char* smallestName(NameSlot* names, DWORD count) {
    const char* smallest = names[0];
    for (DWORD i = 1; i < count; ++i) {
        if (strcmp(names[i], smallest) < 0) {
            smallest = names[i];
        }
    }
    return smallest;
}

void deleteSpoolFile(EDITMODULE* em, const char* name) {
    char path[MAX_PATH];
    const int n = snprintf(path, sizeof path, "%s\\%s", em->conf->spoolDir, name);
    // A path that was cut off could name a different file, so it is skipped.
    if (n > 0 && static_cast<size_t>(n) < sizeof path) {
        DeleteFileA(path);
    }
}

// Deletes at most one file. False means only that the name list could not be allocated.
bool deleteOldestStreamFile(EDITMODULE* em) {
    DWORD count = 0;
    bool failed = false;
    NameSlot* names = listSpoolFiles(em, "QMF*.*", &count, &failed);
    if (names != nullptr && count != 0) {
        deleteSpoolFile(em, smallestName(names, count));
    }
    edit_free(em, names);
    return !failed;
}

// Every spool file of the oldest job: the files whose names hold its date, time and job id.
bool deleteOldestJobFiles(EDITMODULE* em) {
    DWORD count = 0;
    bool failed = false;
    NameSlot* names = listSpoolFiles(em, "QDF*.*", &count, &failed);
    if (names == nullptr || count == 0) {
        edit_free(em, names);
        return !failed;
    }
    // A copy, because the list that holds the name is freed on the next line.
    const std::string oldest = smallestName(names, count);
    edit_free(em, names);
    // Drops the three-letter prefix and keeps up to 15 characters. A name shaped like
    // QDF03051407_00012.00000 gives *03051407_00012.*, which also matches files of that job with
    // another prefix.
    const std::string pattern = "*" + oldest.substr(std::min<size_t>(3, oldest.size()), 15) + "*";
    names = listSpoolFiles(em, pattern.c_str(), &count, &failed);
    for (DWORD i = 0; names != nullptr && i < count; ++i) {
        deleteSpoolFile(em, names[i]);
    }
    edit_free(em, names);
    return !failed;
}

// Compares whole mebibytes, rounded down: with a limit of 100, free space of 99.9 MiB counts as 99
// and is below, exactly 100 MiB is not. If the free space cannot be read the answer is false, so
// nothing gets deleted on a guess.
bool belowDiskLimit(const EDITMODULE* em) {
    ULONGLONG freeBytes = 0;
    return edt_get_disk_free_space(em->conf->spoolDir, &freeBytes) &&
           (freeBytes >> 20) < em->conf->DiskLimit;
}

// Makes one pass per job start: at most one stream file and the files of one old job go, even if
// the disk is still below the limit afterwards. A failure in the first step leaves the job files
// untouched.
bool housekeeping(EDITMODULE* em) {
    const EDTCONF* conf = em->conf;
    if ((conf->QMFSave == 0 && conf->QDFSave == 0) || !belowDiskLimit(em)) {
        return true;
    }
    if (conf->QMFSave != 0 && !deleteOldestStreamFile(em)) {
        return false;
    }
    return conf->QDFSave == 0 || deleteOldestJobFiles(em);
}

// Uses jobStartTime, so edit_save_icdc has to set that first. Job 12 started on 5 March at 14:07
// gives QMF03051407_00012.00000 in the spool folder.
bool openStreamFile(EDITMODULE* em, DWORD jobId) {
    const SYSTEMTIME& t = em->jobStartTime;
    const int n = snprintf(em->streamFileName, sizeof em->streamFileName,
                           "%s\\QMF%02d%02d%02d%02d_%05d.%05d", em->conf->spoolDir, t.wMonth,
                           t.wDay, t.wHour, t.wMinute, static_cast<int>(jobId), 0);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof em->streamFileName) {
        return false;
    }
    // A storage object that is still there is emptied and used again instead of being made anew.
    if (em->streamFile != nullptr) {
        return VSTOR_ClearData(em->streamFile) != 0;
    }
    em->streamFile = VSTOR_CreateFile(em->streamFileName);
    return em->streamFile != nullptr;
}

// The body goes first, because its pointer lives in the accumulator block.
void releaseAccumulator(EDITMODULE* em) {
    if (em->acc != nullptr) {
        edit_free(em, em->acc->body);
        edit_free(em, em->acc);
        em->acc = nullptr;
    }
}

// The next pointer is read before the node is freed, and the page's files are deleted while the
// node still exists. Only a page with ownsFiles set frees its settings; for the others the block
// is left alone.
void releasePages(EDITMODULE* em) {
    for (EDTPAGE* page = em->firstPage; page != nullptr;) {
        EDTPAGE* next = page->next;
        edt_page_file_delete(em, page);
        if (page->ownsFiles) {
            edit_free(em, page->settings);
        }
        edit_free(em, page);
        page = next;
    }
    em->firstPage = em->lastPage = em->currPage = nullptr;
}

// A reverse side is a paper record that hangs on its front side and is not in the list itself, so
// it is freed together with the front.
void releasePapers(EDITMODULE* em) {
    for (EDTPAPER* paper = em->firstPaper; paper != nullptr;) {
        EDTPAPER* next = paper->next;
        edit_free(em, paper->reverse);
        edit_free(em, paper);
        paper = next;
    }
    em->firstPaper = em->lastPaper = em->currPaper = nullptr;
}

// The form data go first, because deleting their files takes currJob, which the loop below frees.
void releaseJobParts(EDITMODULE* em) {
    if (em->formData != nullptr) {
        edt_job_formpage_file_delete(em, em->currJob, em->formData);
        edit_free(em, em->formData->settings);
        edit_free(em, em->formData);
        em->formData = nullptr;
    }
    for (EDTJOB* job = em->firstJob; job != nullptr;) {
        EDTJOB* next = job->next;
        edt_job_file_delete(em, job);
        if (job->ownsSettings) {
            edit_free(em, job->settings);
        }
        edit_free(em, job);
        job = next;
    }
    em->firstJob = em->lastJob = em->currJob = nullptr;
}

// Step 5 of the job end, shared with the abort.
void releaseJob(EDITMODULE* em) {
    logDiscard(em);  // a record not written by the job end is not written at all
    releaseAccumulator(em);
    releasePages(em);
    releasePapers(em);
    releaseJobParts(em);
}

// Detaching before the delete is what leaves the file on disk; deleting the object alone would
// remove it.
void keepStreamFile(EDITMODULE* em) {
    if (em->streamFile != nullptr) {
        VSTOR_DetachFile(em->streamFile);
        VSTOR_DeleteObj(em->streamFile);
        em->streamFile = nullptr;
    }
}

// Called after the output is finished, so the output still sees the old value. A parameter of 100
// or more becomes 0, while 99 stays.
void resetMethodParam(EDITMODULE* em) {
    GLOBALQIJL* g = em->global;
    if (on(g->RESETMETHOD) && !on(g->APICAPTUREPRINT) && !g->previewMark &&
        g->RESETMETHODPARAM >= kResetMethodFloor) {
        g->RESETMETHODPARAM = 0;
    }
}

// The side still waiting: the last paper's reverse side when it has one, else the paper.
bool printLastPaper(EDITMODULE* em) {
    EDTPAPER* paper = em->lastPaper;
    if (paper == nullptr) {
        return true;
    }
    if (paper->reverse != nullptr) {
        paper = paper->reverse;
    }
    // edt_out_page receives no job part, so currJob is pointed at the one the paper belongs to and
    // put back afterwards, whether or not the printing worked.
    EDTJOB* current = em->currJob;
    if (paper->job != nullptr) {
        em->currJob = paper->job;
    }
    const BOOL printed = edt_out_page(em, paper);
    em->currJob = current;
    return printed == TRUE;
}

// Lends the preview page count to pageCount while the merge file is closed: with 10 pages and 3
// preview pages, edt_job_merge_end sees 3 and the object holds 10 again afterwards.
bool finishMergeFile(EDITMODULE* em) {
    const LONG pages = em->pageCount;
    if (em->previewPages != 0) {
        em->pageCount = em->previewPages;
    }
    const BOOL finished = edt_job_merge_end(em);
    em->pageCount = pages;
    return finished == TRUE;
}

// Aborts the post-processor job of the current job part, when one was started. False when the
// abort's trailer did not reach the printer.
bool abortPostProcessorJob(EDITMODULE* em) {
    if (em->currJob == nullptr || (em->status & EDT_STATUS_JOB_STARTED) == 0) {
        return true;
    }
    // Cleared before the call, so a second abort of the same job does nothing.
    em->status &= ~EDT_STATUS_JOB_STARTED;
    return ZOZEzoAbort(em->post) != 0;
}

// Step 3 of the job end: the output the job still owes, first rule that applies.
bool finishOutput(EDITMODULE* em) {
    const GLOBALQIJL* g = em->global;
    if (on(g->FILEMERGEPRINT) || em->previewPages != 0 || on(g->APICAPTUREPRINT)) {
        return finishMergeFile(em);
    }
    // previewPages is 0 here, since the rule above has taken every other case, so the page count
    // needs no exchange.
    if (on(g->SAVEFORMDATA)) {
        return edt_job_merge_end(em) == TRUE;
    }
    // Stays true when none of the rules below applies, which means no paper is waiting and the job
    // only has to be closed.
    bool printed = true;
    if (g->BOOKLET == kBookletC) {
        printed = edt_page_booklet_c(em) == TRUE;
    } else if (g->BOOKLET == kBookletF) {
        printed = edt_page_booklet_f(em) == TRUE;
    } else if (g->SPEEDPNUP == NUP_SPEEDP1 || g->SPEEDPNUP == NUP_SPEEDP2) {
        printed = edt_page_speed_nup(em) == TRUE;
    } else if (g->ORDERLY == ORDER_REVERSE || g->DUPLEXORDERLY == ORDER_REVERSE ||
               g->DRIVERCOPIES > 1) {
        printed = edt_out_all_paper(em) == TRUE;
    } else if (em->paperCount > em->papersPrinted) {
        // Only one side can be owed here; the stored modes above put out their papers themselves.
        printed = printLastPaper(em);
    }
    // A job whose output failed ends on the printer as an aborted one.
    if (!printed) {
        abortPostProcessorJob(em);
        return false;
    }
    // This is the edt_ function that closes the output job, not edit_job_end, which is the caller.
    return edt_job_end(em) == TRUE;
}

void jobEndTimeLine(EDITMODULE* em) {
    if (em->options->option.logSwitch == 0) {
        return;
    }
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
    // is 0x200, or 512 ms, printed as 0.512.
    const DWORD sinceJob = now - em->jobStartTick;
    const DWORD sincePage = now - em->pageStartTick;
    edit_errlog(em, EDT_LOG_TIME, "[TIME] %3d.%03d : %s\t\t|par page :%d.%03d",
                static_cast<int>(sinceJob / 1000), static_cast<int>(sinceJob % 1000), "job_end",
                static_cast<int>(sincePage / 1000), static_cast<int>(sincePage % 1000));
}

// The job's counters and files start afresh.
void resetJobState(EDITMODULE* em) {
    // Drops the started, page-open and n-up bits but keeps a failure. That bit is the sign bit,
    // which edit_job_end tests with status < 0.
    em->status &= EDT_STATUS_FAILED;
    em->pagesPerSheet = em->sheetOrder = em->posterCount = em->repeatCount = 0;
    em->jobCount = em->paperCount = em->pageCount = em->papersPrinted = 0;
    em->storeMode = em->storeData = 0;
    em->previewPages = 0;
    em->jobStartTick = em->pageStartTick = 0;
    em->mergeFileName[0] = '\0';
    memset(em->fileHeader, 0, sizeof em->fileHeader);
}

}  // namespace

// Takes the start time first, because the stream file's name is built from it, and frees disk
// space before a new file is made. Without QMFSave a file is opened only if the stream is both
// saved and passed through.
BOOL edit_save_icdc(EDITMODULE* em, DWORD jobId) {
    GetLocalTime(&em->jobStartTime);
    if (!housekeeping(em)) {
        return FALSE;
    }
    const bool recordOnly = saveIcdc(em) && passThrough(em);
    if (!recordOnly && em->conf->QMFSave == 0) {
        return TRUE;
    }
    if (!openStreamFile(em, jobId)) {
        edit_errlog(em, EDT_LOG_ERROR, "edit_job_start()\r\n");
        // Not detached, unlike in keepStreamFile, as this file is not meant to stay.
        if (em->streamFile != nullptr) {
            VSTOR_DeleteObj(em->streamFile);
            em->streamFile = nullptr;
        }
        return FALSE;
    }
    return TRUE;
}

BOOL edit_job_start(EDITMODULE* em, DWORD jobId) {
    if (!edit_is_valid(em) || em->post == nullptr) {
        POSTLOG_Exception("edit_job_start", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // jobId doubles as the running flag, so 0 cannot be used as an id and a second start is
    // refused until the job has ended.
    if (em->jobId != 0 || jobId == 0) {
        POSTLOG_Exception("edit_job_start", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    resetJobState(em);
    // Held in a local until the start has succeeded. After a failure jobId is still 0 and em->acc
    // is unchanged, so the object can take another start.
    auto* acc = static_cast<IOBJACC*>(edit_alloc(em, sizeof(IOBJACC)));
    if (acc == nullptr || !edit_save_icdc(em, jobId)) {
        POSTLOG_Exception("edit_job_start", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edit_job_start()\r\n");
        edit_free(em, acc);
        return FALSE;
    }
    em->jobId = jobId;
    em->acc = acc;
    // This buffer is part of the options block that ZOZEzoEnable was given. Job 12 gets the base
    // name QMM00012 in the spool folder.
    char* base = em->options->post.temp_file_base;
    if (snprintf(base, sizeof em->options->post.temp_file_base, "%s\\QMM%05d", em->conf->spoolDir,
                 static_cast<int>(jobId)) < 0) {
        base[0] = '\0';
    }
    return TRUE;
}

BOOL edit_job_end(EDITMODULE* em) {
    if (!edit_is_valid(em)) {
        POSTLOG_Exception("edit_job_end", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Having no job counts as success, so edit_disable can call this without asking first.
    if (em->jobId == 0) {
        return TRUE;
    }
    // A failed stream is negative through its top bit; such a job is aborted instead of printing
    // what it holds.
    if (em->status < 0) {
        return edit_job_abort(em);
    }
    bool finished = true;
    if (!passThrough(em) && em->firstJob != nullptr) {
        finished = finishOutput(em);
        if (!finished) {
            POSTLOG_Exception("edit_job_end", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        }
        resetMethodParam(em);
    }
    // The clean-up runs after failed output too. Otherwise jobId would stay set and block the next
    // start.
    keepStreamFile(em);
    releaseJob(em);
    em->jobId = 0;
    jobEndTimeLine(em);
    return finished ? TRUE : FALSE;
}

BOOL edit_job_abort(EDITMODULE* em) {
    if (!edit_is_valid(em)) {
        POSTLOG_Exception("edit_job_abort", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Unlike edit_job_end, an abort without a running job returns FALSE.
    if (em->jobId == 0) {
        return FALSE;
    }
    // Read now, because releaseJob empties the list before the result is formed.
    const bool hasJobPart = em->firstJob != nullptr;
    bool aborted = true;
    if (hasJobPart && !passThrough(em) && em->firstJob->settings != nullptr) {
        const GLOBALQIJL* g = em->global;
        // Jobs that go to a merge file never reach finishOutput's printer path, so their file is
        // aborted instead of a post-processor job.
        if (on(g->FILEMERGEPRINT) || on(em->firstJob->settings->PREVIEWPRINT) ||
            on(g->APICAPTUREPRINT) || on(g->SAVEFORMDATA)) {
            edt_job_merge_abort(em);
        } else {
            // An abort whose trailer did not reach the printer is reported.
            aborted = abortPostProcessorJob(em);
        }
    }
    // An aborted job's stream file stays with the others it would have been kept with.
    keepStreamFile(em);
    releaseJob(em);
    em->jobId = 0;
    return hasJobPart && aborted ? TRUE : FALSE;
}

DWORD edit_write(EDITMODULE* em, const BYTE* data, DWORD count) {
    if (!edit_is_valid(em)) {
        POSTLOG_Exception("edit_write", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    return edt_iobj_spool(em, data, count);
}
