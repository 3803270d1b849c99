/*
 * Tests JsonPath, which addresses a node inside a Json::Value by a wide-character path of keys and
 * indexes, with % placeholders filled from an argument list. One table runs its paths through the
 * type, string and integer getters on a shared document, and build is checked for the exact steps
 * it produces. The setters are tested for the nodes they create and for the paths they must refuse
 * without changing the document. Reading an unreachable node gives null, zero or empty results,
 * not an error.
 */
#include "common/foundation/JsonPath.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "common/foundation/tests/JsonText.h"

namespace {

using JsonPath::Args;

using jsontext::parse;
using jsontext::text;

// "filename" exists both at the root and inside `a`, with different values, so the result tells
// whether a placeholder was applied or dropped.
const char* kDoc = R"({
    "a": {"b": "ab", "filename": "inner"},
    "filename": "outer",
    "bar": [0, [10, 11, "twelve"]],
    "list": ["first", "second"],
    "a%b": "percent",
    "n": -7,
    "big": 4000000000,
    "huge": 1099511627776,
    "neg": -1099511627775,
    "real": 2.5,
    "t": true,
    "s12": "12",
    "mixed": ["a", 1, "b", null, 3000000000, 2.0, true],
    "obj": {"b": 1, "a": 2, "B": 3},
    "euro": "\u20ac"
})";

// One path with the result of each getter; a getter of the wrong kind is expected to give empty
// text or 0.
struct ReadCase {
    const wchar_t* path;
    Args args;
    // In the table 0 is null, 1 a number of any kind, 2 a string, 3 a boolean and 5 an object.
    int32_t type;
    std::wstring text;  // getString
    int32_t number;     // getInt
};

