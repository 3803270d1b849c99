// The service control manager of the stand-in machine. Its services are the Spooler ("Print
// Spooler", running) and those of the machine setting "Services": entries
// "Name|Display name|state" separated by ";", the state a SERVICE_ number (4 running, 1
// stopped). Every service runs in a process of its own (SERVICE_WIN32_OWN_PROCESS).
#pragma once

#include <windef.h>

QIVS_DECLARE_HANDLE(SC_HANDLE);
typedef SC_HANDLE* LPSC_HANDLE;

constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001;
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;
constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x00000020;
constexpr DWORD SERVICE_WIN32 = 0x00000030;

constexpr DWORD SERVICE_ACTIVE = 0x00000001;
constexpr DWORD SERVICE_INACTIVE = 0x00000002;
constexpr DWORD SERVICE_STATE_ALL = 0x00000003;

constexpr DWORD SERVICE_STOPPED = 0x00000001;
constexpr DWORD SERVICE_START_PENDING = 0x00000002;
constexpr DWORD SERVICE_STOP_PENDING = 0x00000003;
constexpr DWORD SERVICE_RUNNING = 0x00000004;
constexpr DWORD SERVICE_CONTINUE_PENDING = 0x00000005;
constexpr DWORD SERVICE_PAUSE_PENDING = 0x00000006;
constexpr DWORD SERVICE_PAUSED = 0x00000007;

constexpr DWORD SERVICE_ACCEPT_STOP = 0x00000001;

typedef struct _SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;
static_assert(sizeof(SERVICE_STATUS) == 28, "SERVICE_STATUS");

typedef struct _ENUM_SERVICE_STATUSA {
    LPSTR lpServiceName;
    LPSTR lpDisplayName;
    SERVICE_STATUS ServiceStatus;
} ENUM_SERVICE_STATUSA, *LPENUM_SERVICE_STATUSA;
static_assert(sizeof(ENUM_SERVICE_STATUSA) == 48, "ENUM_SERVICE_STATUSA");

extern "C" {
// Only the local machine ("" or null) and its active database.
SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD desiredAccess);
// The records lie at the buffer's start, their names behind them. When not all services fit:
// FALSE with ERROR_MORE_DATA, the bytes the rest need and the resume index of the next one.
BOOL EnumServicesStatusA(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                         LPENUM_SERVICE_STATUSA services, DWORD bufferSize, LPDWORD bytesNeeded,
                         LPDWORD servicesReturned, LPDWORD resumeHandle);
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD desiredAccess);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS serviceStatus);
BOOL CloseServiceHandle(SC_HANDLE object);
}
