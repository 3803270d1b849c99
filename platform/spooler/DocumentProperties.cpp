// DocumentPropertiesW: the printer's driver answers for its DEVMODE through a direct call of
// DrvDocumentPropertySheets of its printer interface module (no property-sheet request, a
// DOCUMENTPROPERTYHEADER carrying the mode); with DM_IN_PROMPT, and for PrinterPropertiesW,
// the common property-sheet UI shows the driver's sheet over its property-sheet entry point.
#include <cstring>
#include <vector>

#include <winddiui.h>
#include <windows.h>

#include "platform/compstui/CommonSheet.h"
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

// The driver's sheet, its DEVMODE written into a buffer of the spooler's own that reaches the
// caller's output only when the user confirmed: IDOK when the sheet was closed with OK (or
// applied) and the driver's final result is positive, else IDCANCEL.
LONG promptDriver(PFN_DrvDocumentPropertySheets sheets, HWND owner, HANDLE printer,
                  std::wstring& name, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
    const LONG size = callDriver(sheets, printer, name, nullptr, nullptr, 0);
    if (size <= 0)
        return -1;
    std::vector<unsigned long long> buffer((size_t(size) + 7) / 8, 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    header.pdmIn = (mode & DM_IN_BUFFER) ? in : nullptr;
    header.pdmOut = reinterpret_cast<PDEVMODEW>(buffer.data());
    header.cbOut = static_cast<DWORD>(size);
    header.fMode = header.pdmIn ? mode : mode & ~DM_IN_BUFFER;
    DWORD result = 0;
    const LONG answer = platform::compstui::runCommonSheet(
        owner, sheets, reinterpret_cast<LPARAM>(&header), &result, name + L" Printing Preferences");
    if (answer < 0)
        return -1;
    if (answer != CPSUI_OK || static_cast<LONG>(result) <= 0)
        return IDCANCEL;
    if ((mode & DM_OUT_BUFFER) && out)
        std::memcpy(out, buffer.data(), size_t(size));
    return IDOK;
}

template <typename Entry>
Entry driverEntry(HANDLE printer, std::unique_ptr<ConfigModule>& module, const char* name) {
    module = ConfigModule::ofPrinter(printer);
    return module ? module->entry<Entry>(name) : nullptr;
}

}  // namespace

extern "C" LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR, PDEVMODEW out, PDEVMODEW in,
                                    DWORD mode) {
    std::wstring name;
    if (!printerName(printer, name))
        return -1;
    std::unique_ptr<ConfigModule> module;
    auto sheets =
        driverEntry<PFN_DrvDocumentPropertySheets>(printer, module, "DrvDocumentPropertySheets");
    if (!sheets)
        return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    if ((mode & DM_OUT_BUFFER) && !out)
        return fail(ERROR_INVALID_PARAMETER);
    if (mode & DM_IN_PROMPT)
        return promptDriver(sheets, owner, printer, name, out, in, mode);
    return callDriver(sheets, printer, name, out, in, mode);
}

extern "C" BOOL PrinterPropertiesW(HWND owner, HANDLE printer) {
    std::wstring name;
    if (!printerName(printer, name))
        return FALSE;
    std::unique_ptr<ConfigModule> module;
    auto sheets =
        driverEntry<PFN_DrvDevicePropertySheets>(printer, module, "DrvDevicePropertySheets");
    if (!sheets) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    SetLastError(ERROR_SUCCESS);
    return platform::compstui::runCommonSheet(owner, sheets, reinterpret_cast<LPARAM>(&header),
                                              nullptr, name + L" Properties") >= 0;
}

namespace {

platform::SystemModuleRegistrar g_documentProperties(
    L"winspool.drv", {{"DocumentPropertiesW", reinterpret_cast<void*>(&DocumentPropertiesW)},
                      {"PrinterPropertiesW", reinterpret_cast<void*>(&PrinterPropertiesW)}});

}  // namespace
