/*
 * Builds a built-in module into a Lua state when load is asked for its name, and answers false for
 * other names without touching the state. The constructor's names_ list and the comparisons in
 * load hold the same four names, so a new module needs an entry in both.
 */
#include "common/script/BuiltinModuleProvider.h"

#include <new>
#include <stdexcept>

#include <lua.hpp>

std::shared_ptr<BuiltinModuleProvider> BuiltinModuleProvider::create() {
    try {
        // The constructor is private, so std::make_shared could not call it.
        return std::shared_ptr<BuiltinModuleProvider>(new BuiltinModuleProvider);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Bad Allocation : BuiltinModuleProvider.");
    }
}

BuiltinModuleProvider::BuiltinModuleProvider() {
    names_ = {"Bit", "UTF8", "Base64", "Native"};
}

bool BuiltinModuleProvider::load(lua_State* state, const std::string& name) {
    if (name == "Bit") {
        builtin::buildBitModule(state);
        return true;
    }
    if (name == "UTF8") {
        builtin::buildUtf8Module(state);
        return true;
    }
    if (name == "Base64") {
        builtin::buildBase64Module(state);
        return true;
    }
    if (name == "Native") {
        builtin::buildNativeModule(state);
        return true;
    }
    return false;
}

void builtin::unbind(lua_State* state, const char* table,
                     std::initializer_list<const char*> names) {
    lua_getglobal(state, table);
    if (lua_istable(state, -1)) {
        for (const char* name : names) {
            lua_pushnil(state);
            // The table lies below the nil just pushed, hence -2; assigning nil removes the field
            // and pops the nil.
            lua_setfield(state, -2, name);
        }
    }
    // Removes what lua_getglobal pushed, a nil included, so the stack is balanced on both paths.
    lua_pop(state, 1);
}
