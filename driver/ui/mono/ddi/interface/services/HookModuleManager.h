// The hook modules of one settings model, as hookmodules.json (folder "metadata/config" of the
// driver archive, read through the local storage) lists them: a root object with one member
// per module, {"filename": DLL in the plug-in repository, "required": bool, "support":
// categories}. The manager lists the modules in the JSON reader's order (ascending by name);
// nothing is loaded until a module's first event.
//
// Hook modules are code: a DLL is loaded only by its full path in the driver's copy of the
// plug-in repository (the locator's folder under the driver's common local-storage folder),
// and a module name or file name holding "\", "/" or ".." is refused.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class CriticalSectionLock;
class DriverContext;
class DriverInfo;
class HookModule;
class LocalStorage;
class PrinterHandle;

class HookModuleManager {
  public:
    // Null when the list cannot be read (no driver information or storage).
    static HookModuleManager* create(HMODULE module, CriticalSectionLock* lock,
                                     DriverContext* context, PrinterHandle* printer);
    // Deletes the modules in list order.
    virtual ~HookModuleManager();
    HookModuleManager(const HookModuleManager&) = delete;
    HookModuleManager& operator=(const HookModuleManager&) = delete;

    virtual std::vector<HookModule*> modulesForUiEvent();
    virtual std::vector<HookModule*> modulesForCapsDB();
    virtual std::vector<HookModule*> modulesForGui();
    virtual std::vector<HookModule*> modulesForRender();
    // The first module of exactly that name; null for an empty name or none.
    virtual HookModule* find(const std::wstring& name);
    // The same for a name as the host passes it (null is none).
    virtual HookModule* find(const wchar_t* name);
    virtual bool load();
    // The modules, in list order, whose support list holds the category exactly.
    virtual std::vector<HookModule*> modulesFor(const std::wstring& category);

    // Whether a name from the list may name a module or its file.
    static bool isPlainName(const std::wstring& name);

  private:
    HookModuleManager(HMODULE module, CriticalSectionLock* lock, DriverContext* context,
                      PrinterHandle* printer)
        : module_(module), lock_(lock), context_(context), printer_(printer) {}
    void clearModules();
    template <typename Name>
    HookModule* firstNamed(const Name& name) const;

    HMODULE module_;
    CriticalSectionLock* lock_;
    DriverContext* context_;
    PrinterHandle* printer_;
    std::vector<HookModule*> modules_;
    std::shared_ptr<DriverInfo> driverInfo_;
    std::shared_ptr<LocalStorage> storage_;
};
