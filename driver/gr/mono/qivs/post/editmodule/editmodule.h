// EDITMODULE, the edit-module object: the state of one document in QIVSed. It lives in a private
// heap of its own together with everything it owns (configuration, options block, job settings,
// job parts, pages, papers, storages); destroying the heap frees all of it. One object serves one
// document on one thread at a time and takes no lock of its own.
//
// Every edit_ function refuses an object that is null, EDITMODULE_INVALID or not tagged.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

struct VSTOR;
struct PJLPARSER;
struct DRIVERCTX;
struct EDTCONF;   // the configuration record
struct EDTJOB;    // a job-part node
struct EDTPAGE;   // a page node
struct EDTPAPER;  // a paper record
struct EDTFORMDATA;
struct EDTPRINTLOG;

// 'QIVS' as one multi-character constant: 'Q' in the most significant byte.
constexpr DWORD EDITMODULE_TAG = 0x51495653u;
// The all-ones pointer value of a failed enable.
#define EDITMODULE_INVALID (reinterpret_cast<EDITMODULE*>(~static_cast<uintptr_t>(0)))

// Binding modes of the output procedures.
constexpr DWORD EDT_BIND_CLIENT = 0;   // the spooler client's WritePrinter and GetPrinterA
constexpr DWORD EDT_BIND_SPOOLSS = 1;  // WritePrinter and GetPrinterW of spoolss.dll

// Status bits.
constexpr LONG EDT_STATUS_JOB_STARTED = 0x1;  // the post-processor job of the current part runs
constexpr LONG EDT_STATUS_PAGE_OPEN = 0x2;    // a post-processor page is open
constexpr LONG EDT_STATUS_NUP_WAITING = 0x4;  // a stored n-up paper is partly filled, not printed
constexpr LONG EDT_STATUS_FAILED = static_cast<LONG>(0x80000000u);  // the stream failed

// Kinds of the edit module's error log.
constexpr int EDT_LOG_INFO = 1;
constexpr int EDT_LOG_WARNING = 2;
constexpr int EDT_LOG_ERROR = 4;
constexpr int EDT_LOG_TRACE = 8;
constexpr int EDT_LOG_TIME = 16;

// Page description language kinds of the printer's PDL value.
constexpr DWORD EDT_PDL_NONE = 0;
constexpr DWORD EDT_PDL_QIVS = 1;
constexpr DWORD EDT_PDL_ZUPL = 2;

// Size of the merge and form files' header.
constexpr size_t EDT_FILE_HEADER_SIZE = 456;

// The options block: the option file's record, the post-processor's options (output procedure,
// module handle, lock, overflow base path, memory share; the post-processor reads this part)
// and the page description language kind.
struct EDTOPTION {
    OPTIONQIJL option;  // option.logSwitch is the time-log switch
    OPTIONDATA post;
    DWORD pdlKind;
};

// The stream accumulator of one running job.
constexpr size_t IOBJ_HEADER_SIZE = 8;
struct IOBJACC {
    BYTE lastHeader[IOBJ_HEADER_SIZE];  // of the last accepted item; all zero before the first
    BYTE header[IOBJ_HEADER_SIZE];      // of the item being read
    DWORD headerCount;                  // header bytes received, 0 to 8
    BYTE* body;                         // private-heap buffer of the body bytes received so far
    DWORD bodyCapacity;                 // bytes allocated for body
    DWORD bodyCount;                    // body bytes received
};

struct EDITMODULE {
    DWORD tag;
    LONG status;
    DRIVERCTX* post;
    PJLPARSER* parser;
    HANDLE printer;
    DWORD jobId;  // 0 while no job runs
    LONG pagesPerSheet;
    LONG sheetOrder;
    LONG posterCount;
    LONG repeatCount;
    LONG jobCount;
    LONG paperCount;
    LONG pageCount;
    LONG papersPrinted;
    LONG storeMode;  // pages are stored and printed at the job end
    LONG storeData;  // the current page's drawing data go to its data file
    EDTOPTION* options;
    GLOBALQIJL* global;
    EDTCONF* conf;
    IOBJACC* acc;
    EDTJOB* firstJob;
    EDTJOB* lastJob;
    EDTJOB* currJob;
    EDTPAPER* firstPaper;
    EDTPAPER* lastPaper;
    EDTPAPER* currPaper;
    EDTPAGE* firstPage;
    EDTPAGE* lastPage;
    EDTPAGE* currPage;
    EDTFORMDATA* formData;
    PAGEQIJL firstPageQijl;
    char mergeFileName[MAX_PATH];
    VSTOR* mergeFile;
    char streamFileName[MAX_PATH];
    VSTOR* streamFile;
    BYTE fileHeader[EDT_FILE_HEADER_SIZE];
    void* optimizeState;  // OPTIMIZESTATE of the image optimiser, made by it
    EDTPRINTLOG* printLog;
    HANDLE heap;
    DWORD jobStartTick;
    DWORD pageStartTick;
    SYSTEMTIME jobStartTime;
    LONG previewPages;
};

// True for an object the edit_ functions accept.
bool edit_is_valid(const EDITMODULE* em);

// Object and job control; BOOL results are TRUE or FALSE.
EDITMODULE* edit_enable(HANDLE printer, DWORD mode);
BOOL edit_disable(EDITMODULE* em);
BOOL edit_job_start(EDITMODULE* em, DWORD jobId);
BOOL edit_job_end(EDITMODULE* em);
BOOL edit_job_abort(EDITMODULE* em);
// The byte count when every byte was taken, else 0.
DWORD edit_write(EDITMODULE* em, const BYTE* data, DWORD count);

// Reads the option file (or the defaults) into options, and the time-log switch.
void edit_set_option(PJLPARSER* parser, EDTOPTION* options, const char* path);
// Spool-folder housekeeping and the job's stream file.
BOOL edit_save_icdc(EDITMODULE* em, DWORD jobId);

// The edit module's error log: kinds 1 and 8 are dropped, 16 only with the time-log switch;
// warnings and errors carry their mark after the text. Written only with debug-log flag 4.
void edit_errlog(EDITMODULE* em, int kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Heap helpers of the object's private heap: zeroed blocks, and their release.
void* edit_alloc(EDITMODULE* em, size_t size);
void edit_free(EDITMODULE* em, void* block);

// Module-wide state, set at process attach.
HINSTANCE edit_module_handle();
// The module-wide lock, a CriticalSectionLock.
void* edit_module_lock();
void edit_module_attach(HINSTANCE module);
void edit_module_detach();
