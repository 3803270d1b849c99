// The job header writer: the QIJL lines that precede a job and a page on the printer. Every
// value written is a record field; texts lose their control characters, so that no value can
// start a line of its own.
#pragma once

#include <cstddef>

struct GLOBALQIJL;
struct QIJLDATA;
struct PAGEQIJL;
struct VSTOR;

// Empties the storage and writes the job's lines into it; with a previous job's settings only
// the lines that differ. 0, or -1 when the storage is null or cannot be emptied.
int PJL_WriteJobQIJL(VSTOR* storage, GLOBALQIJL* global, QIJLDATA* previous, QIJLDATA* current,
                     PAGEQIJL* page);
// Empties the storage and writes the page's block; with a previous page only what changed.
// 0 or -1 as above.
int PJL_WritePageQIJL(VSTOR* storage, PAGEQIJL* previous, PAGEQIJL* current, GLOBALQIJL* global);

// Copies the printable characters (tab and 0x20 and above, double-byte characters whole) into
// at most size - 1 bytes and a NUL. 0 for a null source, else 1.
int pjl_copy_printable(char* destination, size_t size, const char* source);
// Copies at most n bytes of whole characters and a NUL. 0 when either string is null, else 1.
int pjl_copy_string(char* destination, size_t n, const char* source);
