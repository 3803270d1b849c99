// The settings text the render hooks receive: its exact form, key order, first value winning,
// merged object texts and the escaping of keys and values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/gr/mono/qivs/pre/SettingsCollection.h"

namespace {

// Pins the text a settings collection writes and what becomes of the collection afterwards. The
// helper starts its stream with other text, which must be gone from the result, so writeTo has to
// replace the stream's content and not append to it. A successful write also empties the
// collection, so a second call of the helper shows bare braces.
std::string written(SettingsCollection& c) {
    std::ostringstream out;
    out << "left over";
    EXPECT_TRUE(c.writeTo(out));
    return out.str();
}

TEST(SettingsCollection, EmptyCollectionWritesBracesOnly) {
    SettingsCollection c;
    EXPECT_EQ(written(c), "{  }");
}

TEST(SettingsCollection, PairsInKeyOrderThenMergedMembers) {
    SettingsCollection c;
    EXPECT_TRUE(c.addJsonText("{ \"documentsize\":\"a4\", \"copies\":\"2\" }"));
    EXPECT_TRUE(c.addPair(L"printjobid", L"12"));
    EXPECT_TRUE(c.addMap({{L"drivername", L"QIVS 4536"}, {L"colorspec", L"monochrome"}}));
    EXPECT_TRUE(c.addJsonText("{\"dmCollate\":\"1\"}"));
    // The pairs come sorted by key, then the object texts in the order they were added. An object
    // text loses its braces but keeps its inner blanks, hence the two spaces before documentsize
    // and the space before the comma that follows copies.
    EXPECT_EQ(written(c),
              "{ \"colorspec\":\"monochrome\", \"drivername\":\"QIVS 4536\", "
              "\"printjobid\":\"12\",  \"documentsize\":\"a4\", \"copies\":\"2\" , "
              "\"dmCollate\":\"1\" }");
    // Writing clears the collection.
    EXPECT_EQ(written(c), "{  }");
}

TEST(SettingsCollection, FirstValueForAKeyStaysAndMergedTextIsNotParsed) {
    SettingsCollection c;
    c.addPair(L"jobname", L"first");
    c.addPair(L"jobname", L"second");
    c.addMap({{L"jobname", L"third"}});
    c.addJsonText("{\"jobname\":\"merged\"}");
    EXPECT_EQ(written(c), "{ \"jobname\":\"first\", \"jobname\":\"merged\" }");
}

TEST(SettingsCollection, MergedTextAloneAndEmptyText) {
    SettingsCollection c;
    EXPECT_FALSE(c.addJsonText(""));
    EXPECT_TRUE(c.addJsonText("{\"a\":1} trailing"));
    // Whatever follows the closing brace of the object is dropped.
    EXPECT_EQ(written(c), "{ \"a\":1 }");
}

TEST(SettingsCollection, EscapesKeysAndValuesThenUtf8) {
    struct Case {
        std::wstring text;
        std::string escaped;
    } cases[] = {
        {L"plain", "plain"},
        {L"a\"b\\c/d", "a\\\"b\\\\c\\/d"},
        {L"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {L"x\x01y\x1f", "x\\u0001y\\u001f"},
        {L"Bericht \u00fc \u6587\u66f8", "Bericht \xc3\xbc \xe6\x96\x87\xe6\x9b\xb8"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SettingsCollection::escaped(k.text), k.escaped) << k.escaped;
    SettingsCollection c;
    c.addPair(L"job\"name", L"line\r\n");
    EXPECT_EQ(written(c), "{ \"job\\\"name\":\"line\\r\\n\" }");
}

TEST(SettingsCollection, FailedStreamGetsNothing) {
    SettingsCollection c;
    c.addPair(L"a", L"b");
    std::ostringstream out;
    out.setstate(std::ios::failbit);
    EXPECT_FALSE(c.writeTo(out));
    // This resets the stream's error state and leaves its text alone, so the next check still sees
    // anything that was written.
    out.clear();
    EXPECT_EQ(out.str(), "");
    // The failed write must not have cleared the collection: the pair is still there for a later
    // try.
    EXPECT_EQ(written(c), "{ \"a\":\"b\" }");
}

}  // namespace
