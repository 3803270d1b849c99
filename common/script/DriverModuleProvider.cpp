/*
 * Resolves the module names that scripts pass to Mogu.require and loads what they stand for. A
 * name is looked for among those already loaded, then through the environment's provider lookup,
 * then, if it contains ".dll", as a native library, and last as a script along the search folders.
 * Success is recorded in loaded_, which answers later requests for the same name at once; native
 * handles are kept in libraries_. Both last until detach, which unloads the libraries and so must
 * come after the last use of their functions.
 */
#include "common/script/DriverModuleProvider.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include <lua.hpp>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/WinSpool.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaEnv.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "driver/ui/mono/ddi/interface/services/DataFileLocator.h"

namespace {

const char kPrinterDriver[] = "Mogu.PrinterDriver";
const char kLocalStorage[] = "Mogu.LocalStorage";
const char kExtensionInfo[] = "Mogu.ExtensionInfo";
const char kModuleArchive[] = "Mogu.ModuleArchive";
const wchar_t kNotLoaded[] = L"Module cannot be loaded : ";

using EntryPoint = int (*)(lua_State*);

// The library's open function in a protected call: an error it raises must not unwind through
// the host's frames. False when it fails or answers no value.
bool callEntryPoint(lua_State* state, EntryPoint entryPoint) {
    const int base = lua_gettop(state);
    lua_pushcfunction(state, entryPoint);
    if (lua_pcall(state, 0, LUA_MULTRET, 0) != LUA_OK) {
        // Drops the error message lua_pcall left, so the stack is as high as before the call on
        // this path too.
        lua_settop(state, base);
        return false;
    }
    // Only the number of results counts, not their values: an entry point that returns nil has
    // still answered. The results are then discarded.
    const bool opened = lua_gettop(state) > base;
    lua_settop(state, base);
    return opened;
}

std::wstring driverNameFor(PrinterHandle* printer, const std::wstring& given) {
    return printer != nullptr ? WinSpool::driverNameOf(printer) : given;
}

// Names that would leave the search folders: a ".." piece, a drive letter or a stream name.
bool leavesSearchFolders(const std::wstring& name) {
    if (name.find(L':') != std::wstring::npos)
        return true;
    for (const std::wstring& piece :
         StringUtil::split(StringUtil::replaceChar(name, L'/', L'\\'), L"\\", false)) {
        if (piece == L"..")
            return true;
    }
    return false;
}

DriverModuleProvider* providerOf(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return static_cast<DriverModuleProvider*>(upvalues.read(1).firstPointer());
}

int requireModule(lua_State* state) {
    bool loaded = false;
    try {
        DriverModuleProvider* provider = providerOf(state);
        LuaArguments arguments(state);
        arguments.read(0);
        const char* name = arguments.at(0).string();
        const char* convention = arguments.at(1).string();
        if (provider != nullptr && name != nullptr) {
            // An absent convention must stay a null pointer and not become an empty string:
            // requireNative runs the entry point for null or "stdcall", but not for "".
            std::string conventionText = convention != nullptr ? convention : "";
            loaded = provider->require(name, convention != nullptr ? &conventionText : nullptr);
        }
    } catch (...) {
        loaded = false;
    }
    // The result is pushed outside the try block, so a caught C++ exception reaches the script as
    // a plain false.
    LuaArguments result(state);
    result.pushBoolean(loaded);
    return result.pushAll();
}

int setRootFunction(lua_State* state) {
    DriverModuleProvider* provider = providerOf(state);
    LuaArguments arguments(state);
    arguments.read(1);
    const char* path = arguments.at(0).string();
    if (provider != nullptr && path != nullptr)
        provider->setRoot(StringUtil::ansiToWide(path));
    return 0;
}

}  // namespace

std::pair<std::wstring, std::wstring> drivermodules::splitEntry(const std::wstring& text) {
    std::wstring path = StringUtil::replaceChar(text, L'/', L'\\');
    size_t last = path.rfind(L'\\');
    // "a/b/c.dll" gives "a\b" and "c.dll". A lone leading or trailing backslash does not split:
    // "/c.dll" gives an empty folder and "\c.dll", with the separator already converted.
    if (last == std::wstring::npos || last == 0 || last + 1 == path.size())
        return {L"", path};
    return {path.substr(0, last), path.substr(last + 1)};
}

