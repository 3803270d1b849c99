// A view of a value on the Lua stack that walks tables a script hands over: iteration in Lua's
// next order, named fields, and the value read as text, integer or list of strings.
//
// A field fetched through a reader stays on the stack until the next fetch or the reader's end;
// an iteration run to its end leaves the stack as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

class LuaTableReader {
  public:
    // A view of the value at the index.
    LuaTableReader(lua_State* state, int index);
    ~LuaTableReader();
    LuaTableReader(LuaTableReader&& other) noexcept;
    LuaTableReader(const LuaTableReader&) = delete;
    LuaTableReader& operator=(const LuaTableReader&) = delete;
    LuaTableReader& operator=(LuaTableReader&&) = delete;

    // An iteration over the table at the index; empty when the value is not a table.
    static LuaTableReader iterate(lua_State* state, int index);
    // The next key and value; false at the end.
    bool next();
    // The current key and value of an iteration.
    LuaTableReader key() const;
    LuaTableReader value() const;

    // Pushes the field and answers a view of it; nil for a value that is not a table, nothing
    // at all while iterating.
    LuaTableReader field(const char* name);

    // The text of a string (numbers are not converted); none for any other value.
    std::optional<std::string> toString() const;
    // A number truncated toward zero (beyond 32 bits: the nearest 32-bit value, NaN 0); 0 for
    // any other value (strings are not converted).
    int32_t toInteger() const;
    bool isTable() const;
    // A table whose length is greater than 0.
    bool isArray();

    // Appends every string value of the table on the top of the stack, in next order.
    static void toStringArray(lua_State* state, std::vector<std::string>& strings);

  private:
    enum class Iteration { NotStarted, Iterating, Finished };

    // A view of nothing: every query answers none.
    static LuaTableReader none(lua_State* state);

    lua_State* state_;
    int index_;  // absolute; 0 for nothing
    Iteration iteration_ = Iteration::NotStarted;
    std::optional<size_t> length_;
    bool holdsField_ = false;
};
