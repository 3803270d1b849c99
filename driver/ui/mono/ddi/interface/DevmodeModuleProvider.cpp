/*
 * Exposes one call's public DEVMODE fields to Lua as a nested module table. load() builds the
 * table and attaches the fields object to it; each script function then fetches that object back
 * from its upvalue, so no global state is involved. The functions work with text only.
 */
#include "driver/ui/mono/ddi/interface/DevmodeModuleProvider.h"

#include <lua.hpp>

#include "common/script/LuaArguments.h"
#include "common/script/LuaGuard.h"
#include "common/script/LuaTableBuilder.h"
#include "driver/ui/mono/ddi/interface/PublicDevmodeFields.h"

namespace {

const char kModuleName[] = "Mogu.Devmode";

PublicDevmodeFields* fieldsOf(lua_State* state) {
    // Reading in upvalue mode reaches the pointer bound to the function, not the script's
    // arguments. Its type is not checked here, so load() must keep binding a PublicDevmodeFields.
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    return static_cast<PublicDevmodeFields*>(upvalues.read(1).firstPointer());
}

// A value that is not a string counts as the empty text.
std::string textOf(const LuaValue& value) {
    const char* text = value.string();
    return text ? std::string(text) : std::string();
}

int getDevmode(lua_State* state) {
    PublicDevmodeFields* fields = fieldsOf(state);
    LuaTableBuilder builder(state);
    LuaTableBuilder& table = builder.beginTable(nullptr, nullptr);
    // Without a fields object the script still receives a table, only an empty one.
    if (fields) {
        for (const auto& [name, text] : fields->currentValues())
            table.addString(name.c_str(), text.c_str());
    }
    table.endTable();
    return 1;
}

int get(lua_State* state) {
    PublicDevmodeFields* fields = fieldsOf(state);
    LuaArguments arguments(state);
    arguments.read(0);
    const std::string text = fields ? fields->get(textOf(arguments.at(0))) : std::string();
    lua_pushstring(state, text.c_str());
    return 1;
}

// The answer is false also after a successful set.
int set(lua_State* state) {
    PublicDevmodeFields* fields = fieldsOf(state);
    LuaArguments arguments(state);
    arguments.read(0);
    // A call with fewer than two arguments changes nothing and raises no error.
    if (fields && arguments.count() >= 2)
        fields->set(textOf(arguments.at(0)), textOf(arguments.at(1)));
    lua_pushboolean(state, false);
    return 1;
}

}  // namespace

DevmodeModuleProvider::DevmodeModuleProvider(PublicDevmodeFields* fields) : fields_(fields) {
    names_.push_back(kModuleName);
}

bool DevmodeModuleProvider::load(lua_State* state, const std::string& name) {
    if (name != kModuleName || !fields_)
        return false;
    LuaTableBuilder builder(state);
    // Opens "Mogu" and then "Devmode" inside it; passing fields_ here is what gives the functions
    // their upvalue.
    LuaTableBuilder& module = builder.beginTable("Mogu", nullptr).beginTable("Devmode", fields_);
    module.addFunction("get_devmode", &luaguard::noThrow<getDevmode>)
        .addFunction("get", &luaguard::noThrow<get>)
        .addFunction("set", &luaguard::noThrow<set>);
    // Closes the inner table, then the outer one.
    module.endTable().endTable();
    return true;
}
