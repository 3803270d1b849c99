/*
 * Fills the global Lua table Bit with 32-bit operations. Operands pass through toBitValue, and
 * results go back as doubles, which hold every unsigned 32-bit value exactly. AND and OR read a
 * varying number of arguments themselves, while the other four are bound through luabind with
 * fixed double parameters.
 */
#include <luabind/luabind.hpp>

#include <cmath>
#include <cstdint>

#include "common/script/BuiltinModuleProvider.h"
#include "common/script/LuaArguments.h"
#include "common/script/LuaTableBuilder.h"

namespace {

// A value that is not a number counts as 0 (a numeric string too).
uint32_t argumentValue(const LuaValue& value) {
    return value.type() == LuaValue::Number ? builtin::toBitValue(value.number()) : 0;
}

// AND and OR take any number of arguments; the argument list keeps the first 20.
template <typename Combine>
int combineArguments(lua_State* state, Combine combine) {
    LuaArguments arguments(state);
    arguments.setMode(LuaArguments::Stack);
    arguments.read(0);
    // The first argument is the starting value, because starting AND from 0 would always give 0. A
    // call without arguments gives 0.
    uint32_t result = arguments.count() > 0 ? argumentValue(arguments.at(0)) : 0;
    for (int32_t i = 1; i < arguments.count(); ++i)
        result = combine(result, argumentValue(arguments.at(i)));
    lua_pushnumber(state, result);
    return 1;
}

int bitAnd(lua_State* state) {
    return combineArguments(state, [](uint32_t a, uint32_t b) { return a & b; });
}

int bitOr(lua_State* state) {
    return combineArguments(state, [](uint32_t a, uint32_t b) { return a | b; });
}

double bitXor(double a, double b) {
    return builtin::toBitValue(a) ^ builtin::toBitValue(b);
}

double bitNot(double a) {
    // NOT of 0 gives 4294967295 rather than -1, as the value is unsigned when it becomes a double.
    return static_cast<uint32_t>(~builtin::toBitValue(a));
}

double leftShift(double a, double n) {
    // Shifting 32 bits by 32 or more is undefined, so the count wraps: 33 shifts by 1, and -1 by
    // 31.
    return static_cast<uint32_t>(builtin::toBitValue(a) << (builtin::toBitValue(n) & 31));
}

double rightShift(double a, double n) {
    return builtin::toBitValue(a) >> (builtin::toBitValue(n) & 31);
}

}  // namespace

uint32_t builtin::toBitValue(double number) {
    // Beyond 64 bits (and NaN) the processor's conversion answers 0x8000000000000000.
    if (!(std::fabs(number) < 9223372036854775808.0))
        return 0;
    // The signed step comes first because converting a negative double straight to an unsigned
    // type is undefined. 4294967297 keeps its low half and gives 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(number)));
}

void builtin::buildBitModule(lua_State* state) {
    LuaTableBuilder builder(state);
    builder.beginTable("Bit", nullptr).addFunction("AND", bitAnd).addFunction("OR", bitOr);
    builder.endTable();
    unbind(state, "Bit", {"RSHIFT", "LSHIFT", "NOT", "XOR"});
    luabind::module(state,
                    "Bit")[luabind::def("RSHIFT", &rightShift), luabind::def("LSHIFT", &leftShift),
                           luabind::def("NOT", &bitNot), luabind::def("XOR", &bitXor)];
}