TEST(JsonPath, ReadsThroughPathsAndPlaceholders) {
    const Json::Value doc = parse(kDoc);
    // For ".%.%" with the arguments 3 and "filename", the index cannot fill a key step and drops
    // out, the second placeholder still takes the second argument, and the path becomes
    // "filename", giving "outer". In "a%b" the percent sign stands inside a key and is plain text.
    // An empty "[]" reads index 0. For getInt, 4000000000 wraps to -294967296, and -1099511627775,
    // which is -(2^40 - 1), leaves 1 in its low 32 bits. A real is of number type but reads as 0.
    const ReadCase cases[] = {
        {L".a.b", {}, 2, L"ab", 0},
        {L"a.b", {}, 2, L"ab", 0},
        {L".a..b", {}, 2, L"ab", 0},
        {L"..a.b.", {}, 2, L"ab", 0},
        {L"", {}, 5, L"", 0},
        {L".", {}, 5, L"", 0},
        {L".%.%", JsonPath::twoKeyArgs(L"a", L"b"), 2, L"ab", 0},
        {L".%.filename", JsonPath::keyArgs(L"a"), 2, L"inner", 0},
        // A placeholder whose argument has the other kind drops out of the path.
        {L".%.filename", JsonPath::indexArgs(0), 2, L"outer", 0},
        {L".%", JsonPath::indexArgs(0), 5, L"", 0},
        {L"[%]", JsonPath::keyArgs(L"a"), 5, L"", 0},
        // ...but still uses up its slot: the second placeholder takes the second argument.
        {L".%.%", Args{JsonPath::Arg(3), JsonPath::Arg(L"filename")}, 2, L"outer", 0},
        {L".%", {}, 5, L"", 0},
        {L".bar[%][%]", JsonPath::twoIndexArgs(1, 2), 2, L"twelve", 0},
        {L".bar[%][%]", JsonPath::twoIndexArgs(1, 0), 1, L"", 10},
        {L".bar[1][1]", {}, 1, L"", 11},
        {L".list[]", {}, 2, L"first", 0},
        {L".list[1]", {}, 2, L"second", 0},
        {L"a%b", {}, 2, L"percent", 0},
        {L".euro", {}, 2, L"\u20ac", 0},
        // Missing members, wrong kinds and indexes past the end read as null.
        {L".missing", {}, 0, L"", 0},
        {L".a.missing.deeper", {}, 0, L"", 0},
        {L".list[2]", {}, 0, L"", 0},
        {L".list[%]", JsonPath::indexArgs(-1), 0, L"", 0},
        {L".list.first", {}, 0, L"", 0},
        {L".a[0]", {}, 0, L"", 0},
        {L".filename.x", {}, 0, L"", 0},
        {L".filename[0]", {}, 0, L"", 0},
        // Only five slots: a sixth placeholder adds nothing.
        {L"%.%.%.%.%.%",
         Args{JsonPath::Arg(1), JsonPath::Arg(1), JsonPath::Arg(1), JsonPath::Arg(1),
              JsonPath::Arg(1), JsonPath::Arg(L"filename")},
         5, L"", 0},
        // Numbers of every kind and the rules of getInt.
        {L".n", {}, 1, L"", -7},
        {L".big", {}, 1, L"", static_cast<int32_t>(4000000000u)},
        {L".huge", {}, 1, L"", 0},  // low 32 bits of 2^40
        {L".neg", {}, 1, L"", static_cast<int32_t>(0x00000001)},
        {L".real", {}, 1, L"", 0},
        {L".t", {}, 3, L"", 0},
        {L".s12", {}, 2, L"12", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(JsonPath::getType(doc, c.path, c.args), c.type);
        EXPECT_EQ(JsonPath::getString(doc, c.path, c.args), c.text);
        // Both string readers must agree on all the rows.
        EXPECT_EQ(JsonPath::readString(doc, c.path, c.args), c.text);
        EXPECT_EQ(JsonPath::getInt(doc, c.path, c.args), c.number);
    }
}

TEST(JsonPath, ParsesStepsAsWritten) {
    using JsonPath::Step;
    // Builds an expected key step; keys are held as UTF-8.
    auto key = [](const char* k) {
        Step s;
        s.key = k;
        return s;
    };
    // Builds an expected index step.
    auto idx = [](uint32_t i) {
        Step s;
        s.isIndex = true;
        s.index = i;
        return s;
    };
    // A placeholder completes its step by itself, so `b` starts a new key although no dot stands
    // between them.
    EXPECT_EQ(JsonPath::build(L"%b.c", JsonPath::keyArgs(L"a")),
              (JsonPath::Steps{key("a"), key("b"), key("c")}));
    // A closing bracket outside an index is part of the key, and after an index the next key needs
    // no dot.
    EXPECT_EQ(JsonPath::build(L"x]y[3]z", {}), (JsonPath::Steps{key("x]y"), idx(3), key("z")}));
    // The character after "[%" is passed over unread.
    EXPECT_EQ(JsonPath::build(L"[%xy", JsonPath::indexArgs(4)),
              (JsonPath::Steps{idx(4), key("y")}));
    // An index whose closing bracket is missing is still accepted at the end of the path.
    EXPECT_EQ(JsonPath::build(L"[12", {}), (JsonPath::Steps{idx(12)}));
    EXPECT_EQ(JsonPath::build(L"\u00e9t\u00e9", {}), (JsonPath::Steps{key("\xc3\xa9t\xc3\xa9")}));
}

TEST(JsonPath, BooleansNamesSizesAndArrays) {
    const Json::Value doc = parse(kDoc);
    EXPECT_TRUE(JsonPath::getBool(doc, L".t"));
    // A number is not taken for a truth value: -7 reads as false.
    EXPECT_FALSE(JsonPath::getBool(doc, L".n"));
    EXPECT_FALSE(JsonPath::getBool(doc, L".missing"));

    // Names come in byte order, so the capital B precedes the lower-case letters.
    EXPECT_EQ(JsonPath::getMemberNames(doc, L".obj"),
              (std::vector<std::wstring>{L"B", L"a", L"b"}));
    EXPECT_TRUE(JsonPath::getMemberNames(doc, L".list").empty());
    EXPECT_EQ(JsonPath::getSize(doc, L".obj"), 3u);
    // All seven elements count, the null among them.
    EXPECT_EQ(JsonPath::getSize(doc, L".mixed"), 7u);
    // A string has size 0, not its length.
    EXPECT_EQ(JsonPath::getSize(doc, L".a.b"), 0u);
    EXPECT_EQ(JsonPath::getSize(doc, L".missing"), 0u);

    // Elements of other kinds are left out and the rest close up; no blanks stand in for them.
    EXPECT_EQ(JsonPath::getStringArray(doc, L".mixed"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(JsonPath::getStringArray(doc, L".obj").empty());
    // The real 2.0 and the boolean are skipped, and 3000000000 wraps to -1294967296.
    EXPECT_EQ(JsonPath::getIntArray(doc, L".mixed"),
              (std::vector<int32_t>{1, static_cast<int32_t>(3000000000u)}));
    EXPECT_TRUE(JsonPath::getIntArray(doc, L".obj").empty());
}

// Starts from null roots, so the setters must also make the root an object.
TEST(JsonPath, SettersCreateWhatIsMissing) {
    Json::Value root;
    JsonPath::setString(root, L".a.b", {}, L"v\u20ac");
    EXPECT_EQ(text(root), text(parse(R"({"a": {"b": "v\u20ac"}})")));

    Json::Value arr;
    JsonPath::setInt(arr, L".n[%]", JsonPath::indexArgs(2), 5);
    // Writing index 2 of an array that did not exist fills positions 0 and 1 with null.
    EXPECT_EQ(text(arr), text(parse(R"({"n": [null, null, 5]})")));
    JsonPath::setBool(arr, L".n[0]", {}, true);
    JsonPath::setInt(arr, L".n[%]", JsonPath::indexArgs(2), -1);
    EXPECT_EQ(text(arr), text(parse(R"({"n": [true, null, -1]})")));

    // The final node is replaced whatever it held.
    Json::Value doc = parse(R"({"a": {"x": [1, 2]}, "k": 1})");
    JsonPath::setString(doc, L".a", {}, L"flat");
    JsonPath::setStringArray(doc, L".%", JsonPath::keyArgs(L"k"), {L"p", L"q"});
    EXPECT_EQ(text(doc), text(parse(R"({"a": "flat", "k": ["p", "q"]})")));
    // An empty list stores an empty array and does not remove the member.
    JsonPath::setStringArray(doc, L".k", {}, {});
    EXPECT_EQ(text(doc), text(parse(R"({"a": "flat", "k": []})")));
}

// None of these calls may have an effect, so a single comparison at the end covers them all.
TEST(JsonPath, SettersLeaveTheDocumentAloneWhenThePathCannotBeMade) {
    const Json::Value before = parse(R"({"s": "text", "o": {"k": 1}, "l": [1]})");
    Json::Value doc = before;
    JsonPath::setString(doc, L".s.x", {}, L"v");                    // key step into a string
    JsonPath::setInt(doc, L".o[0]", {}, 1);                         // index step into an object
    JsonPath::setInt(doc, L".l.k", {}, 1);                          // key step into an array
    // A refused path must not leave its first steps behind: an empty `new` member would already
    // make the final comparison fail.
    JsonPath::setInt(doc, L".new[%]", JsonPath::indexArgs(-1), 1);  // negative index
    JsonPath::setInt(doc, L".new.x[3000000000]", {}, 1);
    JsonPath::setStringArray(doc, L".s[0]", {}, {L"a"});
    // Indexes past what a settings document holds.
    JsonPath::setInt(doc, L".l[%]", JsonPath::indexArgs(1000000), 1);
    JsonPath::setInt(doc, L".l[1000000]", {}, 1);
    JsonPath::setInt(doc, L".l[%]", JsonPath::indexArgs(0x7FFFFFFF), 1);
    EXPECT_EQ(doc, before);
}

TEST(JsonPath, IndexTextsBeyondTheBoundReachNothing) {
    // Digits that would wrap 32 bits round to 0 (4294967296) or 5 (4294967301) must not reach
    // those elements.
    const Json::Value before = parse(R"({"a": [10, 11, 12, 13, 14, 15]})");
    // The last path has 23 digits and would overflow 64 bits as well, so a wider counter alone
    // would not pass this.
    for (const wchar_t* path :
         {L".a[4294967296]", L".a[4294967301]", L".a[1000000]", L".a[99999999999999999999999]"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        Json::Value doc = before;
        // Type 0 is null, the same answer as for an index past the end.
        EXPECT_EQ(JsonPath::getType(doc, path), 0);
        EXPECT_EQ(JsonPath::getInt(doc, path), 0);
        JsonPath::setInt(doc, path, {}, 99);
        EXPECT_EQ(doc, before);
    }
    Json::Value doc = before;
    // Leading zeros do not count against the bound: this is index 5, which holds 15.
    EXPECT_EQ(JsonPath::getInt(doc, L".a[000005]"), 15);
    JsonPath::setInt(doc, L".a[5]", {}, 99);
    EXPECT_EQ(JsonPath::getInt(doc, L".a[%]", JsonPath::indexArgs(5)), 99);
}

}  // namespace
