// Everything that serves named script modules to a LuaEnv: the names it serves, and the module
// built into a Lua state on request.
#pragma once

#include <string>
#include <vector>

struct lua_State;

class ModuleProvider {
  public:
    virtual ~ModuleProvider() = default;

    // Called once, with the open state, when the provider is added to an environment.
    virtual void attach(lua_State* state) { (void)state; }
    // Builds the named module into the state; true when the provider served the name.
    virtual bool load(lua_State* state, const std::string& name) {
        (void)state;
        (void)name;
        return false;
    }
    // Called after the environment's state has been closed.
    virtual void detach() {}

    const std::vector<std::string>& names() const { return names_; }

  protected:
    // Derived providers fill it in their constructors.
    std::vector<std::string> names_;
};
