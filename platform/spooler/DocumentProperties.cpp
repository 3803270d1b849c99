// DocumentPropertiesW: the printer's driver answers for its DEVMODE through DrvConvertDevMode
// of its printer interface module, as the spooler asks a driver for its default.
#include <vector>

#include <winddiui.h>
#include <windows.h>

#include "platform/module/module.h"
#include "platform/spooler/ConfigModule.h"
#include "platform/spooler/PrinterRecords.h"

namespace {

using platform::spooler::ConfigModule;

LONG fail(DWORD error) {
    SetLastError(error);
    return -1;
}

bool printerName(HANDLE printer, std::wstring& name) {
    const std::vector<BYTE> buffer = platform::spooler::printerLevel2(printer);
    if (buffer.empty())
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    name = info->pPrinterName ? info->pPrinterName : L"";
    return true;
}

// The size of the driver's DEVMODE: the driver answers a default request without an output
// with FALSE, ERROR_INSUFFICIENT_BUFFER and the size.
LONG driverDevmodeSize(PFN_DrvConvertDevMode convert, std::wstring& name) {
    LONG needed = 0;
    SetLastError(ERROR_SUCCESS);
    if (convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT) || needed <= 0)
        return fail(GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER);
    return needed;
}

LONG writeDevmode(PFN_DrvConvertDevMode convert, std::wstring& name, PDEVMODEW out, PDEVMODEW in,
                  DWORD mode, LONG size) {
    if (!out)
        return fail(ERROR_INVALID_PARAMETER);
    LONG needed = size;
    BOOL ok = (mode & DM_IN_BUFFER) && in
                  ? convert(name.data(), in, out, &needed, CDM_CONVERT)
                  : convert(name.data(), nullptr, out, &needed, CDM_DRIVER_DEFAULT);
    return ok ? IDOK : fail(GetLastError());
}

}  // namespace

extern "C" LONG DocumentPropertiesW(HWND, HANDLE printer, LPWSTR, PDEVMODEW out, PDEVMODEW in,
                                    DWORD mode) {
    if (mode & DM_IN_PROMPT)
        return fail(ERROR_NOT_SUPPORTED);
    std::wstring name;
    if (!printerName(printer, name))
        return -1;
    std::unique_ptr<ConfigModule> module = ConfigModule::ofPrinter(printer);
    auto convert = module ? module->entry<PFN_DrvConvertDevMode>("DrvConvertDevMode") : nullptr;
    if (!convert)
        return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    LONG size = driverDevmodeSize(convert, name);
    if (size < 0 || mode == 0)
        return size;
    if (!(mode & DM_OUT_BUFFER))
        return IDOK;
    return writeDevmode(convert, name, out, in, mode, size);
}

namespace {

platform::SystemModuleRegistrar g_documentProperties(
    L"winspool.drv", {{"DocumentPropertiesW", reinterpret_cast<void*>(&DocumentPropertiesW)}});

}  // namespace
