/*
 * Wraps the Windows print spooler for the installer: it lists printers, drivers, ports, monitors
 * and print processors, finds the driver directory, sets the default printer and compares two
 * driver records. The listing functions and the directory lookup hand their spooler call as a
 * lambda to twoCall, which sizes, allocates and fetches. Printers, drivers and ports then reach
 * the caller as a raw block, while monitor and print processor names are copied into a string
 * list. Failures go to the detail log, and no function here keeps state between calls.
 */
#include "installer/support/SpoolerFunction.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include <wincrt.h>
#include <winuser.h>

#include "installer/support/CommonFunction.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"

namespace {

// Keeps null out of %s formatting and out of the string comparisons below, neither of which
// accepts it.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

// Ask for the size, allocate exactly that, fetch. Which call failed is told by failedStep (1 or
// 2); the block is the caller's on success.
std::unique_ptr<BYTE[]> twoCall(const std::function<BOOL(LPBYTE, DWORD, DWORD*, DWORD*)>& call,
                                DWORD* returned, int& failedStep) {
    DWORD needed = 0, count = 0;
    failedStep = 0;
    // The sizing call normally fails with ERROR_INSUFFICIENT_BUFFER. If it succeeds there is
    // nothing to list: needed is 0, the second call gets a zero-length block, and the caller
    // receives a non-null pointer with count 0. That is how an empty list differs from a failure.
    if (!call(nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        failedStep = 1;
        return nullptr;
    }
    // One block holds the structures and also the strings they point to, so a pName taken from it
    // must not be used once the block is freed.
    std::unique_ptr<BYTE[]> block(new BYTE[needed]);
    // The list can grow between the two calls. This call then fails for lack of room and is
    // reported as step 2, without a retry.
    if (!call(block.get(), needed, &needed, &count)) {
        failedStep = 2;
        return nullptr;
    }
    if (returned)
        *returned = count;
    return block;
}

// Info must have a pName member and match the level used to fill the block, since the cast is
// unchecked. Names are copied, so the block may be freed afterwards. They go behind whatever the
// list already holds, and a null name becomes an empty entry, which keeps one entry per structure.
template <typename Info>
void appendNames(const BYTE* block, DWORD count, CStringList& list) {
    const auto* info = reinterpret_cast<const Info*>(block);
    for (DWORD i = 0; i < count; ++i)
        list.AddTail(info[i].pName ? info[i].pName : "");
}

CString fileNameOf(LPCSTR path) {
    CString name;
    CCommonFunction::kStdAfxGetPathElement(shown(path), 1, name);
    return name;
}

}  // namespace

// pcReturned must not be null. It is zeroed first, so a failure gives a null block and count 0.
// Level 2 fills the block with PRINTER_INFO_2A structures, and the caller frees it with delete[].
BYTE* CSpoolerFunction::kEnumPrinters(DWORD dwFlags, DWORD* pcReturned) {
    *pcReturned = 0;
    int failed = 0;
    auto block = twoCall([&](LPBYTE b, DWORD s, DWORD* n,
                             DWORD* r) { return EnumPrintersA(dwFlags, nullptr, 2, b, s, n, r); },
                         pcReturned, failed);
    if (!block)
        kWriteDetailLog("CSpoolerFunction::kEnumPrinters EnumPrinters Error %d: GetLastError[%d]\n",
                        failed, GetLastError());
    return block.release();
}

// Level 3 yields an array of DRIVER_INFO_3A, which the caller frees with delete[]. A null
// pEnvironment asks for the drivers of the current environment.
BYTE* CSpoolerFunction::kEnumPrinterDrivers(LPCSTR pEnvironment, DWORD* pcReturned) {
    *pcReturned = 0;
    int failed = 0;
    auto block = twoCall(
        [&](LPBYTE b, DWORD s, DWORD* n, DWORD* r) {
            return EnumPrinterDriversA(nullptr, const_cast<LPSTR>(pEnvironment), 3, b, s, n, r);
        },
        pcReturned, failed);
    if (!block) {
        kWriteDetailLog(
            "CSpoolerFunction::kEnumPrinterDrivers EnumPrinterDrivers Error %d: GetLastError[%d]\n",
            failed, GetLastError());
        kWriteDetailLog("  pEnvironment=[%s]\n", shown(pEnvironment));
    }
    return block.release();
}

// Level 2 yields an array of PORT_INFO_2A, again the caller's to free with delete[].
BYTE* CSpoolerFunction::kEnumPorts(DWORD* pcReturned) {
    *pcReturned = 0;
    int failed = 0;
    auto block = twoCall(
        [&](LPBYTE b, DWORD s, DWORD* n, DWORD* r) { return EnumPortsA(nullptr, 2, b, s, n, r); },
        pcReturned, failed);
    if (!block)
        kWriteDetailLog("CSpoolerFunction::kEnumPorts EnumPorts Error %d: GetLastError[%d]\n",
                        failed, GetLastError());
    return block.release();
}

// The list is touched only after both spooler calls succeed, so on FALSE it is as the caller
// passed it.
BOOL CSpoolerFunction::kEnumMonitors(CStringList& lstMonitors) {
    DWORD count = 0;
    int failed = 0;
    auto block = twoCall([&](LPBYTE b, DWORD s, DWORD* n,
                             DWORD* r) { return EnumMonitorsA(nullptr, 1, b, s, n, r); },
                         &count, failed);
    if (!block) {
        kWriteDetailLog("CSpoolerFunction::kEnumMonitors EnumMonitors Error %d: GetlastError[%d]\n",
                        failed, GetLastError());
        return FALSE;
    }
    appendNames<MONITOR_INFO_1A>(block.get(), count, lstMonitors);
    return TRUE;
}

BOOL CSpoolerFunction::kEnumPrintProcessors(CStringList& lstPrintProcessors) {
    DWORD count = 0;
    int failed = 0;
    auto block =
        twoCall([&](LPBYTE b, DWORD s, DWORD* n,
                    DWORD* r) { return EnumPrintProcessorsA(nullptr, nullptr, 1, b, s, n, r); },
                &count, failed);
    if (!block) {
        kWriteDetailLog(
            "CSpoolerFunction::kEnumPrintProcessors EnumPrintProcessors Error %d: "
            "GetlastError[%d]\n",
            failed, GetLastError());
        return FALSE;
    }
    appendNames<PRINTPROCESSOR_INFO_1A>(block.get(), count, lstPrintProcessors);
    return TRUE;
}

// Only the sizing call: the spooler refreshes its driver list before a driver is added.
void CSpoolerFunction::kOnlyEnumPrinterDrivers() {
    DWORD needed = 0, count = 0;
    // With no buffer, ERROR_INSUFFICIENT_BUFFER is the normal answer when drivers exist, so it
    // counts as success, as does TRUE when there are none.
    if (EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count) ||
        GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        return;
    kWriteDetailLog("CSpoolerFunction::kOnlyEnumPrinterDrivers\n");
    kWriteDetailLog("  ::EnumPrinterDrivers return FALSE.\n");
    kWriteDetailLog("  ::GetLastError=%u\n", GetLastError());
}

BOOL CSpoolerFunction::kGetDriverDirectory(CString& pstrDriverDirectory) {
    // Both spooler calls read this string through the lambda's reference, so it has to outlive
    // twoCall.
    const CString environment = CEnvironment::kGetEnvironment();
    int failed = 0;
    // The lambda ignores its count argument, and null goes in for the returned count, because this
    // call yields a single path and not an array.
    auto block = twoCall(
        [&](LPBYTE b, DWORD s, DWORD* n, DWORD*) {
            return GetPrinterDriverDirectoryA(nullptr, const_cast<LPSTR>(environment.GetString()),
                                              1, b, s, n);
        },
        nullptr, failed);
    if (!block) {
        kWriteDetailLog(
            "CSpoolerFunction::kGetDriverDirectory GetPrinterDriverDirectory Error %d: "
            "GetlastError[%d]\n",
            failed, GetLastError());
        return FALSE;
    }
    // The assignment copies the text before the block is freed on return.
    pstrDriverDirectory = reinterpret_cast<const char*>(block.get());
    return TRUE;
}

BOOL CSpoolerFunction::kSetDefaultPrinter(LPCSTR pszPrinterName, LPCSTR pszPortName,
                                          LPCSTR pszDriverFile) {
    if (CEnvironment::kIsWin2k()) {
        HMODULE library = LoadLibraryA("winspool.drv");
        if (!library) {
            kWriteDetailLog(
                "CSpoolerFunction::kSetDefaultPrinter LoadLibrary Error : GetlastError[%d]\n",
                GetLastError());
            kWriteDetailLog("  pszPrinterName=[%s]\n", shown(pszPrinterName));
            return FALSE;
        }
        using SetDefault = BOOL (*)(LPCSTR);
        // Looked up at run time because Windows versions before 2000 do not export this function,
        // and a direct import would keep the program from loading there.
        auto setDefault = reinterpret_cast<SetDefault>(
            reinterpret_cast<void*>(GetProcAddress(library, "SetDefaultPrinterA")));
        // From here on each way out of this branch frees the library, and errors are logged first
        // because FreeLibrary may replace the last error.
        if (!setDefault) {
            kWriteDetailLog(
                "CSpoolerFunction::kSetDefaultPrinter() return FALSE (1) LastError=%u\n",
                GetLastError());
            kWriteDetailLog("  DEF_SET_DEFAULT_PRINTER=[%s]\n", "SetDefaultPrinterA");
            FreeLibrary(library);
            return FALSE;
        }
        if (!setDefault(pszPrinterName)) {
            kWriteDetailLog(
                "CSpoolerFunction::kSetDefaultPrinter() return FALSE (2) LastError=%u "
                "SetDefaultPrinter fail.\n",
                GetLastError());
            kWriteDetailLog("  pszPrinterName=[%s]\n", shown(pszPrinterName));
            FreeLibrary(library);
            return FALSE;
        }
        FreeLibrary(library);
        return TRUE;
    }
    // Before 2000 the default printer is WIN.INI's "device" entry, announced to every window.
    CString driverWord = "WINSPOOL";
    if (!CEnvironment::kIsWinnt())
        CCommonFunction::kStdAfxGetPathElement(shown(pszDriverFile), 4, driverWord);
    CString device;
    // On NT, printer "Office" on port "LPT1:" gives "Office,WINSPOOL,LPT1:". Elsewhere the middle
    // word is taken from the driver file's path.
    device.Format("%s,%s,%s", shown(pszPrinterName), driverWord.GetString(), shown(pszPortName));
    if (!WriteProfileStringA("windows", "device", device)) {
        kWriteDetailLog("CSpoolerFunction::kSetDefaultPrinter\n");
        kWriteDetailLog("  ::WriteProfileString return FALSE.\n");
        kWriteDetailLog("  ::GetLastError=%u\n", GetLastError());
    }
    DWORD_PTR result = 0;
    const LPARAM section = CEnvironment::kIsWin9x() ? reinterpret_cast<LPARAM>("windows") : 0;
    // The broadcast waits for each top-level window in turn, so a plain SendMessage could hang on
    // one that does not respond. The limit of 1000 milliseconds applies per window, so the total
    // wait can be longer.
    if (!SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, section, SMTO_NORMAL, 1000,
                             &result)) {
        kWriteDetailLog("CSpoolerFunction::kSetDefaultPrinter\n");
        kWriteDetailLog("  ::SendMessageTimeout return zero.\n");
        kWriteDetailLog("  ::GetLastError=%u\n", GetLastError());
    }
    return TRUE;
}

