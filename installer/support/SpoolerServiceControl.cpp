// Stopping the Spooler service and the active services that depend on it before driver files
// are replaced, and starting what was stopped again afterwards.
#include <memory>
#include <vector>

#include <winsvc.h>

#include "installer/support/DetailLog.h"
#include "installer/support/Environment.h"
#include "installer/support/SpoolerInfomation.h"

namespace {

// Stops the Spooler service with its active dependants and later starts them again.
// kStopSpoolerService stops the dependants first, since a service cannot be stopped while others
// that need it are running, and puts each stopped service at the head of two parallel lists, one
// of names and one of display names. kStartSpoolerService walks these lists from the head, so the
// Spooler, stopped last, is started first. It has to run on the same object after the stop,
// because the lists are the only record of what to start. Progress goes to the callback kept in
// m_pfnProgress.
constexpr DWORD kPollMs = 500;
constexpr DWORD kStopHintWhenNone = 20000;
constexpr int kStartAttempts = 20;
constexpr DWORD kExitCodeRetry = 12;

// Progress events.
constexpr DWORD kEventStopping = 1;
constexpr DWORD kEventStopFailed = 2;
constexpr DWORD kEventStopped = 3;
constexpr DWORD kEventStillWaiting = 4;
constexpr DWORD kEventStartFailed = 5;
constexpr DWORD kEventStarting = 6;
constexpr DWORD kEventRunning = 7;

// Closes a service or manager handle on every way out.
struct ServiceHandle {
    SC_HANDLE handle;
    ~ServiceHandle() { reset(); }
    void reset() {
        if (handle)
            CloseServiceHandle(handle);
        // Cleared so that the destructor does not close the handle a second time after an explicit
        // reset.
        handle = nullptr;
    }
};

// The wait after a control or start request: 100 ms plus one and a half wait hints.
long long waitBudget(DWORD dwWaitHint) {
    // A hint of 20000 gives 30100 ms, which is at most 61 polls of 500 ms; a hint of 0 gives 100
    // ms and a single poll. The signed type lets the budget drop below zero and end the loop.
    return 100 + static_cast<long long>(dwWaitHint * 1.5);
}

void writeStopExit(int exit) {
    kWriteDetailLog("CSpoolerInfomation::kStopSpoolerService() return (%d) LastError=%u\n", exit,
                    GetLastError());
}

// With a call, the reason names it and the service: "StartService fail. [Spooler]".
void writeStartExit(BOOL result, int exit, const char* call = nullptr, LPCSTR name = "") {
    const DWORD error = GetLastError();
    if (!call) {
        kWriteDetailLog("CSpoolerInfomation::kStartSpoolerService() return %s (%d) LastError=%u\n",
                        result ? "TRUE" : "FALSE", exit, error);
        return;
    }
    kWriteDetailLog(
        "CSpoolerInfomation::kStartSpoolerService() return %s (%d) LastError=%u %s fail. [%s]\n",
        result ? "TRUE" : "FALSE", exit, error, call, name);
}

// The active services that depend on the service, as the service control manager lists them.
std::vector<BYTE> dependentServices(SC_HANDLE hService, DWORD& count) {
    std::vector<BYTE> buffer;
    DWORD needed = 0;
    count = 0;
    // Success without a buffer means there are no active dependants. ERROR_MORE_DATA is the
    // expected answer otherwise and brings the size needed.
    if (EnumDependentServicesA(hService, SERVICE_ACTIVE, nullptr, 0, &needed, &count) ||
        GetLastError() != ERROR_MORE_DATA) {
        count = 0;
        return buffer;
    }
    buffer.assign(needed, 0);
    if (!EnumDependentServicesA(hService, SERVICE_ACTIVE,
                                reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data()), needed,
                                &needed, &count))
        count = 0;
    // The entries hold pointers to strings in this same buffer, so the caller must keep the vector
    // for as long as it uses them. Moving the vector out leaves its storage in place.
    return buffer;
}

}  // namespace

void CSpoolerInfomation::kProgress(DWORD dwEvent, LPCSTR pszText) const {
    if (m_pfnProgress)
        m_pfnProgress(dwEvent, pszText, 0, 0);
}

