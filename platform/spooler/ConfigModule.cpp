#include "platform/spooler/ConfigModule.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/filesignature.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/registry/RegistryStore.h"
#include "platform/spooler/PrinterRecords.h"

namespace platform::spooler {

namespace {

// The configuration file named by the level-2 driver information of the printer.
bool printerConfigFile(HANDLE printer, std::wstring& path) {
    const std::vector<BYTE> buffer = driverLevel2(printer);
    if (buffer.empty())
        return false;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    path = info->pConfigFile ? info->pConfigFile : L"";
    return true;
}

// The spooler keeps the module of a printer's driver loaded between the printer's calls, as
// the Windows spooler keeps the driver modules it loaded: a job asks for its DEVMODE several
// times, and loading the module with its own libraries again for each call cost more than the
// call. The module is let go once its file or the machine's settings changed (a driver
// upgrade, new printer data), so that the next call starts from what is stored, and when a
// test switches to a fresh machine.
struct KeptModule {
    HMODULE module = nullptr;
    std::optional<FileSignature> file;
    std::string storeMark;
};

struct KeptModules {
    std::mutex mutex;
    std::map<std::wstring, KeptModule> byPath;  // folded Windows path
};

// Never destroyed: modules may be let go while the process exits.
KeptModules& keptModules() {
    static KeptModules* kept = [] {
        auto* created = new KeptModules;
        registerResetHook([] { letGoKeptModules(); });
        return created;
    }();
    return *kept;
}

// The identity of a file as it stands; none when it is not there.
std::optional<FileSignature> fileSignature(const std::wstring& path) {
    std::string host;
    struct stat st;
    if (!toHostPath(path, host) || ::stat(host.c_str(), &st) != 0)
        return std::nullopt;
    return signatureOf(st);
}

// The marks of a module's file and of the machine before it is loaded for a call: a kept
// module loaded under other marks is let go first.
KeptModule currentMarks(const std::wstring& key, const std::wstring& path) {
    KeptModule now{nullptr, fileSignature(path), registry::storeMark()};
    HMODULE stale = nullptr;
    {
        KeptModules& kept = keptModules();
        std::lock_guard<std::mutex> lock(kept.mutex);
        auto it = kept.byPath.find(key);
        if (it != kept.byPath.end() &&
            (it->second.file != now.file || it->second.storeMark != now.storeMark)) {
            stale = it->second.module;
            kept.byPath.erase(it);
        }
    }
    if (stale)
        FreeLibrary(stale);  // outside the lock: its DllMain runs
    return now;
}

// Takes the spooler's own reference on a module just loaded for a call, once.
void keep(const std::wstring& key, const std::wstring& path, KeptModule marks) {
    if (!marks.file || marks.storeMark.empty())
        return;
    KeptModules& kept = keptModules();
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.byPath.count(key))
            return;
    }
    marks.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!marks.module)
        return;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        taken = kept.byPath.emplace(key, marks).second;
    }
    if (!taken)
        FreeLibrary(marks.module);  // another thread kept it meanwhile
}

}  // namespace

void letGoKeptModules() {
    std::vector<HMODULE> modules;
    {
        KeptModules& kept = keptModules();
        std::lock_guard<std::mutex> lock(kept.mutex);
        for (const auto& entry : kept.byPath)
            modules.push_back(entry.second.module);
        kept.byPath.clear();
    }
    for (HMODULE module : modules)
        FreeLibrary(module);
}

std::unique_ptr<ConfigModule> ConfigModule::load(const std::wstring& path) {
    if (path.empty()) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    currentMarks(foldCase(path), path);
    return loadModule(path);
}

std::unique_ptr<ConfigModule> ConfigModule::loadModule(const std::wstring& path) {
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return nullptr;
    return std::unique_ptr<ConfigModule>(new ConfigModule(module, path));
}

std::unique_ptr<ConfigModule> ConfigModule::ofPrinter(HANDLE printer) {
    std::wstring path;
    if (!printerConfigFile(printer, path))
        return nullptr;
    if (path.empty())
        return load(path);
    const std::wstring key = foldCase(path);
    const KeptModule marks = currentMarks(key, path);
    std::unique_ptr<ConfigModule> module = loadModule(path);
    if (module)
        keep(key, path, marks);
    return module;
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
