/*
 * Exercises the Native.Dll script class against a fixture library and against kernel32. Most tests
 * run Lua chunks on the shared global lib: a chunk selects an export with api, queues arguments
 * with the with_ methods, and ends with a call_ method whose result is compared as text. The
 * selection and the queue live in the Dll object, so a chunk must choose its export again before
 * another call. The last test looks at that state directly from C++.
 */
#include "common/script/NativeDll.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/foundation/StringUtil.h"
#include "common/script/BuiltinModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"

namespace {

// The test library by its Windows name ("Z:" is the Linux root), without its extension.
std::string libraryName() {
    std::string path = std::string("Z:") + QIVS_SCRIPT_FIXTURES + "/nativecalls";
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

class NativeDll : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.open());
        env.addModuleProvider(BuiltinModuleProvider::create());
        ASSERT_TRUE(env.loadFromProvider("Native"));
        // The path goes in as a global instead of being pasted into the chunk, because Lua would
        // read its backslashes as escapes inside a quoted string.
        lua_pushstring(env.state(), libraryName().c_str());
        lua_setglobal(env.state(), "library");
        // All rows of one test share this object, so whatever a call leaves behind in it meets the
        // next row.
        ASSERT_TRUE(env.runString("lib = Native.Dll(library)"));
    }

    // What the chunk returns, as tostring gives it; "error: ..." when it raises.
    std::string run(const std::string& chunk) {
        // The "ok and ... or ..." form is sound because tostring gives a string, which Lua counts
        // as true even when it reads 'false' or 'nil'.
        std::string wrapped =
            "local ok, value = pcall(function() " + chunk +
            " end)\nresult = ok and tostring(value) or 'error: ' .. tostring(value)";
        // A syntax error in the chunk ends here: the whole wrapper fails to compile, so pcall
        // never gets to run.
        if (!env.runString(wrapped))
            return "chunk failed";
        return scripttest::global(env.state(), "result");
    }

    LuaEnv env{nullptr};
};

// Weights 1, 2, 3, ...: argument i (from 1) passed as the value i gives the sum of the squares.
std::string squares(int n) {
    // For n = 6 this is 6 * 7 * 13 / 6 = 91; the division leaves no remainder for any n.
    return std::to_string(n * (n + 1) * (2 * n + 1) / 6);
}

// For n = 2 the text is ":with_int(1):with_int(2)", ready to be put between api and the call.
std::string arguments(int n) {
    std::string chain;
    for (int i = 1; i <= n; ++i)
        chain += ":with_int(" + std::to_string(i) + ")";
    return chain;
}

// The weights differ, so swapped arguments change the sum: 1 and 2 exchanged give 1 * 2 + 2 * 1 =
// 4 instead of 5. Six and more arguments go past the four that the Windows x64 convention passes
// in registers.
TEST_F(NativeDll, CallsPassTheirArgumentsInOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"return lib:api('Answer'):call_dword()", "42"},
        {"return lib:api('Weigh1')" + arguments(1) + ":call_dword()", squares(1)},
        {"return lib:api('Weigh6')" + arguments(6) + ":call_dword()", squares(6)},
        {"return lib:api('Weigh7')" + arguments(7) + ":call_dword()", squares(7)},
        {"return lib:api('Weigh20')" + arguments(20) + ":call_dword()", squares(20)},
        // Arguments may come before api.
        {"lib" + arguments(6) + ":api('Weigh6') return lib:call_int()", squares(6)},
        {"return lib:api('Weigh6'):with_byte(300):with_word(70000):with_dword(1):with_int(1)"
         ":with_int(1):with_int(1):call_dword()",
         std::to_string(300 + 2 * 70000 + 3 + 4 + 5 + 6)},
        {"return lib:api('AllBitsSet'):with_int(-1):call_int()", "1"},
        {"return lib:api('AllBitsSet'):with_dword(-1):call_int()", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.first), c.second) << c.first;
}