// Stops one dependant; FALSE ends the whole stop.
BOOL CSpoolerInfomation::kStopDependentService(SC_HANDLE hManager,
                                               const ENUM_SERVICE_STATUSA& service) {
    kProgress(kEventStopping, service.lpDisplayName);
    ServiceHandle handle{OpenServiceA(hManager, service.lpServiceName, SERVICE_ALL_ACCESS)};
    if (!handle.handle) {
        kWriteDetailLog("OpenService fail. [%s]\n", service.lpServiceName);
        kProgress(kEventStopFailed, service.lpDisplayName);
        return FALSE;
    }
    SERVICE_STATUS status = {};
    if (!ControlService(handle.handle, SERVICE_CONTROL_STOP, &status)) {
        kWriteDetailLog("ControlService fail. [%s]\n", service.lpServiceName);
        kProgress(kEventStopFailed, service.lpDisplayName);
        return FALSE;
    }
    // A service that gives no hint is allowed 20000 ms as its hint, so the wait does not shrink to
    // one poll.
    long long budget = waitBudget(status.dwWaitHint ? status.dwWaitHint : kStopHintWhenNone);
    while (status.dwCurrentState != SERVICE_STOPPED && budget > 0) {
        Sleep(kPollMs);
        budget -= kPollMs;
        kProgress(kEventStillWaiting, nullptr);
        // A failed query ends the wait, and the state last read decides the result.
        if (!QueryServiceStatus(handle.handle, &status))
            break;
    }
    if (status.dwCurrentState != SERVICE_STOPPED) {
        kWriteDetailLog("can not stop Service. [%s] dwCurrentState=[%d]\n", service.lpServiceName,
                        static_cast<int>(status.dwCurrentState));
        kProgress(kEventStopFailed, service.lpDisplayName);
        return FALSE;
    }
    kProgress(kEventStopped, service.lpDisplayName);
    // Recorded only once the service is known to have stopped, so one that timed out is not
    // started later. Both lists must grow together, because the start pairs them by position.
    // Stopping X, Y and then Spooler leaves Spooler, Y, X.
    m_lstStoppedServiceNames.AddHead(service.lpServiceName);
    m_lstStoppedServiceDisplayNames.AddHead(service.lpDisplayName);
    return TRUE;
}

void CSpoolerInfomation::kStopSpooler(SC_HANDLE hSpooler) {
    DWORD needed = 0;
    std::vector<BYTE> config;
    CString display;
    // The call without a buffer only asks for the size. If it fails for a reason other than the
    // size, the stop goes on with an empty display name.
    if (!QueryServiceConfigA(hSpooler, nullptr, 0, &needed)) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            config.assign(needed, 0);
            auto* record = reinterpret_cast<LPQUERY_SERVICE_CONFIGA>(config.data());
            if (!QueryServiceConfigA(hSpooler, record, needed, &needed)) {
                kWriteDetailLog("QueryServiceConfig fail. [Spooler]\n");
                return;
            }
            display = record->lpDisplayName ? record->lpDisplayName : "";
        }
    }
    kProgress(kEventStopping, display);
    SERVICE_STATUS status = {};
    if (!ControlService(hSpooler, SERVICE_CONTROL_STOP, &status)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) {
            kWriteDetailLog("ControlService fail. [Spooler]\n");
            return;
        }
        // The spooler ended while it answered.
        Sleep(2000);
        // Set by hand because the failed call gave no usable state; the wait loop is then skipped
        // and the service is recorded as stopped.
        status.dwCurrentState = SERVICE_STOPPED;
    }
    long long budget = waitBudget(status.dwWaitHint ? status.dwWaitHint : kStopHintWhenNone);
    while (status.dwCurrentState != SERVICE_STOPPED && budget > 0) {
        Sleep(kPollMs);
        budget -= kPollMs;
        if (!QueryServiceStatus(hSpooler, &status))
            break;
    }
    if (status.dwCurrentState != SERVICE_STOPPED) {
        kWriteDetailLog("can not stop Service. [Spooler] dwCurrentState=[%d]\n",
                        static_cast<int>(status.dwCurrentState));
        kProgress(kEventStopFailed, display);
        return;
    }
    kProgress(kEventStopped, display);
    m_lstStoppedServiceNames.AddHead("Spooler");
    m_lstStoppedServiceDisplayNames.AddHead(display);
}

