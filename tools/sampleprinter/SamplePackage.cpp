#include "tools/sampleprinter/SamplePackage.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/foundation/tests/support/SampleModelArchive.h"
#include "common/foundation/tests/support/ZipBuilder.h"
#include "tools/sampleprinter/ColourData.h"
#include "tools/sampleprinter/SamplePrinter.h"

namespace sampleprinter {

namespace {

// The translator's parameter, which the package's settings and the translator's own file
// must agree on.
const wchar_t kTranslationParameter[] = L"5146A20C33D1E7094B8E61F0A2C455";

std::wstring fileName(const std::string& linuxPath) {
    const std::string name = linuxPath.substr(linuxPath.find_last_of('/') + 1);
    return std::wstring(name.begin(), name.end());
}

bool writeText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

// The copy-guard pattern file that a job with a background text pattern names
// (IJDEPENDSFILENAME): cells for 600 dpi in black and in colour.
std::string copyGuardPatterns() {
    return testsupport::readTestdata("sample/copyguard/qivscopyguard.json");
}

// The package's plug-in repository, holding the hook modules that hookmodules.json lists (the
// render hook and the hook plug-in), the renderer plug-in that paints the settings-set
// icons and the model's copy-guard pattern file. Both settings files name it: the hook loaders of
// both modules read it, and they share its index cache, which a loader without the repository would
// rewrite as empty at every lookup.
bool writePluginRepository(const PackageFiles& files) {
    const std::pair<const char*, std::string> modules[] = {{"renderhook.dll", files.renderHook},
                                                           {"scripthook.dll", files.scriptHook},
                                                           {"qcirender.dll", files.renderPlugin}};
    testsupport::ZipBuilder zip;
    for (const auto& module : modules) {
        if (module.second.empty() && module.first == std::string("qcirender.dll"))
            continue;
        std::ifstream in(module.second, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (bytes.empty())
            return false;
        zip.file(module.first, bytes, testsupport::ZipMethod::Stored);
    }
    // The copy-guard cells, where the graphics module looks for the model's pattern file.
    const std::string patterns = copyGuardPatterns();
    if (patterns.empty())
        return false;
    zip.file("jimondata/QIVS 4536/jimondata.json", patterns, testsupport::ZipMethod::Deflated);
    return writeText(driverFolder() + L"plugins.dlz", zip.bytes()) &&
           writeSetting(L"qivscl.ini", L"common_scope", L"Plugin_Repository_Filename",
                        L"plugins.dlz") &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"Plugin_Repository_Filename",
                        L"plugins.dlz");
}

// The extension list beside the modules, named in both settings files: the capability
// database merges the installed extensions' model documents, the data layer their overlays.
bool writeExtensionList() {
    return writeText(driverFolder() + L"extension_info.json", testsupport::sampleExtensionList()) &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"Extension_Info_Filename",
                        L"extension_info.json") &&
           writeSetting(L"qivscl.ini", L"common_scope", L"Extension_Info_Filename",
                        L"extension_info.json");
}

// The customer's customisation document beside the printer interface module, named after it:
// the module's printer initialisation stores it as the printer's "UI_Customize".
bool writeCustomisation() {
    const std::string document = testsupport::readTestdata("sample/models/customize.rcf");
    return !document.empty() && writeText(driverFolder() + L"tonvexui.rcf", document);
}

// The package's printer-data seed beside the printer interface module: with the model name
// known at the printer's initialisation, the initialisation's capability database object, which
// may write the printer's data, leaves the serialised model that later objects load.
bool writePrinterDataSeed() {
    const std::string seed = testsupport::readTestdata("sample/module/tonvexui.irj");
    return !seed.empty() && writeText(driverFolder() + L"tonvexui.irj", seed);
}

// The bitmap of the hook plug-in's factory image watermark, from its pixel text.
bool writePluginLogo() {
    const std::string pixels = testsupport::readTestdata("sample/plugin/qivslogo.pix");
    return !pixels.empty() &&
           writeText(driverFolder() + L"qivslogo.bmp", testsupport::bmpFromPixelText(pixels));
}

// The printer picture's archive beside the modules, which the screens' settings name.
bool writePictureArchive() {
    return testsupport::samplePictureArchive().write(driverFolder() + L"QIVS4536.miz") &&
           writeSetting(L"tonvexcl.ini", L"ui_scope", L"MachineImage_FileName", L"QIVS4536.miz");
}

bool writeCopyGuardPatterns() {
    const std::string patterns = copyGuardPatterns();
    return !patterns.empty() && writeText(driverFolder() + L"qivscopyguard.json", patterns);
}

// The dither file and the colour profiles that the jobs' settings name, made from their
// sources; their names join the driver's files.
bool writeColourData(std::vector<std::wstring>* names) {
    const auto files = buildColourData();
    if (files.empty())
        return false;
    for (const auto& f : files) {
        if (!writeText(driverFolder() + f.first, f.second))
            return false;
        names->push_back(f.first);
    }
    return true;
}

// The sheets show the user-interface module's pages when the package carries it.
bool writeUiModuleSettings(const PackageFiles& files) {
    return (files.guiModule.empty() || writeSetting(L"tonvexcl.ini", L"ui_scope", L"GUI_DllName",
                                                    fileName(files.guiModule))) &&
           (files.resourceModule.empty() ||
            writeSetting(L"tonvexcl.ini", L"ui_scope", L"Resource_DllName",
                         fileName(files.resourceModule)));
}

bool writeSettings(const PackageFiles& files) {
    const std::string parameter(std::begin(kTranslationParameter),
                                std::end(kTranslationParameter) - 1);
    return writeUiModuleSettings(files) &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll") &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz") &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"JobCode_DllName", L"qjcode64.dll") &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"IPP_DllName", L"qivsipp.dll") &&
           writeSetting(L"tonvexcl.ini", L"common_scope", L"JobCode_TranslationParameter",
                        kTranslationParameter) &&
           // The about box shows the file versions of the two core modules.
           writeSetting(L"tonvexcl.ini", L"ui_scope", L"UICore_DllName",
                        fileName(files.interfaceModule)) &&
           writeSetting(L"tonvexcl.ini", L"gr_scope", L"GraphicsCore_DllName",
                        fileName(files.postProcessor)) &&
           writeSetting(L"qivscl.ini", L"common_scope", L"CapsDB_DllName", L"tonvexcd.dll") &&
           // The graphics module reads the printer's device settings (its installed options)
           // and the job code with the same translator as the printer interface module.
           writeSetting(L"qivscl.ini", L"common_scope", L"JobCode_DllName", L"qjcode64.dll") &&
           writeSetting(L"qivscl.ini", L"common_scope", L"JobCode_TranslationParameter",
                        kTranslationParameter) &&
           writeSetting(L"qivscl.ini", L"common_scope", L"Archive_FileName", L"QIVSDRV.cfz") &&
           writeSetting(L"qivscl.ini", L"gr_scope", L"GraphicsCore_DllName",
                        fileName(files.postProcessor)) &&
           writeText(driverFolder() + L"qjcode64.ini",
                     "[translator]\r\nParameter=" + parameter + "\r\n");
}

