// Installing the candidate's language monitor, printer driver and print processor, and the
// default port the wizard offers.
#include <cstring>
#include <vector>

#include <wincrt.h>

#include "installer/catalogue/CandidateDriver.h"
#include "installer/catalogue/QCDIError.h"
#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/LoadedLibrary.h"
#include "installer/support/SpoolerInfomation.h"

namespace {

typedef BOOL (*AddPrinterDriverExFn)(LPSTR, DWORD, LPBYTE, DWORD);

// The destination ids of the Setup API's print-processor, system and colour folders: their
// files are not part of a version-3 driver.
const char* const kNotDependentDirIds[] = {"66001", "66002", "66003"};

// The last error is read here, at the time of logging. Callers that have already logged something
// put the saved code back with SetLastError first, so that this line reports the spooler's error.
void writeNumberExit(const char* function, DWORD result, int exit) {
    kWriteDetailLog("CSpoolerInfomation::%s() return [%d] (%d) LastError=%u\n", function,
                    static_cast<int>(result), exit, GetLastError());
}

// The spooler's structures take non-const pointers. Nothing is copied: the CString must outlive
// the structure and stay unmodified while it is in use.
LPSTR text(const CString& value) {
    return const_cast<LPSTR>(value.GetString());
}

// For members where null means "none" and an empty string would be taken as a name.
LPSTR textOrNull(const CString& value) {
    return value.IsEmpty() ? nullptr : text(value);
}

bool isDependentFile(const CDriverFile& file, DWORD dwDriverVersion) {
    // The folder rule applies only when kIsWin2k() holds and the version is 3. There a file bound
    // for "66002" is left out, while the same file in a version 2 driver is kept.
    if (!CEnvironment::kIsWin2k() || dwDriverVersion != 3)
        return true;
    for (const char* id : kNotDependentDirIds)
        if (file.strDestDirId.CompareNoCase(id) == 0)
            return false;
    return true;
}

// The candidate's dependent files as a double-NUL-ended list.
std::vector<char> dependentFiles(const CCandidateDriver& pCDE) {
    std::vector<char> list;
    if (pCDE.pDriverFileList) {
        for (POSITION pos = pCDE.pDriverFileList->GetHeadPosition(); pos;) {
            const CDriverFile& file = pCDE.pDriverFileList->GetNext(pos);
            kWriteDetailLog("File [%s] DestDirNo[%s] Win2K[%d] dwOSVersion[%d]\n",
                            file.strFileName.GetString(), file.strDestDirId.GetString(),
                            CEnvironment::kIsWin2k(), static_cast<int>(pCDE.dwDriverVersion));
            if (!isDependentFile(file, pCDE.dwDriverVersion)) {
                kWriteDetailLog("File %s not include DependentFiles. strDestDirNo[%s]\n",
                                file.strFileName.GetString(), file.strDestDirId.GetString());
                continue;
            }
            const char* name = file.strFileName.GetString();
            // The name goes in with its own NUL, which serves as the separator.
            list.insert(list.end(), name, name + std::strlen(name) + 1);
        }
    }
    // One more NUL closes the list: "a.dll" and "b.dll" give 6 + 6 + 1 = 13 bytes. With no names
    // the list would be a single NUL, so a second one is added to keep the double ending. A null
    // file list takes the same path.
    list.push_back('\0');
    if (list.size() == 1)
        list.push_back('\0');
    return list;
}

// The driver record shared by both installation calls.
DRIVER_INFO_3A driverRecord(const CCandidateDriver& pCDE, const CString& environment,
                            std::vector<char>& dependents) {
    DRIVER_INFO_3A di3 = {};
    di3.cVersion = pCDE.dwDriverVersion;
    di3.pName = text(pCDE.strDriverName);
    di3.pEnvironment = text(environment);
    di3.pDriverPath = text(pCDE.strDriverFile);
    di3.pDataFile = text(pCDE.strDataFile);
    di3.pConfigFile = text(pCDE.strConfigFile);
    di3.pHelpFile = text(pCDE.strHelpFile);
    // The record only points at the vector's storage and at the strings, so the caller must keep
    // the vector, the environment and the candidate alive and unchanged until the spooler call
    // returns.
    di3.pDependentFiles = dependents.data();
    // The strDrvInstMonitorName text takes precedence, then strMonitorName; if both are empty the
    // driver is registered without a monitor. The other texts are passed as empty strings when
    // they have no value.
    di3.pMonitorName = !pCDE.strDrvInstMonitorName.IsEmpty() ? text(pCDE.strDrvInstMonitorName)
                                                             : textOrNull(pCDE.strMonitorName);
    di3.pDefaultDataType = text(pCDE.strDefaultDataType);
    return di3;
}

}  // namespace

