// Job parts of a job and their spool files: the job-part node, the start and end of the
// post-processor job, and the end and abort of a merge or form file.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct PAGEQIJL;
struct QIJLDATA;
struct VSTOR;

// The form page of a form file, read back as the overlay of a job's pages: its settings, its
// page text (QPFF, memory) and its drawing data (QDFF). The page output prints the form page
// with each page's number, position and rotation.
struct EDTFORMDATA {
    VSTOR* pageText;
    VSTOR* pageData;
    LONG flag;           // 1 once the record is in use
    PAGEQIJL* settings;  // from the object's private heap; null until the form's page start
};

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

// Spool-file names of the running job (at most 259 characters in a MAX_PATH buffer): QJF, QJU
// and QDM of a job part, QPFF and QDFF of the form page. FALSE when the object, the node or the
// configuration is missing or the name does not fit.
BOOL edt_job_set_iqijl_file_name(EDITMODULE* em, const EDTJOB* job, char* name);
BOOL edt_job_set_uel_file_name(EDITMODULE* em, const EDTJOB* job, char* name);
BOOL edt_job_set_devmode_file_name(EDITMODULE* em, const EDTJOB* job, char* name);
BOOL edt_job_set_form_iqijl_file_name(EDITMODULE* em, DWORD flag, char* name);
BOOL edt_job_set_form_icdc_file_name(EDITMODULE* em, DWORD flag, char* name);

// A new job part, appended and numbered; null when it cannot be had.
EDTJOB* edt_job_add_job(EDITMODULE* em);
// Starts the post-processor job of the current job part (status bit 0).
BOOL edt_job_start(EDITMODULE* em);
// Ends the started post-processor job: the duplex feed of a one-paper job, the reset-method
// rule, the print log's end.
BOOL edt_job_end(EDITMODULE* em);
// Turn the job text, or the kept lines, from memory into their file (TRUE when already a file
// or absent).
BOOL edt_job_iqijl_convert_file(EDITMODULE* em, EDTJOB* job);
BOOL edt_job_uel_convert_file(EDITMODULE* em, EDTJOB* job);
// Turns the job part's storages into files that stay when the storages are closed.
BOOL edt_job_file_detach(EDITMODULE* em, EDTJOB* job);
BOOL edt_job_formpage_file_detach(EDITMODULE* em, DWORD flag, EDTFORMDATA* form);
// Closes the job part's storages; with SAVEICDC or QDFSave their files remain.
void edt_job_file_delete(EDITMODULE* em, EDTJOB* job);
// Closes the form page's storages; with SAVEICDC or QDFSave its files remain.
void edt_job_formpage_file_delete(EDITMODULE* em, EDTJOB* job, EDTFORMDATA* form);
// Writes the merge or form file's header again with its page count and keeps the file.
BOOL edt_job_merge_end(EDITMODULE* em);
// Closes the merge or form file, which removes it.
BOOL edt_job_merge_abort(EDITMODULE* em);
