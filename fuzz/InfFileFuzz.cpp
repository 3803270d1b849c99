// A printer-driver INF as the driver catalogue reads it: opened through the Setup API binding,
// its [Version] and [DrvInst] entries, its models and their install sections, the destination
// folders and copy lists, and the OEM web address.
#include <cstdint>

#include <windows.h>

#include "fuzz/FuzzMachine.h"
#include "installer/catalogue/InfFile.h"
#include "installer/support/Environment.h"

namespace {

// This must name the same file as the relative path the input is written to below the machine's
// root.
constexpr char kInf[] = "C:\\Media\\x64\\FUZZ.INF";

CSetupApi* g_api = nullptr;
CWinspoolFolders g_folders;

void readModels(CInfFile& inf) {
    CStringList models;
    if (!inf.kEnumDeviceDescriptions(models))
        return;
    int n = 0;
    // At most 16 models are read, which bounds the work for an input that lists many. GetNext has
    // already moved pos on when a model is skipped, and skipped models count too.
    for (POSITION pos = models.GetHeadPosition(); pos && n < 16; ++n) {
        const CString model = models.GetNext(pos);
        CString section, id, field;
        inf.kGetDeviceDescriptionField(model, 1, &field);
        inf.kGetHardwareID(model, id);
        inf.kGetCompatibleID(model, id);
        // The lookups below need an install section, so a model without one ends here.
        if (!inf.kGetInstallSectionName(model, section) || section.IsEmpty())
            continue;
        CString value;
        inf.kGetExtensionName(section, "DataFile", value);
        CStringList files, flags;
        inf.kEnumCopyFilesDirNo(section, files, FALSE, flags);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFreshMachine();
    CEnvironment::OsKindFlags = kOsKindWin7;
    BOOL bound = FALSE;
    g_api = new CSetupApi(&bound, "C:\\Pkg\\INSTDLL\\DrvInst");
    // With no Setup API binding no input could be read, so the run stops at once.
    if (!bound)
        __builtin_trap();
    return 0;
}

// Each input replaces the same INF file and gets a new CInfFile, while g_api and g_folders are
// shared by all runs. An INF that does not open is an ordinary outcome and ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeMachineFile("Media/x64/FUZZ.INF", data, size);
    CInfFile inf(g_api);
    inf.kSetSpoolerFolders(&g_folders);
    if (!inf.kOpen(kInf))
        return 0;
    // The results are overwritten from call to call and never compared; the calls are made only to
    // run the readers on the input.
    CString text, a, b, c;
    inf.kGetClassName(text);
    inf.kGetProviderName(text);
    inf.kGetCatalogFile(text);
    inf.kGetDriverType(text);
    inf.kGetDrvInstNoCheckFile(text);
    inf.kGetDrvInstLanguageMonitor(text);
    inf.kGetIniFileName(a, b, c);
    inf.kGetOEMUrl(a, b);
    inf.kGetPlatform(text);
    VendorSetupInfo vendor{};
    inf.kGetVendorSetup("0409", &vendor);
    CStringList names;
    inf.kGetDrvNamesForDrvInst(names);
    inf.kGetManufacturerNameSection(names);
    inf.kEnumDestinationDirs(names);
    readModels(inf);
    return 0;
}
