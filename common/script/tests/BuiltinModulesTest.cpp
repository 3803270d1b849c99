/*
 * Checks the built-in script modules, mostly by running short Lua expressions and comparing the
 * text that comes back. The fixture opens an environment and loads three modules through the
 * provider; tables of cases then go through eval, which turns a raised error into text, or through
 * bytes, which keeps embedded zeros. Both pass their result through the Lua global "result", so
 * each evaluation replaces the one before. Name matching and repeated loading are tested in a
 * separate environment, and the Base64 codec is also called directly from C++, where refused input
 * and untouched output can be told apart.
 */
#include "common/script/BuiltinModuleProvider.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "common/script/Base64Codec.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"
#include "platform/testing/Machine.h"

namespace {

// An environment with the built-in modules loaded as a script asks for them.
class BuiltinModules : public ::testing::Test {
  protected:
    // The environment must be open before modules can be loaded into it. A fatal failure here
    // makes the test body be skipped, so no case runs against a missing module.
    void SetUp() override {
        ASSERT_TRUE(env.open());
        env.addModuleProvider(BuiltinModuleProvider::create());
        for (const char* name : {"Bit", "UTF8", "Base64"})
            ASSERT_TRUE(env.loadFromProvider(name)) << name;
    }

    // The value of a Lua expression as tostring gives it; "error: ..." when it raises.
    std::string eval(const std::string& expression) {
        // The "and ... or" choice is sound because tostring never gives nil or false: an
        // expression whose value is false yields the text "false" and not the error branch.
        std::string chunk =
            "local ok, value = pcall(function() return " + expression +
            " end)\nresult = ok and tostring(value) or 'error: ' .. tostring(value)";
        // Errors raised by the expression are caught by pcall, so this is chiefly for an
        // expression that does not compile.
        if (!env.runString(chunk))
            return "chunk failed";
        return scripttest::global(env.state(), "result");
    }
    // The bytes of a Lua string expression, as \ddd escapes in a Lua literal would give them.
    std::string bytes(const std::string& expression) {
        // There is no pcall here: an expression that raises gives "chunk failed", without the
        // error text that eval would show.
        if (!env.runString("result = " + expression))
            return "chunk failed";
        lua_getglobal(env.state(), "result");
        size_t length = 0;
        // The length is asked for because a Lua string may hold zero bytes. The text is copied
        // before the pop, since Lua vouches for the pointer only while the value is on the stack.
        const char* text = lua_tolstring(env.state(), -1, &length);
        std::string value = text ? std::string(text, length) : "not a string";
        lua_pop(env.state(), 1);
        return value;
    }

