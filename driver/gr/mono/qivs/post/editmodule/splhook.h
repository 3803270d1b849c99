// The spool-hook handle and the three entry families of QIVSed: the spool hooks, the edit-module
// functions (edit_ in editmodule.h) and the plug-in table. The exported functions are thin
// wrappers over these; every one logs "Entered." under its own name while trace lines are on.
#pragma once

#include <cstdint>

#include <windows.h>

struct EDITMODULE;

// 'GSZQ' in memory order: the lowest byte is 'G'.
constexpr DWORD SPLHANDLE_SIGNATURE = 0x515A5347u;

// State flags: 1 at creation, plus these.
constexpr DWORD SPL_STATE_CREATED = 0x1;
constexpr DWORD SPL_STATE_ENDED = 0x2;
constexpr DWORD SPL_STATE_ABORTED = 0x4;

// One document's handle. The counters and flags serve diagnosis only.
struct SPLHANDLE {
    DWORD signature;
    HANDLE printer;
    EDITMODULE* em;  // EDITMODULE_INVALID once the document has ended or been aborted
    DWORD jobId;
    DWORD state;
    DWORD writes;
    DWORD pageStarts;
    DWORD pageEnds;
};

SPLHANDLE* spl_start_doc(HANDLE printer, DWORD jobId, DWORD mode, const char* name);
BOOL spl_write_printer(SPLHANDLE* handle, const void* buffer, DWORD count, DWORD* written);
BOOL spl_start_page(SPLHANDLE* handle);
BOOL spl_end_page(SPLHANDLE* handle);
BOOL spl_end_doc(SPLHANDLE* handle);
BOOL spl_abort(SPLHANDLE* handle);
BOOL spl_close(SPLHANDLE* handle);

// The plug-in table's functions; the context is a block that holds one SPLHANDLE pointer.
struct IQIVSCONTEXT {
    SPLHANDLE* handle;
};
typedef BOOL (*IQIVSOPENPLUGIN)(IQIVSCONTEXT** context);
typedef BOOL (*IQIVSCLOSEPLUGIN)(IQIVSCONTEXT* context);
typedef BOOL (*IQIVSSTARTDOC)(IQIVSCONTEXT* context, HANDLE printer, DWORD jobId);
typedef BOOL (*IQIVSENDDOC)(IQIVSCONTEXT* context);
typedef BOOL (*IQIVSSTARTPAGE)(IQIVSCONTEXT* context);
typedef BOOL (*IQIVSENDPAGE)(IQIVSCONTEXT* context);
typedef BOOL (*IQIVSWRITEPRINTER)(IQIVSCONTEXT* context, LPVOID buffer, DWORD count,
                                  LPDWORD written);

constexpr DWORD IQIVS_INTERFACE_VERSION = 256;

// The plug-in table, 64 bytes: the version in an 8-byte slot, then seven functions.
struct IQIVSINTERFACE {
    DWORD version;
    DWORD reserved;
    IQIVSOPENPLUGIN OpenPlugin;
    IQIVSCLOSEPLUGIN ClosePlugin;
    IQIVSSTARTDOC StartDoc;
    IQIVSENDDOC EndDoc;
    IQIVSSTARTPAGE StartPage;
    IQIVSENDPAGE EndPage;
    IQIVSWRITEPRINTER WritePrinter;
};
static_assert(sizeof(IQIVSINTERFACE) == 64, "the plug-in table is 64 bytes");
static_assert(offsetof(IQIVSINTERFACE, OpenPlugin) == 8, "functions follow the version slot");
static_assert(offsetof(IQIVSINTERFACE, WritePrinter) == 56, "seven functions");

BOOL iqivs_get_interface(DWORD version, IQIVSINTERFACE** table);
BOOL iqivs_dispose_interface(IQIVSINTERFACE* table);

BOOL IQIVSOpenPlugin(IQIVSCONTEXT** context);
BOOL IQIVSClosePlugin(IQIVSCONTEXT* context);
BOOL IQIVSStartDoc(IQIVSCONTEXT* context, HANDLE printer, DWORD jobId);
BOOL IQIVSEndDoc(IQIVSCONTEXT* context);
BOOL IQIVSStartPage(IQIVSCONTEXT* context);
BOOL IQIVSEndPage(IQIVSCONTEXT* context);
BOOL IQIVSWritePrinter(IQIVSCONTEXT* context, LPVOID buffer, DWORD count, LPDWORD written);

// Re-reads the debug-log switches into the module-wide log state and logs "Entered." under the
// caller's name when trace lines are on.
void spl_enter(const char* name);
