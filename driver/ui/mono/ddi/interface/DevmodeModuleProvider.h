// Serves "Mogu.Devmode" to the ticket script: get_devmode, get and set over the call's public
// DEVMODE fields. Each function carries the fields object as upvalue 1.
#pragma once

#include <memory>
#include <string>

#include "common/script/ModuleProvider.h"

class PublicDevmodeFields;

class DevmodeModuleProvider : public ModuleProvider {
  public:
    // The fields are not owned: they outlive the Lua state the module is built into.
    explicit DevmodeModuleProvider(PublicDevmodeFields* fields);

    // Only the exact name "Mogu.Devmode", and only with a fields object.
    bool load(lua_State* state, const std::string& name) override;

  private:
    PublicDevmodeFields* fields_;
};