DWORD CSpoolerInfomation::kAddMonitor(const CCandidateDriver& pCDE) {
    // A candidate without a monitor name has nothing to install, which counts as success.
    if (pCDE.strMonitorName.IsEmpty()) {
        writeNumberExit("kAddMonitor", QCDIERR_SUCCESS, 1);
        return QCDIERR_SUCCESS;
    }
    const CString environment = CEnvironment::kGetEnvironment();
    MONITOR_INFO_2A info = {};
    info.pName = text(pCDE.strMonitorName);
    info.pEnvironment = text(environment);
    info.pDLLName = text(pCDE.strMonitorDLL);
    if (!AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) {
        // Saved before any logging, which might change the thread's last error. The member keeps
        // this code even when the answer is then accepted as success, and a successful call does
        // not reset it.
        m_dwLastError = GetLastError();
        kWriteDetailLogTime("AddMonitor Error = [%u]\n", m_dwLastError);
        if (m_dwLastError != ERROR_ALREADY_EXISTS &&
            m_dwLastError != ERROR_PRINT_MONITOR_ALREADY_INSTALLED &&
            m_dwLastError != ERROR_PRINT_MONITOR_IN_USE) {
            SetLastError(m_dwLastError);
            writeNumberExit("kAddMonitor", QCDIERR_ADDMONITORERR, 2);
            return QCDIERR_ADDMONITORERR;
        }
        return QCDIERR_SUCCESS;
    }
    kWriteDetailLogTime("AddMonitor Success \n");
    // Reached only when the monitor was really added: the accepted error codes return above
    // without the 200 ms pause, which blocks the calling thread.
    Sleep(200);
    return QCDIERR_SUCCESS;
}

DWORD CSpoolerInfomation::kAddPrinterDriver(const CCandidateDriver& pCDE, DWORD dwFileCopyFlags) {
    static const char kFunction[] = "kAddPrinterDriver";
    // The environment follows the candidate's platform and version, not the running system, so a
    // driver for another platform is registered under its own environment. This string and the
    // vector below back the pointers in di3 and must stay in scope to the end.
    const CString environment =
        CEnvironment::kConvPlatformToEnv(pCDE.strPlatform, pCDE.dwDriverVersion);
    std::vector<char> dependents = dependentFiles(pCDE);
    DRIVER_INFO_3A di3 = driverRecord(pCDE, environment, dependents);
    // Systems before Windows 2000 get the level 3 call. The others get level 6, which also carries
    // the manufacturer, URL and hardware id and accepts the copy flags; dwFileCopyFlags has no
    // effect on this first path.
    if (!CEnvironment::kIsWin2k()) {
        if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&di3))) {
            m_dwLastError = GetLastError();
            kWriteDetailLogTime("AddPrinterDriver Error = [%u]\n", m_dwLastError);
            if (m_dwLastError != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
                SetLastError(m_dwLastError);
                writeNumberExit(kFunction, QCDIERR_ADDDRIVERERR, 4);
                return QCDIERR_ADDDRIVERERR;
            }
        }
        return QCDIERR_SUCCESS;
    }
    // The function is looked up at run time, so this call needs no import of AddPrinterDriverExA,
    // which older systems lack. A missing library or function ends the installation with exit 1 or
    // 2; there is no fallback to level 3.
    CLoadedLibrary library("winspool.drv");
    if (!library.handle) {
        writeNumberExit(kFunction, QCDIERR_ADDDRIVERERR, 1);
        kWriteDetailLog("  DI3.pName=[%s]\n", di3.pName);
        kWriteDetailLog("  DI3.cVersion=[%d]\n", static_cast<int>(di3.cVersion));
        return QCDIERR_ADDDRIVERERR;
    }
    auto addPrinterDriverEx = library.bind<AddPrinterDriverExFn>("AddPrinterDriverExA");
    if (!addPrinterDriverEx) {
        writeNumberExit(kFunction, QCDIERR_ADDDRIVERERR, 2);
        return QCDIERR_ADDDRIVERERR;
    }
    m_pSpoolerFunction->kOnlyEnumPrinterDrivers();
    DRIVER_INFO_6A di6 = {};
    // DRIVER_INFO_6 begins with the members of DRIVER_INFO_3 in the same order, so the copy fills
    // that common part. Only pointers are copied. The date, driver version and provider stay zero
    // from the initialisation.
    std::memcpy(&di6, &di3, sizeof di3);
    di6.pszMfgName = text(pCDE.strMfgName);
    di6.pszOEMUrl = text(pCDE.strOEMUrl);
    di6.pszHardwareID = text(pCDE.strHardwareID);
    if (!addPrinterDriverEx(nullptr, 6, reinterpret_cast<LPBYTE>(&di6), dwFileCopyFlags)) {
        m_dwLastError = GetLastError();
        kWriteDetailLogTime("AddPrinterDriverEx Error = [%u]\n", m_dwLastError);
        // A driver that is already installed is a success for the caller, though m_dwLastError
        // keeps the code.
        if (m_dwLastError != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
            SetLastError(m_dwLastError);
            writeNumberExit(kFunction, QCDIERR_ADDDRIVERERR, 3);
            return QCDIERR_ADDDRIVERERR;
        }
        return QCDIERR_SUCCESS;
    }
    kWriteDetailLogTime("AddPrinterDriverEx Success\n");
    return QCDIERR_SUCCESS;
}

