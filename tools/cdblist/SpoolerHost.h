// The host side of a capability database object, as the printer interface module builds it:
// the printer's data in scope "capsdb_scope" and its facts from the spooler, over one open
// printer handle, as the two blocks CDB_CreateObject takes.
#pragma once

#include <windows.h>

#include <string>

#include "common/include/HostBlocks.h"

class SpoolerHost {
  public:
    // Opens the printer with full access; isOpen() tells whether that worked.
    explicit SpoolerHost(const std::wstring& printerName);
    ~SpoolerHost();
    SpoolerHost(const SpoolerHost&) = delete;
    SpoolerHost& operator=(const SpoolerHost&) = delete;

    bool isOpen() const { return printer_ != nullptr; }
    // The blocks refer to this host, which must outlive the object made with them.
    CDB_DataAccess_S dataAccess();
    CDB_PrinterInfoAccess_S printerInfo();

  private:
    static BOOL writeData(void* context, LPCWSTR name, const void* data, DWORD size);
    static BOOL readData(void* context, LPCWSTR name, void* buffer, DWORD size, DWORD* needed);
    static LPWSTR driverName(void* context);
    static LPWSTR printerName(void* context);
    static LPWSTR snmpCommunity(void* context);
    static LPWSTR portName(void* context);
    static INT emfAllowed(void* context);
    static INT queued(void* context);
    static void releaseString(LPWSTR text);

    // A new copy for the database, freed by releaseString; null for an empty text.
    static LPWSTR hostText(const std::wstring& text);
    // The printer's level-2 information, read once; false when it cannot be had.
    bool readInfo();

    HANDLE printer_ = nullptr;
    std::wstring requestedName_;
    bool infoRead_ = false;
    bool infoKnown_ = false;
    std::wstring printerName_;
    std::wstring portName_;
    std::wstring driverName_;
    DWORD attributes_ = 0;
};
