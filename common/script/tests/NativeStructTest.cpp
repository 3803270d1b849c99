/*
 * Checks how Native.Struct lays out fields and how its objects read and write them. Definitions
 * are collected first and turned into offsets by pack; instance then makes an object with memory
 * of its own, while assign lays one over an existing block. The layout rules are tested from C++
 * by comparing offsets, the rest through Lua chunks whose result is compared as text. Most rows
 * about bad names, indexes or kinds expect a zero or an empty text, not an error.
 */
#include "common/script/NativeStruct.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/script/BuiltinModuleProvider.h"
#include "common/script/LuaEnv.h"
#include "common/script/tests/ScriptTestSupport.h"

namespace {

class NativeStruct : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.open());
        builtin::buildNativeModule(env.state());
    }

    // What the chunk returns, as tostring gives it; "error: ..." when it raises.
    std::string run(const std::string& chunk) {
        // The chunk becomes a function body, so the locals of one row are gone before the next one
        // runs.
        std::string wrapped =
            "local ok, value = pcall(function() " + chunk +
            " end)\nresult = ok and tostring(value) or 'error: ' .. tostring(value)";
        // The failure text carries one question mark for each unit of size of what takeErrors
        // gives, so it shows that errors were recorded without printing them.
        if (!env.runString(wrapped))
            return "chunk failed: " + std::string(env.takeErrors().size(), '?');
        return scripttest::global(env.state(), "result");
    }

    LuaEnv env{nullptr};
};

// Gives for example "0,1,8/16": the offsets of a, b and c, then the size. Names that are not in
// the layout are left out, so an empty layout reads "/0".
std::string offsets(const Native::Struct& layout) {
    std::string text;
    for (const char* name : {"a", "b", "c"}) {
        if (const Native::FieldLayout* field = layout.find(name))
            text += (text.empty() ? "" : ",") + std::to_string(field->offset);
    }
    return text + "/" + std::to_string(layout.size());
}

TEST(NativeStructPack, FieldsMoveOnlyWhenTheyWouldCrossTheBoundary) {
    using Native::Struct;
    auto pointAndDword = std::make_shared<Struct>();
    // The fields take 8 + 4 = 12 bytes, rounded up to the boundary of 8, so this nested layout is
    // 16 bytes long.
    pointAndDword->ptr("x").dword("y").pack();
    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, which is why the nested
        // layout comes in as a parameter.
        void (*define)(Struct&, Struct& nested);
        const char* expected;  // offsets of a, b, c / size
    };
    // In the first row the boundary is 8: the dword at 1 ends within the first 8 bytes and stays,
    // while the ptr at 5 would cross into the next 8 and moves to 8. An array is judged by one
    // element, so three dwords may start at 1 although the whole array passes 8. In the duplicate
    // row the second a still takes bytes 2 and 3, which pushes b to 4, but the name finds the
    // first.
    const Case cases[] = {
        {"byte, dword, ptr", [](Struct& s, Struct&) { s.byte("a").dword("b").ptr("c").pack(); },
         "0,1,8/16"},
        {"dword, ptr, pack(4)", [](Struct& s, Struct&) { s.dword("a").ptr("b").pack(4); },
         "0,4/12"},
        {"dword, dword, pack(1)", [](Struct& s, Struct&) { s.dword("a").dword("b").pack(1); },
         "0,4/8"},
        {"byte, word array of 10",
         [](Struct& s, Struct&) { s.byte("a").word_array("b", 10).pack(); }, "0,2/22"},
        {"byte, struct of 16 under 8",
         [](Struct& s, Struct& n) { s.byte("a").structure("b", n).pack(); }, "0,8/24"},
        {"byte, word, dword", [](Struct& s, Struct&) { s.byte("a").word("b").dword("c").pack(); },
         "0,1,4/8"},
        {"byte, byte, word under 4 fill the unit",
         [](Struct& s, Struct&) { s.byte("a").byte("b").word("c").pack(4); }, "0,1,2/4"},
        {"byte, word, dword, pack(2)",
         [](Struct& s, Struct&) { s.byte("a").word("b").dword("c").pack(2); }, "0,2,4/8"},
        {"byte, word, dword, pack(1)",
         [](Struct& s, Struct&) { s.byte("a").word("b").dword("c").pack(1); }, "0,1,3/7"},
        {"pack(0) counts as 1",
         [](Struct& s, Struct&) { s.byte("a").word("b").dword("c").pack(0); }, "0,1,3/7"},
        {"byte array never moves",
         [](Struct& s, Struct&) { s.byte("a").byte_array("b", 9).ptr("c").pack(); }, "0,1,16/24"},
        {"dword array under 8", [](Struct& s, Struct&) { s.byte("a").dword_array("b", 3).pack(8); },
         "0,1/16"},
        {"byte, dword under 8 at offset 7",
         [](Struct& s, Struct&) { s.byte_array("a", 7).dword("b").word("c").pack(8); },
         "0,8,12/16"},
        {"first of a duplicate name stays",
         [](Struct& s, Struct&) { s.byte("a").word("a").byte("b").pack(); }, "0,4/6"},
        {"nothing defined", [](Struct& s, Struct&) { s.pack(); }, "/0"},
        {"second pack forgets", [](Struct& s, Struct&) { s.dword("a").pack().pack(); }, "/0"},
        {"unpacked nested takes no room",
         [](Struct& s, Struct&) {
             // Never packed, so its size is 0 and c shares offset 1 with b. Its dword still raises
             // the outer boundary to 4, which rounds the 2 bytes used up to 4.
             Struct open;
             open.dword("x");
             s.byte("a").structure("b", open).byte("c").pack();
         },
         "0,1,1/4"},
    };
    for (const Case& c : cases) {
        // Each row needs a layout of its own, as fields left from an earlier row would shift the
        // offsets.
        auto layout = std::make_shared<Struct>();
        c.define(*layout, *pointAndDword);
        EXPECT_EQ(offsets(*layout), c.expected) << c.what;
    }
}

