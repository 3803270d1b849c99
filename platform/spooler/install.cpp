// The spooler's ANSI installation calls: drivers of any environment and version, monitors,
// print processors, and opening and changing printers by their ANSI names.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <winsplp.h>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/registry/RegistryStore.h"
#include "platform/spooler/DriverStore.h"
#include "platform/system/services.h"

using platform::registry::Key;
using platform::registry::Path;

namespace {

// AddPrintProcessorA looks for a processor's file in this folder only, so the file has to be there
// before the call.
const wchar_t kPrintProcessorFolder[] = L"C:\\Windows\\System32\\spool\\prtprocs\\x64";

// Sets the last error and gives FALSE, so a refused call can set its error and leave in one return
// statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Only a null or empty server name counts as local. A name such as "\\SERVER" is refused by the
// callers even if it names this very machine.
bool isLocal(LPCSTR name) {
    return !name || !*name;
}

// Null, empty and unconvertible text all come back as an empty string, so a caller that must tell
// null from empty has to test the pointer itself.
std::wstring wideOf(LPCSTR text) {
    if (!text || !*text)
        return std::wstring();
    // A source length of -1 makes the count include the terminator: "abc" gives 4, the buffer
    // takes 4 characters, and the resize below cuts the string back to 3.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length) - 1);
    return wide;
}

// A wide text the record keeps for the call, null for a null text.
struct WideTexts {
    std::vector<std::wstring> kept;
    LPWSTR of(LPCSTR text) {
        if (!text)
            return nullptr;
        // The pointers handed out lead into these strings, so the vector must not reallocate while
        // they are in use: moving a short string moves its characters too. The largest user,
        // SetPrinterA, keeps at most 11 texts, and repeating the reserve changes nothing. More
        // than 16 texts in one record would need a larger number here.
        kept.reserve(16);
        kept.push_back(wideOf(text));
        // The pointer is good only as long as this record lives, so the record has to outlast the
        // wide call that reads it.
        return &kept.back()[0];
    }
};

Path printRoot() {
    return {platform::registry::kMachineHive, L"SYSTEM", L"CurrentControlSet", L"Control",
            L"Print"};
}

// The terminator is added before the conversion because a REG_SZ value is stored with it.
std::vector<BYTE> szBytes(const std::wstring& text) {
    return platform::registry::utf16Bytes(platform::toUtf16(text) + u'\0');
}

// Adds a key of one name with its "Driver" value; ERROR_ALREADY_EXISTS when one is there.
LONG addNamedKey(const Path& path, const std::wstring& driver) {
    // The test for the key and its creation share one transact call, and the lambda's result
    // becomes the function's, which is how callers get to see ERROR_ALREADY_EXISTS.
    return platform::registry::transact(true, [&](Key& root) -> LONG {
        if (root.find(path))
            return ERROR_ALREADY_EXISTS;
        root.create(path)->setValue(L"Driver", REG_SZ, szBytes(driver));
        return ERROR_SUCCESS;
    });
}

// What the spooler asks of a monitor it adds: that it loads and initialises.
DWORD initialiseMonitor(const std::wstring& dllName) {
    // The DLL is loaded by its full path in the system directory, so the usual library search
    // order plays no part in which file is found.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    HMODULE module = LoadLibraryW((std::wstring(system) + L"\\" + dllName).c_str());
    if (!module)
        return ERROR_MOD_NOT_FOUND;
    // This result stands when the module loads but has no InitializePrintMonitor2 export.
    DWORD result = ERROR_PROC_NOT_FOUND;
    auto initialise = reinterpret_cast<PFN_INITIALIZE_PRINT_MONITOR2>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitor2")));
    if (initialise) {
        MONITORINIT init = {};
        init.cbSize = sizeof init;
        init.bLocal = TRUE;
        HANDLE monitor = nullptr;
        LPMONITOR2 functions = initialise(&init, &monitor);
        // A null table, or one whose size field is below the size of a DWORD, counts as a failed
        // initialisation.
        result = functions && functions->cbSize >= sizeof(DWORD) ? ERROR_SUCCESS
                                                                 : ERROR_INVALID_PARAMETER;
        // The monitor is started here only as a trial. Its shutdown has to come before
        // FreeLibrary, because the function it calls lies in the module being unloaded.
        if (functions && functions->pfnShutdown)
            functions->pfnShutdown(monitor);
    }
    FreeLibrary(module);
    return result;
}

// Splits a list of names that each end in a null, with an empty name closing the list:
// "a.dll\0b.dll\0\0" gives two names, the first step moving 6 characters on. A null list gives no
// names.
std::vector<std::wstring> namesOf(LPCSTR list) {
    std::vector<std::wstring> names;
    for (const char* at = list; at && *at; at += std::strlen(at) + 1)
        names.push_back(wideOf(at));
    return names;
}

}  // namespace

