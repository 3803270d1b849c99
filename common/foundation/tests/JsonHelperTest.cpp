/*
 * Tests how JsonHelper loads documents from files and buffers, its operations on object members
 * and its string escaping. MemoryFiles serves named byte strings in place of a disk, and Holder
 * takes ownership of the raw pointer a create function returns, which is null on failure. Syntax
 * errors are observed through the debugger output that the platform recorder collects.
 */
#include <windows.h>

#include "common/foundation/JsonHelper.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <map>
#include <memory>

#include "common/foundation/FileAccess.h"
#include "platform/testing/Recorder.h"

namespace {

// Files held in memory; a read of an unknown name fails.
class MemoryFiles : public FileAccess {
  public:
    std::map<std::wstring, std::string> files;
    std::vector<std::wstring> list(const std::wstring&) override { return {}; }
    // A miss leaves `bytes` untouched; a hit replaces them entirely, including any NUL bytes.
    bool read(const std::wstring& name, std::vector<unsigned char>& bytes) override {
        auto it = files.find(name);
        if (it == files.end())
            return false;
        bytes.assign(it->second.begin(), it->second.end());
        return true;
    }
    bool write(const std::wstring&, const std::vector<unsigned char>&) override { return false; }
    DateTime getFileTime(const std::wstring&) override { return DateTime(); }
};

// Copies by length, so a string with embedded NULs arrives whole.
std::vector<unsigned char> bytesOf(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

using Holder = std::unique_ptr<JsonHelper>;

// Separates an empty file, which gives a helper with a null root, from a missing one, which gives
// no helper.
TEST(JsonHelper, CreatesFromFiles) {
    MemoryFiles files;
    files.files[L"obj.json"] = "{}";
    // The three escaped bytes are the UTF-8 form of U+20AC, and both comment styles have to be
    // accepted.
    files.files[L"doc.json"] = "// comment\n{\"a\": [1, 2], /* more */ \"b\": \"\xe2\x82\xac\"}";
    files.files[L"empty.json"] = "";
    // The length is needed because the literal would otherwise end at its NUL: 3 characters, the
    // NUL and 8 more make 12. The tail is broken JSON, so a successful parse shows that reading
    // stops at the NUL.
    files.files[L"nul.json"] = std::string("[1]\0garbage{", 12);
    files.files[L"scalar.json"] = "42";

    Holder obj(JsonHelper::createFromFile(&files, L"obj.json"));
    ASSERT_TRUE(obj);
    EXPECT_TRUE(obj->root.isObject());
    EXPECT_EQ(obj->root.size(), 0u);

    Holder doc(JsonHelper::createFromFile(&files, L"doc.json"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root["a"][1].asInt(), 2);
    EXPECT_EQ(JsonHelper::getStringMember(doc->root, L"b"), L"\u20ac");

    Holder empty(JsonHelper::createFromFile(&files, L"empty.json"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->root.isNull());

    Holder nul(JsonHelper::createFromFile(&files, L"nul.json"));
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->root.size(), 1u);

    Holder scalar(JsonHelper::createFromFile(&files, L"scalar.json"));
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->root.asInt(), 42);

    EXPECT_FALSE(Holder(JsonHelper::createFromFile(&files, L"missing.json")));
    EXPECT_FALSE(Holder(JsonHelper::createFromFile(&files, L"")));
    EXPECT_FALSE(Holder(JsonHelper::createFromFile(nullptr, L"obj.json")));

    // A failed read must leave the caller's text as it was, while a successful one delivers only
    // what precedes the NUL.
    std::string text = "untouched";
    EXPECT_FALSE(JsonHelper::readFile(&files, L"missing.json", text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(JsonHelper::readFile(&files, L"nul.json", text));
    EXPECT_EQ(text, "[1]");
}

TEST(JsonHelper, CreatesFromBuffers) {
    // Again an explicit length: 8 characters of JSON, a NUL and 3 braces that would not parse.
    Holder doc(JsonHelper::createFromBuffer(bytesOf(std::string("{\"k\": 1}\0{{{", 12)), L"buf"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root["k"].asInt(), 1);

    // Cut at its first byte, this buffer holds an empty text, which counts as a document with a
    // null root.
    Holder leadingNul(JsonHelper::createFromBuffer(bytesOf(std::string("\0{}", 3)), L"buf"));
    ASSERT_TRUE(leadingNul);
    EXPECT_TRUE(leadingNul->root.isNull());

    // A buffer of no bytes is refused, unlike an empty file or a buffer that starts with a NUL.
    EXPECT_FALSE(Holder(JsonHelper::createFromBuffer({}, L"buf")));
    // Nesting beyond the reader's depth limit is refused, not a crash.
    EXPECT_FALSE(Holder(JsonHelper::createFromBuffer(bytesOf(std::string(100000, '[')), L"deep")));
    EXPECT_FALSE(Holder(JsonHelper::createFromBuffer(bytesOf("{\"k\": }"), L"buf")));
}

TEST(JsonHelper, SyntaxErrorsAreReportedToTheDebugger) {
    MemoryFiles files;
    // The third line lacks its colon. After two spaces, "b" fills columns 3 to 5 and a space
    // column 6, so the reader stops at the 2 in column 7.
    files.files[L"C:\\data\\broken.json"] = "{\n  \"a\": 1,\n  \"b\" 2\n}";
    files.files[L"empty.json"] = "";
    EXPECT_FALSE(Holder(JsonHelper::createFromFile(&files, L"C:\\data\\broken.json")));
    EXPECT_FALSE(Holder(JsonHelper::createFromBuffer(bytesOf("[1,"), L"buffer name")));
    // Neither an empty file nor a missing one is reported.
    EXPECT_TRUE(Holder(JsonHelper::createFromFile(&files, L"empty.json")));
    EXPECT_FALSE(Holder(JsonHelper::createFromFile(&files, L"missing.json")));

    const std::vector<std::wstring> out = platform::recordedDebugOutput();
    // One entry for the broken file and one for the truncated buffer; the two calls after them
    // must add nothing.
    ASSERT_EQ(out.size(), 2u);
    const std::wstring head =
        L"Json File Parse error!\r\nFileName = C:\\data\\broken.json\r\nMessage = ";
    // Only the start is compared, because the reader's own message follows it.
    EXPECT_EQ(out[0].compare(0, head.size(), head), 0) << testing::PrintToString(out[0]);
    EXPECT_NE(out[0].find(L"Line 3, Column 7"), std::wstring::npos)
        << testing::PrintToString(out[0]);
    EXPECT_EQ(out[0].substr(out[0].size() - 2), L"\r\n");
    EXPECT_NE(out[1].find(L"FileName = buffer name\r\n"), std::wstring::npos);
}

// Success without touching the root: an empty text is not parsed as null over an existing
// document.
TEST(JsonHelper, ParseOfAnEmptyTextKeepsTheRoot) {
    JsonHelper helper;
    helper.root["kept"] = 1;
    EXPECT_TRUE(helper.parse("", L"x.json"));
    EXPECT_EQ(helper.root["kept"].asInt(), 1);
}

TEST(JsonHelper, MemberOperations) {
    Json::Value doc;
    Json::Reader().parse(R"({"s": "text", "n": null, "i": 3, "\u00e9": "e"})", doc);
    const Json::Value array(Json::arrayValue), str("s"), null;

    // A member holding null yields a pointer to that null, while a missing member yields no
    // pointer.
    ASSERT_NE(JsonHelper::findMember(doc, L"n"), nullptr);
    EXPECT_TRUE(JsonHelper::findMember(doc, L"n")->isNull());
    EXPECT_EQ(JsonHelper::findMember(doc, L"missing"), nullptr);
    EXPECT_EQ(JsonHelper::findMember(array, L"s"), nullptr);
    EXPECT_EQ(JsonHelper::findMember(str, L"s"), nullptr);
    EXPECT_EQ(JsonHelper::findMember(null, L"s"), nullptr);

    EXPECT_EQ(JsonHelper::getStringMember(doc, L"s"), L"text");
    EXPECT_EQ(JsonHelper::getStringMember(doc, L"\u00e9"), L"e");
    // The number 3 is not converted to text; a member of another kind reads as empty.
    EXPECT_EQ(JsonHelper::getStringMember(doc, L"i"), L"");
    EXPECT_EQ(JsonHelper::getStringMember(doc, L"missing"), L"");

    JsonHelper::removeMember(doc, L"s");
    JsonHelper::removeMember(doc, L"missing");
    EXPECT_FALSE(doc.isMember("s"));
    // Four members less `s`; removing the missing name changed nothing.
    EXPECT_EQ(doc.size(), 3u);
    Json::Value scalar(5), nothing;
    JsonHelper::removeMember(scalar, L"s");
    // Removing from a null value must not turn it into an empty object.
    JsonHelper::removeMember(nothing, L"s");
    EXPECT_EQ(scalar.asInt(), 5);
    EXPECT_TRUE(nothing.isNull());
}

TEST(JsonHelper, EscapesForStringLiterals) {
    EXPECT_EQ(JsonHelper::escapeString(L"a\tb/c\u20ac"), L"a\\tb\\/c\u20ac");
    EXPECT_EQ(JsonHelper::escapeString(L"\b\f\n\r\"\\"), L"\\b\\f\\n\\r\\\"\\\\");
    // Other control characters pass unchanged.
    EXPECT_EQ(JsonHelper::escapeString(std::wstring(L"\x01\x1f", 2)), std::wstring(L"\x01\x1f", 2));
    EXPECT_EQ(JsonHelper::escapeText(L"x\"y"), L"x\\\"y");
}

}  // namespace
