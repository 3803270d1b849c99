/*
 * Runs Lua layout scripts and copies the description table they hand over into a DIContainer. run
 * prepares the environment once, holds the target for one load and starts the script; the script's
 * call of setup in Mogu.DIContainer comes back through setupFunction to
 * LuaDefinitionLoader::setup, where a DescriptionWalker reads the table. target_ and name_ carry
 * the load's context across the Lua call, and allocationFailed_ carries an allocation failure back
 * out of it. A script that does not call setup can still load successfully and leaves the target
 * as it was.
 */
#include "common/script/LuaDefinitionLoader.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "common/script/BadAllocation.h"
#include "common/script/BuiltinModuleProvider.h"
#include "common/script/CapsModuleProvider.h"
#include "common/script/DIContainer.h"
#include "common/script/DriverModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaTableBuilder.h"
#include "common/script/LuaTableReader.h"

namespace {

const char kModuleName[] = "Mogu.DIContainer";

// A Lua number as a description integer: truncated toward zero, none when it is not finite or
// lies outside 32 bits.
std::optional<int32_t> integerOf(lua_Number number) {
    if (!std::isfinite(number))
        return std::nullopt;
    // Truncating before the range test lets 2147483647.5 through as 2147483647, while 2147483648
    // gives none; -3.9 becomes -3.
    const double truncated = std::trunc(number);
    if (truncated < std::numeric_limits<int32_t>::min() ||
        truncated > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(truncated);
}

// Walks a description table into a container. Fields are read raw, so that no metamethod of a
// script's table runs (and raises) while native frames are on the stack; a table met again on
// the walk's own path adds nothing.
class DescriptionWalker {
  public:
    DescriptionWalker(lua_State* state, DIContainer& target) : state_(state), target_(target) {}

    void readItem(int index, bool root, const std::wstring& defaultName, int depth);

  private:
    void readValue(int index, const std::wstring& name, int depth);
    void readEntries(int table, bool numberKeys, int depth,
                     void (DescriptionWalker::*read)(int, const std::wstring&, int));
    // The position in modules is not used as a name; a child without one gets the empty string,
    // not the layout's name.
    void readChild(int index, const std::wstring& name, int depth) {
        (void)name;
        readItem(index, false, std::wstring(), depth);
    }
    // Pushes the field of the table (nil for any other value).
    void pushField(int index, const char* name);
    std::optional<std::string> stringField(int index, const char* name);
    bool isTable(int index) const { return lua_type(state_, index) == LUA_TTABLE; }
    // A table with both kinds of entries counts as a list, and {} does not.
    bool isList(int index) const { return isTable(index) && lua_rawlen(state_, index) > 0; }
    // False for a table already on the path, nesting too deep or a full Lua stack.
    bool enter(int index, int depth);
    void leave() { path_.pop_back(); }

    lua_State* state_;
    DIContainer& target_;
    // The tables from the root down to the current one, with null for an item that is no table.
    std::vector<const void*> path_;
};

// index must be an absolute stack index, since fields are pushed while it is still in use. A list
// is refused, but a value that is no table passes as an item without fields.
void DescriptionWalker::readItem(int index, bool root, const std::wstring& defaultName, int depth) {
    if (isList(index) || !enter(index, depth))
        return;
    const int top = lua_gettop(state_);
    const std::wstring type = StringUtil::ansiToWide(stringField(index, "type").value_or(""));
    const std::optional<std::string> given = stringField(index, "name");
    const std::wstring name = given ? StringUtil::ansiToWide(*given) : defaultName;
    if (!root)
        target_.beginItem(name, type);
    else if (!type.empty())
        target_.beginRootItem(name, type);
    else
        target_.beginDocument();
    pushField(index, "params");
    const int params = lua_gettop(state_);
    // A params table with list entries is passed over whole, just as a modules table without any
    // is.
    if (isTable(params) && !isList(params) && enter(params, depth + 1)) {
        readEntries(params, false, depth + 1, &DescriptionWalker::readValue);
        leave();
    }
    pushField(index, "modules");
    const int modules = lua_gettop(state_);
    if (isList(modules) && enter(modules, depth + 1)) {
        readEntries(modules, true, depth + 1, &DescriptionWalker::readChild);
        leave();
    }
    lua_settop(state_, top);
    if (root)
        target_.endRootItem();
    else
        target_.endItem();
    leave();
}

void DescriptionWalker::readValue(int index, const std::wstring& name, int depth) {
    try {
        switch (lua_type(state_, index)) {
            case LUA_TBOOLEAN:
                target_.addBoolean(DI::Boolean(lua_toboolean(state_, index) != 0), name);
                break;
            case LUA_TNUMBER:
                if (auto number = integerOf(lua_tonumber(state_, index)))
                    target_.addInteger(DI::Integer(*number), name);
                break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(state_, index, &length);
                // The explicit length carries inner zero bytes into the std::string. Values are
                // decoded as UTF-8, whereas keys and the type and name fields go through
                // ansiToWide.
                definition::addText(target_, name,
                                    StringUtil::utf8ToWide(std::string(text, length)));
                break;
            }
            case LUA_TTABLE: {
                if (!enter(index, depth))
                    break;
                // {10, 20} becomes an array set with the names "1" and "2", as Lua counts from 1,
                // while the JSON loader names from "0". In a mixed table the entries under string
                // keys are left out.
                const bool list = isList(index);
                target_.beginSet(list ? L"DI::Set::Array" : L"DI::Set::Hash", name);
                readEntries(index, list, depth + 1, &DescriptionWalker::readValue);
                target_.endSet();
                leave();
                break;
            }
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The value is left out; the walk goes on with the next one.
    }
}

// The entries under number keys (named in decimal) or under string keys, in Lua's order.
void DescriptionWalker::readEntries(int table, bool numberKeys, int depth,
                                    void (DescriptionWalker::*read)(int, const std::wstring&,
                                                                    int)) {
    const int top = lua_gettop(state_);
    LuaTableReader entries = LuaTableReader::iterate(state_, table);
    while (entries.next()) {
        const int key = lua_gettop(state_) - 1;
        std::optional<std::wstring> name;
        if (numberKeys && lua_type(state_, key) == LUA_TNUMBER) {
            // The key is turned into text in C++, because lua_tolstring would change it in place
            // and upset the traversal.
            if (auto number = integerOf(lua_tonumber(state_, key)))
                name = std::to_wstring(*number);
        } else if (!numberKeys) {
            if (auto text = entries.key().toString())
                name = StringUtil::ansiToWide(*text);
        }
        if (name)
            (this->*read)(key + 1, *name, depth);
        // Cuts off whatever the reader left above the value, as the next step needs the key and
        // value where it put them.
        lua_settop(state_, key + 1);
    }
    lua_settop(state_, top);
}

void DescriptionWalker::pushField(int index, const char* name) {
    if (!isTable(index)) {
        lua_pushnil(state_);
        return;
    }
    // Made absolute before the name is pushed, which would shift a negative index by one.
    const int table = lua_absindex(state_, index);
    lua_pushstring(state_, name);
    lua_rawget(state_, table);
}

std::optional<std::string> DescriptionWalker::stringField(int index, const char* name) {
    pushField(index, name);
    std::optional<std::string> text = LuaTableReader(state_, -1).toString();
    lua_pop(state_, 1);
    return text;
}

bool DescriptionWalker::enter(int index, int depth) {
    // Every level asks for its own slots, since the 20 that Lua grants a C function would run out
    // in deep nesting.
    if (depth > definition::kMaxNesting || !lua_checkstack(state_, 8))
        return false;
    // A null entry is pushed for a non-table as well, so each successful enter is matched by one
    // leave.
    const void* table = isTable(index) ? lua_topointer(state_, index) : nullptr;
    if (table) {
        // Only the current path is searched: a table used by two siblings is read twice, and only
        // one that contains itself is cut off.
        for (const void* seen : path_) {
            if (seen == table)
                return false;
        }
    }
    path_.push_back(table);
    return true;
}

// C++ exceptions must not cross the Lua frames, so all of them end here. An allocation failure is
// raised again as a Lua error; after any other the script goes on as if setup had succeeded.
int setupFunction(lua_State* state) {
    bool outOfMemory = false;
    try {
        LuaArguments upvalues(state);
        upvalues.setMode(LuaArguments::Upvalues);
        if (auto* loader = static_cast<LuaDefinitionLoader*>(upvalues.read(1).firstPointer()))
            loader->setup(state);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (...) {
    }
    // Raised only once every native object of the call is gone.
    if (outOfMemory)
        return luaL_error(state, "Bad Allocation");
    return 0;
}

}  // namespace

LuaDefinitionLoader::LuaDefinitionLoader(std::shared_ptr<LocalStorage> storage, HMODULE module,
                                         PrinterHandle* printer, CriticalSectionLock* lock,
                                         MetaDataIF* metaData)
    : environment_(std::move(storage)),
      module_(module),
      printer_(printer),
      lock_(lock),
      metaData_(metaData) {}

bool LuaDefinitionLoader::loadText(const std::shared_ptr<DIContainer>& target,
                                   const std::wstring& name, const std::string& text) {
    return run(
        target, name, [&] { return environment_.runString(text); }, name + L" :\n");
}

bool LuaDefinitionLoader::loadFile(const std::shared_ptr<DIContainer>& target,
                                   const std::wstring& folder, const std::wstring& name) {
    return run(
        target, name, [&] { return environment_.loadModule(folder, name + L".dil"); }, L"");
}

bool LuaDefinitionLoader::run(const std::shared_ptr<DIContainer>& target, const std::wstring& name,
                              const std::function<bool()>& script, const std::wstring& boxPrefix) {
    if (!prepare())
        return false;
    bool loaded = false;
    {
        // The block ends the scope before the exception or the modal box, so this load's target is
        // no longer held while the box waits.
        definition::LoadScope scope(target_, name_, target, name);
        allocationFailed_ = false;
        loaded = script();
    }
    // Tested before loaded, because a script can catch the Lua error with pcall and still finish
    // successfully.
    if (allocationFailed_) {
        allocationFailed_ = false;
        environment_.takeErrors();
        throw BadAllocation();
    }
    if (!loaded) {
        const std::wstring text = boxPrefix + environment_.takeErrors();
        MessageBoxW(nullptr, text.c_str(), L"Lua Error", MB_TOPMOST | MB_ICONWARNING);
    }
    return loaded;
}

bool LuaDefinitionLoader::prepare() {
    if (prepared_)
        return true;
    if (!environment_.state() && !environment_.open())
        return false;
    if (module_ != nullptr) {
        auto driver = DriverModuleProvider::create(&environment_, module_, printer_, lock_, L"");
        driver->setRoot(L"");
        environment_.addModuleProvider(driver);
    }
    environment_.addModuleProvider(BuiltinModuleProvider::create());
    if (metaData_ != nullptr)
        environment_.addModuleProvider(CapsModuleProvider::create(metaData_));
    // The provider and the closures built from it carry this raw address, so the loader has to
    // stay at one address.
    environment_.addModuleProvider(std::make_shared<DIContainerModuleProvider>(this));
    prepared_ = true;
    return true;
}

void LuaDefinitionLoader::setup(lua_State* state) {
    if (!target_ || lua_gettop(state) == 0)
        return;
    try {
        // The last argument is the description, so calls with a dot and with a colon both work.
        DescriptionWalker(state, *target_).readItem(lua_gettop(state), true, name_, 0);
    } catch (const std::bad_alloc&) {
        allocationFailed_ = true;
        throw;
    }
}

DIContainerModuleProvider::DIContainerModuleProvider(LuaDefinitionLoader* loader)
    : loader_(loader) {
    names_ = {kModuleName};
}

bool DIContainerModuleProvider::load(lua_State* state, const std::string& name) {
    if (name != kModuleName || loader_ == nullptr)
        return false;
    LuaTableBuilder builder(state);
    // The loader pointer passed to beginTable is what setupFunction reads back as upvalue 1.
    builder.beginTable("Mogu", nullptr)
        .beginTable("DIContainer", loader_)
        .addFunction("setup", &setupFunction)
        .endTable()
        .endTable();
    return true;
}
