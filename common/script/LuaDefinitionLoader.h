// The reader of layout descriptions written as Lua scripts (".dil"). A script runs in the
// loader's own environment, which has the driver's script modules, and hands its description
// table to Mogu.DIContainer.setup: the root item with "type", "name", "params" (a table without
// an array part) and "modules" (a list of child items).
//
// The environment is opened on the first load and lives as long as the loader, so every
// description of a property sheet shares the Lua globals of the ones before it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "common/script/DefinitionLoader.h"
#include "common/script/LuaEnv.h"
#include "common/script/ModuleProvider.h"

class CriticalSectionLock;
class DIContainer;
class LocalStorage;
class MetaDataIF;
class PrinterHandle;
struct lua_State;

class LuaDefinitionLoader : public DefinitionLoader {
  public:
    // Nothing but the storage is owned; the module handle and the metadata may be null.
    LuaDefinitionLoader(std::shared_ptr<LocalStorage> storage, HMODULE module,
                        PrinterHandle* printer, CriticalSectionLock* lock, MetaDataIF* metaData);
    ~LuaDefinitionLoader() override = default;
    LuaDefinitionLoader(const LuaDefinitionLoader&) = delete;
    LuaDefinitionLoader& operator=(const LuaDefinitionLoader&) = delete;

    // A failing script shows the "Lua Error" box, with the layout name before the messages.
    bool loadText(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
                  const std::string& text) override;
    // A missing or failing script shows the "Lua Error" box.
    bool loadFile(const std::shared_ptr<DIContainer>& target, const std::wstring& folder,
                  const std::wstring& name) override;
    std::wstring extension() const override { return L"dil"; }

    // Mogu.DIContainer.setup: reads the value on the top of the stack as the root item into the
    // container being loaded; with no load in progress it does nothing.
    void setup(lua_State* state);

    LuaEnv& environment() { return environment_; }

  private:
    // Opens the environment and adds the providers, once; false when no Lua state can be made.
    bool prepare();
    bool run(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
             const std::function<bool()>& script, const std::wstring& boxPrefix);

    std::shared_ptr<DIContainer> target_;
    std::wstring name_;
    LuaEnv environment_;
    HMODULE module_;
    PrinterHandle* printer_;
    CriticalSectionLock* lock_;
    MetaDataIF* metaData_;
    bool prepared_ = false;
    bool allocationFailed_ = false;
};

// Serves "Mogu.DIContainer" to the environment of its loader.
class DIContainerModuleProvider : public ModuleProvider {
  public:
    explicit DIContainerModuleProvider(LuaDefinitionLoader* loader);
    bool load(lua_State* state, const std::string& name) override;

  private:
    LuaDefinitionLoader* loader_;
};
