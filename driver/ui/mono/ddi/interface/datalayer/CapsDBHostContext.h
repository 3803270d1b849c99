// What the capability database module reaches back into through the two host blocks: the
// caller's printer data in scope "capsdb_scope" and the printer's facts. The context lives
// inside its client, so the blocks' context pointer stays valid for the client's whole life;
// the blocks themselves live only for the CDB_CreateObject call that copies them.
#pragma once

#include <memory>

#include <windows.h>

#include "common/include/HostBlocks.h"

class CriticalSectionLock;
class DriverContext;
class DummyCapsDB;
class LangDB;
class PaperDB;
class PrinterHandle;

struct CapsDBHostContext {
    CriticalSectionLock* lock = nullptr;     // borrowed
    PrinterHandle* printerHandle = nullptr;  // borrowed
    HMODULE module = nullptr;                // borrowed
    DummyCapsDB* dummy = nullptr;            // owned
    LangDB* langDB = nullptr;                // owned; made over dummy on first request
    PaperDB* paperDB = nullptr;              // owned; made over dummy on first request
    DWORD* printerAttributes = nullptr;      // owned; null until the printer was read
    wchar_t* portName = nullptr;             // owned; null until the printer was read
    DriverContext* context = nullptr;        // borrowed

    CapsDBHostContext() = default;
    ~CapsDBHostContext();
    CapsDBHostContext(const CapsDBHostContext&) = delete;
    CapsDBHostContext& operator=(const CapsDBHostContext&) = delete;

    // Drops everything owned and clears every field.
    void reset();
    // The printer's port and attributes, read once per connection when the call context
    // allows spooler calls; true when a port name is known.
    bool readPrinterInfo();
};

// Builds the two blocks over a context. Each throws "Bad Allocation : <block>." when the
// block cannot be allocated.
class CapsDBHostBlocks {
  public:
    CapsDBHostBlocks() = delete;

    // write is null unless the printer handle was opened with full access.
    static std::unique_ptr<CDB_DataAccess_S> makeDataAccess(CapsDBHostContext* context);
    static std::unique_ptr<CDB_PrinterInfoAccess_S> makePrinterInfo(CapsDBHostContext* context);

    static BOOL write(void* context, LPCWSTR name, const void* data, DWORD size);
    // A null buffer of size 0 answers 0 with the size needed: the size query.
    static BOOL read(void* context, LPCWSTR name, void* buffer, DWORD size, DWORD* needed);
    static LPWSTR getDriverName(void* context);
    static LPWSTR getPrinterName(void* context);
    static LPWSTR getSnmpCommunity(void* context);
    static LangDB* getLangDB(void* context, LPCWSTR modelName);
    static PaperDB* getPaperDB(void* context, LPCWSTR modelName, const HostCallbacks* callbacks);
    static INT isEmfSpoolingAllowed(void* context);
    static INT isSpooling(void* context);
    static LPWSTR getPortName(void* context);
    static void releaseString(LPWSTR text);
};
