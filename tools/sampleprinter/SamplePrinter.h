// Installs the sample driver on the stand-in machine the way its installer does: the driver's
// files through the spooler's own calls (which copy them into its driver folder), the
// archives and settings files beside them, and printers of the sample model with the printer
// data their initialisation seeds.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace sampleprinter {

inline const std::wstring kSampleDriver = L"QIVS 4536 PCL";
inline const std::wstring kSampleModel = L"QIVS 4536";

// A Linux path as the stand-in machine names it, on drive Z:.
std::wstring windowsPath(const std::string& linuxPath);
// The spooler's driver folder, with its final backslash; empty when it cannot be had.
std::wstring driverFolder();

// The files of a driver: full paths are copied into the driver folder, bare names are files
// already there.
struct DriverFiles {
    std::wstring driverFile;
    std::wstring configFile;
    std::wstring dataFile;
    std::vector<std::wstring> dependentFiles;
};

// Adds the sample driver with those files. False (with the spooler's last error) on failure.
bool addDriver(const DriverFiles& files);

// Adds a printer of the sample driver on the port (LPT1: unless told; a full path is a port
// that writes the printer's jobs into that file), with devmode (may be null) as its stored
// DEVMODE. A non-empty directory name is seeded with the model name as the printer's
// initialisation does. False (with the spooler's last error) on failure.
bool addPrinter(const std::wstring& printerName, DEVMODEW* devmode = nullptr,
                const std::wstring& directoryName = L"", const std::wstring& port = L"LPT1:");

// Sets a text value (REG_SZ) of a printer's data; false when it cannot.
bool setPrinterText(const std::wstring& printerName, const wchar_t* valueName,
                    const std::wstring& text);

// Writes a value of a module's settings file in the driver folder.
bool writeSetting(const std::wstring& settingsFile, const wchar_t* section, const wchar_t* key,
                  const std::wstring& value);

// The capability database module (given by its Linux path) with the sample model archive
// beside it, and a printer of the sample model.
bool installSamplePrinter(const std::wstring& printerName, const std::string& modulePath);

// The installed capability database module's path, in the printer driver folder.
std::wstring installedModulePath();

}  // namespace sampleprinter
