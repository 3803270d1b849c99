// The spooler's ANSI enumerations of drivers, ports, monitors and print processors, the
// driver folders of its environments and the default printer.
#include <string>
#include <vector>

#include <windows.h>

#include "platform/core/text.h"
#include "platform/module/module.h"
#include "platform/registry/RegistryStore.h"
#include "platform/spooler/AnsiPack.h"
#include "platform/system/services.h"

using platform::registry::Key;
using platform::registry::Path;
using platform::spooler::AnsiEntry;
using platform::spooler::ansiOf;
using platform::spooler::packAnsi;

namespace {

// One driver environment the ANSI calls accept: its name doubles as the registry key below
// "Environments" and as the text reported to callers.
struct Environment {
    const wchar_t* name;
    const char* driverDirectory;  // null: the wide call's
};

// "Windows x64" is the machine's own; the two 32-bit ones only hold what was put there.
const Environment kEnvironments[] = {
    {L"Windows x64", nullptr},
    {L"Windows NT x86", "C:\\Windows\\System32\\spool\\drivers\\W32X86"},
    {L"Windows 4.0", "C:\\Windows\\System32\\spool\\drivers\\WIN40"},
};

// Null or empty picks the machine's own environment, the first of the table. An unknown name gives
// null, which the callers turn into ERROR_INVALID_ENVIRONMENT.
const Environment* environmentOf(LPCSTR environment) {
    if (!environment || !*environment)
        return &kEnvironments[0];
    // Bytes are widened one to one, which is enough for a comparison with the table's plain ASCII
    // names. The cast to unsigned char keeps bytes above 0x7F from being sign-extended.
    std::wstring wide;
    for (const char* c = environment; *c; ++c)
        wide.push_back(static_cast<unsigned char>(*c));
    for (const Environment& e : kEnvironments)
        if (platform::equalsNoCase(wide, e.name))
            return &e;
    return nullptr;
}

// Lets a call set its last error and return FALSE in one statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Only this machine is served: a server name that is not empty makes the calls below answer
// ERROR_INVALID_NAME.
bool isLocal(LPCSTR name) {
    return !name || !*name;
}

// Clears both counts early, so a call refused by a later check leaves zeros there and not stale
// numbers. With either pointer null nothing is written.
bool sizesOk(LPDWORD needed, LPDWORD returned) {
    if (!needed || !returned)
        return false;
    *needed = 0;
    *returned = 0;
    return true;
}

// The root of the spooler's settings; the environments, monitors and TCP/IP ports are looked up
// below it.
Path printRoot() {
    return {platform::registry::kMachineHive, L"SYSTEM", L"CurrentControlSet", L"Control",
            L"Print"};
}

// Takes the path by value, so the caller's own stays unchanged.
Path below(Path p, std::initializer_list<const wchar_t*> parts) {
    for (const wchar_t* part : parts)
        p.push_back(part);
    return p;
}

// False means the value does not exist, and out is then untouched; a stored empty string gives
// true with an empty text. Whatever follows the first NUL is cut off.
bool text(const Key& k, const wchar_t* name, std::string& out) {
    const platform::registry::Value* v = k.value(name);
    if (!v)
        return false;
    std::u16string u = platform::registry::utf16Units(v->data);
    const size_t nul = u.find(u'\0');
    if (nul != std::u16string::npos)
        u.resize(nul);
    out = ansiOf(platform::fromUtf16(u));
    return true;
}

// Reads four bytes, lowest first: 03 00 00 00 gives 3. A missing value or one shorter than four
// bytes gives 0, and the stored type is not looked at.
DWORD number(const Key& k, const wchar_t* name) {
    const platform::registry::Value* v = k.value(name);
    DWORD r = 0;
    for (size_t i = 0; v && v->data.size() >= 4 && i < 4; ++i)
        r |= static_cast<DWORD>(v->data[i]) << (8 * i);
    return r;
}

// The names of a multi-string, each followed by its NUL; packed with one more NUL, so an
// empty list still ends with two.
std::string names(const Key& k, const wchar_t* name) {
    std::string out;
    const platform::registry::Value* v = k.value(name);
    if (!v)
        return std::string(1, '\0');
    const std::u16string u = platform::registry::utf16Units(v->data);
    // An empty string ends the list, so data after it is ignored. "a", NUL, "b", NUL, NUL yields
    // "a" and "b" with a NUL each and stops at index 4. A last name without its NUL is taken up to
    // the end of the data.
    for (size_t at = 0; at < u.size() && u[at] != 0;) {
        size_t nul = u.find(u'\0', at);
        if (nul == std::u16string::npos)
            nul = u.size();
        out += ansiOf(platform::fromUtf16(u.substr(at, nul - at)));
        out.push_back('\0');
        at = nul + 1;
    }
    if (out.empty())
        out.push_back('\0');
    return out;
}

// Turns one driver key into a record and its texts. The driver's name is the key's own name, and
// the environment is passed in because the key does not hold it.
AnsiEntry<DRIVER_INFO_3A> driverEntry(const Key& k, const std::string& environment) {
    AnsiEntry<DRIVER_INFO_3A> e;
    e.rec.cVersion = number(k, L"Version");
    e.texts.push_back({&DRIVER_INFO_3A::pName, ansiOf(k.name)});
    e.texts.push_back({&DRIVER_INFO_3A::pEnvironment, environment});
    const std::pair<LPSTR DRIVER_INFO_3A::*, const wchar_t*> fields[] = {
        {&DRIVER_INFO_3A::pDriverPath, L"Driver"},
        {&DRIVER_INFO_3A::pDataFile, L"Data File"},
        {&DRIVER_INFO_3A::pConfigFile, L"Configuration File"},
        {&DRIVER_INFO_3A::pHelpFile, L"Help File"},
        {&DRIVER_INFO_3A::pMonitorName, L"Monitor"},
        {&DRIVER_INFO_3A::pDefaultDataType, L"Datatype"},
    };
    // A value missing from the key adds no text, while one stored empty adds an empty text.
    for (const auto& f : fields) {
        std::string value;
        if (text(k, f.second, value))
            e.texts.push_back({f.first, value});
    }
    // Added even when the value is missing, as names then returns a single NUL for the empty list.
    e.texts.push_back({&DRIVER_INFO_3A::pDependentFiles, names(k, L"Dependent Files")});
    return e;
}

// The subkey names below a path, in key order.
std::vector<std::wstring> subkeyNames(const Path& path) {
    // The names are copied inside the callback, so the result holds no reference into the registry
    // store. A path that does not exist gives an empty list.
    std::vector<std::wstring> out;
    platform::registry::transact(false, [&](Key& root) -> LONG {
        if (Key* k = root.find(path))
            for (const auto& entry : k->subkeys())
                out.push_back(entry.second->name);
        return ERROR_SUCCESS;
    });
    return out;
}

// Serves record types whose only text is pName, such as MONITOR_INFO_1A and
// PRINTPROCESSOR_INFO_1A.
template <typename Rec>
BOOL packNames(const std::vector<std::wstring>& list, LPBYTE info, DWORD size, LPDWORD needed,
               LPDWORD returned) {
    std::vector<AnsiEntry<Rec>> entries;
    for (const std::wstring& name : list) {
        AnsiEntry<Rec> e;
        e.texts.push_back({&Rec::pName, ansiOf(name)});
        entries.push_back(std::move(e));
    }
    return packAnsi(entries, info, size, needed, returned);
}

// Compares without regard to case and keeps the spelling that came first: with "Local Port"
// listed, a key named "local port" adds nothing.
void addUnique(std::vector<std::wstring>& list, const std::wstring& name) {
    for (const std::wstring& listed : list)
        if (platform::equalsNoCase(listed, name))
            return;
    list.push_back(name);
}

}  // namespace

