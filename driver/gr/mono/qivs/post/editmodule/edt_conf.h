// The edit module's configuration: output procedures, printer and port names, the spool folder
// and the switches that keep spool files and limit their disk use. Filled once per edit-module
// object and read-only afterwards.
#pragma once

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"

struct EDITMODULE;

typedef BOOL (*EDTGETPRINTERPROC)(HANDLE printer, DWORD level, LPBYTE info, DWORD size,
                                  LPDWORD needed);

// The configuration record (from the object's private heap, zeroed).
struct EDTCONF {
    char windowsDir[MAX_PATH];
    char spoolDir[MAX_PATH];
    char sysTempDir[MAX_PATH];  // the root of the Windows folder's drive and "TEMP"
    char printerName[64];
    char portName[512];
    DWORD bindMode;   // EDT_BIND_CLIENT or EDT_BIND_SPOOLSS
    HMODULE library;  // spoolss.dll in binding mode 1
    PRNWRITEPROC writeProc;
    EDTGETPRINTERPROC getPrinterProc;
    BYTE QMFSave;
    BYTE QDFSave;
    DWORD DiskLimit;  // MB; 0 disables the housekeeping
};

// Windows folder and system temporary folder: 1 or -1.
int edt_conf_sysinit(EDTCONF* conf);
// Output procedures, printer and port name, spool folder and switches, in that order: 1 or -1.
int edt_conf_init(EDITMODULE* em, EDTCONF* conf);
// The write and printer-information procedures of the binding mode: 0 or -1.
int edt_conf_set_print_proc(EDTCONF* conf);
// Printer and port name from level 2 of the printer information, cut to their fields: 0 or -1.
int edt_get_printer_info(EDITMODULE* em, EDTCONF* conf);
// The spool folder: the configured one when it takes a file, else the default one. 1 (also when
// no folder can be had, with a warning), -1 for a missing object or configuration.
int edt_set_spool_dir(EDITMODULE* em, EDTCONF* conf);
// 1 when the spool folder exists or was made and a file can be written in it, else 0.
int edt_create_spool_dir(EDITMODULE* em, EDTCONF* conf);
// Free bytes of the folder's disk for the caller; false when they cannot be read.
bool edt_get_disk_free_space(const char* folder, ULONGLONG* freeBytes);
// Names in folder matching pattern, into 32-byte slots (names is null: only counted).
DWORD edt_search_files(const char* folder, const char* pattern, char (*names)[32], DWORD slots);
