/*
 * Assembles Lua tables on the Lua stack, one builder for each open nesting level. While a builder
 * is open and has no open child, its table must be on the top of the stack, since setField stores
 * a value into the table just below it. Code running between calls must therefore leave the stack
 * balanced.
 */
#include "common/script/LuaTableBuilder.h"

LuaTableBuilder& LuaTableBuilder::beginTable(const char* name, void* data) {
    discardChild();
    if (!opened_) {
        openTable(name, data);
        return *this;
    }
    child_ = std::make_unique<LuaTableBuilder>(state_);
    // Set before openTable, which looks the name up in the parent's table rather than among the
    // globals when there is a parent.
    child_->parent_ = this;
    child_->openTable(name, data);
    return *child_;
}

// Several providers add to one namespace such as Mogu: a table already there is reused. A
// value of another type there cannot take fields and is replaced.
void LuaTableBuilder::openTable(const char* name, void* data) {
    if (name) {
        if (parent_)
            lua_getfield(state_, -1, name);
        else
            lua_getglobal(state_, name);
        if (!lua_istable(state_, -1)) {
            lua_pop(state_, 1);
            lua_newtable(state_);
        }
        name_ = std::make_unique<std::string>(name);
    } else {
        lua_newtable(state_);
        name_.reset();
    }
    data_ = data;
    opened_ = true;
}

void LuaTableBuilder::discardChild() {
    if (!child_)
        return;
    // The innermost goes first: with two open levels below this one, two tables are popped. A
    // child already ended has opened_ false and nothing left to pop.
    child_->discardChild();
    if (child_->opened_)
        lua_pop(state_, 1);
    child_.reset();
}

LuaTableBuilder& LuaTableBuilder::addFunction(const char* name, lua_CFunction function) {
    discardChild();
    frame_.owner = this;
    frame_.name = name ? name : "";
    frame_.function = function;
    frame_.upvalues.pushPointer(data_);
    int upvalueCount = frame_.upvalues.pushAll();
    lua_pushcclosure(state_, function, upvalueCount);
    setField(name);
    frame_.name.clear();
    // The frame is shared by this builder's addFunction calls, so it is emptied before the next
    // closure.
    frame_.upvalues.clear();
    return *this;
}

// A value added while a child is unfinished goes into this builder's table: the child's
// table is taken off the stack first.
LuaTableBuilder& LuaTableBuilder::addString(const char* name, const char* text) {
    discardChild();
    if (text)
        lua_pushstring(state_, text);
    else
        lua_pushnil(state_);
    setField(name);
    return *this;
}

LuaTableBuilder& LuaTableBuilder::addBoolean(const char* name, bool flag) {
    discardChild();
    lua_pushboolean(state_, flag ? 1 : 0);
    setField(name);
    return *this;
}

LuaTableBuilder& LuaTableBuilder::addInteger(const char* name, int32_t value) {
    discardChild();
    lua_pushnumber(state_, value);
    setField(name);
    return *this;
}

LuaTableBuilder& LuaTableBuilder::addUnsigned(const char* name, uint32_t value) {
    discardChild();
    // Pushed as a Lua number, so 4294967295 does not turn negative.
    lua_pushnumber(state_, value);
    setField(name);
    return *this;
}

// Only unnamed values count toward the next element index.
void LuaTableBuilder::setField(const char* name) {
    if (name) {
        lua_setfield(state_, -2, name);
        return;
    }
    // The count starts at 0 even for a reused table, so the first unnamed value goes to index 1
    // and replaces an element already there.
    ++elementCount_;
    lua_rawseti(state_, -2, elementCount_);
}

LuaTableBuilder& LuaTableBuilder::endTable() {
    discardChild();
    LuaTableBuilder* parent = parent_;
    const char* name = name_ ? name_->c_str() : nullptr;
    if (parent)
        parent->setField(name);
    else if (name)
        lua_setglobal(state_, name);
    // Comes after the store because name points into name_.
    reset();
    return parent ? *parent : *this;
}

void LuaTableBuilder::reset() {
    name_.reset();
    child_.reset();
    data_ = nullptr;
    opened_ = false;
    elementCount_ = 0;
}

void LuaTableBuilder::pushStringArray(lua_State* state, const std::vector<std::string>& strings) {
    LuaTableBuilder builder(state);
    builder.beginTable(nullptr, nullptr);
    for (const std::string& text : strings)
        builder.addString(nullptr, text.c_str());
    builder.endTable();
}