extern "C" {

// The checks run in a fixed order that decides which error a call with several bad arguments gets:
// spooler, count pointers, server name, level, environment.
BOOL EnumPrinterDriversA(LPSTR name, LPSTR environment, DWORD level, LPBYTE info, DWORD size,
                         LPDWORD needed, LPDWORD returned) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!sizesOk(needed, returned))
        return fail(ERROR_INVALID_PARAMETER);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 3)
        return fail(ERROR_INVALID_LEVEL);
    const Environment* env = environmentOf(environment);
    if (!env)
        return fail(ERROR_INVALID_ENVIRONMENT);
    // Records carry the table's spelling of the environment, not the caller's, which may differ in
    // case or be empty.
    const std::string envName = ansiOf(env->name);
    std::vector<AnsiEntry<DRIVER_INFO_3A>> entries;
    platform::registry::transact(false, [&](Key& root) -> LONG {
        Key* drivers = root.find(below(printRoot(), {L"Environments", env->name, L"Drivers"}));
        // An environment without a Drivers key has no drivers, which is an empty list and not an
        // error.
        if (!drivers)
            return ERROR_SUCCESS;
        // Drivers sit two levels down, below a key for each version, so a driver installed for two
        // versions is listed twice.
        for (const auto& version : drivers->subkeys())
            for (const auto& driver : version.second->subkeys())
                entries.push_back(driverEntry(*driver.second, envName));
        return ERROR_SUCCESS;
    });
    return packAnsi(entries, info, size, needed, returned);
}

