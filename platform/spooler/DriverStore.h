// The spooler's store of installed drivers as its ANSI installation calls reach it: a driver
// of any environment and version, kept where Windows keeps it
// ("Environments\<environment>\Drivers\Version-<n>", files in the environment's folder below
// "spool\drivers" with the version as a subfolder).
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform::spooler {

struct DriverDescription {
    std::wstring environment;  // empty: the machine's own
    DWORD version = 3;
    std::wstring name, driver, data, config, help;
    std::vector<std::wstring> dependents;
    std::wstring monitor, dataType;
    bool hasMonitor = false, hasDataType = false;
    std::wstring manufacturer, oemUrl, hardwareId, provider;
};

// Copies the files (a bare name is a file of the environment's driver folder, a path one to
// copy from; APD_COPY_NEW_FILES copies only files newer than the installed ones) and writes
// the driver's record. Every file is found before anything changes: a missing one leaves the
// installed driver as it was. ERROR_SUCCESS or the error to answer.
DWORD installDriver(const DriverDescription& wanted, DWORD copyFlags);

}  // namespace platform::spooler
