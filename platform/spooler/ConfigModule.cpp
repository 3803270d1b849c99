#include "platform/spooler/ConfigModule.h"

#include <vector>

namespace platform::spooler {

namespace {

// The configuration file named by the level-2 driver information of the printer.
bool printerConfigFile(HANDLE printer, std::wstring& path) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return false;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    path = info->pConfigFile ? info->pConfigFile : L"";
    return true;
}

}  // namespace

std::unique_ptr<ConfigModule> ConfigModule::load(const std::wstring& path) {
    if (path.empty()) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return nullptr;
    return std::unique_ptr<ConfigModule>(new ConfigModule(module, path));
}

std::unique_ptr<ConfigModule> ConfigModule::ofPrinter(HANDLE printer) {
    std::wstring path;
    if (!printerConfigFile(printer, path))
        return nullptr;
    return load(path);
}

std::unique_ptr<ConfigModule> ConfigModule::ofPrinterName(const std::wstring& printerName) {
    std::wstring name = printerName;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return nullptr;
    auto module = ofPrinter(printer);
    DWORD error = GetLastError();
    ClosePrinter(printer);
    SetLastError(error);
    return module;
}

std::unique_ptr<ConfigModule> ConfigModule::ofDriver(const std::wstring& driverName) {
    std::wstring path;
    DWORD error = ERROR_SUCCESS;
    if (!driverConfigFile(driverName, path, error)) {
        SetLastError(error);
        return nullptr;
    }
    return load(path);
}

ConfigModule::~ConfigModule() {
    FreeLibrary(module_);
}

}  // namespace platform::spooler