TEST_F(NativeStruct, DefinitionsRaiseTheBoundary) {
    // The boundary follows the widest field so far, 1, 1, 4, 8, until pack(2) replaces it. Under 2
    // the dword moves from 1 to 2 and the ptr sits at 6, which makes 14 bytes.
    EXPECT_EQ(run("local s = Native.Struct() local t = {s:byte_boundary()}"
                  " s:byte('a') t[#t + 1] = s:byte_boundary() s:dword('b')"
                  " t[#t + 1] = s:byte_boundary() s:ptr('c') t[#t + 1] = s:byte_boundary()"
                  " s:pack(2) t[#t + 1] = s:byte_boundary() .. ':' .. s:size()"
                  " return table.concat(t, ',')"),
              "1,1,4,8,2:14");
    // A nested layout passes on its own boundary, here the 2 of its word, and not its size.
    EXPECT_EQ(run("local n = Native.Struct():word('x'):pack()"
                  " return Native.Struct():byte('a'):struct('n', n):byte_boundary()"),
              "2");
}

TEST_F(NativeStruct, FieldsReadAndWriteByTheirOwnKind) {
    // The boundary is 8, from the ptr. The offsets are b 0, w 1, d 3, i 8, p 16, text 24 and list
    // 32; i cannot stay at 7 nor p at 12, as both would cross a multiple of 8. The 4 given to p is
    // the element size of the pointer, and so the size of the memory it leads to.
    const char* layout =
        "local s = Native.Struct():byte('b'):word('w'):dword('d'):int('i'):ptr('p', 4)"
        ":byte_array('text', 8):int_array('list', 3):pack() local o = s:instance() ";
    // The kind of the field decides, not the name of the method: set_byte on a dword stores all of
    // 0x12345678, a word keeps 70000 - 65536 = 4464 and a byte keeps 300 - 256 = 44. Array
    // elements count from 1, and an index outside the array is ignored on writing and reads 0. A
    // text is cut at the end of its field, without a closing zero if it fills it; a shorter one
    // leaves the old bytes after its zero, so 'efgh' is still found from element 5. The text set
    // into p must outlive the collection.
    const std::pair<const char*, const char*> cases[] = {
        {"o:set_dword('d', -1) return o:get_dword('d') .. ',' .. o:get_byte('d')", "-1,-1"},
        {"o:set_byte('d', 0x12345678) return o:get_byte('d')", "305419896"},
        {"o:set_word('w', 70000) return o:get_word('w') .. ',' .. o:get_dword('w')", "4464,4464"},
        {"o:set_int('b', 300) return o:get_int('b')", "44"},
        {"o:set_dword('d', -1) return o:get_int('d')", "-1"},
        {"o:set_int_array('list', 3, 9) return o:get_int_array('list', 3) .. ',' .."
         " o:get_int_array('list', 0) .. ',' .. o:get_int_array('list', 4)",
         "9,0,0"},
        {"o:set_int_array('list', 4, 9):set_int_array('list', 0, 9) return"
         " o:get_int_array('list', 1) + o:get_int_array('list', 2) + o:get_int_array('list', 3)",
         "0"},
        {"return o:get_int('missing') .. '[' .. o:get_string('missing') .. ']' .."
         " o:get_ptr('missing'):value()",
         "0[]0"},
        {"o:set_int('p', 5) return o:get_int('p') .. ',' .. o:get_ptr('p'):value()", "0,0"},
        {"o:set_string('text', 'abcdefgh') return o:get_string('text') .. ',' .."
         " o:get_int_array('list', 1)",
         "abcdefgh,0"},
        {"o:set_string('text', 'abcdefgh') o:set_string('text', 'xyz') return"
         " o:get_string('text') .. ',' .. o:get_string_array('text', 5)",
         "xyz,efgh"},
        {"o:set_string_array('text', 7, 'LONG') return o:get_string_array('text', 7) .. ',' .."
         " o:get_string_array('text', 9)",
         "LO,"},
        {"return '[' .. o:get_string('p') .. ']'", "[]"},
        {"o:set_string('p', 'kept') collectgarbage() local p = o:get_ptr('p')"
         " return o:get_string('p') .. ',' .. p:memory():size() .. ',' .. p:memory():as_string()",
         "kept,4,kept"},
        {"local m = Native.Memory(8):copy_string('abc') o:set_ptr('p', m:ptr())"
         " return o:get_string('p') .. ',' .. tostring(o:get_ptr('p') == m:ptr())",
         "abc,true"},
        {"o:set_string('w', 'no') o:set_ptr('d', Native.Memory(4):ptr()) return o:get_word('w') .."
         " ',' .. o:get_dword('d')",
         "0,0"},
    };
    // The layout text goes in front of every chunk, so each row works on a new instance that
    // starts as zeros.
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string(layout) + c.first), c.second) << c.first;
}

