// The spooler's notifications to the driver: printer events, driver events and the upgrade of
// a printer to this driver.
#include <string>

#include <winddiui.h>
#include <windows.h>

#include "driver/ui/mono/ddi/interface/DriverEvent.h"
#include "driver/ui/mono/ddi/interface/ExportFrame.h"
#include "driver/ui/mono/ddi/interface/PrinterEvent.h"

namespace {

constexpr DWORD kInitializeFlags = 10;
constexpr DWORD kPrinterEventFlags = 12;

// Other events are answered TRUE by DrvPrinterEvent before a context is made or the printer is
// opened.
bool isHandledPrinterEvent(INT event) {
    return event == PRINTER_EVENT_ADD_CONNECTION || event == PRINTER_EVENT_DELETE_CONNECTION ||
           event == PRINTER_EVENT_INITIALIZE || event == PRINTER_EVENT_DELETE;
}

// Deleting events must still reach a printer that refuses full access.
int32_t printerEventAccess(INT event) {
    return event == PRINTER_EVENT_DELETE_CONNECTION || event == PRINTER_EVENT_DELETE ? 0 : 1;
}

BOOL printerEvent(LPWSTR printerName, INT event) {
    // Context, printer and translator are made before the operation, which is built from the
    // frame. The frame stays in scope until `run` has returned.
    ExportFrame frame;
    frame.makeContext(event == PRINTER_EVENT_INITIALIZE ? kInitializeFlags : kPrinterEventFlags);
    frame.openPrinterRetried(printerName, printerEventAccess(event));
    frame.makeTranslator();
    return frame.makeOperation<PrinterEvent>("PrinterEvent")->run(event);
}

// The pName of a DRIVER_INFO_1, _2 or _3; empty for other levels.
std::wstring driverNameOf(DWORD level, const LPBYTE info) {
    const WCHAR* name = nullptr;
    if (info && level == 1)
        name = reinterpret_cast<const DRIVER_INFO_1W*>(info)->pName;
    else if (info && (level == 2 || level == 3))
        name = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pName;
    return name ? name : L"";
}

// The pPrinterName of a DRIVER_UPGRADE_INFO_1 or _2; null for other levels.
LPWSTR upgradedPrinterName(DWORD level, LPBYTE info) {
    if (!info)
        return nullptr;
    if (level == 1)
        return reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(info)->pPrinterName;
    if (level == 2)
        return reinterpret_cast<DRIVER_UPGRADE_INFO_2*>(info)->pPrinterName;
    return nullptr;
}

}  // namespace

QIVS_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
    if (!isHandledPrinterEvent(event))
        return TRUE;
    // No exception may cross into the spooler; each becomes FALSE.
    try {
        return printerEvent(printerName, event);
    } catch (...) {
        return FALSE;
    }
}

QIVS_EXPORT BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM) {
    try {
        InterfaceModule& module = InterfaceModule::instance();
        // With an unsupported level or no driver info the event still runs, with an empty driver
        // name.
        std::unique_ptr<DriverEvent> operation(required(
            new (std::nothrow)
                DriverEvent(module.handle(), module.lock(), driverNameOf(level, driverInfo)),
            "DriverEvent"));
        operation->run(event);
        // Any event that ends without an exception is answered with 1.
        return 1;
    } catch (...) {
        return 0;
    }
}

QIVS_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
    try {
        LPWSTR name = upgradedPrinterName(level, upgradeInfo);
        if (!name || !*name)
            return FALSE;
        // An upgrade runs as an initialisation of the named printer, so a printer that already
        // holds device settings is treated as set up before and is not given first-time defaults.
        // A missing or empty name has been refused above.
        return DrvPrinterEvent(name, PRINTER_EVENT_INITIALIZE, 0, 0);
    } catch (...) {
        return FALSE;
    }
}