extern "C" {

// Checks the arguments, turns the ANSI record into a wide DriverDescription and leaves the
// installation itself to installDriver, whose error code becomes the last error.
BOOL AddPrinterDriverExA(LPSTR name, DWORD level, LPBYTE driverInfo, DWORD fileCopyFlags) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 3 && level != 6)
        return fail(ERROR_INVALID_LEVEL);
    // Level 6 begins with level 3's fields.
    const auto* info3 = reinterpret_cast<const DRIVER_INFO_3A*>(driverInfo);
    // Only these fields are required. The other texts may be null and then reach installDriver as
    // empty strings.
    if (!info3 || !info3->pName || !*info3->pName || !info3->pDriverPath || !info3->pDataFile ||
        !info3->pConfigFile)
        return fail(ERROR_INVALID_PARAMETER);
    platform::spooler::DriverDescription wanted;
    wanted.environment = wideOf(info3->pEnvironment);
    wanted.version = info3->cVersion;
    wanted.name = wideOf(info3->pName);
    wanted.driver = wideOf(info3->pDriverPath);
    wanted.data = wideOf(info3->pDataFile);
    wanted.config = wideOf(info3->pConfigFile);
    wanted.help = wideOf(info3->pHelpFile);
    wanted.dependents = namesOf(info3->pDependentFiles);
    // The flag keeps a null monitor name apart from an empty one, which wideOf would turn into the
    // same empty string. The default data type below is treated the same way.
    wanted.hasMonitor = info3->pMonitorName != nullptr;
    wanted.monitor = wideOf(info3->pMonitorName);
    wanted.hasDataType = info3->pDefaultDataType != nullptr;
    wanted.dataType = wideOf(info3->pDefaultDataType);
    // The fields read here lie beyond the end of a level 3 record, so they may be touched only
    // when the caller passed level 6.
    if (level == 6) {
        const auto* info6 = reinterpret_cast<const DRIVER_INFO_6A*>(driverInfo);
        wanted.manufacturer = wideOf(info6->pszMfgName);
        wanted.oemUrl = wideOf(info6->pszOEMUrl);
        wanted.hardwareId = wideOf(info6->pszHardwareID);
        wanted.provider = wideOf(info6->pszProvider);
    }
    const DWORD rc = platform::spooler::installDriver(wanted, fileCopyFlags);
    if (rc != ERROR_SUCCESS)
        return fail(rc);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The older call has no flags argument, so it goes through AddPrinterDriverExA with
// APD_COPY_NEW_FILES and shares its checks and errors.
BOOL AddPrinterDriverA(LPSTR name, DWORD level, LPBYTE driverInfo) {
    return AddPrinterDriverExA(name, level, driverInfo, APD_COPY_NEW_FILES);
}

// Registers a monitor only after its DLL has loaded and initialised, so a DLL that fails the trial
// leaves no key behind.
BOOL AddMonitorA(LPSTR name, DWORD level, LPBYTE monitorInfo) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 2)
        return fail(ERROR_INVALID_LEVEL);
    const auto* info = reinterpret_cast<const MONITOR_INFO_2A*>(monitorInfo);
    if (!info || !info->pName || !*info->pName || !info->pDLLName || !*info->pDLLName)
        return fail(ERROR_INVALID_PARAMETER);
    const std::wstring environment = wideOf(info->pEnvironment);
    if (!environment.empty() && !platform::equalsNoCase(environment, L"Windows x64"))
        return fail(ERROR_INVALID_ENVIRONMENT);
    Path path = printRoot();
    path.push_back(L"Monitors");
    path.push_back(wideOf(info->pName));
    // Looking for the key first means that a monitor found here is refused without its DLL being
    // loaded and initialised again.
    bool known = false;
    platform::registry::transact(false, [&](Key& root) -> LONG {
        known = root.find(path) != nullptr;
        return ERROR_SUCCESS;
    });
    if (known)
        return fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    const DWORD loaded = initialiseMonitor(wideOf(info->pDLLName));
    if (loaded != ERROR_SUCCESS)
        return fail(loaded);
    // The key is tested again inside addNamedKey, since another caller may have added the same
    // monitor while the DLL was being tried. Both cases give the same error.
    const LONG rc = addNamedKey(path, wideOf(info->pDLLName));
    if (rc == ERROR_ALREADY_EXISTS)
        return fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

