// The arguments or upvalues of a native function read into typed values, and typed values
// pushed back as results or upvalues.
#pragma once

#include "common/script/LuaValueList.h"

class LuaArguments : public LuaValueList {
  public:
    enum Mode : int32_t { Stack = 0, Upvalues = 1 };

    explicit LuaArguments(lua_State* state) : LuaValueList(state) {}
    ~LuaArguments() override = default;

    void setMode(Mode mode) { mode_ = mode; }
    Mode mode() const { return mode_; }

    // Appends count values, first argument first; from the stack, 0 reads all and the values
    // read are popped. Values beyond the list's 20 slots are not kept (but popped).
    LuaArguments& read(int count);
    // Every value in slot order; answers how many were pushed.
    int pushAll() const;

    void pushNil();
    void pushBoolean(bool flag);
    void pushPointer(void* pointer);
    void pushNumber(double number);
    void pushString(const char* text);

    // Slot 0 when it is a pointer, else null: the object a closure carries as upvalue 1.
    void* firstPointer() const;

  private:
    void readValue(int index);

    Mode mode_ = Stack;
};
