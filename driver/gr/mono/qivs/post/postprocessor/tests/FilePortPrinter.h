// A printer of the stand-in spooler whose port is a file, for the tests of the output stream on
// a real spooler: its jobs land in kFilePort.
#pragma once

#include <windows.h>
#include <winspool.h>

#include "platform/testing/PrinterSetup.h"

namespace FilePortPrinter {

inline const wchar_t kFilePort[] = L"C:\\out\\job.prn";

// Adds the printer and opens it with full access; null when either fails.
inline HANDLE open() {
    CreateDirectoryW(L"C:\\out", nullptr);
    platform::PrinterSetup s;
    s.printerName = L"File Printer";
    s.driverName = L"QIVS Universal";
    s.portName = kFilePort;
    if (!platform::addPrinter(s))
        return nullptr;
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    return OpenPrinterW(const_cast<LPWSTR>(s.printerName.c_str()), &printer, &d) ? printer
                                                                                 : nullptr;
}

}  // namespace FilePortPrinter
