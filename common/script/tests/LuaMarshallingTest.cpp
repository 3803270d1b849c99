/*
 * Tests the classes that carry values between C++ and Lua. LuaArguments takes values off the stack
 * or from a function's upvalues into a list of limited size and pushes such a list back;
 * LuaTableBuilder creates nested tables by chained calls; LuaTableReader converts, looks up and
 * iterates without changing what it reads. Since they share the Lua stack with their caller, many
 * tests also check its height, because a value left over or popped too many would shift the
 * positions used by later code. Each test works on a fresh state.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/script/LuaArguments.h"
#include "common/script/LuaTableBuilder.h"
#include "common/script/LuaTableReader.h"
#include "common/script/tests/ScriptTestSupport.h"

using scripttest::global;

namespace {

class Marshalling : public ::testing::Test {
  protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }

    // A failed assertion leaves only this helper, not the calling test, so a test goes on after a
    // chunk that failed.
    void run(const char* chunk) {
        ASSERT_EQ(luaL_dostring(L, chunk), LUA_OK) << lua_tostring(L, -1);
    }

    lua_State* L = nullptr;
};

// ---- LuaArguments ---------------------------------------------------------------------------

TEST_F(Marshalling, ReadAllTakesTheFirstArgumentFirstAndEmptiesTheStack) {
    lua_pushnumber(L, 1);
    lua_pushstring(L, "two");
    lua_pushboolean(L, 1);
    LuaArguments arguments(L);
    arguments.setMode(LuaArguments::Stack);
    // Zero asks for everything on the stack, not for nothing.
    arguments.read(0);
    ASSERT_EQ(arguments.count(), 3);
    EXPECT_EQ(arguments.at(0).number(), 1.0);
    EXPECT_STREQ(arguments.at(1).string(), "two");
    EXPECT_TRUE(arguments.at(2).boolean());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Marshalling, ReadCountIsLoweredToTheStackHeight) {
    lua_pushnil(L);
    lua_pushnumber(L, 7);
    lua_pushnumber(L, 8);
    LuaArguments top(L);
    // With a count, the values are taken from the top: reading one removes the 8 and leaves the
    // nil and the 7 below it.
    top.read(1);
    ASSERT_EQ(top.count(), 1);
    EXPECT_EQ(top.at(0).number(), 8.0);
    EXPECT_EQ(lua_gettop(L), 2);

    LuaArguments rest(L);
    // Three are asked for but two are left, so the count becomes 2. The order is still that of
    // pushing: nil first, then 7.
    rest.read(3);
    ASSERT_EQ(rest.count(), 2);
    EXPECT_EQ(rest.at(0).type(), LuaValue::Nil);
    EXPECT_EQ(rest.at(1).number(), 7.0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Marshalling, EachLuaTypeReadsAsItsValueOrNil) {
    int marker = 0;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; the second parameter passes
        // them the marker's address instead.
        void (*push)(lua_State*, void*);
        LuaValue::Type type;
    };
    const Case cases[] = {
        {"nil", [](lua_State* s, void*) { lua_pushnil(s); }, LuaValue::Nil},
        {"false", [](lua_State* s, void*) { lua_pushboolean(s, 0); }, LuaValue::Boolean},
        {"light userdata", [](lua_State* s, void* p) { lua_pushlightuserdata(s, p); },
         LuaValue::Pointer},
        {"full userdata", [](lua_State* s, void*) { lua_newuserdata(s, 16); }, LuaValue::Nil},
        {"number", [](lua_State* s, void*) { lua_pushnumber(s, 2.5); }, LuaValue::Number},
        {"numeric string", [](lua_State* s, void*) { lua_pushstring(s, "12"); }, LuaValue::String},
        {"table", [](lua_State* s, void*) { lua_newtable(s); }, LuaValue::Nil},
        {"function", [](lua_State* s, void*) { lua_pushcfunction(s, luaopen_base); },
         LuaValue::Nil},
        {"thread", [](lua_State* s, void*) { lua_newthread(s); }, LuaValue::Nil},
    };
    for (const Case& c : cases) {
        c.push(L, &marker);
        LuaArguments arguments(L);
        arguments.read(0);
        // A type that cannot be represented still takes up a slot as nil and is popped, so the
        // arguments after it keep their positions. A numeric string stays a string.
        ASSERT_EQ(arguments.count(), 1) << c.what;
        EXPECT_EQ(arguments.at(0).type(), c.type) << c.what;
        EXPECT_EQ(lua_gettop(L), 0) << c.what;
        if (c.type == LuaValue::Pointer) {
            EXPECT_EQ(arguments.at(0).pointer(), &marker);
        } else if (c.type == LuaValue::String) {
            EXPECT_STREQ(arguments.at(0).string(), "12");
        } else if (c.type == LuaValue::Boolean) {
            EXPECT_FALSE(arguments.at(0).boolean());
        }
    }
}

TEST_F(Marshalling, StringIsCopiedUpToItsFirstZeroByte) {
    // The length is given explicitly because the text has a zero byte inside; five bytes go in and
    // two come back.
    lua_pushlstring(L, "ab\0cd", 5);
    LuaArguments arguments(L);
    arguments.read(0);
    EXPECT_EQ(std::string(arguments.at(0).string()), "ab");
}

TEST_F(Marshalling, MoreThanTwentyArgumentsKeepTheFirstTwentyAndPopAll) {
    // Of the values 1 to 25 the first 20 are kept and all 25 leave the stack. Index 20 is past the
    // end and reads as nil, and a push onto the full list is ignored.
    for (int i = 1; i <= 25; ++i)
        lua_pushnumber(L, i);
    LuaArguments arguments(L);
    arguments.read(0);
    ASSERT_EQ(arguments.count(), LuaValueList::capacity);
    EXPECT_EQ(arguments.at(0).number(), 1.0);
    EXPECT_EQ(arguments.at(19).number(), 20.0);
    EXPECT_EQ(arguments.at(20).type(), LuaValue::Nil);
    EXPECT_EQ(lua_gettop(L), 0);
    arguments.pushNumber(21);
    EXPECT_EQ(arguments.count(), LuaValueList::capacity);
}

TEST_F(Marshalling, PushAllPushesInSlotOrderAndLeavesTheList) {
    int marker = 0;
    LuaArguments arguments(L);
    arguments.pushNil();
    arguments.pushBoolean(true);
    arguments.pushPointer(&marker);
    arguments.pushNumber(3);
    arguments.pushString("four");
    // A null text is pushed as nil, so it still fills its slot.
    arguments.pushString(nullptr);
    ASSERT_EQ(arguments.pushAll(), 6);
    EXPECT_EQ(lua_gettop(L), 6);
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_TRUE(lua_toboolean(L, 2));
    EXPECT_EQ(lua_touserdata(L, 3), &marker);
    EXPECT_EQ(lua_tonumber(L, 4), 3.0);
    EXPECT_STREQ(lua_tostring(L, 5), "four");
    EXPECT_TRUE(lua_isnil(L, 6));
    EXPECT_EQ(arguments.count(), 6);
    // Looks at the first slot only. That one holds nil, so the pointer in the third is not found.
    EXPECT_EQ(arguments.firstPointer(), nullptr);
}

// Compares the owner stored with the function as its first upvalue with the pointer that the
// script passes as argument.
int answerUpvalue(lua_State* state) {
    LuaArguments upvalues(state);
    upvalues.setMode(LuaArguments::Upvalues);
    upvalues.read(1);
    lua_pushboolean(state, upvalues.firstPointer() == lua_touserdata(state, 1));
    return 1;
}

// ---- LuaTableBuilder ------------------------------------------------------------------------

TEST_F(Marshalling, ModulesAddToOneNamespaceAndCarryTheirOwnerAsUpvalue) {
    int first = 0, second = 0;
    // The second round opens Mogu again and has to extend the existing table; if it replaced it,
    // First would be gone when the script below runs.
    for (auto [name, owner] :
         {std::pair<const char*, int*>{"First", &first}, {"Second", &second}}) {
        LuaTableBuilder builder(L);
        builder.beginTable("Mogu", nullptr)
            .beginTable(name, owner)
            .addFunction("owns", answerUpvalue)
            .addString("label", name)
            .endTable()
            .endTable();
        // A named outermost table is stored as a global when it ends, so nothing stays on the
        // stack.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    lua_pushlightuserdata(L, &first);
    lua_setglobal(L, "first");
    lua_pushlightuserdata(L, &second);
    lua_setglobal(L, "second");
    run("a = tostring(Mogu.First.owns(first)) .. tostring(Mogu.First.owns(second))\n"
        "b = tostring(Mogu.Second.owns(second)) .. Mogu.Second.label");
    // Each function knows only the owner of its own table, so First denies the pointer of Second.
    EXPECT_EQ(global(L, "a"), "truefalse");
    EXPECT_EQ(global(L, "b"), "trueSecond");
}

TEST_F(Marshalling, NamespaceThatIsNoTableIsReplaced) {
    // A global of that name already exists but is a number, which cannot take fields, so the
    // builder puts a table in its place.
    run("Mogu = 5");
    LuaTableBuilder builder(L);
    builder.beginTable("Mogu", nullptr).addBoolean("ready", true).endTable();
    run("r = tostring(Mogu.ready)");
    EXPECT_EQ(global(L, "r"), "true");
}

TEST_F(Marshalling, UnnamedValuesAreNumberedInOrderAndATopTableStaysOnTheStack) {
    LuaTableBuilder builder(L);
    // Unnamed values count up from 1 and named ones use no number: a is 1, -2 is 2 and 4294967295
    // is 3. The null text leaves a gap at 4, so false still lands at 5.
    builder.beginTable(nullptr, nullptr)
        .addString(nullptr, "a")
        .addString("name", "named")
        .addInteger(nullptr, -2)
        .addUnsigned(nullptr, 4294967295u)
        .addString(nullptr, nullptr)
        .addBoolean(nullptr, false)
        .endTable();
    // Without a name there is no global to store the table in, so it is left for the caller to
    // take.
    ASSERT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "t");
    run("r = t[1] .. ',' .. t[2] .. ',' .. string.format('%.0f', t[3]) .. ',' .. tostring(t[4]) .."
        " ',' .. tostring(t[5]) .. ',' .. t.name");
    EXPECT_EQ(global(L, "r"), "a,-2,4294967295,nil,false,named");
}

TEST_F(Marshalling, NestedUnnamedTablesBecomeElementsOfTheirParent) {
    LuaTableBuilder builder(L);
    LuaTableBuilder& top = builder.beginTable("Outer", nullptr);
    top.beginTable(nullptr, nullptr).addString(nullptr, "x").endTable();
    top.beginTable(nullptr, nullptr).addString(nullptr, "y").endTable();
    // An unfinished child is dropped when its parent goes on.
    top.beginTable("dropped", nullptr).addString(nullptr, "z");
    // Adding to the parent gives up the child that was still open: its table never reaches Outer,
    // and the value goes to the parent.
    top.addString("after", "kept").endTable();
    EXPECT_EQ(lua_gettop(L), 0);
    run("r = Outer[1][1] .. Outer[2][1] .. tostring(Outer.dropped) .. Outer.after");
    EXPECT_EQ(global(L, "r"), "xynilkept");
}

TEST_F(Marshalling, StringArrayIsPushedAsElementsOneToN) {
    LuaTableBuilder::pushStringArray(L, {"one", "two", ""});
    ASSERT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "t");
    // The empty text is a real element, so the length is 3.
    run("r = #t .. t[1] .. t[2] .. '[' .. t[3] .. ']'");
    EXPECT_EQ(global(L, "r"), "3onetwo[]");
}

// ---- LuaTableReader -------------------------------------------------------------------------

TEST_F(Marshalling, ToIntegerTruncatesTowardZeroAndConvertsOnlyNumbers) {
    struct Case {
        const char* chunk;
        int32_t expected;
    };
    // Values beyond the range of 32 bits are clamped to its ends, NaN becomes 0, and a string of
    // digits is not converted.
    const Case cases[] = {
        {"return 2.9", 2},
        {"return -2.9", -2},
        {"return 0", 0},
        {"return 2147483647", 2147483647},
        {"return 1e12", INT32_MAX},
        {"return -1e12", INT32_MIN},
        {"return 0/0", 0},
        {"return '3'", 0},
        {"return true", 0},
        {"return {}", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(luaL_dostring(L, c.chunk), LUA_OK);
        EXPECT_EQ(LuaTableReader(L, -1).toInteger(), c.expected) << c.chunk;
        lua_pop(L, 1);
    }
}

TEST_F(Marshalling, ToStringAnswersOnlyStrings) {
    lua_pushnumber(L, 5);
    EXPECT_FALSE(LuaTableReader(L, -1).toString());
    lua_pushlstring(L, "a\0b", 3);
    // Zero bytes inside the text are kept here, unlike in LuaArguments, where the text ends at the
    // first one.
    EXPECT_EQ(LuaTableReader(L, -1).toString(), std::string("a\0b", 3));
    lua_pushnumber(L, 5);
    EXPECT_FALSE(LuaTableReader(L, -1).toString());
    // Lua's own conversion to text changes a number in place on the stack, which would confuse an
    // iteration if that number were its key. The reader has to check the type first.
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);  // not turned into a string
}

TEST_F(Marshalling, IterationGoesThroughTheArrayPartFirstAndRestoresTheStack) {
    run("t = {'a', 'b', 'c', key = 'v'}");
    lua_getglobal(L, "t");
    std::vector<std::string> values;
    LuaTableReader table = LuaTableReader::iterate(L, -1);
    EXPECT_TRUE(table.isArray());
    while (table.next()) {
        // The key of the named entry is text and converts to 0, so its value is skipped and only
        // elements 1 to 3 are collected.
        if (table.key().toInteger() > 0)
            values.push_back(*table.value().toString());
        EXPECT_FALSE(table.field("key").toString());  // no fields while iterating
    }
    EXPECT_EQ(values, (std::vector<std::string>{"a", "b", "c"}));
    // Calling next after the end stays false, and only the table itself is left on the stack.
    EXPECT_FALSE(table.next());
    EXPECT_EQ(lua_gettop(L), 1);

    lua_pushnumber(L, 1);
    // Iterating something that is no table ends at once and leaves the stack as it was.
    LuaTableReader notTable = LuaTableReader::iterate(L, -1);
    EXPECT_FALSE(notTable.next());
    EXPECT_FALSE(notTable.isArray());
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(Marshalling, FieldsStayOnTheStackUntilTheNextFetchOrTheReadersEnd) {
    run("t = {name = 'item', size = 3, nested = {inner = 'deep'}}");
    lua_getglobal(L, "t");
    {
        LuaTableReader table(L, -1);
        EXPECT_EQ(table.field("name").toString(), "item");
        // The fetched value lies above the table. The next fetch replaces it, so the height stays
        // at 2 and a field has to be used before another is fetched.
        EXPECT_EQ(lua_gettop(L), 2);
        EXPECT_EQ(table.field("size").toInteger(), 3);
        EXPECT_EQ(lua_gettop(L), 2);
        {
            // The nested reader keeps its own field on top of the outer one's. The block ends it
            // before the outer reader fetches again, so the values leave the stack in reverse
            // order.
            LuaTableReader nested = table.field("nested");
            EXPECT_EQ(nested.field("inner").toString(), "deep");
            EXPECT_EQ(lua_gettop(L), 3);
        }
        EXPECT_EQ(lua_gettop(L), 2);
        EXPECT_FALSE(table.field("absent").toString());
        EXPECT_FALSE(table.field("size").isArray());
    }
    EXPECT_EQ(lua_gettop(L), 1);
    {
        lua_pushstring(L, "not a table");
        LuaTableReader text(L, -1);
        // Looking up a field in something that is no table gives an empty answer instead of a Lua
        // error.
        EXPECT_FALSE(text.field("x").toString());
    }
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(Marshalling, StringArrayTakesOnlyTheStringValues) {
    run("t = {'a', 2, 'b', true, k = 'c', [10] = 11}");
    lua_getglobal(L, "t");
    // The list starts with one entry to show that strings are appended to it; the numbers and the
    // boolean are skipped, not converted.
    std::vector<std::string> strings{"before"};
    LuaTableReader::toStringArray(L, strings);
    std::sort(strings.begin() + 3, strings.end());  // the hash part's order is Lua's
    EXPECT_EQ(strings, (std::vector<std::string>{"before", "a", "b", "c"}));
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_istable(L, -1));
}

}  // namespace
