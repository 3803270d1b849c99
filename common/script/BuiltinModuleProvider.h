// The modules every layout-script environment has, built into a state when a script asks for
// them by name: "Bit" (32-bit integer operations), "UTF8" (system code page and UTF-8),
// "Base64" and "Native".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "common/script/ModuleProvider.h"

class BuiltinModuleProvider : public ModuleProvider {
  public:
    // Throws "Bad Allocation : BuiltinModuleProvider." when it cannot be made.
    static std::shared_ptr<BuiltinModuleProvider> create();

    // The names compare exactly (case and length).
    bool load(lua_State* state, const std::string& name) override;

  private:
    BuiltinModuleProvider();
};

// The module builders, one per module (BitModule.cpp, Utf8Module.cpp, Base64Module.cpp).
namespace builtin {
void buildBitModule(lua_State* state);
void buildUtf8Module(lua_State* state);
void buildBase64Module(lua_State* state);
void buildNativeModule(lua_State* state);
// Removes the named fields of the global table, when it exists, before they are bound again: a
// function bound twice would hold two equal overloads that no call can choose between.
void unbind(lua_State* state, const char* table, std::initializer_list<const char*> names);
// A Lua number as a 32-bit value of the Bit module: truncated toward zero to 64 bits, the low
// 32 kept (-1 gives 4294967295); a number beyond 64 bits gives 0.
uint32_t toBitValue(double number);
}  // namespace builtin
