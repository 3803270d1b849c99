// The stream parser's accumulation and dispatch, and the handlers of the job's own items (job
// text and DEVMODE). A body is buffered as its bytes arrive, in a buffer that grows up to the
// length the header gives; the header alone never decides an allocation.
#include "driver/gr/mono/qivs/post/editmodule/iobj.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/iobj_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"

using namespace iobj;

namespace {

// An item whose header claims 2 GB but brings only a few body bytes costs one block of this size;
// shorter bodies get a buffer of exactly their length.
constexpr DWORD kFirstBodyBlock = 64 * 1024;
constexpr DWORD kCopyPiece = 40960;
// A body buffer up to this size is kept for the next item: the drawing data comes in items of
// up to about a megabyte, and growing a fresh buffer for each copied it again at every doubling.
constexpr DWORD kKeptBodyBytes = 4 * 1024 * 1024;

// Clears the capacity and count together with the pointer, so the next reserveBody starts from an
// empty buffer and copies nothing from the freed one.
void freeBody(EDITMODULE* em) {
    IOBJACC* acc = em->acc;
    edit_free(em, acc->body);
    acc->body = nullptr;
    acc->bodyCapacity = 0;
    acc->bodyCount = 0;
}

// The next item starts in the kept buffer; a larger one is given back.
void resetItem(EDITMODULE* em) {
    IOBJACC* acc = em->acc;
    // Tested on the capacity, not the item's length: a 5 MB buffer goes back to the heap, while
    // one of exactly 4 MB stays for the next item.
    if (acc->bodyCapacity > kKeptBodyBytes) {
        freeBody(em);
    }
    acc->bodyCount = 0;
    acc->headerCount = 0;
}

// Room for `more` further body bytes, growing by doubling up to the body's length.
bool reserveBody(EDITMODULE* em, DWORD length, DWORD more) {
    IOBJACC* acc = em->acc;
    // The sum cannot overflow: edt_iobj_spool passes at most the bytes still lacking, so `needed`
    // never exceeds `length`, which is below 2^31.
    const DWORD needed = acc->bodyCount + more;
    if (needed <= acc->bodyCapacity) {
        return true;
    }
    // A body of 200000 bytes arriving in one write gives 65536, then 131072, and then 200000,
    // because 131072 is more than half the length. Comparing with length / 2 before doubling caps
    // the buffer at the length and keeps the multiplication from overflowing.
    DWORD capacity = std::max(acc->bodyCapacity, std::min(length, kFirstBodyBlock));
    while (capacity < needed) {
        capacity = capacity > length / 2 ? length : capacity * 2;
    }
    // Not zeroed: the body is read only once every byte of its length has arrived.
    auto* grown = static_cast<BYTE*>(HeapAlloc(em->heap, 0, capacity));
    if (grown == nullptr) {
        return false;
    }
    // Body bytes from earlier writes move over before the old buffer is freed. If the allocation
    // above fails, the accumulator still holds its old buffer, and failSpool releases it.
    if (acc->bodyCount != 0) {
        memcpy(grown, acc->body, acc->bodyCount);
    }
    edit_free(em, acc->body);
    acc->body = grown;
    acc->bodyCapacity = capacity;
    return true;
}

// The stream file takes every complete item while QMFSave is set, and while the stream only
// passes through with SAVEICDC.
bool recordItem(EDITMODULE* em) {
    return edt_iobj_write_current(em, em->streamFile) == TRUE;
}

// Runs once per complete item. In pass-through the item's own handler is not called at all: it is
// recorded or just accepted. Otherwise recording comes before dispatch, and a failed write stops
// the item before its handler changes any job state.
bool handleItem(EDITMODULE* em) {
    if (passThrough(em)) {
        return !saveIcdc(em) || recordItem(em);
    }
    if (em->conf->QMFSave != 0 && !recordItem(em)) {
        return false;
    }
    return edt_iobj_check(em) == TRUE;
}

// The common way out once parsing has begun. It drops the half-read item and the stream file, sets
// the failed bit and returns the 0 that edt_iobj_spool hands to its caller.
DWORD failSpool(EDITMODULE* em, const char* reason) {
    POSTLOG_Exception("edt_iobj_spool", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_spool\r\n");
    if (em->streamFile != nullptr) {
        VSTOR_DeleteObj(em->streamFile);  // still marked: the file goes with it
        em->streamFile = nullptr;
    }
    freeBody(em);
    resetItem(em);
    em->status |= EDT_STATUS_FAILED;
    return 0;
}

// A count of 0 is refused like a missing job, so the return value 0 from edt_iobj_spool means
// failure alone. A negative status also blocks further data.
bool canSpool(const EDITMODULE* em, const BYTE* data, DWORD count) {
    return em->jobId != 0 && em->acc != nullptr && data != nullptr && count != 0 && em->status >= 0;
}

VSTOR* newMemory() {
    return VSTOR_CreateMemory(0, 1);
}

// Takes the pointer by reference and nulls it, so closing twice does nothing and appendBody can
// create the storage anew.
void closeStorage(VSTOR*& storage) {
    if (storage != nullptr) {
        VSTOR_DeleteObj(storage);
        storage = nullptr;
    }
}

// The storage is created on first use and later bodies go on its end, which lets a text be split
// over several items. An empty body succeeds and still leaves a storage behind.
bool appendBody(VSTOR*& storage, const BYTE* data, DWORD length) {
    if (storage == nullptr && (storage = newMemory()) == nullptr) {
        return false;
    }
    return length == 0 || VSTOR_Write(storage, data, length) != 0;
}

// Callers pass a null job while the part's storages are untouched. Once appending has begun they
// pass the job, and both storages are dropped so that no half-written text remains.
BOOL failJobText(EDITMODULE* em, EDTJOB* job, const char* reason) {
    POSTLOG_Exception("edt_iobj_job_iqijl", __FILE__, __LINE__, reason);
    edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_job_iqijl()");
    if (job != nullptr) {
        closeStorage(job->jobText);
        closeStorage(job->keptLines);
    }
    return FALSE;
}

}  // namespace

// Works as a state machine whose state lives in em->acc, so a call may stop at any byte and the
// next resumes there. With 8 header bytes and a 5-byte body, a first write of 10 bytes stores the
// header and 2 body bytes and returns 10; the next write supplies the other 3, the item is
// handled, and the loop goes on with whatever follows in the same write.
DWORD edt_iobj_spool(EDITMODULE* em, const BYTE* data, DWORD count) {
    if (!edit_is_valid(em)) {
        POSTLOG_Exception("edt_iobj_spool", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!canSpool(em, data, count)) {
        POSTLOG_Exception("edt_iobj_spool", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR, "edt_iobj_spool\r\n");
        return 0;
    }
    IOBJACC* acc = em->acc;
    DWORD used = 0;
    for (;;) {
        if (acc->headerCount < IOBJ_HEADER_SIZE) {
            const DWORD n = std::min<DWORD>(IOBJ_HEADER_SIZE - acc->headerCount, count - used);
            memcpy(acc->header + acc->headerCount, data + used, n);
            acc->headerCount += n;
            used += n;
            // The write ended inside the header. Its bytes are all taken, so the full count is
            // returned, though no item is complete yet.
            if (acc->headerCount < IOBJ_HEADER_SIZE) {
                return count;
            }
        }
        const DWORD length = headerLength(acc->header);
        // Checked as soon as the header is complete, before reserveBody uses the length in its
        // arithmetic.
        if (length > IOBJ_MAX_BODY_LENGTH) {
            return failSpool(em, POSTLOG_TRUE_EXCEPTION);
        }
        // An item with length 0 skips this block and is handled at once, even when its header was
        // the last thing in the write.
        if (acc->bodyCount < length) {
            // The header ended exactly with the write. Nothing is reserved until the first body
            // byte arrives.
            if (used == count) {
                return count;
            }
            const DWORD n = std::min(length - acc->bodyCount, count - used);
            if (!reserveBody(em, length, n)) {
                return failSpool(em, POSTLOG_NULL_EXCEPTION);
            }
            memcpy(acc->body + acc->bodyCount, data + used, n);
            acc->bodyCount += n;
            used += n;
            if (acc->bodyCount < length) {
                return count;
            }
        }
        // A failure returns 0 even if earlier items of the same write were already handled; the
        // bytes after the failing item are not looked at.
        if (!handleItem(em)) {
            return failSpool(em, POSTLOG_FALSE_EXCEPTION);
        }
        // From here the body buffer belongs to the next item, so a handler must have copied or
        // written whatever it needs later.
        resetItem(em);
        if (used == count) {
            return count;
        }
    }
}

BOOL edt_iobj_check(EDITMODULE* em) {
    const IOBJACC* acc = em->acc;
    // The handlers take the body as complete, so a partly filled accumulator is refused before
    // dispatch.
    if (acc->headerCount != IOBJ_HEADER_SIZE || acc->bodyCount != headerLength(acc->header)) {
        POSTLOG_Exception("edt_iobj_check", __FILE__, __LINE__, POSTLOG_TRUE_EXCEPTION);
        return FALSE;
    }
    switch (acc->header[0]) {
        case IOBJ_PAGE_START:
            return edt_iobj_page_start(em);
        case IOBJ_PAGE_END:
            return edt_iobj_page_end(em);
        case IOBJ_JOB_TEXT_ALT:
        case IOBJ_JOB_TEXT:
            return edt_iobj_job_iqijl(em);
        case IOBJ_PAGE_TEXT:
            return edt_iobj_page_iqijl(em);
        case IOBJ_DRAWING_DATA:
            return edt_iobj_icdc(em);
        case IOBJ_DEVMODE:
            return edt_iobj_devmode(em);
        // An unknown type is an error, not something to skip: the FALSE travels through handleItem
        // and fails the job.
        default:
            POSTLOG_Exception("edt_iobj_check", __FILE__, __LINE__, "tag.value.ID");
            return FALSE;
    }
}

// Opens a new job part when the text is the first item or comes after a page end; after another
// job text or a DEVMODE it adds to the current part. Two job texts in a row thus make one part
// with both bodies joined in order.
BOOL edt_iobj_job_iqijl(EDITMODULE* em) {
    // A tick of 0 stands for not started, so later job parts keep the first part's start time.
    if (timeLog(em) && em->jobStartTick == 0) {
        em->jobStartTick = GetTickCount();
        edit_errlog(em, EDT_LOG_TIME, "[TIME] *****   job_start   ****");
    }
    if (!follows(em, {0, IOBJ_PAGE_END, IOBJ_JOB_TEXT, IOBJ_DEVMODE})) {
        return failJobText(em, nullptr, POSTLOG_FALSE_EXCEPTION);
    }
    if (follows(em, {0, IOBJ_PAGE_END})) {
        if (em->jobCount >= IOBJ_MAX_JOB_PARTS) {
            return failJobText(em, nullptr, POSTLOG_TRUE_EXCEPTION);
        }
        EDTJOB* job = edt_job_add_job(em);
        if (job == nullptr) {
            return failJobText(em, nullptr, POSTLOG_NULL_EXCEPTION);
        }
        em->currJob = job;
    }
    EDTJOB* job = em->currJob;
    if (job == nullptr) {
        return failJobText(em, nullptr, POSTLOG_NULL_EXCEPTION);
    }
    if (!appendBody(job->jobText, body(em), bodyLength(em))) {
        return failJobText(em, job, POSTLOG_FALSE_EXCEPTION);
    }
    // Made empty here, since PJL_ReadJobIQIJL is given it along with the job text when the first
    // page text arrives.
    if (job->keptLines == nullptr && (job->keptLines = newMemory()) == nullptr) {
        return failJobText(em, job, POSTLOG_NULL_EXCEPTION);
    }
    accept(em);
    return TRUE;
}

BOOL edt_iobj_devmode(EDITMODULE* em) {
    if (!follows(em, {IOBJ_JOB_TEXT}) || em->currJob == nullptr) {
        POSTLOG_Exception("edt_iobj_devmode", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        edit_errlog(em, EDT_LOG_ERROR,
                    "edt_iobj_devmode(): invalid sequence(IOBJDEVMODEIQIJL)\r\n");
        return FALSE;
    }
    EDTJOB* job = em->currJob;
    // Unlike job text, a DEVMODE replaces the previous one: after job text, DEVMODE, job text,
    // DEVMODE, only the last body is kept.
    closeStorage(job->devmode);
    if (!appendBody(job->devmode, body(em), bodyLength(em))) {
        POSTLOG_Exception("edt_iobj_devmode", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        closeStorage(job->devmode);
        return FALSE;
    }
    accept(em);
    return TRUE;
}

BOOL edt_iobj_write_current(EDITMODULE* em, VSTOR* file) {
    const IOBJACC* acc = em->acc;
    if (file == nullptr || VSTOR_Write(file, acc->header, IOBJ_HEADER_SIZE) == 0) {
        return FALSE;
    }
    return acc->bodyCount == 0 || VSTOR_Write(file, acc->body, acc->bodyCount) != 0;
}

BOOL edt_iobj_write_item(VSTOR* file, BYTE type, const BYTE* data, DWORD length) {
    // The length goes out lowest byte first whatever the machine's byte order: 0x00012345 is
    // written as 45 23 01 00 after the type and three zero bytes.
    const BYTE header[IOBJ_HEADER_SIZE] = {type,
                                           0,
                                           0,
                                           0,
                                           static_cast<BYTE>(length),
                                           static_cast<BYTE>(length >> 8),
                                           static_cast<BYTE>(length >> 16),
                                           static_cast<BYTE>(length >> 24)};
    if (file == nullptr || VSTOR_Write(file, header, sizeof header) == 0) {
        return FALSE;
    }
    return length == 0 || VSTOR_Write(file, data, length) != 0;
}

BOOL edt_iobj_write_storage_item(VSTOR* file, BYTE type, VSTOR* source) {
    if (file == nullptr || source == nullptr) {
        return FALSE;
    }
    const DWORD size = VSTOR_GetDataSize(source);
    const BYTE header[IOBJ_HEADER_SIZE] = {type,
                                           0,
                                           0,
                                           0,
                                           static_cast<BYTE>(size),
                                           static_cast<BYTE>(size >> 8),
                                           static_cast<BYTE>(size >> 16),
                                           static_cast<BYTE>(size >> 24)};
    // The source must be rewound, as appending or reading may have left its position elsewhere and
    // the copy has to start at its first byte.
    if (!VSTOR_Write(file, header, sizeof header) ||
        !VSTOR_SetPosition(source, 0, VSTOR_FROM_START)) {
        return FALSE;
    }
    BYTE piece[kCopyPiece];
    for (DWORD done = 0; done < size;) {
        // A source of 100000 bytes is copied as 40960, 40960 and 18080. An empty one skips the
        // loop and leaves just a header with length 0.
        const DWORD n = std::min(kCopyPiece, size - done);
        if (!VSTOR_Read(source, piece, n) || !VSTOR_Write(file, piece, n)) {
            return FALSE;
        }
        done += n;
    }
    return TRUE;
}
