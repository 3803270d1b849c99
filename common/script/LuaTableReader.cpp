/*
 * Reads values in place on the Lua stack. A reader holds just a state and an absolute index, so it
 * is good only while its slot stays where it is. During a walk, next keeps the current key and
 * value as the two top slots, and key and value view them through fresh readers. field leaves one
 * pushed value behind, which the destructor pops from the top, so readers that hold fields have to
 * end in reverse order.
 */
#include "common/script/LuaTableReader.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

// A relative index is made absolute at once, because later pushes would shift its meaning: with
// three slots in use, -1 becomes 3.
LuaTableReader::LuaTableReader(lua_State* state, int index)
    : state_(state), index_(index == 0 ? 0 : lua_absindex(state, index)) {}

LuaTableReader::~LuaTableReader() {
    if (holdsField_)
        lua_pop(state_, 1);
}

LuaTableReader::LuaTableReader(LuaTableReader&& other) noexcept
    : state_(other.state_),
      index_(other.index_),
      iteration_(other.iteration_),
      length_(other.length_),
      holdsField_(other.holdsField_) {
    // The duty to pop the field moves along; if both readers kept it, the slot would be popped
    // twice.
    other.holdsField_ = false;
}

LuaTableReader LuaTableReader::none(lua_State* state) {
    return LuaTableReader(state, 0);
}

LuaTableReader LuaTableReader::iterate(lua_State* state, int index) {
    LuaTableReader reader(state, index);
    if (!reader.isTable())
        reader.iteration_ = Iteration::Finished;
    return reader;
}

bool LuaTableReader::next() {
    if (iteration_ == Iteration::Finished || !isTable())
        return false;
    if (iteration_ == Iteration::NotStarted)
        lua_pushnil(state_);
    else
        lua_pop(state_, 1);  // the value; the key stays for lua_next
    // lua_next takes the key from the top of the stack, so whatever the loop body pushed has to be
    // gone by now.
    if (lua_next(state_, index_) == 0) {
        iteration_ = Iteration::Finished;
        return false;
    }
    iteration_ = Iteration::Iterating;
    return true;
}

LuaTableReader LuaTableReader::key() const {
    if (iteration_ != Iteration::Iterating)
        return none(state_);
    return LuaTableReader(state_, -2);
}

LuaTableReader LuaTableReader::value() const {
    if (iteration_ != Iteration::Iterating)
        return none(state_);
    return LuaTableReader(state_, -1);
}

LuaTableReader LuaTableReader::field(const char* name) {
    // A pushed field would cover the key and value that next expects on top.
    if (iteration_ == Iteration::Iterating)
        return none(state_);
    if (holdsField_) {
        lua_pop(state_, 1);
        holdsField_ = false;
    }
    if (isTable())
        lua_getfield(state_, index_, name);
    else
        lua_pushnil(state_);
    holdsField_ = true;
    return LuaTableReader(state_, -1);
}

std::optional<std::string> LuaTableReader::toString() const {
    // The type is tested first because lua_tolstring turns a number into a string in place, which
    // would upset lua_next if it happened to a key.
    if (index_ == 0 || lua_type(state_, index_) != LUA_TSTRING)
        return std::nullopt;
    size_t length = 0;
    const char* text = lua_tolstring(state_, index_, &length);
    return std::string(text, length);
}

int32_t LuaTableReader::toInteger() const {
    if (index_ == 0 || lua_type(state_, index_) != LUA_TNUMBER)
        return 0;
    double number = std::trunc(lua_tonumber(state_, index_));
    if (std::isnan(number))
        return 0;
    // Clamping comes before the cast, which is undefined for a double out of range: 3e9 gives
    // 2147483647.
    if (number <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (number >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(number);
}

bool LuaTableReader::isTable() const {
    return index_ != 0 && lua_type(state_, index_) == LUA_TTABLE;
}

bool LuaTableReader::isArray() {
    if (!isTable())
        return false;
    // The length is measured once per reader, so later changes to the table are not seen here.
    if (!length_)
        length_ = lua_rawlen(state_, index_);
    return *length_ > 0;
}

void LuaTableReader::toStringArray(lua_State* state, std::vector<std::string>& strings) {
    LuaTableReader table = iterate(state, -1);
    while (table.next()) {
        if (auto text = table.value().toString())
            strings.push_back(*text);
    }
}
