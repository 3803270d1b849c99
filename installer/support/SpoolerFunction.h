// The installer's calls of the local print spooler (ANSI forms): enumerations in the two-call
// pattern, the driver folder and the default printer; and the rule that tells drivers of the
// same kind. Every failure is a null or FALSE result with its detail-log lines.
#pragma once

#include <afx.h>
#include <winspool.h>

class CSpoolerFunction {
  public:
    virtual ~CSpoolerFunction() = default;

    // Blocks of the spooler's records followed by their texts; the caller frees them with
    // delete[]. An empty list is a valid block with a count of 0.
    BYTE* kEnumPrinters(DWORD dwFlags, DWORD* pcReturned);
    BYTE* kEnumPrinterDrivers(LPCSTR pEnvironment, DWORD* pcReturned);
    BYTE* kEnumPorts(DWORD* pcReturned);
    // Append the names in the spooler's order.
    BOOL kEnumMonitors(CStringList& lstMonitors);
    BOOL kEnumPrintProcessors(CStringList& lstPrintProcessors);
    void kOnlyEnumPrinterDrivers();
    BOOL kGetDriverDirectory(CString& pstrDriverDirectory);
    BOOL kSetDefaultPrinter(LPCSTR pszPrinterName, LPCSTR pszPortName, LPCSTR pszDriverFile);
};

class CSpoolerUtility {
  public:
    // A different driver (by exact name) on the same main file name, platform and version.
    BOOL kCheckSameKindDriver(LPCSTR pszDriverName1, DWORD dwVersion1, LPCSTR pszDriverFile1,
                              LPCSTR pszPlatform1, LPCSTR pszDriverName2, DWORD dwVersion2,
                              LPCSTR pszDriverFile2, LPCSTR pszPlatform2);
};
