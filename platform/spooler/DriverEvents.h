// The spooler's notifications to a driver's interface module, sent as the Windows spooler
// sends them: DrvDriverEvent when the driver is installed or deleted, DrvPrinterEvent when one
// of its printers (or a connection) is added or deleted, and DrvUpgradePrinter alone for each
// printer of a driver that is installed again. A driver whose module is missing or lacks the
// entry point hears nothing; what the driver answers changes nothing of the spooler's call.
#pragma once

#include <string>

#include <windows.h>

namespace platform::spooler {

void sendDriverEvent(const std::wstring& driverName, DWORD event);
void sendPrinterEvent(const std::wstring& printerName, INT event);
void sendUpgrade(const std::wstring& printerName, const std::wstring& oldDriverDirectory);

}  // namespace platform::spooler
