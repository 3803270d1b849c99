/*
 * Answers the two spooler folder questions by loading "winspool.drv", calling the named export and
 * unloading the library again. CSpoolerFunctionFolders puts the installer's own spooler object
 * first for the running environment and falls back to the direct call otherwise. The output string
 * is emptied before a question is asked, so a failure leaves no old folder behind.
 */
#include "installer/catalogue/InfSpoolerFolders.h"

#include "installer/support/Environment.h"
#include "installer/support/SpoolerFunction.h"

namespace {

typedef BOOL (*PFN_GetDirectory)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD);

// One directory question with a 260-character buffer; a size of 1 or less is no folder.
BOOL askSpooler(const char* exportName, LPCSTR pszEnvironment, CString& strDir) {
    strDir.Empty();
    HMODULE winspool = LoadLibraryA("winspool.drv");
    if (!winspool)
        return FALSE;
    auto ask = reinterpret_cast<PFN_GetDirectory>(
        reinterpret_cast<void*>(GetProcAddress(winspool, exportName)));
    char buffer[MAX_PATH] = {};
    DWORD needed = 0;
    const BOOL result = ask &&
                        ask(nullptr, const_cast<LPSTR>(pszEnvironment), 1,
                            reinterpret_cast<LPBYTE>(buffer), sizeof buffer, &needed) &&
                        needed > 1;
    // FreeLibrary may change the last error, so the value from the query is saved and put back for
    // the caller.
    const DWORD error = GetLastError();
    FreeLibrary(winspool);
    SetLastError(error);
    if (result) {
        buffer[MAX_PATH - 1] = '\0';
        strDir = buffer;
    }
    return result;
}

}  // namespace

BOOL CWinspoolFolders::kGetPrinterDriverDirectory(LPCSTR pszEnvironment, CString& strDir) {
    return askSpooler("GetPrinterDriverDirectoryA", pszEnvironment, strDir);
}

BOOL CWinspoolFolders::kGetPrintProcessorDirectory(CString& strDir) {
    return askSpooler("GetPrintProcessorDirectoryA", nullptr, strDir);
}

BOOL CSpoolerFunctionFolders::kGetPrinterDriverDirectory(LPCSTR pszEnvironment, CString& strDir) {
    // A null environment means the running system; any other name has to match the current
    // environment, ignoring case.
    const BOOL bRunning =
        !pszEnvironment || CEnvironment::kGetEnvironment().CompareNoCase(pszEnvironment) == 0;
    if (!bRunning || !m_pSpoolerFunction)
        return CWinspoolFolders::kGetPrinterDriverDirectory(pszEnvironment, strDir);
    strDir.Empty();
    return m_pSpoolerFunction->kGetDriverDirectory(strDir);
}
