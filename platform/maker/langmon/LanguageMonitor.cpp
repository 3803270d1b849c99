// The language monitor: the spooler initialises it when the monitor is added and shuts it
// down when it lets it go. It watches no port of its own.
#include <winsplp.h>

namespace {

int g_monitor;

void shutdownMonitor(HANDLE) {}

MONITOR2 g_functions = [] {
    MONITOR2 table = {};
    table.cbSize = sizeof(MONITOR2);
    table.pfnShutdown = &shutdownMonitor;
    return table;
}();

}  // namespace

QIVS_EXPORT LPMONITOR2 InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
    if (!pMonitorInit || pMonitorInit->cbSize < sizeof(MONITORINIT) || !phMonitor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *phMonitor = &g_monitor;
    return &g_functions;
}
