// Builds nested Lua tables, module namespaces and native closures. A name of null stands for
// none: an unnamed table, or the next array element (1, 2, 3, ...) of the open table.
//
// Typical module: beginTable("Mogu", nullptr), beginTable("Module", owner), one addFunction
// per native function, endTable() twice; each closure carries owner as its upvalue 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "common/script/LuaArguments.h"

class LuaTableBuilder;

// The native closure being added: its upvalues, owner, name and function.
struct LuaArgumentFrame {
    explicit LuaArgumentFrame(lua_State* state) : state(state), upvalues(state) {
        upvalues.setMode(LuaArguments::Upvalues);
    }

    lua_State* state;
    LuaArguments upvalues;
    LuaTableBuilder* owner = nullptr;
    std::string name;
    lua_CFunction function = nullptr;
};

class LuaTableBuilder {
  public:
    explicit LuaTableBuilder(lua_State* state) : state_(state), frame_(state) {}
    ~LuaTableBuilder() = default;
    LuaTableBuilder(const LuaTableBuilder&) = delete;
    LuaTableBuilder& operator=(const LuaTableBuilder&) = delete;

    // Opens the table (an existing global or parent field of that name is reused) and answers
    // its builder: this one, or a child when this one already has an open table.
    LuaTableBuilder& beginTable(const char* name, void* data);
    // A closure with one upvalue: the table's data pointer as light userdata.
    LuaTableBuilder& addFunction(const char* name, lua_CFunction function);
    // A null text stores nil.
    LuaTableBuilder& addString(const char* name, const char* text);
    LuaTableBuilder& addBoolean(const char* name, bool flag);
    LuaTableBuilder& addInteger(const char* name, int32_t value);
    LuaTableBuilder& addUnsigned(const char* name, uint32_t value);
    // Stores the value on the top of the stack under the name, or as the next element.
    void setField(const char* name);
    // Stores the table in its parent or as the global of its name; an unnamed top-level table
    // stays on the stack. Answers the parent, or this builder when it has none.
    LuaTableBuilder& endTable();
    void reset();

    // Pushes a new table holding the strings as elements 1 to n.
    static void pushStringArray(lua_State* state, const std::vector<std::string>& strings);

  private:
    void openTable(const char* name, void* data);
    // An unfinished child's table (and its own children's) is taken off the stack.
    void discardChild();

    lua_State* state_;
    std::unique_ptr<std::string> name_;
    void* data_ = nullptr;
    bool opened_ = false;
    LuaArgumentFrame frame_;
    std::unique_ptr<LuaTableBuilder> child_;
    LuaTableBuilder* parent_ = nullptr;
    int32_t elementCount_ = 0;
};
