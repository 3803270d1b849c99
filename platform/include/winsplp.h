// What the spooler and a port or language monitor exchange when the monitor is loaded: the
// monitor's InitializePrintMonitor2 answers its table of functions. The functions a monitor
// does not offer are null.
#pragma once

#include <windows.h>

typedef struct _MONITORINIT {
    DWORD cbSize;
    HANDLE hSpooler;
    HANDLE hckRegistryRoot;
    LPVOID pMonitorReg;
    BOOL bLocal;
    LPCWSTR pszServerName;
} MONITORINIT, *PMONITORINIT;
static_assert(sizeof(MONITORINIT) == 48, "MONITORINIT");

typedef BOOL (*PFN_MONITOR_ANY)();

typedef struct _MONITOR2 {
    DWORD cbSize;
    PFN_MONITOR_ANY pfnEnumPorts;
    PFN_MONITOR_ANY pfnOpenPort;
    PFN_MONITOR_ANY pfnOpenPortEx;
    PFN_MONITOR_ANY pfnStartDocPort;
    PFN_MONITOR_ANY pfnWritePort;
    PFN_MONITOR_ANY pfnReadPort;
    PFN_MONITOR_ANY pfnEndDocPort;
    PFN_MONITOR_ANY pfnClosePort;
    PFN_MONITOR_ANY pfnAddPort;
    PFN_MONITOR_ANY pfnAddPortEx;
    PFN_MONITOR_ANY pfnConfigurePort;
    PFN_MONITOR_ANY pfnDeletePort;
    PFN_MONITOR_ANY pfnGetPrinterDataFromPort;
    PFN_MONITOR_ANY pfnSetPortTimeOuts;
    PFN_MONITOR_ANY pfnXcvOpenPort;
    PFN_MONITOR_ANY pfnXcvDataPort;
    PFN_MONITOR_ANY pfnXcvClosePort;
    void (*pfnShutdown)(HANDLE hMonitor);
    PFN_MONITOR_ANY pfnSendRecvBidiDataFromPort;
} MONITOR2, *PMONITOR2, *LPMONITOR2;
static_assert(sizeof(MONITOR2) == 160, "MONITOR2");

typedef LPMONITOR2 (*PFN_INITIALIZE_PRINT_MONITOR2)(PMONITORINIT pMonitorInit, PHANDLE phMonitor);
