// DeviceCapabilitiesW: the printer's driver answers through DrvDeviceCapabilities of its
// printer interface module, with a printer handle the spooler opens for the call.
#include <string>

#include <winddiui.h>
#include <windows.h>

#include "platform/module/module.h"
#include "platform/spooler/ConfigModule.h"

namespace {

using platform::spooler::ConfigModule;

// Gives callers -1 with the last error set, the failure form of DeviceCapabilitiesW.
int fail(DWORD error) {
    SetLastError(error);
    return -1;
}

}  // namespace

extern "C" int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output,
                                   const DEVMODEW* devMode) {
    if (!device || !*device)
        return fail(ERROR_INVALID_PARAMETER);
    // The printer name is copied because OpenPrinterW and the driver's entry point take a writable
    // string, while the caller's is const.
    std::wstring name = device;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return -1;
    int answer = -1;
    {
        // The inner block ends the module's life before the printer handle the driver was called
        // with is closed.
        std::unique_ptr<ConfigModule> module = ConfigModule::ofPrinter(printer);
        auto capabilities =
            module ? module->entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities") : nullptr;
        if (capabilities) {
            // The driver's answer goes back unchanged, a negative one included.
            answer = static_cast<int>(capabilities(printer, name.data(), capability, output,
                                                   const_cast<PDEVMODEW>(devMode)));
        } else {
            // Both a module that did not load and one without the export end here, so this error
            // replaces whatever ofPrinter left.
            SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        }
    }
    // Saved across ClosePrinter, which may set a last error of its own.
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    SetLastError(error);
    return answer;
}

namespace {

platform::SystemModuleRegistrar g_deviceCapabilities(
    L"winspool.drv", {{"DeviceCapabilitiesW", reinterpret_cast<void*>(&DeviceCapabilitiesW)}});

}  // namespace
