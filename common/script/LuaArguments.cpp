/*
 * Moves values between the Lua stack or a closure's upvalues and a list of typed slots. read fills
 * the slots and pushAll pushes them back in slot order, while the push methods append single
 * values from C++. When the list has no slot left, the value is dropped without an error.
 */
#include "common/script/LuaArguments.h"

#include <lua.hpp>

LuaArguments& LuaArguments::read(int count) {
    lua_State* L = state();
    if (mode_ == Stack) {
        int height = lua_gettop(L);
        if (count == 0 || count > height)
            count = height;
    }
    // With three arguments, read(2) visits -2 and -1, that is the second and third. Upvalues run
    // from count down to 1, so read(2) puts upvalue 2 into slot 0, and read(1) puts upvalue 1
    // there.
    for (int i = 0; i < count; ++i)
        readValue(mode_ == Stack ? -count + i : lua_upvalueindex(count - i));
    // Popping waits until the loop is done, as the negative indices count from the top.
    if (mode_ == Stack && count > 0)
        lua_pop(L, count);
    return *this;
}

void LuaArguments::readValue(int index) {
    LuaValue* slot = appendSlot();
    if (!slot)
        return;
    lua_State* L = state();
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            slot->setBoolean(lua_toboolean(L, index) != 0);
            break;
        case LUA_TLIGHTUSERDATA:
            slot->setPointer(lua_touserdata(L, index));
            break;
        case LUA_TNUMBER:
            slot->setNumber(lua_tonumber(L, index));
            break;
        case LUA_TSTRING:
            slot->setString(lua_tostring(L, index));
            break;
        // Tables, functions and full userdata are kept as nil, so later arguments keep their
        // slots.
        default:
            slot->setNil();
            break;
    }
}

int LuaArguments::pushAll() const {
    lua_State* L = state();
    for (int32_t i = 0; i < count(); ++i) {
        const LuaValue& value = at(i);
        switch (value.type()) {
            case LuaValue::Boolean:
                lua_pushboolean(L, value.boolean() ? 1 : 0);
                break;
            case LuaValue::Pointer:
                lua_pushlightuserdata(L, value.pointer());
                break;
            case LuaValue::Number:
                lua_pushnumber(L, value.number());
                break;
            case LuaValue::String:
                // A null string becomes nil, so that the number pushed still equals count().
                if (value.string())
                    lua_pushstring(L, value.string());
                else
                    lua_pushnil(L);
                break;
            default:
                lua_pushnil(L);
                break;
        }
    }
    return count();
}

void LuaArguments::pushNil() {
    if (LuaValue* slot = appendSlot())
        slot->setNil();
}

void LuaArguments::pushBoolean(bool flag) {
    if (LuaValue* slot = appendSlot())
        slot->setBoolean(flag);
}

void LuaArguments::pushPointer(void* pointer) {
    if (LuaValue* slot = appendSlot())
        slot->setPointer(pointer);
}

void LuaArguments::pushNumber(double number) {
    if (LuaValue* slot = appendSlot())
        slot->setNumber(number);
}

void LuaArguments::pushString(const char* text) {
    if (LuaValue* slot = appendSlot())
        slot->setString(text);
}

void* LuaArguments::firstPointer() const {
    if (count() >= 1 && at(0).type() == LuaValue::Pointer)
        return at(0).pointer();
    return nullptr;
}
