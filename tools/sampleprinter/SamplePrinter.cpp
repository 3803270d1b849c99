/*
 * Sets up the sample driver and its printers through the spooler's own calls, and writes the
 * printer data and settings that go with them. The driver has to be added before a printer can
 * name it, and both sides take that name from kSampleDriver, so they cannot drift apart. Files
 * that do not go through the spooler are placed by a path built on driverFolder. Failures come
 * back as false or an empty string, and nothing done earlier is rolled back.
 */
#include "tools/sampleprinter/SamplePrinter.h"

#include "common/foundation/Utf16.h"
#include "common/foundation/tests/support/SampleModelArchive.h"

namespace sampleprinter {

namespace {

// A multi-string: every name ended by a zero, the list by one more.
std::wstring multiString(const std::vector<std::wstring>& names) {
    // For the names a and b the result is a, zero, b, zero, zero. The zeros are counted in the
    // string's length, so copying the wstring keeps them.
    std::wstring list;
    for (const std::wstring& name : names)
        list += name + L'\0';
    return list + L'\0';
}

// REG_SZ data is passed as raw UTF-16 bytes with its size in bytes, terminator included: the nine
// characters of "QIVS 4536" make 18 bytes, and the two zero bytes bring it to 20. An empty text
// still stores its terminator.
bool setText(HANDLE printer, const wchar_t* name, const std::wstring& text) {
    std::vector<uint8_t> bytes;
    Utf16::appendLe(bytes, text);
    bytes.push_back(0);
    bytes.push_back(0);
    std::wstring value = name;
    return SetPrinterDataW(printer, value.data(), REG_SZ, bytes.data(),
                           static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

}  // namespace

// Turns /tmp/a.dll into Z:\tmp\a.dll. Going through unsigned char keeps a byte of 0x80 or more
// from being sign-extended into a wrong wide character.
std::wstring windowsPath(const std::string& linuxPath) {
    std::wstring path = L"Z:";
    for (char c : linuxPath)
        path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return path;
}

std::wstring driverFolder() {
    wchar_t folder[MAX_PATH] = {};
    DWORD needed = 0;
    // The size is given in bytes, not characters, as this call expects, hence sizeof.
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                    sizeof(folder), &needed))
        return std::wstring();
    return std::wstring(folder) + L"\\";
}

bool addDriver(const DriverFiles& files) {
    // The structure takes writable pointers, so these local copies supply them and must live until
    // the spooler call returns.
    std::wstring environment = L"Windows x64";
    std::wstring driverFile = files.driverFile;
    std::wstring configFile = files.configFile;
    std::wstring dataFile = files.dataFile;
    std::wstring dependents = multiString(files.dependentFiles);
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(kSampleDriver.c_str());
    driver.pEnvironment = environment.data();
    driver.pDriverPath = driverFile.data();
    driver.pDataFile = dataFile.data();
    driver.pConfigFile = configFile.data();
    driver.pDependentFiles = dependents.data();
    // APD_COPY_NEW_FILES leaves a file in the folder alone when it is newer than the one offered.
    return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver), APD_COPY_NEW_FILES) !=
           FALSE;
}

bool addPrinter(const std::wstring& printerName, DEVMODEW* devmode,
                const std::wstring& directoryName, const std::wstring& portName) {
    std::wstring port = portName;
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(printerName.c_str());
    printer.pPortName = port.data();
    printer.pDriverName = const_cast<LPWSTR>(kSampleDriver.c_str());
    printer.pDevMode = devmode;
    printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (!handle)
        return false;
    // Without a directory name nothing is seeded and adding the printer alone counts as success.
    // When seeding fails the result is false although the printer now exists.
    bool seeded = true;
    if (!directoryName.empty())
        seeded = setText(handle, L"common_scope::PrinterModelName", kSampleModel) &&
                 setText(handle, L"common_scope::PrinterDirectoryName", directoryName);
    ClosePrinter(handle);
    return seeded;
}

bool setPrinterText(const std::wstring& printerName, const wchar_t* valueName,
                    const std::wstring& text) {
    // Writing printer data needs more than the plain right to print, so the access is asked for
    // explicitly.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, &defaults))
        return false;
    const bool set = setText(printer, valueName, text);
    ClosePrinter(printer);
    return set;
}

bool writeSetting(const std::wstring& settingsFile, const wchar_t* section, const wchar_t* key,
                  const std::wstring& value) {
    // The full path matters: a bare file name would send the value to a file in the Windows
    // directory.
    return WritePrivateProfileStringW(section, key, value.c_str(),
                                      (driverFolder() + settingsFile).c_str()) != FALSE;
}

std::wstring installedModulePath() {
    return driverFolder() + L"tonvexcd.dll";
}

bool installSamplePrinter(const std::wstring& printerName, const std::string& modulePath) {
    // The spooler copies the module into its driver folder; the archive goes beside it.
    DriverFiles files{L"qivsgr.dll",
                      L"tonvexui.dll",
                      L"tonvexcl.ini",
                      {windowsPath(modulePath), L"tonvexcd.psz"}};
    // Each step runs only if the one before succeeded, and the printer comes last because it needs
    // the driver registered.
    return addDriver(files) &&
           testsupport::SampleModelArchive().write(driverFolder() + L"tonvexcd.psz") &&
           addPrinter(printerName);
}

}  // namespace sampleprinter
