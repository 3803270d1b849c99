// The print log's start and end: the library bound for the job, the record's generation, the
// log folder from the registry, and the record formatted and written at the job end.
#include "driver/gr/mono/qivs/post/editmodule/edt_printlog.h"

#include <cstdio>
#include <cstring>

#include "common/foundation/ProcCast.h"
#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Keeps one print log per job in em->printLog. logInit loads the library, lets it choose the
// record generation and fills the first fields; logEnd adds the last fields, has the record
// formatted and written, and releases everything. The generation stored in em->global at the start
// decides which versions GetLogAttribute asks for at the end, so logInit must have succeeded
// first. logDiscard ends a log without writing it.
constexpr char kLibraryName[] = "qdrvlg64.dll";
constexpr char kLogKey[] = "SOFTWARE\\VELMO\\PrintLog";
constexpr char kDefaultFolder[] = "\\temp\\PrintLog";
constexpr DWORD kDefaultMaxSize = 64;
constexpr DWORD kInitializeFlags = 4;
constexpr DWORD kNewInfoVersion = 3;
constexpr DWORD kOldInfoVersion = 2;
constexpr DWORD kNewMasks[4] = {0xFFFFFFFFu, 0xFFu, 0xFFFFFFFFu, 0x1FFFFFFFu};
constexpr DWORD kOldMasks[3] = {0xFFFFFFFFu, 0x1u, 0x3FFFFFFu};
// Tried in this order, so the highest version the library accepts is the one written.
constexpr DWORD kNewRecordVersions[] = {9, 8, 7, 6, 4, 3};
constexpr DWORD kOldRecordVersion = 2;

// Unloads the library and frees the block and its texts.
void freeLog(EDITMODULE* em) {
    EDTPRINTLOG* log = em->printLog;
    if (log == nullptr) {
        return;
    }
    // The record lies inside the block, so its texts must be freed before the block is.
    FreeRLOG(em, &log->record);
    if (log->library != nullptr) {
        FreeLibrary(log->library);
    }
    edit_free(em, log);
    // Cleared so that a later logEnd finds no log and returns FALSE, and a second release does
    // nothing.
    em->printLog = nullptr;
}

bool bindLibrary(EDTPRINTLOG* log) {
    log->library = LoadLibraryA(kLibraryName);
    // On failure nothing is undone here: logInit calls freeLog, which also unloads a library that
    // lacks one of the three functions.
    if (log->library == nullptr) {
        return false;
    }
    log->initializeInfo =
        procCast<QDrvLogInitializeInfoProc>(GetProcAddress(log->library, "QDrvLogInitializeInfo"));
    log->formatRecord =
        procCast<QDrvLogFormatRecordProc>(GetProcAddress(log->library, "QDrvLogFormatRecord"));
    log->writeRecord =
        procCast<QDrvLogWriteRecordProc>(GetProcAddress(log->library, "QDrvLogWriteRecord"));
    return log->initializeInfo != nullptr && log->formatRecord != nullptr &&
           log->writeRecord != nullptr;
}

// Step 2 of the log start: the newer generation when the library takes information version 3,
// else the older one.
bool chooseGeneration(EDITMODULE* em, EDTPRINTLOG* log) {
    QDRVLOGRECORD* r = &log->record;
    // The library reports success as 0. A refusal of version 3 is not logged, since the older
    // version is still to be tried.
    if (log->initializeInfo(kNewInfoVersion, r, kInitializeFlags) == 0) {
        r->attributeMask1 = kNewMasks[0];
        r->attributeMask2 = kNewMasks[1];
        r->attributeMask3 = kNewMasks[2];
        r->attributeMask4 = kNewMasks[3];
        em->global->printLogGeneration = EDT_LOG_GENERATION_NEW;
        return true;
    }
    const LONG result = log->initializeInfo(kOldInfoVersion, r, kInitializeFlags);
    if (result != 0) {
        POSTLOG_ErrorCode("logInit", __FILE__, __LINE__, static_cast<unsigned>(result));
        return false;
    }
    // The older generation has three masks; attributeMask4 is not set on this path.
    r->attributeMask1 = kOldMasks[0];
    r->attributeMask2 = kOldMasks[1];
    r->attributeMask3 = kOldMasks[2];
    em->global->printLogGeneration = EDT_LOG_GENERATION_OLD;
    return true;
}

// The log folder (OEM code page) and the largest file size, from the registry or their
// defaults.
void readLogPlace(char (&folder)[MAX_PATH], DWORD* maxSize) {
    folder[0] = '\0';
    *maxSize = kDefaultMaxSize;
    HKEY key = nullptr;
    bool haveFolder = false;
    // The call creates the key if it does not exist, so a first run can end up with an empty key
    // and both defaults.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLogKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        DWORD type = 0;
        // One byte is held back because a registry string may be stored without its terminator;
        // the terminator is then written at the returned size.
        DWORD size = sizeof folder - 1;
        haveFolder = RegQueryValueExA(key, "LogFileDirectory", nullptr, &type,
                                      reinterpret_cast<BYTE*>(folder), &size) == ERROR_SUCCESS &&
                     type == REG_SZ;
        folder[haveFolder ? size : 0] = '\0';
        // Read into a local variable, so a value of the wrong type leaves the default size in
        // place.
        DWORD value = 0;
        size = sizeof value;
        if (RegQueryValueExA(key, "MaxLogFileSize", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD) {
            *maxSize = value;
        }
        RegCloseKey(key);
    }
    // An empty folder value counts as missing. With Windows in C:\Windows the default is
    // C:\Windows\temp\PrintLog.
    if (!haveFolder || folder[0] == '\0') {
        char windows[MAX_PATH] = "";
        GetWindowsDirectoryA(windows, sizeof windows);
        std::snprintf(folder, sizeof folder, "%s%s", windows, kDefaultFolder);
    }
    // The ANSI form of this function may convert a string in place.
    CharToOemA(folder, folder);
}

