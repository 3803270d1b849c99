// Questions asked of the snapshot: lost drivers, printers to update, same-kind drivers, the top
// installed version, the Spooler service and the print processors.
#include <cstring>
#include <memory>

#include <wincrt.h>
#include <winsvc.h>

#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/SpoolerInfomation.h"

namespace {

// Answers questions about the printers and drivers held in m_lstPresentPrinters and
// m_lstPresentDrivers, and about the Spooler service and print processors. The driver queries walk
// those two lists, so the lists must be filled first. Queries that return a list refill a member
// of the object and hand out a pointer to it, so the next call of the same query changes what an
// earlier pointer shows. The service and print processor checks do not use the two lists; they
// report failure through FALSE and the detail log.
const char* shown(LPCSTR text) {
    return text ? text : "";
}

// _stricmp must not be given null, so a null name is compared as an empty one: null equals null
// and also equals "".
bool sameNoCase(LPCSTR a, LPCSTR b) {
    return _stricmp(shown(a), shown(b)) == 0;
}

void writeQuery(const char* function, INT_PTR count, LPCSTR name, DWORD version, LPCSTR file,
                LPCSTR platform) {
    kWriteDetailLog("CSpoolerInfomation::%s count=%d\n", function, static_cast<int>(count));
    kWriteDetailLog("  pszDriverName=[%s]\n", shown(name));
    kWriteDetailLog("  dwVersion=[%u]\n", version);
    kWriteDetailLog("  pszDriverFile=[%s]\n", shown(file));
    kWriteDetailLog("  pszPlatform=[%s]\n", shown(platform));
}

// Closes a service handle on every path.
struct ServiceHandle {
    SC_HANDLE handle;
    ~ServiceHandle() {
        if (handle)
            CloseServiceHandle(handle);
    }
};

}  // namespace

// Matches on the driver name alone, ignoring case. Version and environment play no part, so one
// printer marks every installed version of its driver as used.
BOOL CSpoolerInfomation::kIsDriverUsed(LPCSTR pszDriverName) const {
    for (POSITION pos = m_lstPresentPrinters.GetHeadPosition(); pos;)
        if (sameNoCase(m_lstPresentPrinters.GetNext(pos).pDriverName, pszDriverName))
            return TRUE;
    return FALSE;
}

void CSpoolerInfomation::kMakeLDL() {
    kWriteDetailLogTime("*kMakeLDL*  Lost Driver List Make << START >>\n");
    m_lstLDL.RemoveAll();
    // With drivers A version 2, A version 3 and B version 3 and a single printer on A, only B is
    // added. The copied record shares its string pointers with the entry in m_lstPresentDrivers.
    for (POSITION pos = m_lstPresentDrivers.GetHeadPosition(); pos;) {
        const DRIVER_INFO_3A& driver = m_lstPresentDrivers.GetNext(pos);
        if (!kIsDriverUsed(driver.pName))
            m_lstLDL.AddTail(driver);
    }
}

CList<PRINTER_INFO_2A>* CSpoolerInfomation::kGetUpdatePrinterList(LPCSTR pszDriverName,
                                                                  DWORD dwVersion,
                                                                  LPCSTR pszDriverFile,
                                                                  LPCSTR pszPlatform,
                                                                  BOOL bSameKind) {
    m_lstUPL.RemoveAll();
    CStringList names;
    // The requested name is searched for even when no such driver is installed; bSameKind only
    // adds further names.
    names.AddTail(shown(pszDriverName));
    if (bSameKind) {
        for (POSITION pos = m_lstPresentDrivers.GetHeadPosition(); pos;) {
            const DRIVER_INFO_3A& driver = m_lstPresentDrivers.GetNext(pos);
            const CString platform = CEnvironment::kConvEnvToPlatform(shown(driver.pEnvironment));
            if (m_pSpoolerUtility->kCheckSameKindDriver(pszDriverName, dwVersion, pszDriverFile,
                                                        pszPlatform, driver.pName, driver.cVersion,
                                                        driver.pDriverPath, platform))
                names.AddTail(shown(driver.pName));
        }
    }
    for (POSITION pos = m_lstPresentPrinters.GetHeadPosition(); pos;) {
        const PRINTER_INFO_2A& printer = m_lstPresentPrinters.GetNext(pos);
        for (POSITION name = names.GetHeadPosition(); name;) {
            if (std::strcmp(names.GetNext(name), shown(printer.pDriverName)) == 0) {
                m_lstUPL.AddTail(printer);
                // A name can be in names twice, for example when two versions of one driver are
                // accepted. Stopping at the first match keeps the printer from entering m_lstUPL
                // twice.
                break;
            }
        }
    }
    writeQuery("kGetUpdatePrinterList", m_lstUPL.GetCount(), pszDriverName, dwVersion,
               pszDriverFile, pszPlatform);
    return &m_lstUPL;
}

