// Job parts and the spool files of a job. A job part's texts live in memory storages until its
// pages are stored; they then become files named after the job start, the job id and the part's
// number. A storage made as a file deletes its file when closed unless it was detached, so files
// remain only where this unit (or the job end, or the page store) detaches them.
#include "driver/gr/mono/qivs/post/editmodule/edt_job.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "common/foundation/StringUtil.h"
#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_conf.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/zozezo.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// RESETMETHODPARAM values from 100 up are cleared when a job or merge ends; 99 and below stay as
// they are.
constexpr LONG kResetMethodFloor = 100;
// putLe32 writes four bytes from here, 452 to 455, so em->fileHeader has to reach at least that
// far.
constexpr size_t kPageCountOffset = 452;  // of the merge and form files' header
constexpr BYTE kSaveFormPagePage = 1;     // SAVEFORMPAGE PAGE: only the first page is saved

bool on(BYTE value) {
    return value == QIJL_ON;
}

// Either setting is enough to keep the spool files, and a missing options or conf record counts as
// not asking for it. The two delete functions use this to decide whether to detach before closing.
bool keepsFiles(const EDITMODULE* em) {
    return (em->options != nullptr && on(em->options->option.SAVEICDC)) ||
           (em->conf != nullptr && em->conf->QDFSave != 0);
}

