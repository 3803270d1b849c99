// The service control manager of the stand-in machine. Its services are the Spooler ("Print
// Spooler", running) and those of the machine setting "Services": entries
// "Name|Display name|state|dependencies" separated by ";", the state a SERVICE_ number (4
// running, 1 stopped), the dependencies the names of the services it depends on, separated by
// ",". Every service runs in a process of its own (SERVICE_WIN32_OWN_PROCESS).
//
// How a service answers a stop or a start is the machine setting "Service.<name>": entries
// "key=number" separated by ",": stopMs and startMs (how long it stays pending on the
// machine's clock; stopMs=-1 never stops), stopHint and startHint (the wait hints it reports
// while pending), controlError (ControlService fails with it; 109, a broken pipe, still stops
// the service), startError (StartServiceA fails with it), exitCode (the Win32 exit code it
// reports while it starts). A stopped or stopping Spooler refuses the spooler's calls with
// RPC_S_SERVER_UNAVAILABLE; started again it has its printers back.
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

constexpr DWORD SERVICE_CONTROL_STOP = 0x00000001;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 0x00000004;

constexpr DWORD SERVICE_AUTO_START = 0x00000002;
constexpr DWORD SERVICE_DEMAND_START = 0x00000003;
constexpr DWORD SERVICE_ERROR_NORMAL = 0x00000001;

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

typedef struct _QUERY_SERVICE_CONFIGA {
    DWORD dwServiceType;
    DWORD dwStartType;
    DWORD dwErrorControl;
    LPSTR lpBinaryPathName;
    LPSTR lpLoadOrderGroup;
    DWORD dwTagId;
    LPSTR lpDependencies;
    LPSTR lpServiceStartName;
    LPSTR lpDisplayName;
} QUERY_SERVICE_CONFIGA, *LPQUERY_SERVICE_CONFIGA;
static_assert(sizeof(QUERY_SERVICE_CONFIGA) == 64, "QUERY_SERVICE_CONFIGA");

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
// The active or inactive services that depend on the service, directly or not, in the order
// they can be stopped. All or nothing: a buffer too small gives ERROR_MORE_DATA and the bytes
// the whole list needs.
BOOL EnumDependentServicesA(SC_HANDLE service, DWORD serviceState, LPENUM_SERVICE_STATUSA services,
                            DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned);
// SERVICE_CONTROL_STOP and SERVICE_CONTROL_INTERROGATE. A stop is refused while services that
// depend on it are active (ERROR_DEPENDENT_SERVICES_RUNNING) or when it is not running.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS serviceStatus);
// Starts a stopped service and the stopped ones it depends on; ERROR_SERVICE_ALREADY_RUNNING
// when it is not stopped.
BOOL StartServiceA(SC_HANDLE service, DWORD numServiceArgs, LPCSTR* serviceArgVectors);
// The record with its texts behind it; ERROR_INSUFFICIENT_BUFFER and the bytes needed.
BOOL QueryServiceConfigA(SC_HANDLE service, LPQUERY_SERVICE_CONFIGA serviceConfig, DWORD bufferSize,
                         LPDWORD bytesNeeded);
BOOL CloseServiceHandle(SC_HANDLE object);
}
