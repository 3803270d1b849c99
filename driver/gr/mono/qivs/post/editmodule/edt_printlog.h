// The print log: one record per job, handed to the maker's print-log library qdrvlg64.dll.
// The record is filled from the job settings at the first printed page (log start), the
// printed sheets are counted by paper size while the job prints, and the totals are added and
// the record written at the post-processor job end (log end). Every failure only loses the
// record; printing goes on.
#pragma once

#include <PrintLogLibrary.h>
#include <windows.h>

struct EDITMODULE;

// The print-log block (from the object's private heap, zeroed), held by the object from the
// log start to the log end. Texts of the record come from the private heap too.
struct EDTPRINTLOG {
    HMODULE library;
    QDRVLOGRECORD record;
    QDrvLogInitializeInfoProc initializeInfo;
    QDrvLogFormatRecordProc formatRecord;
    QDrvLogWriteRecordProc writeRecord;
};

// Record generations remembered in GLOBALQIJL printLogGeneration.
constexpr BYTE EDT_LOG_GENERATION_NEW = 9;
constexpr BYTE EDT_LOG_GENERATION_OLD = 2;

// The log start: loads the library, initialises the record and fills the log-start fields.
// FALSE (and no log) when any step fails.
BOOL logInit(EDITMODULE* em);
// The log-start fields of the record.
BOOL fillLog1(EDITMODULE* em, EDTPRINTLOG* log);
// Counts one printed paper side: its colour bits, and one sheet of the paper size of the first
// page on em->currPaper, the paper being printed (a duplex sheet counts once). FALSE without a
// running log.
BOOL fillLog2(EDITMODULE* em);
// The log-end fields: first page's paper name, page count, the counters multiplied by copies
// and poster sheets, and their total.
BOOL fillLog3(EDITMODULE* em, EDTPRINTLOG* log);
// The record and information versions the library formats, and the formatted size.
BOOL GetLogAttribute(EDITMODULE* em, EDTPRINTLOG* log, DWORD* recordVersion, DWORD* infoVersion,
                     DWORD* size);
// The log end: writes the record, then frees the block in every case. FALSE when no record
// was written.
BOOL logEnd(EDITMODULE* em);
// Drops a running log without writing it (an aborted job writes no record).
void logDiscard(EDITMODULE* em);
// Frees every text of the record.
void FreeRLOG(EDITMODULE* em, QDRVLOGRECORD* record);