BOOL EnumPortsA(LPSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                LPDWORD returned) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!sizesOk(needed, returned))
        return fail(ERROR_INVALID_PARAMETER);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 2)
        return fail(ERROR_INVALID_LEVEL);
    // The two kinds are gathered apart because they are stored differently: local ports are value
    // names of one key, TCP/IP ports are subkeys of their monitor's.
    std::vector<std::wstring> local, tcp;
    platform::registry::transact(false, [&](Key& root) -> LONG {
        if (Key* ports = root.find({platform::registry::kMachineHive, L"SOFTWARE", L"Microsoft",
                                    L"Windows NT", L"CurrentVersion", L"Ports"}))
            for (const auto& v : ports->values())
                local.push_back(v.name);
        return ERROR_SUCCESS;
    });
    for (const std::wstring& port :
         subkeyNames(below(printRoot(), {L"Monitors", L"Standard TCP/IP Port", L"Ports"})))
        tcp.push_back(port);
    std::vector<std::wstring> listed;
    std::vector<AnsiEntry<PORT_INFO_2A>> entries;
    // A port the two places both keep is listed once; names are not folded, the spooler's
    // callers compare them as they need.
    auto add = [&](const std::wstring& port, const char* monitor) {
        // The local ports are added first, so a port kept in both places is reported under "Local
        // Port". The comparison is exact: "LPT1:" and "lpt1:" would both be listed.
        for (const std::wstring& known : listed)
            if (known == port)
                return;
        listed.push_back(port);
        AnsiEntry<PORT_INFO_2A> e;
        e.rec.fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
        // The monitor's name also serves as the port's description.
        e.texts = {{&PORT_INFO_2A::pPortName, ansiOf(port)},
                   {&PORT_INFO_2A::pMonitorName, monitor},
                   {&PORT_INFO_2A::pDescription, monitor}};
        entries.push_back(std::move(e));
    };
    for (const std::wstring& port : local)
        add(port, "Local Port");
    for (const std::wstring& port : tcp)
        add(port, "Standard TCP/IP Port");
    return packAnsi(entries, info, size, needed, returned);
}

BOOL EnumMonitorsA(LPSTR name, DWORD level, LPBYTE info, DWORD size, LPDWORD needed,
                   LPDWORD returned) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!sizesOk(needed, returned))
        return fail(ERROR_INVALID_PARAMETER);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 1)
        return fail(ERROR_INVALID_LEVEL);
    // The two built-in monitors come first and are listed even with no Monitors key in the
    // registry.
    std::vector<std::wstring> monitors{L"Local Port", L"Standard TCP/IP Port"};
    for (const std::wstring& monitor : subkeyNames(below(printRoot(), {L"Monitors"})))
        addUnique(monitors, monitor);
    return packNames<MONITOR_INFO_1A>(monitors, info, size, needed, returned);
}

BOOL EnumPrintProcessorsA(LPSTR name, LPSTR environment, DWORD level, LPBYTE info, DWORD size,
                          LPDWORD needed, LPDWORD returned) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!sizesOk(needed, returned))
        return fail(ERROR_INVALID_PARAMETER);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 1)
        return fail(ERROR_INVALID_LEVEL);
    const Environment* env = environmentOf(environment);
    if (!env)
        return fail(ERROR_INVALID_ENVIRONMENT);
    // The system's own print processor is always there; added ones follow it.
    std::vector<std::wstring> processors{L"winprint"};
    for (const std::wstring& processor :
         subkeyNames(below(printRoot(), {L"Environments", env->name, L"Print Processors"})))
        addUnique(processors, processor);
    return packNames<PRINTPROCESSOR_INFO_1A>(processors, info, size, needed, returned);
}