// TRUE means the same driver file element, platform and version under two different names;
// identical names give FALSE. The file and platform checks ignore case, but the name check does
// not, so "Abc" and "abc" count as different names.
BOOL CSpoolerUtility::kCheckSameKindDriver(LPCSTR pszDriverName1, DWORD dwVersion1,
                                           LPCSTR pszDriverFile1, LPCSTR pszPlatform1,
                                           LPCSTR pszDriverName2, DWORD dwVersion2,
                                           LPCSTR pszDriverFile2, LPCSTR pszPlatform2) {
    int failed = 0;
    // The checks stop at the first mismatch, and its number goes to the log. If file and platform
    // agree but the versions are 3 and 2, the log shows (3) and the names are not compared.
    if (_stricmp(fileNameOf(pszDriverFile1), fileNameOf(pszDriverFile2)) != 0)
        failed = 1;
    else if (_stricmp(shown(pszPlatform1), shown(pszPlatform2)) != 0)
        failed = 2;
    else if (dwVersion1 != dwVersion2)
        failed = 3;
    else if (std::strcmp(shown(pszDriverName1), shown(pszDriverName2)) == 0)
        failed = 4;
    if (!failed)
        return TRUE;
    kWriteDetailLog("CSpoolerUtility::kCheckSameKindDriver() return FALSE (%d)\n", failed);
    kWriteDetailLog("  pszDriverName1=[%s]\n", shown(pszDriverName1));
    kWriteDetailLog("  dwVersion1=[%u]\n", dwVersion1);
    kWriteDetailLog("  pszDriverFile1=[%s]\n", shown(pszDriverFile1));
    kWriteDetailLog("  pszPlatform1=[%s]\n", shown(pszPlatform1));
    kWriteDetailLog("  pszDriverName2=[%s]\n", shown(pszDriverName2));
    kWriteDetailLog("  dwVersion2=[%u]\n", dwVersion2);
    kWriteDetailLog("  pszDriverFile2=[%s]\n", shown(pszDriverFile2));
    kWriteDetailLog("  pszPlatform2=[%s]\n", shown(pszPlatform2));
    return FALSE;
}
