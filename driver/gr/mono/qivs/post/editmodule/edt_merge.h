// Merge and form files: their 456-byte header and the form overlay read back from a form file.
#pragma once

#include <windows.h>

struct EDITMODULE;
struct GLOBALQIJL;

BOOL edt_iobj_set_mergeheader(EDITMODULE* em, BYTE* header, const char* signature,
                              const char* iqijlVersion, const char* icdcVersion,
                              const char* driverName, GLOBALQIJL* global, const char* jobName);
BOOL edt_iobj_read_formdata(EDITMODULE* em);
