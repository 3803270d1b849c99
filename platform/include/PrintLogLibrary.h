// The maker's print-log library as its callers see it: three exports, bound by name, each
// answering 0 on success, and the job record the caller fills for them.
#pragma once

#include <cstddef>

#include <windows.h>

// The job record (752 bytes). Texts are NUL-terminated ANSI strings owned by the caller; a
// null text is an absent value. Fields the caller does not set stay zero.
struct QDRVLOGRECORD {
    DWORD attributeMask1;
    DWORD attributeMask2;
    DWORD attributeMask3;
    SYSTEMTIME jobTime;  // day of week and milliseconds are 0
    DWORD reserved28;
    char* hostName;
    BYTE reserved40[152];
    char* loginName;
    char* driverFileName;
    char* printerName;
    char* driverName;
    char* portName;
    char* jobName;
    char* paperName;  // of the job's first page
    DWORD pages;
    DWORD copies;
    DWORD totalSheets;
    DWORD sheets1[32];  // sheets by paper size, table 1
    DWORD duplex;
    DWORD nup;
    DWORD staple;
    DWORD slipSheet;
    DWORD economy;
    DWORD colorBits;
    DWORD reserved412;
    char* userId;
    char* userCode;
    DWORD tray;
    DWORD media1;
    char* trackId;
    DWORD jobKind;
    DWORD jobBinder;
    DWORD remote;
    DWORD reserved460;
    char* telNo;
    BYTE reserved472[8];
    char* aplName;
    DWORD poster;
    DWORD booklet;
    DWORD language;
    DWORD attributeMask4;  // the newer record generation only
    DWORD sheets2[32];     // sheets by paper size, table 2
    DWORD media2;
    DWORD nupKind;
    char* authenticationUserName;
    DWORD perfectBind;
    DWORD ringBind;
    BYTE reserved656[96];
};
static_assert(sizeof(QDRVLOGRECORD) == 752, "QDRVLOGRECORD");
static_assert(offsetof(QDRVLOGRECORD, jobTime) == 12, "jobTime");
static_assert(offsetof(QDRVLOGRECORD, hostName) == 32, "hostName");
static_assert(offsetof(QDRVLOGRECORD, loginName) == 192, "loginName");
static_assert(offsetof(QDRVLOGRECORD, jobName) == 232, "jobName");
static_assert(offsetof(QDRVLOGRECORD, paperName) == 240, "paperName");
static_assert(offsetof(QDRVLOGRECORD, pages) == 248, "pages");
static_assert(offsetof(QDRVLOGRECORD, totalSheets) == 256, "totalSheets");
static_assert(offsetof(QDRVLOGRECORD, sheets1) == 260, "sheets1");
static_assert(offsetof(QDRVLOGRECORD, duplex) == 388, "duplex");
static_assert(offsetof(QDRVLOGRECORD, colorBits) == 408, "colorBits");
static_assert(offsetof(QDRVLOGRECORD, userId) == 416, "userId");
static_assert(offsetof(QDRVLOGRECORD, tray) == 432, "tray");
static_assert(offsetof(QDRVLOGRECORD, trackId) == 440, "trackId");
static_assert(offsetof(QDRVLOGRECORD, jobKind) == 448, "jobKind");
static_assert(offsetof(QDRVLOGRECORD, telNo) == 464, "telNo");
static_assert(offsetof(QDRVLOGRECORD, aplName) == 480, "aplName");
static_assert(offsetof(QDRVLOGRECORD, attributeMask4) == 500, "attributeMask4");
static_assert(offsetof(QDRVLOGRECORD, sheets2) == 504, "sheets2");
static_assert(offsetof(QDRVLOGRECORD, media2) == 632, "media2");
static_assert(offsetof(QDRVLOGRECORD, authenticationUserName) == 640, "authenticationUserName");
static_assert(offsetof(QDRVLOGRECORD, ringBind) == 652, "ringBind");

// QDrvLogInitializeInfo(information version, record, 4): 0 when the record was initialised for
// that information version.
typedef LONG (*QDrvLogInitializeInfoProc)(DWORD infoVersion, QDRVLOGRECORD* record, DWORD flags);
// QDrvLogFormatRecord: with a null buffer only the size needed goes to *outSize; otherwise the
// formatted record is written when it fits.
typedef LONG (*QDrvLogFormatRecordProc)(DWORD recordVersion, DWORD infoVersion,
                                        const QDRVLOGRECORD* record, BYTE* buffer, DWORD size,
                                        DWORD* outSize);
// QDrvLogWriteRecord(log folder in the OEM code page, log file name, largest file size, record
// version, formatted record, 0): appends the record to the log file.
typedef LONG (*QDrvLogWriteRecordProc)(const char* folder, const char* fileName, DWORD maxSize,
                                       DWORD recordVersion, const BYTE* buffer, DWORD reserved);
