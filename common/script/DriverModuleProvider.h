// The modules that connect scripts to the driver around them: "Mogu.PrinterDriver",
// "Mogu.LocalStorage", "Mogu.ExtensionInfo" and "Mogu.ModuleArchive", and in every state it is
// attached to the functions Mogu.require (a provider's module, a native extension library of
// the plug-in archive, or a script module along the search folders) and Mogu.set_root.
//
// Used only by the thread that runs its environment; no locking.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/script/ModuleProvider.h"

class CriticalSectionLock;
class DataFileLocator;
class DriverInfo;
class ExtensionInfo;
class LocalStorage;
class LuaEnv;
class PrinterHandle;

class DriverModuleProvider : public ModuleProvider {
  public:
    // Nothing is owned: the environment holds the provider, the caller keeps the module,
    // printer and lock alive. The printer and lock may be null; with a printer its driver name
    // is used for the extension list, the given one otherwise.
    static std::shared_ptr<DriverModuleProvider> create(LuaEnv* environment, HMODULE module,
                                                        PrinterHandle* printer,
                                                        CriticalSectionLock* lock,
                                                        const std::wstring& driverName);
    ~DriverModuleProvider() override;

    void attach(lua_State* state) override;
    // The names compare exactly (case and length).
    bool load(lua_State* state, const std::string& name) override;
    // Frees every native library and forgets the required names.
    void detach() override;

    // The path (either separator) taken from the folder of the module being loaded.
    virtual void setRoot(const std::wstring& path);
    virtual void addSearchFolder(const std::wstring& folder);

    // Mogu.require without the Lua side: true when the name is loaded (now or before).
    bool require(const std::string& name, const std::string* convention);

    LuaEnv* environment() const { return environment_; }
    HMODULE module() const { return module_; }
    PrinterHandle* printer() const { return printer_; }
    CriticalSectionLock* lock() const { return lock_; }
    DriverInfo* driverInfo() const { return driverInfo_.get(); }
    ExtensionInfo* extensions() const { return extensions_.get(); }
    DataFileLocator* archive() const { return archive_.get(); }
    const std::wstring& root() const { return root_; }
    const std::vector<std::wstring>& searchFolders() const { return searchFolders_; }
    const std::vector<std::string>& loadedNames() const { return loaded_; }
    // Library parts of required names with the handles they loaded as.
    const std::map<std::wstring, HMODULE>& nativeLibraries() const { return libraries_; }

  private:
    DriverModuleProvider(LuaEnv* environment, HMODULE module, PrinterHandle* printer,
                         CriticalSectionLock* lock, const std::wstring& driverName);

    bool isLoaded(const std::string& name) const;
    // True when the library was found and its entry point handled (or failed: *failed set).
    bool requireNative(const std::string& name, const std::string* convention, bool& failed);
    HMODULE loadNativeLibrary(const std::wstring& libraryPart, std::wstring& entryName);
    bool requireScript(const std::string& name);
    std::wstring currentFolder() const;

    LuaEnv* environment_;
    std::unique_ptr<ExtensionInfo> extensions_;
    std::unique_ptr<DataFileLocator> archive_;
    HMODULE module_;
    PrinterHandle* printer_;
    CriticalSectionLock* lock_;
    std::vector<std::string> loaded_;
    std::map<std::wstring, HMODULE> libraries_;
    std::shared_ptr<DriverInfo> driverInfo_;
    std::vector<std::wstring> searchFolders_;
    std::wstring root_;
};

// The module builders and their script functions (PrinterDriverModule.cpp,
// StorageModules.cpp).
namespace drivermodules {
void buildPrinterDriver(lua_State* state, DriverModuleProvider* provider);
void buildLocalStorage(lua_State* state, const std::shared_ptr<LocalStorage>* storage);
void buildExtensionInfo(lua_State* state, ExtensionInfo* extensions);
void buildModuleArchive(lua_State* state, DataFileLocator* archive);
// The text split at its last backslash ('/' counting as one) when there is at least one
// character on each side; otherwise an empty folder and the whole text.
std::pair<std::wstring, std::wstring> splitEntry(const std::wstring& text);
}  // namespace drivermodules