BOOL CSpoolerInfomation::kAddPrintProcessor(LPCSTR pszPrintProcessorName,
                                            LPCSTR pszPrintProcessorFile) {
    // A missing name or file means there is nothing to add and gives TRUE, as does a system where
    // kIsWin2k() is false. FALSE is left for a real refusal by the spooler.
    if (!CEnvironment::kIsWin2k() || !pszPrintProcessorName || !*pszPrintProcessorName ||
        !pszPrintProcessorFile || !*pszPrintProcessorFile)
        return TRUE;
    char environment[32] = {};
    std::strcpy(environment, CEnvironment::kIsAMD64() ? "Windows x64" : "Windows NT x86");
    // The file comes before the name in this call, the reverse of this method's own parameters. On
    // failure nothing is logged, and the last error is left for the caller to read.
    if (AddPrintProcessorA(nullptr, environment, const_cast<LPSTR>(pszPrintProcessorFile),
                           const_cast<LPSTR>(pszPrintProcessorName)))
        return TRUE;
    if (GetLastError() != ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED)
        return FALSE;
    kWriteDetailLog("CSpoolerInfomation::kAddPrintProcessor AddPrintProcessor Already Installed\n");
    return TRUE;
}

BOOL CSpoolerInfomation::kGetDefaultPort(CString& pstrDefaultPort) {
    // Holds the first port with a non-empty name, the fallback when no "LPT1:" is found. The ports
    // come from the list kMakePortList built, in its order.
    CString first;
    for (POSITION pos = m_lstPresentPorts.GetHeadPosition(); pos;) {
        const PORT_INFO_2A& port = m_lstPresentPorts.GetNext(pos);
        if (!port.pPortName || !*port.pPortName)
            continue;
        if (first.IsEmpty())
            first = port.pPortName;
        CString upper(port.pPortName);
        upper.MakeUpper();
        // LPT1: wins wherever it stands, and is returned in capitals: "COM1:", "lpt1:" gives
        // "LPT1:", while "COM1:", "USB001" gives "COM1:" after the loop.
        if (upper == "LPT1:") {
            pstrDefaultPort = upper;
            kWriteDetailLog("CSpoolerInfomation::kGetDefaultPort() return TRUE (1) LastError=%u\n",
                            GetLastError());
            return TRUE;
        }
    }
    // With no named port the output is set to an empty string and the result is FALSE, so the
    // caller's earlier value does not survive.
    pstrDefaultPort = first;
    return first.IsEmpty() ? FALSE : TRUE;
}
