// Job parts of a job and their spool files: the job-part node, the start and end of the
// post-processor job, and the end and abort of a merge or form file.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct QIJLDATA;
struct VSTOR;
struct EDTFORMDATA;

// A job-part node (from the object's private heap, zeroed).
struct EDTJOB {
    LONG number;
    QIJLDATA* settings;  // the part's own, or the previous part's when they are equal
    LONG ownsSettings;
    VSTOR* jobText;
    VSTOR* keptLines;
    VSTOR* devmode;
    EDTJOB* prev;
    EDTJOB* next;
};

EDTJOB* edt_job_add_job(EDITMODULE* em);
BOOL edt_job_start(EDITMODULE* em);
BOOL edt_job_end(EDITMODULE* em);
BOOL edt_job_iqijl_convert_file(EDITMODULE* em, EDTJOB* job);
BOOL edt_job_uel_convert_file(EDITMODULE* em, EDTJOB* job);
BOOL edt_job_file_detach(EDITMODULE* em, EDTJOB* job);
void edt_job_file_delete(EDITMODULE* em, EDTJOB* job);
// Closes the form page's storages; with SAVEICDC or QDFSave its files remain.
void edt_job_formpage_file_delete(EDITMODULE* em, EDTJOB* job, EDTFORMDATA* form);
BOOL edt_job_merge_end(EDITMODULE* em);
BOOL edt_job_merge_abort(EDITMODULE* em);