void CSpoolerInfomation::kStopSpoolerService(PFN_INSTALLER_PROGRESS pfnProgress) {
    m_pfnProgress = pfnProgress;
    if (CEnvironment::kIsWin9x()) {
        writeStopExit(1);
        return;
    }
    ServiceHandle manager{OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    if (!manager.handle) {
        writeStopExit(2);
        return;
    }
    ServiceHandle spooler{OpenServiceA(manager.handle, "Spooler", SERVICE_ALL_ACCESS)};
    if (!spooler.handle) {
        kWriteDetailLog("OpenService fail. [Spooler] LastError=%u\n", GetLastError());
        return;
    }
    // Emptied only after both handles are open, so an earlier exit keeps the record of a previous
    // stop.
    m_lstStoppedServiceNames.RemoveAll();
    m_lstStoppedServiceDisplayNames.RemoveAll();
    DWORD count = 0;
    const std::vector<BYTE> dependents = dependentServices(spooler.handle, count);
    const auto* services = reinterpret_cast<const ENUM_SERVICE_STATUSA*>(dependents.data());
    // The service control manager lists dependants in reverse start order, so going forward stops
    // a service before those it needs. If one fails, the Spooler is left running, and those
    // already stopped stay in the lists for kStartSpoolerService.
    for (DWORD i = 0; i < count; ++i)
        if (!kStopDependentService(manager.handle, services[i]))
            return;
    kStopSpooler(spooler.handle);
}

// 0 when the service was started, 1 after 20 attempts without success, -1 when the start
// must end with FALSE.
int CSpoolerInfomation::kStartOneService(SC_HANDLE hManager, LPCSTR pszName) {
    ServiceHandle service{OpenServiceA(hManager, pszName, SERVICE_ALL_ACCESS)};
    if (!service.handle) {
        writeStartExit(FALSE, 2, "OpenService", pszName);
        return -2;
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (!StartServiceA(service.handle, 0, nullptr)) {
            // Saved before logging, which may change the last error. A service that is already
            // running counts as started; other errors end the whole start.
            const DWORD error = GetLastError();
            writeStartExit(FALSE, 3, "StartService", pszName);
            service.reset();
            return error == ERROR_SERVICE_ALREADY_RUNNING ? 0 : -1;
        }
        SERVICE_STATUS status = {};
        QueryServiceStatus(service.handle, &status);
        long long budget = waitBudget(status.dwWaitHint);
        while (budget > 0) {
            if (status.dwCurrentState == SERVICE_RUNNING)
                return 0;
            // This exit code is treated as temporary: after three seconds the loop is left and the
            // next attempt calls StartService again. Other nonzero codes give up at once.
            if (status.dwWin32ExitCode == kExitCodeRetry) {
                Sleep(3000);
                break;
            }
            if (status.dwWin32ExitCode != 0) {
                writeStartExit(FALSE, 4, "QueryServiceStatus", pszName);
                return -1;
            }
            Sleep(kPollMs);
            budget -= kPollMs;
            QueryServiceStatus(service.handle, &status);
        }
        // The last poll may have read the running state just as the budget ran out, so it is
        // checked once more before a new attempt.
        if (status.dwCurrentState == SERVICE_RUNNING)
            return 0;
    }
    return 1;
}

BOOL CSpoolerInfomation::kStartSpoolerService(PFN_INSTALLER_PROGRESS pfnProgress) {
    BOOL result = TRUE;
    if (CEnvironment::kIsWin9x()) {
        writeStartExit(TRUE, 1);
        return TRUE;
    }
    m_pfnProgress = pfnProgress;
    ServiceHandle manager{OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    if (!manager.handle) {
        writeStartExit(FALSE, 2);
        kProgress(kEventStartFailed, "");
        return FALSE;
    }
    // Nothing was recorded as stopped, so there is nothing to start and the call succeeds without
    // an event.
    if (m_lstStoppedServiceNames.IsEmpty())
        return TRUE;
    POSITION displayPos = m_lstStoppedServiceDisplayNames.GetHeadPosition();
    for (POSITION pos = m_lstStoppedServiceNames.GetHeadPosition(); pos;) {
        const CString name = m_lstStoppedServiceNames.GetNext(pos);
        const CString display =
            displayPos ? m_lstStoppedServiceDisplayNames.GetNext(displayPos) : CString();
        Sleep(100);
        kProgress(kEventStarting, display);
        const int started = kStartOneService(manager.handle, name);
        // A negative result ends the start here and the remaining services are not tried. A result
        // of 1 only turns the final answer to FALSE, and the loop goes on with the next service.
        if (started < 0) {
            // A service that cannot be opened is reported; a refused start is not.
            if (started == -2)
                kProgress(kEventStartFailed, display);
            return FALSE;
        }
        if (started == 0) {
            kProgress(kEventRunning, display);
        } else {
            result = FALSE;
            kProgress(kEventStartFailed, display);
        }
    }
    return result;
}