BOOL AddPrintProcessorA(LPSTR name, LPSTR environment, LPSTR pathName, LPSTR printProcessorName) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (!pathName || !*pathName || !printProcessorName || !*printProcessorName)
        return fail(ERROR_INVALID_PARAMETER);
    // A null or empty environment means "Windows x64"; any other name has to match it, in whatever
    // letter case.
    std::wstring env = wideOf(environment);
    if (env.empty())
        env = L"Windows x64";
    if (!platform::equalsNoCase(env, L"Windows x64"))
        return fail(ERROR_INVALID_ENVIRONMENT);
    const std::wstring file = std::wstring(kPrintProcessorFolder) + L"\\" + wideOf(pathName);
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined ends in
    // ERROR_MOD_NOT_FOUND just like a missing file.
    if (!std::filesystem::is_regular_file(platform::hostPath(file), ec))
        return fail(ERROR_MOD_NOT_FOUND);
    Path path = printRoot();
    // The key path uses this fixed spelling, not the caller's, so "windows X64" leads to the same
    // key.
    for (const wchar_t* part : {L"Environments", L"Windows x64", L"Print Processors"})
        path.push_back(part);
    // The key is named after the processor, while its "Driver" value holds the bare file name
    // without the folder.
    path.push_back(wideOf(printProcessorName));
    const LONG rc = addNamedKey(path, wideOf(pathName));
    if (rc == ERROR_ALREADY_EXISTS)
        return fail(ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
    return rc == ERROR_SUCCESS ? TRUE : fail(static_cast<DWORD>(rc));
}

BOOL OpenPrinterA(LPSTR printerName, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) {
    // This copy has to live until OpenPrinterW returns, because the call is given a pointer into
    // it.
    std::wstring name = wideOf(printerName);
    WideTexts texts;
    PRINTER_DEFAULTSW wide = {};
    if (defaults) {
        wide.pDatatype = texts.of(defaults->pDatatype);
        wide.DesiredAccess = defaults->DesiredAccess;
    }
    // A null name is passed on as null, not as the empty string wideOf made of it, and absent
    // defaults stay absent too.
    return OpenPrinterW(printerName ? &name[0] : nullptr, printer, defaults ? &wide : nullptr);
}

// Rebuilds the level 2 record with wide texts and hands it to SetPrinterW. A null text stays null,
// so the wide call can still tell it from an empty one.
BOOL SetPrinterA(HANDLE printer, DWORD level, LPBYTE printerInfo, DWORD command) {
    if (level != 2)
        return fail(ERROR_INVALID_LEVEL);
    // With no record there is nothing to convert, so SetPrinterW gets the null and decides the
    // outcome.
    if (!printerInfo)
        return SetPrinterW(printer, level, nullptr, command);
    const auto& in = *reinterpret_cast<const PRINTER_INFO_2A*>(printerInfo);
    WideTexts texts;
    PRINTER_INFO_2W out = {};
    out.pServerName = texts.of(in.pServerName);
    out.pPrinterName = texts.of(in.pPrinterName);
    out.pShareName = texts.of(in.pShareName);
    out.pPortName = texts.of(in.pPortName);
    out.pDriverName = texts.of(in.pDriverName);
    out.pComment = texts.of(in.pComment);
    out.pLocation = texts.of(in.pLocation);
    out.pSepFile = texts.of(in.pSepFile);
    out.pPrintProcessor = texts.of(in.pPrintProcessor);
    out.pDatatype = texts.of(in.pDatatype);
    out.pParameters = texts.of(in.pParameters);
    out.Attributes = in.Attributes;
    out.Priority = in.Priority;
    out.DefaultPriority = in.DefaultPriority;
    out.StartTime = in.StartTime;
    out.UntilTime = in.UntilTime;
    out.Status = in.Status;
    out.cJobs = in.cJobs;
    out.AveragePPM = in.AveragePPM;
    return SetPrinterW(printer, level, reinterpret_cast<LPBYTE>(&out), command);
}

}  // extern "C"

namespace {

// Makes one table entry from a function: its name as text and its address, so the exported name
// cannot differ from the function's own.
#define QIVS_INSTALL_EXPORT(name) \
    { #name, reinterpret_cast < void*>(&name) }
#define QIVS_INSTALL_EXPORTS                                                              \
    {                                                                                     \
        QIVS_INSTALL_EXPORT(AddPrinterDriverExA), QIVS_INSTALL_EXPORT(AddPrinterDriverA), \
            QIVS_INSTALL_EXPORT(AddMonitorA), QIVS_INSTALL_EXPORT(AddPrintProcessorA),    \
            QIVS_INSTALL_EXPORT(OpenPrinterA), QIVS_INSTALL_EXPORT(SetPrinterA),          \
            QIVS_INSTALL_EXPORT(SetPrinterW)                                              \
    }

// Both module names are given the same table, so an export added to the list above is offered
// under each of them.
platform::SystemModuleRegistrar g_spoolssInstall(L"spoolss.dll", QIVS_INSTALL_EXPORTS);
platform::SystemModuleRegistrar g_winspoolInstall(L"winspool.drv", QIVS_INSTALL_EXPORTS);

}  // namespace
