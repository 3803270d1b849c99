// The whole sample driver package installed for printing, as its installer leaves a machine:
// the graphics module and the printer interface module as the driver's files, the
// user-interface module and its resource module beside them, the capability
// database module and the job-code translator beside them, the model and driver data archives,
// the plug-in repository with the render hook, the hook plug-in and the renderer plug-in of the
// settings-set pictures, the image primitives beside the modules, both settings files, the
// extension list (finisher, booklet), the customer's customisation document that the printer's
// initialisation stores, the maker's print-log library where the edit module loads it from by
// its bare name, and a printer of the sample model that the printer interface module
// initialises. The post-processor named in the graphics module's settings is the one given:
// QIVSed.dll for printing, the recording one for tests that read the display list.
#pragma once

#include <string>
#include <vector>

namespace sampleprinter {

// The built files, by their Linux paths.
struct PackageFiles {
    std::string graphicsModule;        // qivsgr.dll
    std::string interfaceModule;       // tonvexui.dll
    std::string capsdbModule;          // tonvexcd.dll
    std::string jobCodeModule;         // qjcode64.dll
    std::string renderHook;            // renderhook.dll, packed into the plug-in repository
    std::string scriptHook;            // scripthook.dll, packed into the plug-in repository
    std::string postProcessor;         // copied under its own name, named by GraphicsCore_DllName
    std::wstring port = L"LPT1:";      // the printer's port; a full path writes its jobs there
    std::string printLog = "";         // qdrvlg64.dll, copied into the system folder; "" for none
    std::string renderPlugin = "";     // qcirender.dll, packed into the plug-in repository
    std::string imagePrimitives = "";  // qivsipp.dll, beside the modules (IPP_DllName)
    std::string guiModule = "";        // tonvexug.dll, beside tonvexui.dll (GUI_DllName)
    std::string resourceModule = "";   // tonvexur.dll, beside tonvexui.dll (Resource_DllName)
};

// The port of the printers the tools install: the jobs land in this file of the machine.
inline const std::wstring kSamplePortFile = L"C:\\QIVS 4536.prn";

// Writes the package's data and settings files into the driver folder and names them; false
// (with the last error) when one cannot be made.
bool writePackageData(const PackageFiles& files, std::vector<std::wstring>* names);

// Installs the package and adds printerName; false (with the last error) on failure.
bool installSamplePackage(const PackageFiles& files, const std::wstring& printerName);

// What ensureSamplePackage did.
enum class Installation { kFailed, kInstalled, kReused };

// Installs the package and adds printerName, unless the printer is there already: a machine
// set up by an earlier run keeps its printer and settings. kFailed comes with the last error.
Installation ensureSamplePackage(const PackageFiles& files, const std::wstring& printerName);

// True when printerName exists on the machine.
bool printerExists(const std::wstring& printerName);

}  // namespace sampleprinter