// The log file is a name inside the log folder: no folder part, device or stream of its own.
bool isPlainFileName(const char* name) {
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        // Without the cast, accented letters could be negative where char is signed and would be
        // refused as control characters. "job.log" passes, while "..\job.log" fails at the
        // backslash and "C:job" at the colon.
        if (static_cast<unsigned char>(*c) < 0x20 || std::strchr("\\/:*?\"<>|", *c) != nullptr) {
            return false;
        }
    }
    return true;
}

// Steps 3 to 5 of the log end.
bool writeRecord(EDITMODULE* em, EDTPRINTLOG* log) {
    char folder[MAX_PATH];
    DWORD maxSize = 0;
    readLogPlace(folder, &maxSize);
    DWORD recordVersion = 0;
    DWORD infoVersion = 0;
    DWORD size = 0;
    // This asks for the size alone; the versions it returns must be passed unchanged to the
    // formatting call, as the buffer is measured for them.
    if (!GetLogAttribute(em, log, &recordVersion, &infoVersion, &size) || size == 0) {
        return false;
    }
    auto* buffer = static_cast<BYTE*>(edit_alloc(em, size));
    if (buffer == nullptr) {
        POSTLOG_Exception("logEnd", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    DWORD formatted = 0;
    LONG result =
        log->formatRecord(recordVersion, infoVersion, &log->record, buffer, size, &formatted);
    // The record is written only after it was formatted; otherwise the formatting error is kept
    // for the log entry below.
    if (result == 0) {
        result =
            log->writeRecord(folder, em->global->LOGFILENAME, maxSize, recordVersion, buffer, 0);
    }
    // Freed before the result is looked at, so success and failure both release the buffer.
    edit_free(em, buffer);
    if (result != 0) {
        POSTLOG_ErrorCode("logEnd", __FILE__, __LINE__, static_cast<unsigned>(result));
        return false;
    }
    return true;
}

}  // namespace

BOOL logInit(EDITMODULE* em) {
    if (em == nullptr || em->global == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    // A log left from an earlier start is dropped before its pointer is replaced.
    freeLog(em);
    em->printLog = static_cast<EDTPRINTLOG*>(edit_alloc(em, sizeof(EDTPRINTLOG)));
    // The block is already in em->printLog while the library is bound, so freeLog can clear up a
    // half-finished start.
    if (em->printLog == nullptr || !bindLibrary(em->printLog)) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        freeLog(em);
        return FALSE;
    }
    // The generation is settled, and stored in em->global, before fillLog1 runs.
    if (!chooseGeneration(em, em->printLog) || !fillLog1(em, em->printLog)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        freeLog(em);
        return FALSE;
    }
    return TRUE;
}

BOOL GetLogAttribute(EDITMODULE* em, EDTPRINTLOG* log, DWORD* recordVersion, DWORD* infoVersion,
                     DWORD* size) {
    if (em == nullptr || em->global == nullptr || log == nullptr || recordVersion == nullptr ||
        infoVersion == nullptr || size == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    LONG result = 0;
    if (em->global->printLogGeneration == EDT_LOG_GENERATION_NEW) {
        for (DWORD version : kNewRecordVersions) {
            // A null buffer of length 0 makes this a trial: nothing is formatted, and the needed
            // size comes back in size.
            result = log->formatRecord(version, kNewInfoVersion, &log->record, nullptr, 0, size);
            if (result == 0) {
                *recordVersion = version;
                *infoVersion = kNewInfoVersion;
                return TRUE;
            }
        }
    } else {
        result =
            log->formatRecord(kOldRecordVersion, kOldInfoVersion, &log->record, nullptr, 0, size);
        if (result == 0) {
            *recordVersion = kOldRecordVersion;
            *infoVersion = kOldInfoVersion;
            return TRUE;
        }
    }
    // After the newer generation's loop this is the code of the last version tried, 3.
    POSTLOG_ERRORCODE(static_cast<unsigned>(result));
    return FALSE;
}

BOOL logEnd(EDITMODULE* em) {
    if (em == nullptr || em->global == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return FALSE;
    }
    EDTPRINTLOG* log = em->printLog;
    if (log == nullptr) {
        return FALSE;  // no log was started for this job
    }
    bool written = false;
    // The checks form one chain without early returns, so the log is released below whichever of
    // them fails.
    if (!fillLog3(em, log)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    } else if (em->global->LOGFILENAME[0] == '\0') {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    } else if (!isPlainFileName(em->global->LOGFILENAME)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
    } else {
        written = writeRecord(em, log);
    }
    freeLog(em);
    return written ? TRUE : FALSE;
}

// With no log started, freeLog returns at once, so this may be called at any time.
void logDiscard(EDITMODULE* em) {
    if (em != nullptr) {
        freeLog(em);
    }
}
