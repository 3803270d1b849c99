// The job header writer: the job's "@PJL SET" lines.
#pragma once

struct GLOBALQIJL;
struct QIJLDATA;
struct PAGEQIJL;
struct VSTOR;

// Empties the storage and writes the job's lines into it; with a previous job's settings only
// the lines that differ. 0, or -1 on failure.
int PJL_WriteJobQIJL(VSTOR* storage, GLOBALQIJL* global, QIJLDATA* previous, QIJLDATA* current,
                     PAGEQIJL* page);
