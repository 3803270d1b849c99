// The customisation document: opening, walking it element by element, and its queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/RcfDocument.h"
#include "driver/capsdb/capsdb/tests/CustomisationFixture.h"

namespace {

using customisation::bytes;
using customisation::rcf;

// Collects one attribute from the nodes in the order the query returned them, so the tests compare
// plain lists of texts.
std::vector<std::wstring> names(const std::vector<XmlNode>& nodes, const wchar_t* attribute) {
    std::vector<std::wstring> out;
    for (const XmlNode& node : nodes)
        out.push_back(node.attribute(attribute).text());
    return out;
}

// A root without sections is enough to open a document. No bytes at all, an unclosed root and
// plain text give no document, so callers must check the result before using it.
TEST(RcfDocument, OpensOnlyWellFormedBytes) {
    EXPECT_TRUE(RcfDocument::create(customisation::sampleCustomisation()));
    EXPECT_TRUE(RcfDocument::create(rcf("")));
    EXPECT_FALSE(RcfDocument::create(std::vector<BYTE>()));
    EXPECT_FALSE(RcfDocument::create(bytes("<rcf><customer id=\"1\">")));
    EXPECT_FALSE(RcfDocument::create(bytes("not xml")));
}

TEST(RcfDocument, WalksLocksItemsAndAllowedValues) {
    // The comment, the loose text and the line break between the elements must be skipped by the
    // walk, as must the element "other".
    std::unique_ptr<RcfDocument> document = RcfDocument::create(
        rcf("<customer id=\"1\"/>\n"
            "<featurelock><!-- note --><item name=\"a\"><pickone name=\"a1\"/>text"
            "<pickone name=\"a2\"/></item><other/><item name=\"b\"/></featurelock>"));
    ASSERT_TRUE(document);
    // The walk starts here: the document keeps a position, and the calls below move it on from the
    // lock section.
    ASSERT_TRUE(document->findFeatureLock());
    std::vector<std::wstring> seen;
    while (document->nextItem()) {
        seen.push_back(document->attribute(L"name").text());
        if (seen.back() == L"a") {
            // Moves from the item down to its options. The attribute call reads the element at the
            // current position, so from here "name" is the option's name and no longer the item's.
            while (document->nextPickOne())
                seen.push_back(document->attribute(L"name").text());
            // Ends the walk after the options of "a", which is why "b" is missing from the
            // expected list.
            break;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"a1", L"a2"}));
}

TEST(RcfDocument, FindsTheLockSectionOnlyInsideAVersionOneRoot) {
    struct Case {
        const char* text;
        bool found;
    };
    // Both root names are accepted, but the version must be there and be "1.0". Other elements may
    // stand before the lock section.
    const Case cases[] = {
        {"<rcf version=\"1.0\"><featurelock/></rcf>", true},
        {"<modification version=\"1.0\"><x/><featurelock/></modification>", true},
        {"<rcf version=\"1.1\"><featurelock/></rcf>", false},
        {"<rcf><featurelock/></rcf>", false},
        {"<rcf version=\"1.0\"><customer/></rcf>", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RcfDocument> document = RcfDocument::create(bytes(c.text));
        // The document opens in each case; root and version are judged by findFeatureLock, not by
        // create.
        ASSERT_TRUE(document) << c.text;
        EXPECT_EQ(document->findFeatureLock(), c.found) << c.text;
    }
}

TEST(RcfDocument, QueriesAddressSectionsOfTheRootOnly) {
    const std::string sections =
        "<customer id=\"first\"/><customer id=\"second\"/>"
        "<devicesettings independent=\"no\" drivername=\"D\"><item name=\"a\"/></devicesettings>"
        "<devicesettings independent=\"yes\" drivername=\"\"><item name=\"b\"/></devicesettings>"
        "<updatewithbidi timing=\"devprop\" value=\"off\"/>"
        "<popupbeforeprint type=\"jobtype\"><item name=\"password\"/></popupbeforeprint>";
    std::unique_ptr<RcfDocument> document = RcfDocument::create(rcf(sections));
    ASSERT_TRUE(document);
    // The query returns both customers. That the first one alone counts is decided by the applier,
    // not here.
    EXPECT_EQ(names(document->selectCustomer(), L"id"),
              (std::vector<std::wstring>{L"first", L"second"}));
    EXPECT_EQ(document->selectDeviceSettings().size(), 2u);
    EXPECT_EQ(names(document->selectDeviceSettingItems(L"no", L"D"), L"name"),
              std::vector<std::wstring>{L"a"});
    EXPECT_EQ(names(document->selectDeviceSettingItems(L"yes", L""), L"name"),
              std::vector<std::wstring>{L"b"});
    // The driver name is matched with its case, so "d" does not find the group of "D".
    EXPECT_TRUE(document->selectDeviceSettingItems(L"no", L"d").empty());
    EXPECT_EQ(document->selectUpdateWithBidi().size(), 1u);
    EXPECT_EQ(names(document->selectPopupItems(L"jobtype"), L"name"),
              std::vector<std::wstring>{L"password"});

    // The same sections under a root of another name: the document opens, but the queries give
    // empty lists instead of failing.
    std::unique_ptr<RcfDocument> other =
        RcfDocument::create(bytes("<custom>" + sections + "</custom>"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->selectCustomer().empty());
    EXPECT_TRUE(other->selectDeviceSettings().empty());
    EXPECT_TRUE(other->selectPopupBeforePrint().empty());
}

TEST(RcfDocument, ValuesWithQuotesMatchExactlyThemselves) {
    // After parsing, the name holds both an apostrophe and double quotes. An XPath literal has no
    // escape for its own quote character, so neither kind of quote can enclose this name as one
    // literal.
    std::unique_ptr<RcfDocument> document = RcfDocument::create(
        rcf("<devicesettings independent=\"no\" drivername=\"O'Neil &quot;Office&quot;\">"
            "<item name=\"quoted\"/></devicesettings>"
            "<devicesettings independent=\"no\" drivername=\"plain\"><item name=\"plain\"/>"
            "</devicesettings>"));
    ASSERT_TRUE(document);
    EXPECT_EQ(names(document->selectDeviceSettingItems(L"no", L"O'Neil \"Office\""), L"name"),
              std::vector<std::wstring>{L"quoted"});
    // A driver name written to widen the predicate selects nothing.
    EXPECT_TRUE(document->selectDeviceSettingItems(L"no", L"x' or @drivername!='").empty());
    // A value without quotes gives the plain form of the predicate, enclosed in apostrophes.
    EXPECT_EQ(RcfDocument::attributePredicate(L"type", L"jobtype"), L"[@type='jobtype']");
}

}  // namespace
