// The module's log settings, zelp_core_log.ini beside the module file (section "zelp"). They
// are read at every entry point that needs no object; the module writes no log records.
#pragma once

#include <cstdint>
#include <string>

class LogSettings {
  public:
    // False, reading nothing, before the module handle is known. A value that is not a decimal
    // integer ends the reading with the debugger message "log setting file cannot read.",
    // keeping what was read before it.
    bool read();

    int32_t target = 0;
    int32_t level = 0;
    int32_t output = 0;
    std::wstring filename = L"c:\\zelp_core.log";
};