CList<DRIVER_INFO_3A>* CSpoolerInfomation::kGetSameKindDriverList(
    LPCSTR pszDriverName, DWORD dwVersion, LPCSTR pszDriverFile, LPCSTR pszPlatform,
    BOOL bExistPrinter, BOOL bAddSameDrv) {
    m_lstSameKindDriver.RemoveAll();
    for (POSITION pos = m_lstPresentDrivers.GetHeadPosition(); pos;) {
        const DRIVER_INFO_3A& driver = m_lstPresentDrivers.GetNext(pos);
        const CString platform = CEnvironment::kConvEnvToPlatform(shown(driver.pEnvironment));
        // With bAddSameDrv set, the entry with the requested name and version goes in without
        // asking kCheckSameKindDriver. The same name in another version still has to pass that
        // check.
        const bool itself =
            bAddSameDrv && sameNoCase(driver.pName, pszDriverName) && driver.cVersion == dwVersion;
        if (!itself && !m_pSpoolerUtility->kCheckSameKindDriver(
                           pszDriverName, dwVersion, pszDriverFile, pszPlatform, driver.pName,
                           driver.cVersion, driver.pDriverPath, platform))
            continue;
        if (!bExistPrinter || kIsDriverUsed(driver.pName))
            m_lstSameKindDriver.AddTail(driver);
    }
    writeQuery("kGetSameKindDriverList", m_lstSameKindDriver.GetCount(), pszDriverName, dwVersion,
               pszDriverFile, pszPlatform);
    return &m_lstSameKindDriver;
}

// Finds the highest version of the named driver that is not above dwSearchStartVersion, or returns
// 0xFFFF when there is none. With versions 2, 3 and 4 installed and a start of 3, version 2 sets
// top to 2, version 3 raises it to 3 and version 4 is skipped, so the result is 3.
DWORD CSpoolerInfomation::kGetTopPresentDriverVersionNo(LPCSTR pszDriverName,
                                                        DWORD dwSearchStartVersion) {
    constexpr DWORD kNone = 0xFFFF;
    DWORD top = kNone;
    for (POSITION pos = m_lstPresentDrivers.GetHeadPosition(); pos;) {
        const DRIVER_INFO_3A& driver = m_lstPresentDrivers.GetNext(pos);
        if (!sameNoCase(driver.pName, pszDriverName) || driver.cVersion > dwSearchStartVersion)
            continue;
        // kNone has to count as 0 here; taken as a number it would beat an ordinary version and
        // top would stay 0xFFFF.
        const DWORD sofar = top == kNone ? 0 : top;
        top = driver.cVersion > sofar ? driver.cVersion : sofar;
    }
    kWriteDetailLog("CSpoolerInfomation::kGetTopPresentDriverVersionNo return %u\n", top);
    kWriteDetailLog("  pszDriverName=[%s]\n", shown(pszDriverName));
    kWriteDetailLog("  dwSearchStartVersion=[%u]\n", dwSearchStartVersion);
    return top;
}

