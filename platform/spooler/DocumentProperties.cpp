// DocumentPropertiesW: the printer's driver answers for its DEVMODE through a direct call of
// DrvDocumentPropertySheets of its printer interface module (no property-sheet request, a
// DOCUMENTPROPERTYHEADER carrying the mode).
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

// The driver's direct call: no property-sheet request, the header as lParam. A mode of 0 asks
// for the size of the driver's DEVMODE, which the driver answers and writes to cbOut.
LONG callDriver(PFN_DrvDocumentPropertySheets sheets, HANDLE printer, std::wstring& name,
                PDEVMODEW out, PDEVMODEW in, DWORD mode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    // Without an input there is nothing to merge: the default is copied instead.
    header.pdmIn = (mode & DM_IN_BUFFER) ? in : nullptr;
    header.pdmOut = out;
    header.fMode = header.pdmIn ? mode : mode & ~DM_IN_BUFFER;
    SetLastError(ERROR_SUCCESS);
    const LONG result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    if (result < 0)
        return fail(GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER);
    return mode == 0 ? static_cast<LONG>(header.cbOut) : result;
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
    auto sheets = module ? module->entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets")
                         : nullptr;
    if (!sheets)
        return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if ((mode & DM_OUT_BUFFER) && !out)
        return fail(ERROR_INVALID_PARAMETER);
    return callDriver(sheets, printer, name, out, in, mode);
}

namespace {

platform::SystemModuleRegistrar g_documentProperties(
    L"winspool.drv", {{"DocumentPropertiesW", reinterpret_cast<void*>(&DocumentPropertiesW)}});

}  // namespace
