// Native functions of the driver's modules raise no Lua error and let no C++ exception reach
// the interpreter, whose frames an exception must not cross.
#pragma once

#include <lua.hpp>

namespace luaguard {

// The function's results, or no value when it throws (what it pushed so far is dropped).
template <lua_CFunction function>
int noThrow(lua_State* state) {
    const int base = lua_gettop(state);
    try {
        return function(state);
    } catch (...) {
        lua_settop(state, base < lua_gettop(state) ? base : lua_gettop(state));
        return 0;
    }
}

}  // namespace luaguard