BOOL CSpoolerInfomation::kCheckSpoolerStatus() {
    if (CEnvironment::kIsWin9x())
        return TRUE;
    // Full access is requested, so an account without those rights gets FALSE even while the
    // service runs. spooler is declared after manager and is therefore closed before it.
    ServiceHandle manager{OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    if (!manager.handle) {
        kWriteDetailLog("CSpoolerInfomation::kCheckSpoolerStatus() return FALSE (2) LastError=%u\n",
                        GetLastError());
        return FALSE;
    }
    ServiceHandle spooler{OpenServiceA(manager.handle, "Spooler", SERVICE_ALL_ACCESS)};
    if (!spooler.handle) {
        kWriteDetailLog("CSpoolerInfomation::kCheckSpoolerStatus() return FALSE (3) LastError=%u\n",
                        GetLastError());
        kWriteDetailLog("  Spooler\n");
        return FALSE;
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(spooler.handle, &status)) {
        kWriteDetailLog("CSpoolerInfomation::kCheckSpoolerStatus QueryServiceStatus LastError=%u\n",
                        GetLastError());
        // 0 is no service state, so a failed query ends as not running. A service that is paused
        // or still starting also gives FALSE.
        status.dwCurrentState = 0;
    }
    const BOOL running = status.dwCurrentState == SERVICE_RUNNING;
    kWriteDetailLog("CSpoolerInfomation::kCheckSpoolerStatus() return %s (4) LastError=%u\n",
                    running ? "TRUE" : "FALSE", GetLastError());
    return running;
}

BOOL CSpoolerInfomation::kGetDefaultPrintProcessor(CString& pstrDefaultPrintProcessor) {
    CStringList processors;
    if (!m_pSpoolerFunction->kEnumPrintProcessors(processors)) {
        kWriteDetailLog(
            "CSpoolerInfomation::kGetDefaultPrintProcessor() return FALSE (1) LastError=%u\n",
            GetLastError());
        return FALSE;
    }
    if (processors.IsEmpty()) {
        kWriteDetailLog(
            "CSpoolerInfomation::kGetDefaultPrintProcessor() return FALSE (2) LastError=%u\n",
            GetLastError());
        return FALSE;
    }
    int exit = 4;
    // The first processor is the fallback, and an entry named WinPrint in any letter case replaces
    // it. From "abc" and "winprint" the result is "winprint" with exit 3; from "abc" alone it is
    // "abc" with exit 4. On the FALSE returns above, the caller's string is untouched.
    pstrDefaultPrintProcessor = processors.GetHead();
    for (POSITION pos = processors.GetHeadPosition(); pos;) {
        const CString& name = processors.GetNext(pos);
        if (name.CompareNoCase("WinPrint") == 0) {
            pstrDefaultPrintProcessor = name;
            exit = 3;
            break;
        }
    }
    kWriteDetailLogDebug("CSpoolerInfomation::kGetDefaultPrintProcessor() return TRUE (%d)\n",
                         exit);
    kWriteDetailLogDebug("  pstrDefaultPrintProcessor=[%s]\n",
                         pstrDefaultPrintProcessor.GetString());
    return TRUE;
}

BOOL CSpoolerInfomation::kGetPrintProcessors(CStringList& lstPrintProcessors) {
    char environment[32] = {};
    std::strcpy(environment, CEnvironment::kIsAMD64() ? "Windows x64" : "Windows NT x86");
    DWORD needed = 0, count = 0;
    std::unique_ptr<BYTE[]> block;
    // The first call passes no buffer and learns the size in needed. If it succeeds at once, count
    // is 0 and block stays null, which is fine because the loop below then does not run.
    BOOL ok = EnumPrintProcessorsA(nullptr, environment, 1, nullptr, 0, &needed, &count);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        block.reset(new BYTE[needed]());
        ok = EnumPrintProcessorsA(nullptr, environment, 1, block.get(), needed, &needed, &count);
    }
    if (!ok) {
        kWriteDetailLog("CSpoolerInfomation::kGetPrintProcessors EnumPrintProcessors Error:%d\n",
                        GetLastError());
        return FALSE;
    }
    // Cleared only after a successful read, so a failure leaves the caller's list as it was. The
    // names are then copied because pName points into block, which is freed on return.
    lstPrintProcessors.RemoveAll();
    const auto* info = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(block.get());
    for (DWORD i = 0; i < count; ++i)
        lstPrintProcessors.AddTail(shown(info[i].pName));
    return TRUE;
}