BOOL GetPrinterDriverDirectoryA(LPSTR name, LPSTR environment, DWORD level, LPBYTE info, DWORD size,
                                LPDWORD needed) {
    if (!platform::spoolerRunning())
        return fail(RPC_S_SERVER_UNAVAILABLE);
    if (!needed)
        return fail(ERROR_INVALID_PARAMETER);
    if (!isLocal(name))
        return fail(ERROR_INVALID_NAME);
    if (level != 1)
        return fail(ERROR_INVALID_LEVEL);
    const Environment* env = environmentOf(environment);
    if (!env)
        return fail(ERROR_INVALID_ENVIRONMENT);
    std::string folder;
    if (env->driverDirectory) {
        folder = env->driverDirectory;
    } else {
        // The machine's own folder comes from the wide call, so both forms give the same answer.
        // The size passed is in bytes, not characters, and when the call fails its last error is
        // left for the caller.
        wchar_t wide[MAX_PATH] = {};
        DWORD wideNeeded = 0;
        if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(wide),
                                        sizeof(wide), &wideNeeded))
            return FALSE;
        folder = ansiOf(wide);
    }
    *needed = static_cast<DWORD>(folder.size() + 1);
    // The size includes the closing NUL: the WIN40 folder has 39 characters and needs 40 bytes. It
    // is stored before this check, so a null buffer serves as the size query.
    if (!info || size < *needed)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(info, folder.c_str(), folder.size() + 1);
    return TRUE;
}

// Makes a printer the user's default in three steps: opening it shows that it exists, its level-2
// record gives the port, and both go into the "Device" value of the current user's registry.
BOOL SetDefaultPrinterA(LPCSTR printerName) {
    if (!printerName || !*printerName)
        return fail(ERROR_INVALID_PRINTER_NAME);
    std::wstring wide;
    for (const char* c = printerName; *c; ++c)
        wide.push_back(static_cast<unsigned char>(*c));
    HANDLE printer = nullptr;
    if (!OpenPrinterW(&wide[0], &printer, nullptr))
        return fail(ERROR_INVALID_PRINTER_NAME);
    DWORD size = 0;
    // Called only for the size, so its FALSE is expected. The size stays 0 when the record cannot
    // be read.
    GetPrinterA(printer, 2, nullptr, 0, &size);
    // At least one byte, so that data() is not null even without a size.
    std::vector<BYTE> buffer(size ? size : 1);
    std::string port;
    // A failed read does not stop the call: the port stays empty and the stored text then ends in
    // a comma.
    if (GetPrinterA(printer, 2, buffer.data(), size, &size)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        port = info->pPortName ? info->pPortName : "";
    }
    ClosePrinter(printer);
    // The value has the form name,driver,port: a printer "Office" on LPT1: is stored as
    // "Office,winspool,LPT1:".
    const std::string device = std::string(printerName) + ",winspool," + port;
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExA(HKEY_CURRENT_USER,
                                 "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0,
                                 nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        // A REG_SZ size counts the closing NUL, hence the added 1.
        rc = RegSetValueExA(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                            static_cast<DWORD>(device.size() + 1));
        RegCloseKey(key);
    }
    // The registry functions return their error and this call reports through the last error, so
    // the code is carried over.
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // extern "C"

namespace {

// The exported name is made from the function's own identifier, so the two cannot drift apart.
#define QIVS_ENUM_EXPORT(f) \
    { #f, reinterpret_cast < void*>(&f) }
// One table for both modules below, so an entry added here is exported from spoolss.dll and
// winspool.drv alike. EnumPrintersA is defined in ansi.cpp.
#define QIVS_ENUM_EXPORTS                                                                         \
    {                                                                                             \
        QIVS_ENUM_EXPORT(EnumPrintersA), QIVS_ENUM_EXPORT(EnumPrinterDriversA),                   \
            QIVS_ENUM_EXPORT(EnumPortsA), QIVS_ENUM_EXPORT(EnumMonitorsA),                        \
            QIVS_ENUM_EXPORT(EnumPrintProcessorsA), QIVS_ENUM_EXPORT(GetPrinterDriverDirectoryA), \
            QIVS_ENUM_EXPORT(SetDefaultPrinterA)                                                  \
    }

platform::SystemModuleRegistrar g_spoolssEnum(L"spoolss.dll", QIVS_ENUM_EXPORTS);
platform::SystemModuleRegistrar g_winspoolEnum(L"winspool.drv", QIVS_ENUM_EXPORTS);

}  // namespace