// "%s\\<kind>%02d%02d%02d%02d_%05d.%05d": spool folder, the job start's month, day, hour and
// minute, job id and the job part's number.
BOOL jobPartFileName(EDITMODULE* em, const EDTJOB* job, const char* kind, char* name) {
    // The name is left untouched on this path, so callers may use the buffer only after TRUE.
    if (em == nullptr || job == nullptr || em->conf == nullptr || name == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    const SYSTEMTIME& t = em->jobStartTime;
    // With kind QJF, a job started on 3 May at 14:07, job id 12 and part 2, the name after the
    // spool folder is QJF05031407_00012.00002. The widths are minimums, so a larger id makes the
    // name longer instead of being cut.
    const int n = std::snprintf(name, MAX_PATH, "%s\\%s%02d%02d%02d%02d_%05d.%05d",
                                em->conf->spoolDir, kind, t.wMonth, t.wDay, t.wHour, t.wMinute,
                                static_cast<int>(em->jobId), static_cast<int>(job->number));
    // snprintf returns the length the full name needs, so a result of MAX_PATH or more means the
    // name was cut. The buffer is emptied so that a shortened path can't be mistaken for a real
    // file.
    if (n < 0 || n >= MAX_PATH) {
        name[0] = '\0';
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

// "%s\\<kind>%04d.%05d": spool folder, job id, 0.
BOOL formPageFileName(EDITMODULE* em, const char* kind, char* name) {
    if (em == nullptr || em->conf == nullptr || name == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Job id 7 with kind QPFF gives QPFF0007.00000. The number after the dot is fixed at 0, so a
    // job has one name per kind here, whatever flag the public functions receive.
    const int n = std::snprintf(name, MAX_PATH, "%s\\%s%04d.%05d", em->conf->spoolDir, kind,
                                static_cast<int>(em->jobId), 0);
    if (n < 0 || n >= MAX_PATH) {
        name[0] = '\0';
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

// Lets convertToFile and keepAsFile build the name only when a conversion is really needed. The
// public job-part name functions fit this signature directly; the form names go through the two
// adapters below.
typedef BOOL (*NAMEPROC)(EDITMODULE* em, const EDTJOB* job, char* name);

// A memory storage becomes the named file; an absent storage or a file storage is left as it is.
BOOL convertToFile(EDITMODULE* em, const EDTJOB* job, VSTOR* storage, NAMEPROC nameOf) {
    if (storage == nullptr || VSTOR_GetStorageType(storage) == VSTOR_TYPE_FILE) {
        return TRUE;
    }
    char name[MAX_PATH];
    // The name is built first and a failure there skips the conversion, so the storage is not
    // given an empty or unfinished name.
    if (!nameOf(em, job, name) || VSTOR_ConvertMemToFile(storage, name) != 1) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

// Adapter to NAMEPROC: the job part is ignored because form page names depend on the job id alone,
// which is why the form functions can pass a null job.
BOOL formTextName(EDITMODULE* em, const EDTJOB*, char* name) {
    return edt_job_set_form_iqijl_file_name(em, 0, name);
}

BOOL formDataName(EDITMODULE* em, const EDTJOB*, char* name) {
    return edt_job_set_form_icdc_file_name(em, 0, name);
}

// Converts a present storage to its file and detaches the file so that it stays.
BOOL keepAsFile(EDITMODULE* em, const EDTJOB* job, VSTOR* storage, NAMEPROC nameOf) {
    if (storage == nullptr) {
        return TRUE;
    }
    // Conversion comes before the detach, since only a file can be left behind. A storage that is
    // already a file passes the first step unchanged and is simply detached.
    if (!convertToFile(em, job, storage, nameOf) || VSTOR_DetachFile(storage) != 1) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return FALSE;
    }
    return TRUE;
}

// Takes the pointer by reference and nulls the owner's field, so closing the same field twice does
// nothing the second time. Whether the file survives was settled earlier by VSTOR_DetachFile.
void closeStorage(VSTOR*& storage) {
    if (storage != nullptr) {
        VSTOR_DeleteObj(storage);
        storage = nullptr;
    }
}

// The RESETMETHODPARAM rule shared by the job end and the merge end.
void resetMethodParam(EDITMODULE* em) {
    GLOBALQIJL* g = em->global;
    // The value is cleared only for a normal print: API capture and a nonzero previewMark both
    // leave it alone. With RESETMETHOD on, 120 becomes 0 while 99 is kept.
    if (g != nullptr && on(g->RESETMETHOD) && !on(g->APICAPTUREPRINT) && g->previewMark == 0 &&
        g->RESETMETHODPARAM >= kResetMethodFloor) {
        g->RESETMETHODPARAM = 0;
    }
}

// A one-paper duplex job with DUP1PFEED feeds its blank reverse side before the job ends.
void feedSingleDuplexPaper(EDITMODULE* em) {
    GLOBALQIJL* g = em->global;
    const QIJLDATA* settings = em->currJob->settings;
    // currJob has already been checked by edt_job_end, the caller; the global record and the
    // settings are checked here.
    if (g == nullptr || settings == nullptr || !on(g->DUP1PFEED) || em->paperCount != 1 ||
        !on(settings->DUPLEX)) {
        return;
    }
    // DUP1PFEED is off only while ZOZEzoPageFeed runs and is put back even when the feed fails, so
    // the setting outlives this job end. A failed feed is logged and the job still goes on to its
    // end.
    g->DUP1PFEED = QIJL_OFF;
    if (!ZOZEzoPageFeed(em->post)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    g->DUP1PFEED = QIJL_ON;
}

// Stores the lowest byte first whatever the host's byte order: 300 (0x12C) becomes 2C 01 00 00.
void putLe32(BYTE* at, DWORD value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<BYTE>(value >> (8 * i));
    }
}

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // The cast to unsigned char is needed because tolower has undefined behaviour for negative
        // values other than EOF, which a plain char above 127 can give.
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop stops at the end of the shorter string, so this is true only when both ended
    // together; "ab" and "abc" differ here.
    return *a == *b;
}

// The complete write copy takes the merge or form file's place.
bool replaceWithWriteCopy(EDITMODULE* em) {
    const char* copy = VSTOR_GetFileNamePtr(em->mergeFile);
    // When the storage already writes under the final name there is nothing to move and this is
    // success; a storage without a file name is a failure.
    if (copy == nullptr || sameNameIgnoringCase(copy, em->mergeFileName)) {
        return copy != nullptr;
    }
    const std::wstring from = StringUtil::ansiToWide(copy);
    if (MoveFileExW(from.c_str(), StringUtil::ansiToWide(em->mergeFileName).c_str(),
                    MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    // The copy was detached before this call, so closing the storage would no longer remove it; it
    // has to be deleted here when the move fails.
    DeleteFileW(from.c_str());
    return false;
}

// Serves both success and failure: a detached file stays on disk, an undetached one goes with its
// storage. Clearing the name as well makes a second edt_job_merge_end fail instead of writing
// again.
void dropMergeFile(EDITMODULE* em) {
    closeStorage(em->mergeFile);
    em->mergeFileName[0] = '\0';
}

}  // namespace

BOOL edt_job_set_iqijl_file_name(EDITMODULE* em, const EDTJOB* job, char* name) {
    return jobPartFileName(em, job, "QJF", name);
}

BOOL edt_job_set_uel_file_name(EDITMODULE* em, const EDTJOB* job, char* name) {
    return jobPartFileName(em, job, "QJU", name);
}

BOOL edt_job_set_devmode_file_name(EDITMODULE* em, const EDTJOB* job, char* name) {
    return jobPartFileName(em, job, "QDM", name);
}

BOOL edt_job_set_form_iqijl_file_name(EDITMODULE* em, DWORD, char* name) {
    return formPageFileName(em, "QPFF", name);
}

BOOL edt_job_set_form_icdc_file_name(EDITMODULE* em, DWORD, char* name) {
    return formPageFileName(em, "QDFF", name);
}

EDTJOB* edt_job_add_job(EDITMODULE* em) {
    if (em == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    auto* job = static_cast<EDTJOB*>(edit_alloc(em, sizeof(EDTJOB)));
    if (job == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // The node arrives zeroed, so next is already null and only the link back and the neighbour's
    // forward link need setting. The module's currJob is not changed here.
    job->prev = em->lastJob;
    if (em->lastJob != nullptr) {
        em->lastJob->next = job;
    } else {
        em->firstJob = job;
    }
    em->lastJob = job;
    // Numbers start at 1 and follow the order of the list; the number also ends the part's spool
    // file names.
    job->number = em->jobCount + 1;
    ++em->jobCount;
    return job;
}

BOOL edt_job_start(EDITMODULE* em) {
    if (em == nullptr || em->post == nullptr || em->currJob == nullptr ||
        em->currJob->settings == nullptr || em->currJob->keptLines == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        if (em != nullptr) {
            edit_errlog(em, EDT_LOG_ERROR, "edt_job_start() failed\r\n");
        }
        return FALSE;
    }
    // A second start without an edt_job_end between them is refused, so the status bit stands for
    // exactly one open post-processor job.
    if ((em->status & EDT_STATUS_JOB_STARTED) != 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_job_start() failed\r\n");
        return FALSE;
    }
    EDTJOB* job = em->currJob;
    if (!ZOZEzoJobStart(em->post, job->number, job->settings, job->keptLines)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_job_start() failed\r\n");
        return FALSE;
    }
    // The bit is set only after ZOZEzoJobStart succeeded; after a failed start edt_job_end returns
    // FALSE without touching the post-processor.
    em->status |= EDT_STATUS_JOB_STARTED;
    return TRUE;
}

BOOL edt_job_end(EDITMODULE* em) {
    if (em == nullptr || em->currJob == nullptr || (em->status & EDT_STATUS_JOB_STARTED) == 0) {
        return FALSE;
    }
    // The blank reverse side has to be fed while the post-processor job is still open, so this
    // comes before ZOZEzoJobEnd.
    feedSingleDuplexPaper(em);
    const BOOL ended = ZOZEzoJobEnd(em->post) ? TRUE : FALSE;
    if (!ended) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    resetMethodParam(em);
    // The bit is cleared even when ZOZEzoJobEnd failed, so a later edt_job_start is not blocked.
    // The result reports that failure, while a failed logEnd is only logged.
    em->status &= ~EDT_STATUS_JOB_STARTED;
    if (em->global != nullptr && on(em->global->LOGGING) && !logEnd(em)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    return ended;
}

BOOL edt_job_iqijl_convert_file(EDITMODULE* em, EDTJOB* job) {
    if (em == nullptr || job == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return convertToFile(em, job, job->jobText, edt_job_set_iqijl_file_name);
}

BOOL edt_job_uel_convert_file(EDITMODULE* em, EDTJOB* job) {
    if (em == nullptr || job == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return convertToFile(em, job, job->keptLines, edt_job_set_uel_file_name);
}

BOOL edt_job_file_detach(EDITMODULE* em, EDTJOB* job) {
    if (em == nullptr || job == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // The chain stops at the first failure, so the storages after it are not detached and their
    // files don't outlast closing.
    return keepAsFile(em, job, job->jobText, edt_job_set_iqijl_file_name) &&
                   keepAsFile(em, job, job->keptLines, edt_job_set_uel_file_name) &&
                   keepAsFile(em, job, job->devmode, edt_job_set_devmode_file_name)
               ? TRUE
               : FALSE;
}

BOOL edt_job_formpage_file_detach(EDITMODULE* em, DWORD, EDTFORMDATA* form) {
    if (em == nullptr || form == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    return keepAsFile(em, nullptr, form->pageText, formTextName) &&
                   keepAsFile(em, nullptr, form->pageData, formDataName)
               ? TRUE
               : FALSE;
}

void edt_job_file_delete(EDITMODULE* em, EDTJOB* job) {
    if (em == nullptr || job == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    // A failed detach is logged but doesn't stop the closing: the storages are released in every
    // case, and those not yet detached take their files with them.
    if (keepsFiles(em) && !edt_job_file_detach(em, job)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    closeStorage(job->jobText);
    closeStorage(job->keptLines);
    closeStorage(job->devmode);
}

void edt_job_formpage_file_delete(EDITMODULE* em, EDTJOB*, EDTFORMDATA* form) {
    if (em == nullptr || form == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return;
    }
    // Same order as for a job part: detach first if the files are wanted, because closing the
    // storages settles their fate.
    if (keepsFiles(em) && !edt_job_formpage_file_detach(em, 0, form)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    }
    closeStorage(form->pageText);
    closeStorage(form->pageData);
}

BOOL edt_job_merge_end(EDITMODULE* em) {
    if (em == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    DWORD pages = static_cast<DWORD>(em->pageCount);
    // With only the first form page saved, the header has to say 1 even if the job counted more
    // pages, say 5.
    if (em->global != nullptr && on(em->global->SAVEFORMDATA) &&
        em->global->SAVEFORMPAGE == kSaveFormPagePage) {
        pages = 1;
    }
    putLe32(em->fileHeader + kPageCountOffset, pages);
    // The steps depend on their order: rewind, overwrite the whole header in place, detach so that
    // closing keeps the file, then move it to its final name. Any failure ends the chain and the
    // merge counts as not kept.
    const bool kept = em->mergeFileName[0] != '\0' && em->mergeFile != nullptr &&
                      VSTOR_SetPosition(em->mergeFile, 0, VSTOR_FROM_START) &&
                      VSTOR_Write(em->mergeFile, em->fileHeader, sizeof em->fileHeader) &&
                      VSTOR_DetachFile(em->mergeFile) == 1 && replaceWithWriteCopy(em);
    if (!kept) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_job_merge_end()\r\n");
        dropMergeFile(em);
        return FALSE;
    }
    dropMergeFile(em);
    // Reached only when the file was kept; a failed merge leaves RESETMETHODPARAM as it was.
    resetMethodParam(em);
    return TRUE;
}

BOOL edt_job_merge_abort(EDITMODULE* em) {
    if (em == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // Noted before the storage is closed, since dropMergeFile nulls the pointer. The result says
    // whether a file was open, and having none is not logged as an error.
    const BOOL open = em->mergeFile != nullptr ? TRUE : FALSE;
    dropMergeFile(em);
    return open;
}