std::shared_ptr<DriverModuleProvider> DriverModuleProvider::create(LuaEnv* environment,
                                                                   HMODULE module,
                                                                   PrinterHandle* printer,
                                                                   CriticalSectionLock* lock,
                                                                   const std::wstring& driverName) {
    try {
        // The constructor is private, so std::make_shared could not call it.
        return std::shared_ptr<DriverModuleProvider>(
            new DriverModuleProvider(environment, module, printer, lock, driverName));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Bad Allocation : DriverModuleProvider.");
    }
}

// The initializers of extensions_ and archive_ must use the parameters: module_, printer_ and
// lock_ are declared after them and are not yet set at that point. The order of searchFolders_ is
// the order of the search; the empty entry stands for the root itself, and ".\" for the folder of
// the current module.
DriverModuleProvider::DriverModuleProvider(LuaEnv* environment, HMODULE module,
                                           PrinterHandle* printer, CriticalSectionLock* lock,
                                           const std::wstring& driverName)
    : environment_(environment),
      extensions_(new ExtensionInfo(module, driverNameFor(printer, driverName))),
      archive_(new DataFileLocator(
          lock, module, printer, ModuleIni::getDataFilePath(module, DataFileKind::pluginRepository),
          L"dlz")),
      module_(module),
      printer_(printer),
      lock_(lock),
      searchFolders_{L"script\\lua\\lib\\", L"script\\lua\\", L"", L".\\"} {
    names_ = {kPrinterDriver, kLocalStorage, kExtensionInfo, kModuleArchive};
}

// The libraries stay loaded until detach: a state may still hold their functions.
DriverModuleProvider::~DriverModuleProvider() = default;

void DriverModuleProvider::attach(lua_State* state) {
    LuaTableBuilder builder(state);
    builder.beginTable("Mogu", this).addFunction("require", &requireModule);
    // set_root needs the noThrow wrapper because its function has no try block; requireModule
    // catches for itself.
    builder.addFunction("set_root", &luaguard::noThrow<setRootFunction>);
    builder.endTable();
}

bool DriverModuleProvider::load(lua_State* state, const std::string& name) {
    if (name == kPrinterDriver) {
        if (lock_ == nullptr || module_ == nullptr || printer_ == nullptr)
            return false;
        // Created on the first request and then reused, also after detach, which leaves it in
        // place. It is ready before the builder runs, since the builder receives this provider.
        if (!driverInfo_)
            driverInfo_.reset(DriverInfo::create(lock_, module_, printer_));
        if (!driverInfo_)
            return false;
        drivermodules::buildPrinterDriver(state, this);
        return true;
    }
    if (name == kLocalStorage) {
        drivermodules::buildLocalStorage(state,
                                         environment_ ? environment_->storageLocation() : nullptr);
        return true;
    }
    if (name == kExtensionInfo) {
        drivermodules::buildExtensionInfo(state, extensions_.get());
        return true;
    }
    if (name == kModuleArchive) {
        drivermodules::buildModuleArchive(state, archive_.get());
        return true;
    }
    return false;
}

void DriverModuleProvider::detach() {
    // Each entry holds one successful LoadLibraryW call, so one FreeLibrary per entry balances the
    // count, even if two spellings of a path led to the same library. Clearing loaded_ as well
    // makes the next require load again instead of reporting a module that is gone.
    for (auto& library : libraries_)
        FreeLibrary(library.second);
    libraries_.clear();
    loaded_.clear();
}

std::wstring DriverModuleProvider::currentFolder() const {
    if (environment_ == nullptr)
        return L"";
    return StringUtil::normalizeSeparators(environment_->currentModule().first, L'\\');
}

void DriverModuleProvider::setRoot(const std::wstring& path) {
    // The trailing separator is needed because requireScript joins the root and the search folder
    // by plain concatenation. The path is resolved now, so a later change of current module does
    // not move the root.
    std::wstring relative =
        StringUtil::appendSeparator(StringUtil::normalizeSeparators(path, L'\\'), L'\\');
    root_ = StringUtil::resolvePath(currentFolder(), relative);
}

void DriverModuleProvider::addSearchFolder(const std::wstring& folder) {
    if (std::find(searchFolders_.begin(), searchFolders_.end(), folder) == searchFolders_.end())
        searchFolders_.push_back(folder);
}

bool DriverModuleProvider::isLoaded(const std::string& name) const {
    return std::find(loaded_.begin(), loaded_.end(), name) != loaded_.end();
}