    LuaEnv env{nullptr};
};

// The expected text ends at its first zero byte. A result with a zero inside has to be compared
// with a std::string of explicit length instead.
struct ExpressionCase {
    const char* expression;
    const char* expected;
};

// AND and OR count an argument that is no number as 0, so AND(12, '12') is 0 and OR(12, nil, true,
// {}, 3) is 15. Numbers are cut toward zero and reduced to 32 bits unsigned: -3.9 becomes -3,
// which is 4294967293. Shift counts are taken modulo 32: a shift by 32 changes nothing, by -1 it
// is 31 places, by 33 one. RSHIFT fills with zeros, so -1 shifted by 28 leaves 15.
TEST_F(BuiltinModules, BitOperations) {
    const ExpressionCase cases[] = {
        {"Bit.AND()", "0"},
        {"Bit.AND(5)", "5"},
        {"Bit.AND(12, 10)", "8"},
        {"Bit.AND(15, 7, 6)", "6"},
        {"Bit.AND(-1, 255)", "255"},
        {"Bit.AND(12, '12')", "0"},
        {"Bit.OR(12, '3')", "12"},
        {"Bit.OR(12, nil, true, {}, 3)", "15"},
        {"Bit.OR(-1)", "4294967295"},
        {"Bit.OR(3.9)", "3"},
        {"Bit.OR(-3.9)", "4294967293"},
        {"Bit.OR(4294967296 + 5)", "5"},
        {"Bit.OR(1e300)", "0"},
        {"Bit.NOT(0)", "4294967295"},
        {"Bit.NOT(4294967295)", "0"},
        {"Bit.XOR(3.9, 1)", "2"},
        {"Bit.XOR(-1, 1)", "4294967294"},
        {"Bit.LSHIFT(1, 31)", "2147483648"},
        {"Bit.LSHIFT(1, 32)", "1"},
        {"Bit.LSHIFT(3, 31)", "2147483648"},
        {"Bit.LSHIFT(1, -1)", "2147483648"},
        {"Bit.RSHIFT(-1, 28)", "15"},
        {"Bit.RSHIFT(1, 33)", "0"},
        {"Bit.RSHIFT(2147483648, 31)", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(BuiltinModules, AndAndOrReadAtMostTwentyArguments) {
    // Twenty-five arguments: the first twenty count, the zero in place 25 does not.
    EXPECT_EQ(eval("Bit.AND(7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,0)"), "7");
    // Nineteen zeros put the 1 in place 20, the last one read. If the 2 in place 21 counted too,
    // the result would be 3.
    EXPECT_EQ(eval("Bit.OR(0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,2,4,8,16,32)"), "1");
}

// Unlike AND and OR, these functions are bound with fixed parameter types, so a wrong type or a
// missing argument raises an error before the function runs.
TEST_F(BuiltinModules, BoundFunctionsRefuseArgumentsThatAreNoNumbers) {
    const char* calls[] = {"Bit.XOR('1', 2)",   "Bit.XOR(1)",      "Bit.NOT()",
                           "Bit.NOT(true)",     "Bit.LSHIFT(1)",   "Bit.RSHIFT(1, {})",
                           "UTF8.encode()",     "UTF8.decode({})", "Base64.encode()",
                           "Base64.decode(nil)"};
    // rfind with position 0 tests for a prefix only; the rest of the message is left open.
    for (const char* call : calls)
        EXPECT_EQ(eval(call).rfind("error: No matching overload found", 0), 0u) << call;
}

// No code page is set here, so 1252 has to be the one in force. The scripts use Lua's decimal
// escapes and the expected texts C++ hexadecimal ones: \233 is the byte E9, which becomes C3 A9 in
// UTF-8. One cut-off sequence empties the whole result, as 'ok\195' shows.
TEST_F(BuiltinModules, Utf8UnderCodePage1252) {
    const ExpressionCase cases[] = {
        {"UTF8.encode('abc')", "abc"},
        {"UTF8.encode('caf\\233')", "caf\xC3\xA9"},
        {"UTF8.encode('\\128')", "\xE2\x82\xAC"},
        {"UTF8.encode('a\\0b')", "a"},
        {"UTF8.encode('')", ""},
        {"UTF8.decode('caf\\195\\169')", "caf\xE9"},
        {"UTF8.decode('\\226\\130\\172')", "\x80"},
        {"UTF8.decode('\\230\\151\\165')", "?"},
        {"UTF8.decode('\\255')", ""},
        {"UTF8.decode('ok\\195')", ""},
        {"UTF8.decode('a\\0b')", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes(c.expression), c.expected) << c.expression;
}

TEST_F(BuiltinModules, Utf8UnderCodePage932) {
    // The modules are loaded by now, so the conversions have to look up the code page when they
    // are called. Bytes 147 250 and 150 123 are then two double-byte characters, although 123
    // alone would be "{".
    platform::setMachineSetting(L"AnsiCodePage", L"932");
    const ExpressionCase cases[] = {
        {"UTF8.encode('\\147\\250\\150\\123')", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"UTF8.encode('a\\177')", "a\xEF\xBD\xB1"},
        {"UTF8.decode('\\230\\151\\165\\230\\156\\172')", "\x93\xFA\x96\x7B"},
        {"UTF8.decode('\\195\\169')", "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes(c.expression), c.expected) << c.expression;
}

// Decoding does without padding and ignores what follows the first "=", but a space or "}" before
// it empties the whole result.
TEST_F(BuiltinModules, Base64ThroughScripts) {
    const ExpressionCase cases[] = {
        {"Base64.encode('abc')", "YWJj"}, {"Base64.encode('ab')", "YWI="},
        {"Base64.encode('a')", "YQ=="},   {"Base64.encode('')", ""},
        {"Base64.encode('\\0')", "AA=="}, {"Base64.decode('YWI=')", "ab"},
        {"Base64.decode('YWI')", "ab"},   {"Base64.decode('YQ==')", "a"},
        {"Base64.decode('YQ')", "a"},     {"Base64.decode('YWJj=junk')", "abc"},
        {"Base64.decode('Y W')", ""},     {"Base64.decode('YW}j')", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytes(c.expression), c.expected) << c.expression;
    // The explicit length 4 keeps the zero byte and what follows it in the expected string.
    EXPECT_EQ(bytes("Base64.decode(Base64.encode('a\\0b\\255'))"), std::string("a\0b\xFF", 4));
}

TEST(BuiltinModuleProviderNames, OnlyTheExactNamesAreServed) {
    LuaEnv env(nullptr);
    ASSERT_TRUE(env.open());
    auto provider = BuiltinModuleProvider::create();
    EXPECT_EQ(provider->names(), (std::vector<std::string>{"Bit", "UTF8", "Base64", "Native"}));
    // Near misses: other case, a trailing space, a mere beginning of a name, a longer name and the
    // empty one. None may leave a global or a stack entry behind.
    for (const char* name : {"bit", "BIT", "Bit ", "UTF-8", "Base", "NativeX", "native", ""}) {
        EXPECT_FALSE(provider->load(env.state(), name)) << name;
    }
    EXPECT_EQ(scripttest::global(env.state(), "Bit"), "nil");
    EXPECT_EQ(lua_gettop(env.state()), 0);
    // Built twice, a module keeps both its native and its bound functions in one table.
    for (const char* name : {"Bit", "UTF8", "Base64", "Native"}) {
        EXPECT_TRUE(provider->load(env.state(), name)) << name;
        EXPECT_TRUE(provider->load(env.state(), name)) << name;
    }
    EXPECT_EQ(lua_gettop(env.state()), 0);
    // NOT(0) has all 32 bits set and LSHIFT(1, 4) and OR(16) are both 16, so AND gives 16. The
    // line needs both kinds of function to be present in Bit.
    ASSERT_TRUE(env.runString("r = Bit.AND(Bit.NOT(0), Bit.LSHIFT(1, 4), Bit.OR(16))"))
        << env.takeErrors();
    EXPECT_EQ(scripttest::global(env.state(), "r"), "16");
    ASSERT_TRUE(env.runString("r = Base64.decode(Base64.encode(UTF8.decode(UTF8.encode('x'))))"))
        << env.takeErrors();
    EXPECT_EQ(scripttest::global(env.state(), "r"), "x");
    // The sum is 3 from the field, 4 from the memory size and 8 for a pointer, so the expected 15
    // holds for a 64-bit build only.
    ASSERT_TRUE(
        env.runString("r = Native.Struct():dword('a'):pack():instance():set_int('a', 3)"
                      ":get_int('a') + Native.Memory(4):size() + Native.sizeof('ptr')"))
        << env.takeErrors();
    EXPECT_EQ(scripttest::global(env.state(), "r"), "15");
}

// ---- Base64Codec ----------------------------------------------------------------------------

TEST(Base64Codec, PaddingFollowsTheLengthOfTheLastGroup) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Zero bytes are built by count, since a literal would end at the first one. FF FF FF gives
    // four groups of 63, "/", and FB EF BE four groups of 62, "+", which covers the last two
    // characters of the alphabet.
    const Case cases[] = {
        {"", ""},
        {std::string(1, '\0'), "AA=="},
        {std::string(2, '\0'), "AAA="},
        {std::string(3, '\0'), "AAAA"},
        {"\xFF\xFF\xFF", "////"},
        {"\xFB\xEF\xBE", "++++"},
        {"Man", "TWFu"},
        {"Ma", "TWE="},
        {"M", "TQ=="},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Codec::encodeText(c.bytes), c.text) << c.text;
        EXPECT_EQ(Base64Codec::decodeText(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Codec, EveryCutOfAnEncodedTextDecodesByItsRemainder) {
    // 21 bytes are seven full groups, so the encoded text has 28 characters and no "=". A cut of 7
    // characters has one group and 3 left over, giving 3 + 2 = 5 bytes.
    const std::string full("The printer's\0sample\xFF", 21);
    const std::string encoded = Base64Codec::encodeText(full);
    for (size_t length = 0; length <= encoded.size(); ++length) {
        std::string cut = encoded.substr(0, length);
        size_t stop = std::min(cut.find('='), cut.size());
        size_t groups = stop / 4, rest = stop % 4;
        // 2 characters give 1 byte, 3 give 2; a lone character keeps a group of three.
        size_t expected = groups * 3 + (rest == 0 ? 0 : rest == 1 ? 3 : rest - 1);
        Base64Codec::Bytes decoded;
        ASSERT_TRUE(Base64Codec::decode(cut, decoded)) << cut;
        ASSERT_EQ(decoded.size(), expected) << cut;
        // For a lone left-over character only the full groups are compared: a cut of 5 gives 6
        // bytes, of which the first 3 must match.
        size_t exact = std::min(expected, groups * 3 + (rest > 1 ? rest - 1 : 0));
        EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + exact), full.substr(0, exact))
            << cut;
    }
}

// "/" is 63, six set bits at the top of the first byte: FC, then two zero bytes. In the second
// text "YWJj" is abc and the lone Z, 25, gives 64 hexadecimal, the letter d, again with two zero
// bytes.
TEST(Base64Codec, LoneCharacterBeforePaddingGivesThreeBytes) {
    EXPECT_EQ(Base64Codec::decodeText("/"), std::string("\xFC\0\0", 3));
    EXPECT_EQ(Base64Codec::decodeText("YWJjZ==="), std::string("abcd\0\0", 6));
}

TEST(Base64Codec, BytesOutsideTheAlphabetFailAndLeaveTheOutputUntouched) {
    const std::string refused[] = {"YW\nJj",  "YW\rJj", "YW Jj", "YW}j",
                                   "YW-j",    "YW_j",   "YW.j",  std::string("YW\0j", 4),
                                   "YW\x80j", "YW\xFFj"};
    for (const std::string& text : refused) {
        // The output starts filled, so a decoder that cleared it or wrote part of it before
        // meeting the bad byte would be noticed. decodeText shows a refusal only as the empty
        // string, the same as for empty input.
        Base64Codec::Bytes output{'k', 'e', 'p', 't'};
        EXPECT_FALSE(Base64Codec::decode(text, output)) << text;
        EXPECT_EQ(output, (Base64Codec::Bytes{'k', 'e', 'p', 't'})) << text;
        EXPECT_EQ(Base64Codec::decodeText(text), "") << text;
    }
    // After the first "=" nothing is looked at.
    EXPECT_EQ(Base64Codec::decodeText("YQ==\n}\xFF"), "a");
    EXPECT_EQ(Base64Codec::decodeText("=YWJj"), "");
}

}  // namespace
