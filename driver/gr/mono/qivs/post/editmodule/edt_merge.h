// Merge and form files: their 456-byte header, and the form overlay read back from a form file.
// A merge or form file is the header followed by stream items as the stream parser reads them.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct EDTFORMDATA;
struct GLOBALQIJL;
struct VSTOR;

// Offsets of the header's fields.
constexpr size_t EDT_HEADER_SIGNATURE = 0;    // 32 bytes
constexpr size_t EDT_HEADER_IQIJLVER = 32;    // 16
constexpr size_t EDT_HEADER_ICDCVER = 48;     // 16
constexpr size_t EDT_HEADER_DRIVERNAME = 64;  // 64
constexpr size_t EDT_HEADER_MACHINEID = 128;  // 64
constexpr size_t EDT_HEADER_JOBNAME = 192;    // 256: UTF-16LE, at most 127 units and a NUL
constexpr size_t EDT_HEADER_MIXEDSIZE = 448;  // 32-bit: 1 when the pages' sizes differ
constexpr size_t EDT_HEADER_PAGECOUNT = 452;  // 32-bit

// Fills the object's 456-byte header: FALSE when a text does not fit its field or an argument
// is missing. The mixed-size flag and the page count start at 0.
BOOL edt_iobj_set_mergeheader(EDITMODULE* em, BYTE* header, const char* signature,
                              const char* iqijlVersion, const char* icdcVersion,
                              const char* driverName, GLOBALQIJL* global, const char* jobName);

// Reads the form file GLOBALQIJL FORMFILENAME into em->formData: the form page's settings, page
// text and drawing data. On any failure FORMOVERLAY is switched off, the form data are freed
// and the file stays as it was. The form file is never changed.
BOOL edt_iobj_read_formdata(EDITMODULE* em);
// Its steps, each on one item's body: the form's page start (its settings and the optimiser's
// set-up), its page text and its drawing data.
BOOL edt_iobj_read_formdata_iobjstartpage(EDITMODULE* em, EDTFORMDATA* form);
BOOL edt_iobj_read_formdata_iobjpageiqijl(EDITMODULE* em, EDTFORMDATA* form, const BYTE* body,
                                          DWORD length);
BOOL edt_iobj_read_formdata_iobjicdc(EDITMODULE* em, EDTFORMDATA* form, const BYTE* body,
                                     DWORD length);

// The name of the copy a merge or form file is written to before it replaces the file: the
// file's name and ".~wr". False when it does not fit MAX_PATH.
bool edt_merge_write_copy_name(const char* path, char* copy);

// A full path of a local file: a drive letter, ":\" and names without control characters,
// stream separators or device names. Merge and form files are only made and read there.
bool edt_is_local_file_path(const char* path);