// The name alone is the key, compared as written: "a.b" and "a/b" are recorded separately, and a
// repeated request with another convention returns true without running anything. Failures are not
// recorded, so they are tried again next time.
bool DriverModuleProvider::require(const std::string& name, const std::string* convention) {
    if (isLoaded(name))
        return true;
    if (environment_ == nullptr)
        return false;
    if (environment_->loadFromProvider(name)) {
        loaded_.push_back(name);
        return true;
    }
    if (name.find(".dll") != std::string::npos) {
        bool failed = false;
        // A false result means that no library was found, and the name is still tried as a script.
        // Once a library was found, a failed entry point ends the request here.
        if (requireNative(name, convention, failed)) {
            if (failed)
                return false;
            loaded_.push_back(name);
            return true;
        }
    }
    return requireScript(name);
}

HMODULE DriverModuleProvider::loadNativeLibrary(const std::wstring& libraryPart,
                                                std::wstring& entryName) {
    std::pair<std::wstring, std::wstring> place = drivermodules::splitEntry(libraryPart);
    // The default name is worked out before the cache lookup because a cached library needs it
    // too. For "x\json.dll" the last four characters go and the entry becomes "lua_open_json"; the
    // length test keeps the subtraction from wrapping around.
    if (entryName.empty() && place.second.size() >= 4)
        entryName = L"lua_open_" + place.second.substr(0, place.second.size() - 4);
    auto known = libraries_.find(libraryPart);
    if (known != libraries_.end())
        return known->second;
    std::wstring entry = ModuleIni::getString(module_, place.first.c_str(), place.second.c_str());
    DataFileLocator locator(lock_, module_, printer_,
                            ModuleIni::getDataFilePath(module_, DataFileKind::pluginRepository),
                            L"dlz");
    std::wstring path = entry.empty() ? std::wstring() : locator.findFile(L"", entry);
    // An empty path would make the loader search the working folder.
    if (path.empty())
        return nullptr;
    HMODULE library = LoadLibraryW(path.c_str());
    // Only a successful load is cached, under the library part exactly as it was written.
    if (library != nullptr)
        libraries_[libraryPart] = library;
    return library;
}

bool DriverModuleProvider::requireNative(const std::string& name, const std::string* convention,
                                         bool& failed) {
    std::vector<std::wstring> pieces = StringUtil::split(StringUtil::ansiToWide(name), L"::", true);
    if (pieces.empty())
        return false;
    std::wstring entryName = pieces.size() >= 2 ? pieces[1] : L"";
    HMODULE library = loadNativeLibrary(pieces[0], entryName);
    if (library == nullptr)
        return false;
    // Dots become underscores to form the exported symbol: "x.y.dll" leads to "lua_open_x.y" and
    // so to "lua_open_x_y". A name given after "::" is converted the same way.
    std::string symbol = StringUtil::wideToAnsi(StringUtil::replaceChar(entryName, L'.', L'_'));
    FARPROC address = GetProcAddress(library, symbol.c_str());
    auto entryPoint = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(address));
    if (entryPoint == nullptr) {
        failed = true;  // "GetProcAddress is failed"
        return true;
    }
    // With any other convention the entry point only has to exist: it is not run, and the module
    // still counts as loaded.
    if (convention == nullptr || *convention == "stdcall")
        failed = !callEntryPoint(environment_->state(), entryPoint);  // "luaopen API is failed"
    return true;
}

bool DriverModuleProvider::requireScript(const std::string& name) {
    std::wstring wideName = StringUtil::ansiToWide(name);
    // The check has to see the name before its dots become backslashes, since a ".." piece would
    // no longer be recognisable afterwards.
    if (!leavesSearchFolders(wideName)) {
        std::pair<std::wstring, std::wstring> file =
            StringUtil::splitPath(StringUtil::replaceChar(wideName, L'.', L'\\') + L".lua");
        std::wstring current = currentFolder();
        const std::wstring notFound = L"File is not found : ";
        for (const std::wstring& search : searchFolders_) {
            // A folder that starts with a dot is resolved against the current module's folder and
            // ignores the root; the others are placed under the root.
            std::wstring folder = !search.empty() && search[0] == L'.'
                                      ? StringUtil::resolvePath(current, search) + file.first
                                      : root_ + search + file.first;
            if (environment_->loadModule(folder, file.second)) {
                loaded_.push_back(name);
                return true;
            }
            // Only the attempt's not-found message goes: a module that was found but failed
            // keeps its message for the caller.
            if (environment_->lastError().compare(0, notFound.size(), notFound) == 0)
                environment_->dropErrors(1);
        }
    }
    // Reached for a refused name as well as after every folder has failed, so the caller finds
    // this message in both cases.
    environment_->addError(kNotLoaded + wideName);
    return false;
}
