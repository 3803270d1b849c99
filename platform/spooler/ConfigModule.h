// The printer interface module of a driver (the configuration file of its DRIVER_INFO), loaded
// by the spooler for one call as the Windows spooler loads it, and freed with the object. The
// spooler's calls into a driver (document settings, printer and driver events, device
// capabilities) and the graphics engine's document events all go through it. The module of a
// printer stays loaded between its calls while its file and the machine's settings stay as
// they were (see ofPrinter).
#pragma once

#include <memory>
#include <string>

#include <windows.h>

namespace platform::spooler {

class ConfigModule {
  public:
    // The module of the printer's driver; null with the last error when the printer has no
    // driver, the driver names no configuration file or the module does not load. The spooler
    // keeps a reference of its own until the module's file or the registry store changes.
    static std::unique_ptr<ConfigModule> ofPrinter(HANDLE printer);
    static std::unique_ptr<ConfigModule> ofPrinterName(const std::wstring& printerName);
    // The module of an installed driver, by the driver's name.
    static std::unique_ptr<ConfigModule> ofDriver(const std::wstring& driverName);
    // The module at a full path (a kept module of an older file of that path is let go first).
    static std::unique_ptr<ConfigModule> load(const std::wstring& path);

    ~ConfigModule();
    ConfigModule(const ConfigModule&) = delete;
    ConfigModule& operator=(const ConfigModule&) = delete;

    // An entry point by name; null when the module does not export it.
    template <typename Fn>
    Fn entry(const char* name) const {
        FARPROC proc = GetProcAddress(module_, name);
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
    }
    HMODULE handle() const { return module_; }
    const std::wstring& path() const { return path_; }

  private:
    static std::unique_ptr<ConfigModule> loadModule(const std::wstring& path);
    ConfigModule(HMODULE module, std::wstring path) : module_(module), path_(std::move(path)) {}

    HMODULE module_;
    std::wstring path_;
};

// Lets go the references the spooler kept on printers' modules (also done when a test
// switches to a fresh machine).
void letGoKeptModules();

// The configuration file of an installed driver as stored; false with the error
// (ERROR_UNKNOWN_PRINTER_DRIVER) when there is no such driver.
bool driverConfigFile(const std::wstring& driverName, std::wstring& path, DWORD& error);

}  // namespace platform::spooler