// MinusOne is read at several widths: 8 bits give 255, 16 give 65535, 32 give 4294967295 or,
// signed, -1. Plain call returns no value at all, not nil, which select('#') tells apart. The size
// handed to call_ptr becomes the size of the memory behind it; without one that size is 0 though
// the address is set.
TEST_F(NativeDll, ResultsAreCutToTheirWidth) {
    const std::pair<const char*, const char*> cases[] = {
        {"return lib:api('MinusOne'):call_byte()", "255"},
        {"return lib:api('MinusOne'):call_word()", "65535"},
        {"return lib:api('MinusOne'):call_dword()", "4294967295"},
        {"return lib:api('MinusOne'):call_int()", "-1"},
        {"return select('#', lib:api('MinusOne'):call())", "0"},
        {"return lib:api('Greeting'):call_ptr(6):memory():as_string()", "hello"},
        {"local p = lib:api('Greeting'):call_ptr() return p:memory():size() .. ',' .."
         " tostring(p:value() ~= 0)",
         "0,true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.first), c.second) << c.first;
}

TEST_F(NativeDll, PointerAndTextArguments) {
    // In the second row ptr(4):move(1) steps 4 bytes, past 'pad' and onto 'out', so the callee's 5
    // * 2 lands in that field.
    const std::pair<const char*, const char*> cases[] = {
        // The callee writes through a pointer to a block the script reads afterwards.
        {"local m = Native.Memory(4) local ok = lib:api('WriteDouble'):with_ptr(m:ptr())"
         ":with_int(21):call_int() return ok .. ',' .. m:as_dword()",
         "1,42"},
        {"local s = Native.Struct():dword('pad'):dword('out'):pack() local o = s:instance()"
         " local field = o:memory():ptr(4):move(1)"
         " lib:api('WriteDouble'):with_ptr(field):with_int(5):call() return o:get_dword('out')",
         "10"},
        {"return lib:api('WriteDouble'):with_ptr(Native.null_ptr()):with_int(1):call_int()", "0"},
        {"return lib:api('TextLength'):with_string('seven c'):call_dword()", "7"},
        {"return lib:api('TwoTexts'):with_string('one'):with_int(0):with_string('three')"
         ":call_int()",
         "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.first), c.second) << c.first;
}

// A raised error would come back as "error: ...", so the plain zeros also prove that nothing was
// raised. The limit is 20 arguments, which Weigh20 reaches in the first test.
TEST_F(NativeDll, RefusedCallsGiveZeroWithoutAnError) {
    const std::pair<std::string, const char*> cases[] = {
        // 21 arguments: no call at all.
        {"local before = lib:api('Calls'):call_dword() local r = lib:api('Weigh20')" +
             arguments(21) +
             ":call_dword() return r .. ',' .. (lib:api('Calls'):call_dword() -"
             " before)",
         "0,0"},
        // One api serves one call.
        {"lib:api('Answer') local first = lib:call_int() return first .. ',' .. lib:call_int()",
         "42,0"},
        {"return lib:api('NotExported'):with_int(1):call_int()", "0"},
        {"return lib:api('Throws'):call_dword()", "0"},
        {"return lib:api('OnlyWideW'):call_int()", "0"},
        {"return lib:api('LookupW'):call_int() .. lib:api('Lookup'):call_int()", "11"},
        {"local d = Native.Dll('no_such_library') return d:api('Answer'):with_int(1):call_int()"
         " .. ',' .. d:call_ptr():value()",
         "0,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.first), c.second) << c.first;
}

TEST_F(NativeDll, SystemLibrariesThroughTheirNarrowForms) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    // A double holds whole numbers exactly up to 2^53, and user addresses on x64 Windows lie below
    // that, so the comparison in Lua loses nothing.
    lua_pushnumber(env.state(), static_cast<double>(reinterpret_cast<uintptr_t>(kernel)));
    lua_setglobal(env.state(), "kernel");
    EXPECT_EQ(
        run("return Native.Dll('kernel32'):api('GetModuleHandleW'):with_string('kernel32.dll')"
            ":call_ptr():value() == kernel"),
        "true");
    EXPECT_EQ(run("Native.Dll('KERNEL32.DLL'):api('SetLastError'):with_int(87):call()"
                  " return Native.get_last_error()"),
              "87");
}

TEST(NativeDllQueue, EveryCallClearsTheSelectionAndTheQueue) {
    Native::Dll library(libraryName());
    ASSERT_TRUE(library.loaded());
    // No argument, a few, and one more than the limit: the refused call must clean up just as the
    // others do.
    for (int count : {0, 3, 21}) {
        library.api("Weigh20");
        for (int i = 0; i < count; ++i)
            library.with_string("text");
        library.call();
        EXPECT_FALSE(library.selected()) << count;
        EXPECT_EQ(library.queued(), 0u) << count;
    }
    Native::Dll missing("no_such_library");
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.api("Answer").selected());
}

}  // namespace
