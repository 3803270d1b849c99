// The job-language records the job-language reader fills and the post-processor, the edit
// module and the watermark library read: GLOBALQIJL (job-global), QIJLDATA (the settings of a
// job part) and PAGEQIJL (a page). Enumerated variables hold the 8-bit code of their keyword;
// strings are NUL-terminated in fixed buffers whose width includes the NUL.
//
// Only the fields the post-processor core reads are declared so far; the reader's own fields
// join them here in their places.
#pragma once

#include <cstdint>

#include <windows.h>

// Codes of the variables the post-processor tests.
constexpr BYTE QIJL_ON = 1;
constexpr BYTE QIJL_OFF = 2;
constexpr BYTE QIVSMODE_MODE1 = 1;
constexpr BYTE QIVSMODE_MODE3 = 3;
constexpr BYTE CDCCOORD_2BYTE = 2;
constexpr BYTE CDCCOORD_4BYTE = 4;
constexpr BYTE IMGCOMPMODE_OFF = 1;
constexpr BYTE IMGCOMPMODE_MWACS = 2;
constexpr BYTE SCANLINERULE_PS = 2;
constexpr BYTE DRAWBRUSHMETHOD_MODE1 = 2;
constexpr BYTE EMUCHANGEAFTER_NONE = 1;

// The option flags decoded from OTHER, in decoding order: byte 0 bits 7, 6, 5, 0, 1, 2,
// byte 1 bits 1, 0, byte 2 bit 7, the byte-2 number, byte 7 bits 7 and 5. Each flag is 1 (set)
// or 2.
constexpr int QIJL_OTHER_FLAGS = 12;
// The device capability flag that, with IMGCOMPMODE not OFF, selects the paint-byte modifiers
// of the command writers: byte 0 bit 1.
constexpr int QIJL_OTHER_MODIFIER = 4;

struct GLOBALQIJL {
    BYTE QIVSMODE;
    BYTE CDCCOORD;
    BYTE IMGCOMPMODE;
    char JOBNAME[260];
    char job_command_name[82];  // the name on the "@PJL JOB NAME" line, printable, at most 80
    char HOSTPRINTERNAME[520];
    char QIVSDRIVERNAME[260];
    BYTE REMOTEPRINT;
    char TELNO[260];
    char TELLINE[260];
    char QIVSVER[18];
    char USERID[15];
    char USERCODE[10];
    char TRACKID[22];
    char host_computer_name[66];  // HOSTNAME
    char host_login_name[22];     // HOSTLOGINNAME
    char HOSTPORTNAME[514];
    char HOSTCHARSET[66];
    char DATE[66];
    char TIME[66];
    BYTE EMUCHANGEAFTER;
    char emulation_switch[16];  // sent after the job when EMUCHANGEAFTER is not NONE
    BYTE other_flags[QIJL_OTHER_FLAGS];
    int32_t bandsize;
    int32_t band_limit;
    int32_t work_size;
    int32_t workmemsize;
    BYTE SCANLINERULE;
    BYTE DRAWPRIMITIVELINE;
    BYTE DRAWLINEBLACK;
    BYTE DRAWFILLBLACK;
    BYTE DRAWBRUSHMETHOD;
    BYTE BRUSHMAGNIFICATION;
    BYTE FORMJOB;
    DWORD CDCBITBLTVER;
    BYTE CHARCOMPRESSIONENABLE;
    BYTE ENHANCEBOLDENABLE;
    BYTE CHARPROCESSSPEC;
};

struct QIJLDATA {
    BYTE CHARCOMPRESSION;
    char DITHERFILE[260];
};

struct PAGEQIJL;
