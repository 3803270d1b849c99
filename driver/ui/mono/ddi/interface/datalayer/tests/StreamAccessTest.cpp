/*
 * Reads and changes a compressed JSON block through StreamAccess, which works on the caller's byte
 * vector. Creating a view inflates and parses the block. A value that is set stays in the view and
 * reaches the vector when the view is destroyed, so the tests close a scope before they look at
 * the bytes. Views of equal bytes share one parsed document, and a view that sets a value must
 * leave the others untouched.
 */
#include "driver/ui/mono/ddi/interface/datalayer/StreamAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/StringUtil.h"
#include "platform/testing/Recorder.h"

namespace {

std::vector<BYTE> block(const std::string& text) {
    std::vector<BYTE> out;
    EXPECT_TRUE(compressBlock(text.data(), static_cast<DWORD>(text.size()), &out));
    return out;
}

// Returns a marker text on failure, so the comparison in the test fails and shows the reason.
std::string textOf(const std::vector<BYTE>& b) {
    std::vector<BYTE> out;
    if (!uncompressBlock(b.data(), b.size(), &out))
        return "<does not inflate>";
    return std::string(out.begin(), out.end());
}

// Takes the vector by reference, because the view writes its changes back there when it goes. The
// vector must outlive the view.
std::unique_ptr<StreamAccess> view(std::vector<BYTE>& b) {
    return std::unique_ptr<StreamAccess>(StreamAccess::create(b));
}

}  // namespace

TEST(StreamAccess, ReadsStringMembersOnly) {
    std::vector<BYTE> b =
        block(R"({"a":"say \"hi\" \\ there","n":5,"t":true,"o":{"x":"y"},"u":"\u00e9"})");
    auto v = view(b);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->getValue(L"a"), L"say \"hi\" \\ there");
    EXPECT_EQ(v->getValue(L"u"), L"\u00e9");
    // A number, a boolean and an object read as empty, just as a missing key does. The key list
    // below still names them, so it is the way to tell the two apart.
    for (const wchar_t* key : {L"n", L"t", L"o", L"missing", L""})
        EXPECT_EQ(v->getValue(key), L"") << key;
    std::vector<std::wstring> keys;
    ASSERT_TRUE(v->getKeys(keys));
    // The keys come back sorted: "o" stands after "t" in the text but before it here.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"n", L"o", L"t", L"u"}));
}

TEST(StreamAccess, BlocksThatDoNotLoadGiveNoView) {
    std::vector<BYTE> zeros(3000, 0);
    std::vector<BYTE> none;
    // Four bytes that give a length of 2, with no data after them.
    std::vector<BYTE> four = {2, 0, 0, 0};
    // This block inflates well and fails later, when its text is parsed.
    std::vector<BYTE> notJson = block("{\"a\":");
    const struct {
        const char* what;
        std::vector<BYTE>* bytes;
    } cases[] = {{"3000 zero bytes", &zeros},
                 {"empty", &none},
                 {"length only", &four},
                 {"no JSON", &notJson}};
    for (const auto& c : cases)
        EXPECT_FALSE(view(*c.bytes)) << c.what;
}

TEST(StreamAccess, ASetValueRewritesTheBlockWhenTheViewGoes) {
    std::vector<BYTE> b = block("{\"usercode\":\"1\"}");
    const std::vector<BYTE> original = b;
    {
        auto v = view(b);
        ASSERT_TRUE(v);
        // An empty key or an empty value is refused, and a refused call does not mark the view as
        // changed.
        EXPECT_FALSE(v->setValue(L"", L"x"));
        EXPECT_FALSE(v->setValue(L"usercode", L""));
    }
    EXPECT_EQ(b, original);  // nothing set, nothing written

    {
        auto v = view(b);
        EXPECT_TRUE(v->setValue(L"usercode", L"1"));  // the same value still marks it changed
    }
    // The line break at the end was not in the first text. It comes from the writer and so shows
    // that the block was written again.
    EXPECT_EQ(textOf(b), "{\"usercode\":\"1\"}\n");

    {
        auto v = view(b);
        // The dot is part of the member's name and not a path into a nested object.
        EXPECT_TRUE(v->setValue(L"a.b", L"dotted"));
        EXPECT_TRUE(v->setValue(L"q", L"\"\\"));
    }
    EXPECT_EQ(textOf(b), "{\"a.b\":\"dotted\",\"q\":\"\\\"\\\\\",\"usercode\":\"1\"}\n");
    EXPECT_EQ(view(b)->getValue(L"q"), L"\"\\");
}

