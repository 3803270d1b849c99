// The printer object of one call: made from a printer name (opened at once and owned) or
// around a spooler handle (not owned). It opens the printer on first use and reads the
// printer, driver and connection names from the spooler, caching them. Every module that
// touches one shares this definition, so the order of its fields is fixed.
#pragma once

#include <cstdint>

#include <windows.h>

#include "common/foundation/DataBuffer.h"

class DriverContext;

class PrinterHandle {
  public:
    // Null for a null name, or when the printer cannot be opened.
    static PrinterHandle* createByName(const WCHAR* printerName, int32_t accessMode,
                                       DriverContext* context);
    // Wraps a spooler handle that stays the caller's; null for a null handle.
    static PrinterHandle* createFromHandle(HANDLE handle, int32_t accessMode = 0);

    virtual ~PrinterHandle();
    // The connection name, computed once; never null, empty when unknown.
    virtual const WCHAR* getConnectionName();

    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;

    // Keeps a copy of the name; true when the object now has a handle or a name.
    bool setPrinterName(const WCHAR* name);
    // The spooler handle, opening the printer by its given name when there is none yet:
    // access mode 1 asks for PRINTER_ALL_ACCESS, any other value for the spooler's default.
    HANDLE getPrinterHandle();
    // The printer name: the given name up to its first comma when a call context without
    // the "name from the spooler" flag is set, otherwise the spooler's; never null.
    const WCHAR* getPrinterName();
    // The driver name from the spooler's level-2 driver information; never null.
    const WCHAR* getDriverName();
    bool loadDriverName();
    // Points the object at a newer spooler handle (not owned) and recomputes what depends on it.
    void replaceHandle(HANDLE handle);
    // Closes an owned handle and drops the names.
    void release();

    int32_t getAccessMode() const { return accessMode_; }
    DriverContext* getContext() const { return context_; }
    bool ownsHandle() const { return ownsHandle_; }
    const WCHAR* getGivenName() const { return givenName_; }

  private:
    PrinterHandle(HANDLE handle, int32_t accessMode, DriverContext* context);
    void computeConnectionName();

    HANDLE handle_;
    int32_t accessMode_;
    DriverContext* context_;
    bool ownsHandle_;
    WCHAR* givenName_;
    WCHAR* printerName_;
    WCHAR* driverName_;
    WideCharBuffer connectionName_;
};
