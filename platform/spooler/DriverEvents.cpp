/*
 * Tells a driver's interface module about driver, printer and upgrade events. Each sender loads
 * the module by driver or printer name, looks up one entry point, builds the arguments on its
 * stack and calls it, dropping the result. The module object lives to the end of the function, so
 * the code stays loaded during the call.
 */
#include "platform/spooler/DriverEvents.h"

#include <winddiui.h>

#include "platform/spooler/ConfigModule.h"

namespace platform::spooler {

namespace {

const wchar_t kEnvironment[] = L"Windows x64";

}  // namespace

void sendDriverEvent(const std::wstring& driverName, DWORD event) {
    auto module = ConfigModule::ofDriver(driverName);
    auto driverEvent = module ? module->entry<PFN_DrvDriverEvent>("DrvDriverEvent") : nullptr;
    if (!driverEvent)
        return;
    // DRIVER_INFO_3W takes writable pointers, so these copies must outlive the call; fields not
    // set here reach the driver as null.
    std::wstring name = driverName, environment = kEnvironment, config = module->path();
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = name.data();
    info.pEnvironment = environment.data();
    info.pConfigFile = config.data();
    driverEvent(event, 3, reinterpret_cast<LPBYTE>(&info), 0);
}

void sendPrinterEvent(const std::wstring& printerName, INT event) {
    auto module = ConfigModule::ofPrinterName(printerName);
    auto printerEvent = module ? module->entry<PFN_DrvPrinterEvent>("DrvPrinterEvent") : nullptr;
    if (!printerEvent)
        return;
    std::wstring name = printerName;
    // The flag tells the driver to show no user interface.
    printerEvent(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
}

void sendUpgrade(const std::wstring& printerName, const std::wstring& oldDriverDirectory) {
    auto module = ConfigModule::ofPrinterName(printerName);
    auto upgrade = module ? module->entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter") : nullptr;
    if (!upgrade)
        return;
    std::wstring name = printerName, folder = oldDriverDirectory;
    DRIVER_UPGRADE_INFO_1 info{name.data(), folder.data()};
    upgrade(1, reinterpret_cast<LPBYTE>(&info));
}

}  // namespace platform::spooler
