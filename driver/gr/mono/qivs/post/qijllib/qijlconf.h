// The checks that complete the job-language records after a text was read, and the lookup of
// what only the host knows about a job.
#pragma once

#include <windows.h>

struct PJLPARSER;
struct GLOBALQIJL;
struct QIJLDATA;

// Every job read, after parsing: the job selection must name paper and resolutions. 0 or -1.
int chkQijlJobInfo(PJLPARSER* parser);
// The first job read of a reader, on the caller's GLOBALQIJL. 0 or -1.
int chkGlobalQijlJobParam(PJLPARSER* parser, GLOBALQIJL* global);
// Every job read, on the job record and the working QIJLDATA. 0 or -1.
int chkQijlJobParam(HANDLE printer, PJLPARSER* parser);
// Every page read. 0 or -1.
int chkQijlPageParam(PJLPARSER* parser);
// Carries the page captions a page text left out over from the pages before.
void mergePageCaptions(PJLPARSER* parser);
// 1 when two job settings records print alike; 0 when they differ or one is null.
int QIJLDATA_IsEqual(const QIJLDATA* a, const QIJLDATA* b);

// Fills the track ID, host name, login name and address of the working GLOBALQIJL; always 0.
int getQIVSJobInfo(PJLPARSER* parser);
// The printer's TrackIDUse driver data (0 switches track IDs off); 1 when the key or the value
// is missing, the name does not fit the key, or memory runs out.
DWORD pjl_chk_trackiduse(PJLPARSER* parser, const char* printerName);
// The track-ID library named by TrackID_DllName (gr_scope) beside the module, loaded; null
// when the reader has no module or the library does not load. The caller frees it.
HMODULE LoadTrackID(PJLPARSER* parser);
