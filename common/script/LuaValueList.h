// Typed values read from or pushed onto a Lua state: nil, boolean, light userdata, number and
// (an owned copy of) a string, in a fixed list of 20 slots.
#pragma once

#include <cstdint>

struct lua_State;

class LuaValue {
  public:
    enum Type : int32_t { Nil = 0, Boolean = 1, Pointer = 2, Number = 3, String = 4 };

    LuaValue() = default;
    ~LuaValue() { setNil(); }
    LuaValue(const LuaValue&) = delete;
    LuaValue& operator=(const LuaValue&) = delete;

    Type type() const { return type_; }
    bool boolean() const { return type_ == Boolean && payload_.boolean != 0; }
    void* pointer() const { return type_ == Pointer ? payload_.pointer : nullptr; }
    double number() const { return type_ == Number ? payload_.number : 0.0; }
    // Null for a string slot whose copy could not be made, and for every other type.
    const char* string() const { return type_ == String ? payload_.string : nullptr; }

    void setNil();
    void setBoolean(bool flag);
    void setPointer(void* pointer);
    void setNumber(double number);
    // A copy of the text up to its first NUL; a null text or a failed copy holds no text.
    void setString(const char* text);

  private:
    Type type_ = Nil;
    union {
        uint8_t boolean;
        void* pointer;
        double number;
        char* string;
    } payload_{};
};

class LuaValueList {
  public:
    static constexpr int32_t capacity = 20;

    explicit LuaValueList(lua_State* state) : state_(state) {}
    virtual ~LuaValueList() { clear(); }
    LuaValueList(const LuaValueList&) = delete;
    LuaValueList& operator=(const LuaValueList&) = delete;

    int32_t count() const { return count_; }
    // Slot i (0-based); a nil value beyond the slots in use.
    const LuaValue& at(int32_t i) const;
    lua_State* state() const { return state_; }
    void clear();

  protected:
    // The next slot, or null when all 20 are in use: a full list takes no more values.
    LuaValue* appendSlot();

  private:
    LuaValue values_[capacity];
    int32_t count_ = 0;
    lua_State* state_;
};
