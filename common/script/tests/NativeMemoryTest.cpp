/*
 * Checks Native.Memory and Native.Pointer, mostly through Lua chunks whose result is compared as
 * text, and the copy behaviour of Native::Memory from C++. Blocks that own their buffer are set
 * against views, which are made from a pointer and know only an address and a size. The rows pin
 * down how reads and writes past the end, protection, comparison and lifetime differ between the
 * two.
 */
#include "common/script/NativeMemory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/script/BuiltinModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"

namespace {

class NativeMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.open());
        // The module is built straight into the state, so these tests need neither a provider nor
        // a load step.
        builtin::buildNativeModule(env.state());
    }

    // What the chunk returns, as tostring gives it; "error: ..." when it raises.
    std::string run(const std::string& chunk) {
        // Only the first value returned by the chunk reaches result, so chunks with several things
        // to check join them into one string.
        std::string wrapped =
            "local ok, value = pcall(function() " + chunk +
            " end)\nresult = ok and tostring(value) or 'error: ' .. tostring(value)";
        if (!env.runString(wrapped))
            return "chunk failed";
        return scripttest::global(env.state(), "result");
    }

    LuaEnv env{nullptr};
};

struct ChunkCase {
    const char* chunk;
    const char* expected;
};

TEST_F(NativeMemory, ModuleFunctions) {
    // Type names are matched with their case, and an unknown or empty name gives 0 instead of an
    // error. The null pointer can be followed to its memory, which has size 0 and reads 0.
    const ChunkCase cases[] = {
        {"return Native.platform()", "x64"},
        {"return Native.sizeof('byte')", "1"},
        {"return Native.sizeof('word')", "2"},
        {"return Native.sizeof('dword')", "4"},
        {"return Native.sizeof('int')", "4"},
        {"return Native.sizeof('ptr')", "8"},
        {"return Native.sizeof('Ptr')", "0"},
        {"return Native.sizeof('Byte')", "0"},
        {"return Native.sizeof('')", "0"},
        {"return Native.null_ptr():value()", "0"},
        {"return Native.null_ptr():memory():size()", "0"},
        {"return Native.null_ptr():memory():as_dword()", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
}

TEST_F(NativeMemory, LastErrorOfTheCallingThread) {
    // The chunk is compiled and run on this same thread before it reads the value, so nothing that
    // changes the last error may come between.
    SetLastError(1234);
    EXPECT_EQ(run("return Native.get_last_error()"), "1234");
}

TEST_F(NativeMemory, MemoryAndPointerEdgeCases) {
    // Numbers are read low byte first: bytes 1 and 2 give 1 + 2 * 256 = 513, and 'abcd' gives
    // 0x64636261 = 1684234849. In the move row the pointer itself changes: 3 * 4 takes it to 12,
    // and the step of -1 starts from there and ends at 8. Writes to a protected view are dropped
    // silently. deepcopy takes the size of its source as well, so a block of 1 byte grows to 4.
    const ChunkCase cases[] = {
        // Size 0: no data at all.
        {"local m = Native.Memory(0) return m:as_byte() + m:as_word() + m:as_dword() + m:as_int()",
         "0"},
        {"local m = Native.Memory(0) m:copy_string('abc') return '[' .. m:as_string() .. ']'",
         "[]"},
        {"local p = Native.Memory(0):ptr() return p:value() .. ',' .. p:memory():size()", "0,0"},
        // A new block reads zero.
        {"local m = Native.Memory(8) return m:size() .. ',' .. m:as_byte() .. m:as_word() .."
         " m:as_dword() .. m:as_int() .. '[' .. m:as_string() .. ']'",
         "8,0000[]"},
        // Size 3: a word fits, a dword does not.
        {"local m = Native.Memory(3):copy_string('\\1\\2\\3') return m:as_word() .. ',' .."
         " m:as_dword() .. ',' .. m:as_byte()",
         "513,0,1"},
        // Cut without a terminating zero.
        {"local m = Native.Memory(4):copy_string('abcdef') return m:as_string() .. ',' .."
         " m:as_dword()",
         "abcd,1684234849"},
        {"return Native.Memory(4):copy_string('abc'):as_string()", "abc"},
        // A shorter text over a longer one ends at its own zero.
        {"return Native.Memory(8):copy_string('abcdefg'):copy_string('xy'):as_string()", "xy"},
        {"local m = Native.Memory(4):copy_string('\\255\\255\\255\\255') return m:as_int() .."
         " ',' .. m:as_dword()",
         "-1,4294967295"},
        // A view is written only once unprotected, with the text's zero.
        {"local m = Native.Memory(8) local v = m:ptr():memory() v:copy_string('hi')"
         " local before = m:as_string() v:protect(false) v:copy_string('hi')"
         " return '[' .. before .. ']' .. m:as_string() .. ',' .. v:size()",
         "[]hi,8"},
        {"local m = Native.Memory(8):copy_string('abcdefg') local v = m:ptr():memory()"
         " v:protect(false) v:copy_string('xy') return m:as_string()",
         "xy"},
        // A view reads within its own size, but numbers at its address whatever its size.
        {"local m = Native.Memory(12):copy_string('hello world') return m:ptr(5):memory():"
         "as_string() .. ',[' .. m:ptr(0):memory():as_string() .. '],' .."
         " m:ptr(1):memory():as_dword()",
         "hello,[],1819043176"},
        // move adds count times the element size, either way.
        {"local m = Native.Memory(4) local p = m:ptr(4) local a = p:value()"
         " local forward = p:move(3):value() - a return forward .. ',' .. (p:move(-1):value() - a)",
         "12,8"},
        // Pointers compare by address only.
        {"local m = Native.Memory(4) return tostring(m:ptr(4) == m:ptr(8)) .. ',' .."
         " tostring(m:ptr() == Native.null_ptr())",
         "true,false"},
        // Owners compare by buffer, views by address.
        {"return tostring(Native.Memory(4) == Native.Memory(4))", "false"},
        {"local m = Native.Memory(4) return tostring(m:ptr():memory() == m:ptr(1):memory()) .."
         " ',' .. tostring(m == m:ptr():memory()) .. ',' .. tostring(m:ptr():memory() == m)",
         "true,false,false"},
        // deepcopy makes a private copy of the source's bytes.
        {"local a = Native.Memory(4):copy_string('abc') local b = Native.Memory(1):deepcopy(a)"
         " a:copy_string('xyz') return b:as_string() .. ',' .. b:size() .. ',' .. tostring(a == b)",
         "abc,4,false"},
        {"local a = Native.Memory(4):copy_string('abc') local c ="
         " Native.Memory(0):deepcopy(a:ptr():memory()) return c:as_string() .. ',' .. c:size()",
         "abc,4"},
        {"local a = Native.Memory(4):copy_string('abc') return a:deepcopy(a):as_string()", "abc"},
        // The object a chained method answers keeps its block alive.
        {"local m = Native.Memory(4):copy_string('abc') collectgarbage() collectgarbage()"
         " return m:as_string()",
         "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
}

TEST_F(NativeMemory, ArgumentsOfTheWrongKindAreRefusedByTheBinding) {
    // A wrong kind of argument raises, unlike a wrong size or name, which gives 0. Lua's usual
    // conversion between numbers and strings does not apply: '4' is no size and 5 is no text.
    const char* chunks[] = {"return Native.Memory()",
                            "return Native.Memory('4')",
                            "return Native.Memory(4):copy_string(5)",
                            "return Native.Memory(4):protect(1)",
                            "return Native.Pointer(1)",
                            "return Native.Memory(4):deepcopy(Native.null_ptr())",
                            "return Native.sizeof()"};
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. "chunk failed" does not pass it, so a chunk with a syntax error is not taken for a
    // refusal.
    for (const char* chunk : chunks)
        EXPECT_EQ(run(chunk).rfind("error: ", 0), 0u) << chunk << ": " << run(chunk);
}

// Protection belongs to the single object and is not copied, while the block is shared.
TEST(NativeMemoryCopies, CopiesShareTheBlockAndStartProtected) {
    Native::Memory owner(4);
    owner.protect(false);
    Native::Memory copy(owner);
    EXPECT_TRUE(copy.isProtected());
    EXPECT_TRUE(copy == owner);
    // The copy is protected and still writes: it holds the buffer itself, and protection stops
    // only views over a bare address.
    copy.copy_string("ab");
    EXPECT_EQ(owner.as_string(), "ab");
    Native::Memory other(1);
    // Assignment gives up the block of 1 byte that other had and joins the shared one.
    other = owner;
    EXPECT_TRUE(other == owner);
    // The three holders are owner, copy and other; a higher count would mean that something else
    // keeps the block alive.
    EXPECT_EQ(owner.buffer().use_count(), 3);
}

}  // namespace
