// Callback blocks the host module hands to the capability database when it creates an
// object; the database copies them and calls back through them later. Both sides include
// this header, so the layout is fixed here.
#pragma once

#include <cstddef>

#include <windows.h>

extern "C" {

// Printer data of the host under the scope "capsdb_scope", always binary.
// write: (context, value name, data, size in bytes) -> 1 on success; null when the host's
// printer handle may not write. read: (context, value name, buffer, buffer size, size
// needed out) -> 1 on success; the size needed is stored also when the buffer is null or too
// small.
typedef BOOL (*CDB_WriteDataFunc)(void* context, LPCWSTR name, const void* data, DWORD size);
typedef BOOL (*CDB_ReadDataFunc)(void* context, LPCWSTR name, void* buffer, DWORD size,
                                 DWORD* needed);

struct CDB_DataAccess_S {
    void* context;
    CDB_WriteDataFunc write;
    CDB_ReadDataFunc read;
};

// The host's wording and paper databases; the database only hands their pointers on.
class LangDB;
class PaperDB;

// What the host's paper database may ask back of the database: an item's current value as
// a new text, freed with release. Valid only during the call it is handed to.
typedef LPWSTR (*CDB_GetValueFunc)(void* context, LPCWSTR itemName);
typedef void (*CDB_ReleaseValueFunc)(void* text);

struct HostCallbacks {
    void* context;
    CDB_GetValueFunc getValue;
    CDB_ReleaseValueFunc release;
};

// Printer facts of the host. The text functions answer a new text (null when there is none)
// that the database hands back through releaseString; the two tests answer 1 or 0.
typedef LPWSTR (*CDB_GetTextFunc)(void* context);
typedef LangDB* (*CDB_GetLangDBFunc)(void* context, LPCWSTR modelName);
typedef PaperDB* (*CDB_GetPaperDBFunc)(void* context, LPCWSTR modelName,
                                       const HostCallbacks* callbacks);
typedef INT (*CDB_TestFunc)(void* context);
typedef void (*CDB_ReleaseStringFunc)(LPWSTR text);

struct CDB_PrinterInfoAccess_S {
    void* context;
    CDB_GetTextFunc getDriverName;
    CDB_GetTextFunc getPrinterName;
    CDB_GetTextFunc getSnmpCommunity;
    CDB_GetLangDBFunc getLangDB;
    CDB_GetPaperDBFunc getPaperDB;
    // 1 when the printer's attributes are known and lack PRINTER_ATTRIBUTE_RAW_ONLY.
    CDB_TestFunc isEmfSpoolingAllowed;
    // 1 when the printer's attributes are known and lack PRINTER_ATTRIBUTE_DIRECT.
    CDB_TestFunc isSpooling;
    CDB_GetTextFunc getPortName;
    CDB_ReleaseStringFunc releaseString;
};

}  // extern "C"

static_assert(sizeof(CDB_DataAccess_S) == 24, "CDB_DataAccess_S size");
static_assert(offsetof(CDB_DataAccess_S, context) == 0, "CDB_DataAccess_S::context");
static_assert(offsetof(CDB_DataAccess_S, write) == 8, "CDB_DataAccess_S::write");
static_assert(offsetof(CDB_DataAccess_S, read) == 16, "CDB_DataAccess_S::read");

static_assert(sizeof(HostCallbacks) == 24, "HostCallbacks size");
static_assert(offsetof(HostCallbacks, context) == 0, "HostCallbacks::context");
static_assert(offsetof(HostCallbacks, getValue) == 8, "HostCallbacks::getValue");
static_assert(offsetof(HostCallbacks, release) == 16, "HostCallbacks::release");

static_assert(sizeof(CDB_PrinterInfoAccess_S) == 80, "CDB_PrinterInfoAccess_S size");
static_assert(offsetof(CDB_PrinterInfoAccess_S, context) == 0, "context");
static_assert(offsetof(CDB_PrinterInfoAccess_S, getDriverName) == 8, "getDriverName");
static_assert(offsetof(CDB_PrinterInfoAccess_S, getPrinterName) == 16, "getPrinterName");
static_assert(offsetof(CDB_PrinterInfoAccess_S, getSnmpCommunity) == 24, "getSnmpCommunity");
static_assert(offsetof(CDB_PrinterInfoAccess_S, getLangDB) == 32, "getLangDB");
static_assert(offsetof(CDB_PrinterInfoAccess_S, getPaperDB) == 40, "getPaperDB");
static_assert(offsetof(CDB_PrinterInfoAccess_S, isEmfSpoolingAllowed) == 48,
              "isEmfSpoolingAllowed");
static_assert(offsetof(CDB_PrinterInfoAccess_S, isSpooling) == 56, "isSpooling");
static_assert(offsetof(CDB_PrinterInfoAccess_S, getPortName) == 64, "getPortName");
static_assert(offsetof(CDB_PrinterInfoAccess_S, releaseString) == 72, "releaseString");
