// A printer's level-2 record and its driver's, read for the platform's own callers (the
// engine's DC, documents, jobs, the driver's module). Each is read into a first buffer that
// holds the records a printer has (its DEVMODE and names) and asked for again only at a
// larger size: a read packs the whole record from the store, and the size query alone cost
// as much as the read.
#pragma once

#include <vector>

#include <windows.h>

namespace platform::spooler {

// PRINTER_INFO_2W at the front; empty when it cannot be read (the last error says why).
std::vector<BYTE> printerLevel2(HANDLE printer);
// DRIVER_INFO_2W at the front; empty when it cannot be read.
std::vector<BYTE> driverLevel2(HANDLE printer);

}  // namespace platform::spooler