TEST_F(NativeStruct, NestedStructuresAndArraysByName) {
    // The point takes 8 bytes. In shape, kind lies at 0, origin at 4 and corners from 12, so the
    // size is 12 + 4 * 8 = 44 and the fourth corner starts at 36.
    const char* layout =
        "local point = Native.Struct():int('x'):int('y'):pack()"
        " local shape = Native.Struct():dword('kind'):struct('origin', point)"
        ":struct_array('corners', point, 4):pack() local o = shape:instance() ";
    // get_struct answers a view into the outer object, so what is set through it shows up in a
    // later get_struct. In the second row, point laid over the start of the same memory has its x
    // on kind, which stays 0 when the last corner is written. Asking for a struct under the name
    // of a plain field, a missing name or an index past the end still gives an object, but one
    // that reads 0 and drops writes.
    const std::pair<const char*, const char*> cases[] = {
        {"return shape:size() .. ',' .. point:size()", "44,8"},
        {"o:get_struct('origin'):set_int('x', 3):set_int('y', -4)"
         " return o:get_struct('origin'):get_int('y') .. ',' .. o:get_int('kind')",
         "-4,0"},
        {"o:get_struct_array('corners', 4):set_int('y', 7)"
         " local view = point:assign(o:memory(), 1)"
         " return o:get_struct_array('corners', 4):get_int('y') .. ',' .. view:get_int('x')",
         "7,0"},
        {"local p = point:instance():set_int('x', 11):set_int('y', 12)"
         " o:set_struct_array('corners', 2, p) return o:get_struct_array('corners', 2):get_int('x')"
         " .. ',' .. o:get_struct_array('corners', 2):get_int('y')",
         "11,12"},
        {"local other = o:get_struct('kind') other:set_int('x', 1)"
         " return other:get_int('x') .. ',' .. o:get_struct('missing'):get_int('x') .. ',' .."
         " o:get_struct_array('corners', 5):get_int('x')",
         "0,0,0"},
        // The nested layout lives on with the outer one.
        {"local outer = Native.Struct():struct('inner', Native.Struct():int('v'):pack()):pack()"
         " collectgarbage() collectgarbage()"
         " return outer:instance():get_struct('inner'):set_int('v', 5):get_int('v')",
         "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string(layout) + c.first), c.second) << c.first;
}

TEST_F(NativeStruct, ObjectsOverMemory) {
    // The fields lie at 0, 4 and 8 without gaps, 16 bytes in all, so records follow each other
    // every 16 bytes.
    const char* layout =
        "local s = Native.Struct():dword('a'):dword('b'):dword_array('c', 2):pack() ";
    // The index of assign counts from 1 and is 1 when left out: record 2 starts at 16, and its
    // second c lies at 16 + 8 + 4 = 28. In the block of 6 bytes, b would need bytes 4 to 7 and is
    // refused as a whole, while a still works. Records 3 and 0 of a 32-byte block lie outside it.
    // An object keeps its block alive, even when nothing else in the script refers to it.
    const std::pair<const char*, const char*> cases[] = {
        // Element 2 of an array of records in a 32-byte block: bytes 16 to 31.
        {"local m = Native.Memory(32) s:assign(m, 2):set_dword('a', 0x41):set_dword_array('c', 2, "
         "0x42)"
         " local bytes = m:ptr(1):move(16):memory() local last = m:ptr(1):move(28):memory()"
         " return s:size() .. ',' .. bytes:as_dword() .. ',' .. last:as_dword()",
         "16,65,66"},
        {"local m = Native.Memory(16) local o = s:assign(m) o:set_dword('b', 9)"
         " return m:ptr(1):move(4):memory():as_dword() .. ',' .. tostring(o:memory() == m)",
         "9,true"},
        {"local o = s:instance() return tostring(o:memory() == o:memory())", "true"},
        // Over a smaller block: what lies outside reads 0 and is not written.
        {"local m = Native.Memory(6) local o = s:assign(m) o:set_dword('b', 7):set_dword('a', 1)"
         " return o:get_dword('b') .. ',' .. o:get_dword('a') .. ',' .. m:as_dword()",
         "0,1,1"},
        {"local m = Native.Memory(32) local o = s:assign(m, 3) o:set_dword('a', 1)"
         " return o:get_dword('a') .. ',' .. s:assign(m, 0):get_dword('a')",
         "0,0"},
        {"local m = Native.Memory(16) s:assign(m, 1):set_string('c', 'x') m = nil"
         " local o = s:assign(Native.Memory(16), 1) collectgarbage() o:set_dword('a', 3)"
         " return o:get_dword('a')",
         "3"},
        {"local o = Native.Struct():pack():instance() return o:get_int('a') .. ','"
         " .. o:memory():size()",
         "0,0"},
        {"local o = s:assign(Native.Memory(0)) o:set_dword('a', 1) return o:get_dword('a')", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string(layout) + c.first), c.second) << c.first;
}

TEST_F(NativeStruct, DefinitionsAfterAPackWaitForTheNextPack) {
    // The first instance knows only a, so b reads 0 and the joined digits are "10". The second
    // pack lays out just what was defined since the first, so a is gone and b is there: "02".
    EXPECT_EQ(run("local s = Native.Struct():dword('a'):pack() s:dword('b') local o = s:instance()"
                  " o:set_dword('a', 1):set_dword('b', 2)"
                  " local before = o:get_dword('a') .. o:get_dword('b') s:pack()"
                  " local after = s:instance():set_dword('a', 1):set_dword('b', 2)"
                  " return before .. ',' .. after:get_dword('a') .. after:get_dword('b')"),
              "10,02");
}

TEST_F(NativeStruct, ArgumentsOfTheWrongKindAreRefusedByTheBinding) {
    // Native.Struct.Object cannot be constructed from a script; objects come from instance, assign
    // or the struct getters.
    const char* chunks[] = {"return Native.Struct(1)",
                            "return Native.Struct():byte()",
                            "return Native.Struct():struct('n', Native.Memory(4))",
                            "return Native.Struct.Object()",
                            "return Native.Struct():pack():assign(Native.null_ptr())",
                            "return Native.Struct():pack():instance():set_int('a', 'x')"};
    // The run in the message is evaluated only when the check fails, and it then executes the
    // chunk a second time to show its result.
    for (const char* chunk : chunks)
        EXPECT_EQ(run(chunk).rfind("error: ", 0), 0u) << chunk << ": " << run(chunk);
}

}  // namespace
