/*
 * Builds the hook modules from the JSON list in the driver's archive and answers lookups over them
 * by name or by category. create() runs load(), which reads the page language, prepares the
 * plug-in locator and the storage, and turns each acceptable entry into a HookModule; the lookups
 * afterwards only read modules_. The manager owns the modules, so the pointers it hands out are
 * borrowed and end with it.
 */
#include "driver/ui/mono/ddi/interface/services/HookModuleManager.h"

#include <json/value.h>

#include <new>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/RegistryAccess.h"
#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"
#include "driver/ui/mono/ddi/interface/services/HookModule.h"

namespace {

const wchar_t kListFolder[] = L"metadata/config";
const wchar_t kListName[] = L"hookmodules.json";

// The result of getString is not examined. If the language stays empty, HookModule::create refuses
// each entry and the manager ends up with an empty list rather than failing.
std::wstring pageDescriptionLanguage(PrinterHandle* printer, CriticalSectionLock* lock) {
    RegistryAccess registry(printer, lock, L"PrinterDriverData");
    std::wstring language;
    registry.getString(L"PDL", language, L"common_scope");
    return language;
}

}  // namespace

HookModuleManager* HookModuleManager::create(HMODULE module, CriticalSectionLock* lock,
                                             DriverContext* context, PrinterHandle* printer) {
    HookModuleManager* manager =
        new (std::nothrow) HookModuleManager(module, lock, context, printer);
    // A null result covers both a failed allocation and a failed load; a manager that did not load
    // is not handed out.
    if (manager && !manager->load()) {
        delete manager;
        return nullptr;
    }
    return manager;
}

HookModuleManager::~HookModuleManager() {
    // Modules go first: their destructors inactivate hooks and unload DLLs while the storage and
    // driver information still exist.
    clearModules();
    storage_.reset();
    driverInfo_.reset();
}

void HookModuleManager::clearModules() {
    for (HookModule* m : modules_)
        delete m;
    modules_.clear();
}

// The two dots are refused anywhere, not just as a path part: "a.b.dll" passes, "a..b.dll" and
// "sub/a.dll" do not. An empty name passes, so load() tests the file name for that itself.
bool HookModuleManager::isPlainName(const std::wstring& name) {
    return name.find_first_of(L"\\/") == std::wstring::npos &&
           name.find(L"..") == std::wstring::npos;
}

bool HookModuleManager::load() {
    try {
        const std::wstring language = pageDescriptionLanguage(printer_, lock_);
        DataFileLocator repository(
            lock_, module_, printer_,
            ModuleIni::getDataFilePath(module_, DataFileKind::pluginRepository), L"dlz");
        driverInfo_.reset(DriverInfo::create(lock_, module_, printer_));
        // Without driver information storage_ stays null, which the test after this block turns
        // into a failed load.
        if (driverInfo_) {
            ExtensionInfo extensions(module_, printer_);
            storage_.reset(LocalStorage::create(
                driverInfo_->getDriverName(), getPrinterDirectoryName(printer_, lock_),
                ModuleIni::getDataFilePath(module_, DataFileKind::archive), extensions.getNames(),
                L"cfz"));
        }
        if (!storage_)
            return false;
        const Json::Value* list = storage_->getDocument(kListFolder, kListName);
        // A missing list is no error: the manager is kept and has no modules.
        if (!list)
            return true;
        for (const std::wstring& name : JsonPath::getMemberNames(*list, L".")) {
            // The member name stands in for the % in the paths below, so each read concerns this
            // one module.
            const JsonPath::Args args = JsonPath::keyArgs(name);
            const std::wstring file = JsonPath::getString(*list, L".%.filename", args);
            // A bad entry is skipped alone and the rest still load. The test comes before
            // findFile, so a refused name never reaches the locator.
            if (file.empty() || !isPlainName(name) || !isPlainName(file))
                continue;
            const bool required = JsonPath::getBool(*list, L".%.required", args);
            const std::vector<std::wstring> support =
                JsonPath::getStringArray(*list, L".%.support", args);
            const std::wstring path = repository.findFile(L"", file);
            HookModule* hook = HookModule::create(name, path, language, support, required ? 1 : 0,
                                                  module_, lock_, context_, printer_);
            // When the locator finds no file the path is empty, create answers null and the entry
            // is left out.
            if (hook)
                modules_.push_back(hook);
        }
        return true;
    } catch (...) {
        // Modules made before the exception are dropped too, so a failed load leaves no partial
        // list.
        clearModules();
        return false;
    }
}

HookModule* HookModuleManager::find(const std::wstring& name) {
    return name.empty() ? nullptr : firstNamed(name);
}

// Each of a job's some 400 feature events names its module: compared in place, not copied.
HookModule* HookModuleManager::find(const wchar_t* name) {
    return !name || !*name ? nullptr : firstNamed(name);
}

// Serves both find overloads, as std::wstring compares with either type. The match is exact, case
// included.
template <typename Name>
HookModule* HookModuleManager::firstNamed(const Name& name) const {
    for (HookModule* m : modules_) {
        if (m->name() == name)
            return m;
    }
    return nullptr;
}

std::vector<HookModule*> HookModuleManager::modulesFor(const std::wstring& category) {
    std::vector<HookModule*> found;
    for (HookModule* m : modules_) {
        for (const std::wstring& s : m->support()) {
            if (s == category) {
                found.push_back(m);
                // One match is enough: a support list of "gui", "gui" still yields the module
                // once.
                break;
            }
        }
    }
    return found;
}

std::vector<HookModule*> HookModuleManager::modulesForUiEvent() {
    // This and the three categories below must be spelled as in the JSON list, since modulesFor
    // ignores no case difference.
    return modulesFor(L"uievent");
}
std::vector<HookModule*> HookModuleManager::modulesForCapsDB() {
    return modulesFor(L"capsdb");
}
std::vector<HookModule*> HookModuleManager::modulesForGui() {
    return modulesFor(L"gui");
}
std::vector<HookModule*> HookModuleManager::modulesForRender() {
    return modulesFor(L"render");
}