TEST(StreamAccess, AViewKeepsPaddingOfAnAreaUntilItWrites) {
    std::vector<BYTE> area = block("{}");
    // Zeros follow the block, as in a fixed-size area. The view has to find the block's end by
    // itself and not from the vector's size.
    area.resize(3000, 0);
    {
        auto v = view(area);
        ASSERT_TRUE(v);
        std::vector<std::wstring> keys;
        // An empty object loads, but asking for its keys answers false.
        EXPECT_FALSE(v->getKeys(keys));
    }
    EXPECT_EQ(area.size(), 3000u);
    {
        auto v = view(area);
        v->setValue(L"k", L"v");
    }
    EXPECT_LT(area.size(), 3000u);  // the new block, without padding
    EXPECT_EQ(textOf(area), "{\"k\":\"v\"}\n");
}

TEST(StreamAccess, ADamagedStreamDoesNotShowItsValuesInTheReport) {
    // The texts break at different places: inside the value, at an escape within it and before it.
    // An error message that quotes the text around the fault would show the value.
    const struct {
        const char* what;
        const char* text;
    } cases[] = {{"cut", "{\"loginpassword\":\"Geheim!2024"},
                 {"bad escape", "{\"loginpassword\":\"Geheim!2024\\q\"}"},
                 {"no colon", "{\"loginpassword\" \"Geheim!2024\"}"}};
    for (const auto& c : cases) {
        std::vector<BYTE> b = block(c.text);
        EXPECT_FALSE(view(b)) << c.what;
    }
    // The recorded output is searched for the start of the value, so a partly quoted value is
    // found too.
    for (const std::wstring& line : platform::recordedDebugOutput())
        EXPECT_EQ(line.find(L"Geheim"), std::wstring::npos) << StringUtil::wideToUtf8(line);
}

// Views of the same bytes share one parsed document until one of them sets a value: the
// setting view works on its own copy, so the other views, and a later view of the old bytes,
// still read what the bytes hold.
TEST(StreamAccess, AViewThatSetsAValueLeavesOtherViewsOfTheSameBytesAsTheyRead) {
    const std::vector<BYTE> original = block("{\"duplex\":\"off\",\"copies\":\"2\"}");
    std::vector<BYTE> first = original;
    std::vector<BYTE> second = original;
    auto reader = view(first);
    {
        auto writer = view(second);
        // Both views exist before the value is set, so the reader is already sharing the document
        // when the writer makes its own copy.
        ASSERT_TRUE(reader && writer);
        EXPECT_TRUE(writer->setValue(L"duplex", L"longedge"));
        EXPECT_EQ(writer->getValue(L"duplex"), L"longedge");
        EXPECT_EQ(reader->getValue(L"duplex"), L"off");
    }
    EXPECT_EQ(textOf(second), "{\"copies\":\"2\",\"duplex\":\"longedge\"}\n");
    EXPECT_EQ(view(second)->getValue(L"duplex"), L"longedge");
    // A fresh copy of the old bytes still reads "off", which shows that the shared document itself
    // was not changed by the writer.
    std::vector<BYTE> again = original;
    EXPECT_EQ(view(again)->getValue(L"duplex"), L"off");
    EXPECT_EQ(reader->getValue(L"copies"), L"2");
}