// The maker's print-log library, which its own installer puts into the system folder: the
// edit module loads it by its bare name.
bool installPrintLog(const std::string& module) {
    if (module.empty())
        return true;
    CreateDirectoryW(L"C:\\Windows", nullptr);
    CreateDirectoryW(L"C:\\Windows\\System32", nullptr);
    return CopyFileW(windowsPath(module).c_str(), L"C:\\Windows\\System32\\qdrvlg64.dll", FALSE) !=
           0;
}

// The driver's logging switch: on, its jobs name the print log's file (the graphics module's
// own) and the print log records each of them.
bool switchLoggingOn(const std::wstring& printerName) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, &defaults))
        return false;
    DWORD on = 1;
    const DWORD set = SetPrinterDataExW(printer, L"PrinterDriverData", L"Logging", REG_DWORD,
                                        reinterpret_cast<BYTE*>(&on), sizeof on);
    ClosePrinter(printer);
    return set == ERROR_SUCCESS;
}

}  // namespace

bool writePackageData(const PackageFiles& files, std::vector<std::wstring>* names) {
    const std::wstring folder = driverFolder();
    std::vector<std::wstring> colourFiles;
    if (folder.empty() || !testsupport::SampleModelArchive().write(folder + L"tonvexcd.psz") ||
        !testsupport::SampleDriverData().write(folder + L"QIVSDRV.cfz") || !writeSettings(files) ||
        !writeExtensionList() || !writeCustomisation() || !writePrinterDataSeed() ||
        !writePluginRepository(files) || !writeColourData(&colourFiles) ||
        !writeCopyGuardPatterns() || !writePluginLogo() || !writePictureArchive())
        return false;
    *names = {L"tonvexcd.psz", L"QIVSDRV.cfz",        L"plugins.dlz",         L"tonvexcl.ini",
              L"qivscl.ini",   L"qjcode64.ini",       L"extension_info.json", L"tonvexui.rcf",
              L"tonvexui.irj", L"qivscopyguard.json", L"qivslogo.bmp",        L"QIVS4536.miz"};
    names->insert(names->end(), colourFiles.begin(), colourFiles.end());
    return true;
}

bool installSamplePackage(const PackageFiles& files, const std::wstring& printerName) {
    std::vector<std::wstring> dataFiles;
    if (!writePackageData(files, &dataFiles) || !installPrintLog(files.printLog))
        return false;
    DriverFiles driver{windowsPath(files.graphicsModule),
                       windowsPath(files.interfaceModule),
                       L"tonvexcl.ini",
                       {windowsPath(files.capsdbModule), windowsPath(files.jobCodeModule),
                        windowsPath(files.postProcessor)}};
    for (const std::string* module :
         {&files.imagePrimitives, &files.guiModule, &files.resourceModule})
        if (!module->empty())
            driver.dependentFiles.push_back(windowsPath(*module));
    for (const std::wstring& name : dataFiles)
        if (name != driver.dataFile)
            driver.dependentFiles.push_back(name);
    // The printer's initialisation names its folder; the model name is what the printer data
    // seed of the installer gives.
    return addDriver(driver) && addPrinter(printerName, nullptr, L"", files.port) &&
           setPrinterText(printerName, L"common_scope::PrinterModelName", kSampleModel) &&
           setPrinterText(printerName, L"common_scope::PDL", L"QIVS") &&
           (files.printLog.empty() || switchLoggingOn(printerName));
}

Installation ensureSamplePackage(const PackageFiles& files, const std::wstring& printerName) {
    if (printerExists(printerName))
        return Installation::kReused;
    return installSamplePackage(files, printerName) ? Installation::kInstalled
                                                    : Installation::kFailed;
}

bool printerExists(const std::wstring& printerName) {
    HANDLE printer = nullptr;
    std::wstring name = printerName;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return false;
    ClosePrinter(printer);
    return true;
}

}  // namespace sampleprinter
