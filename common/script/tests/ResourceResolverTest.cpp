/*
 * Checks how a locator text such as "local:gui/main?path=.copies" is split into parts and then
 * used to read or write a value in a JSON document. Parsing needs no storage, so those tests pass
 * a null one; the others open a sample package and look at its documents to see what a write
 * really changed. The resolver reports trouble only through its results: a malformed locator, an
 * absent document or a value of another kind gives 0, false, an empty text or an empty list.
 * Writes reach local values and the temporary document, while layouts can only be read.
 */
#include "common/script/ResourceResolver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/JsonPath.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/LocalStorageFixture.h"

namespace {

using Kind = ResourceResolver::Kind;

// The cut differs by form. A local locator splits at its last slash, so "a/b/main" is folder "a/b"
// and name "main"; a layout splits at its first, so "a/b/c" is layout "a" and item "b/c". The path
// starts after the last "?path=", which leaves "a?path=b" as a name. An empty name or an empty
// path makes the whole locator Unknown, and then the parts stay empty too.
TEST(ResourceResolverParse, SplitsEachFormIntoItsKindAndParts) {
    struct Case {
        const wchar_t* locator;
        int32_t kind;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* item;
        const wchar_t* path;
    } cases[] = {
        {L"temp:.copies", Kind::Temporary, L"", L"", L"", L".copies"},
        {L"temp:", Kind::Unknown, L"", L"", L"", L""},
        {L"local:gui/main?path=.copies", Kind::LocalValue, L"gui", L"main", L"", L".copies"},
        {L"local:a/b/main?path=.x.y", Kind::LocalValue, L"a/b", L"main", L"", L".x.y"},
        {L"local:main?path=.copies", Kind::LocalValue, L"", L"main", L"", L".copies"},
        {L"local:gui/main", Kind::LocalDocument, L"gui", L"main", L"", L""},
        {L"local:gui/main?path=", Kind::Unknown, L"", L"", L"", L""},
        {L"local:gui/", Kind::Unknown, L"", L"", L"", L""},
        {L"local:gui/ma^in", Kind::Unknown, L"", L"", L"", L""},
        {L"local:a/b?x", Kind::Unknown, L"", L"", L"", L""},
        {L"local:/main", Kind::Unknown, L"", L"", L"", L""},
        {L"layout:basic?path=.title", Kind::Layout, L"", L"basic", L"", L".title"},
        {L"layout:basic/paper?path=.title", Kind::LayoutItem, L"", L"basic", L"paper", L".title"},
        {L"layout:basic", Kind::Unknown, L"", L"", L"", L""},
        {L"layout:/paper?path=.x", Kind::Unknown, L"", L"", L"", L""},
        {L"layout:a?path=b?path=c", Kind::Layout, L"", L"a?path=b", L"", L"c"},
        {L"layout:a/b/c?path=.x", Kind::LayoutItem, L"", L"a", L"b/c", L".x"},
        {L"other:gui/main?path=.x", Kind::Unknown, L"", L"", L"", L""},
        {L"", Kind::Unknown, L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        const std::string what = StringUtil::wideToUtf8(c.locator);
        ResourceResolver::Locator parsed = ResourceResolver::parse(c.locator);
        EXPECT_EQ(parsed.kind, c.kind) << what;
        EXPECT_EQ(parsed.folder, c.folder) << what;
        EXPECT_EQ(parsed.name, c.name) << what;
        EXPECT_EQ(parsed.item, c.item) << what;
        EXPECT_EQ(parsed.path, c.path) << what;
        // isAddress has to agree with parse: it accepts exactly the locators of the table whose
        // kind is not Unknown, and needs no storage for it.
        EXPECT_EQ(ResourceResolver(nullptr).isAddress(c.locator), c.kind != Kind::Unknown) << what;
    }
}

TEST(ResourceResolverParse, ResolveGivesTheDocumentOfLocalFormsOnly) {
    ResourceResolver resolver(nullptr);
    ResourceResolver::Document document = resolver.resolve(L"local:gui/main?path=.copies");
    EXPECT_EQ(document.folder, L"gui");
    EXPECT_EQ(document.name, L"main");
    EXPECT_EQ(document.path, L".copies");
    document = resolver.resolve(L"local:main");
    EXPECT_EQ(document.folder, L"");
    EXPECT_EQ(document.name, L"main");
    EXPECT_EQ(document.path, L"");
    // A well-formed temp or layout locator gives the same empty document as plain nonsense, so an
    // empty name in the result does not mean that the locator was malformed.
    for (const wchar_t* other : {L"temp:.copies", L"layout:basic?path=.title", L"nothing"}) {
        document = resolver.resolve(other);
        EXPECT_TRUE(document.folder.empty() && document.name.empty() && document.path.empty())
            << StringUtil::wideToUtf8(other);
    }
}

// Settings documents and a layout description of the sample package.
class ResourceResolverStorage : public storagetest::SamplePackage {
  protected:
    // The entries go into data first, then the base SetUp runs, and the storage is opened last;
    // the tests count on these exact members and their kinds.
    void SetUp() override {
        data.set("gui/main.json", R"({"copies": 3, "title": "Main", "duplex": true, "ratio": 1.5,)"
                                  R"( "digits": "12", "list": [1], "group": {}, "nothing": null})");
        data.set("main.json", R"({"copies": 7})");
        data.set("gui/layout/basic.dij",
                 R"({"title": "Basic", "b": [{"name": "paper", "title": "First"}],)"
                 R"( "a": {"inner": {"name": "paper", "title": "Deeper"}},)"
                 R"( "c": {"name": "tray", "copies": 4}})");
        storagetest::SamplePackage::SetUp();
        // Ownership moves from the opened pointer to the shared one. A failed open leaves it null,
        // and the fatal assertion below then keeps the test body from running.
        storage = std::shared_ptr<LocalStorage>(open().release());
        ASSERT_NE(storage, nullptr);
    }

    // The tests also read documents through this pointer, past the resolver, to check what was
    // stored.
    std::shared_ptr<LocalStorage> storage;
};

TEST_F(ResourceResolverStorage, ReadsTypedValuesOfEachForm) {
    ResourceResolver resolver(storage);
    EXPECT_EQ(resolver.getInt(L"local:gui/main?path=.copies"), 3);
    EXPECT_EQ(resolver.getInt(L"local:main?path=.copies"), 7);
    EXPECT_EQ(resolver.getString(L"local:gui/main?path=.title"), L"Main");
    EXPECT_TRUE(resolver.getBool(L"local:gui/main?path=.duplex"));
    EXPECT_EQ(resolver.getString(L"layout:basic?path=.title"), L"Basic");
    EXPECT_EQ(resolver.getInt(L"layout:basic/tray?path=.copies"), 4);
    // Depth first with members in name order: "a" is met before "b".
    EXPECT_EQ(resolver.getString(L"layout:basic/paper?path=.title"), L"Deeper");
    EXPECT_EQ(resolver.getString(L"layout:basic/none?path=.title"), L"");

    // Values of another kind read as 0, the empty text or false.
    EXPECT_EQ(resolver.getInt(L"local:gui/main?path=.ratio"), 0);
    // Nothing is converted between kinds: the text "12" does not become 12, just as 1.5 above is
    // not cut down to 1.
    EXPECT_EQ(resolver.getInt(L"local:gui/main?path=.digits"), 0);
    EXPECT_EQ(resolver.getString(L"local:gui/main?path=.copies"), L"");
    EXPECT_FALSE(resolver.getBool(L"local:gui/main?path=.copies"));
    EXPECT_EQ(resolver.getInt(L"local:gui/main"), 0);
    EXPECT_EQ(resolver.getString(L"local:gui/main"), L"");
    // An absent document reads like an absent value; the caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(resolver.getInt(L"local:gui/missing?path=.copies"), 0);
    EXPECT_EQ(resolver.getInt(L"nothing"), 0);
}

// Whole and fractional numbers share type 1. Type 0 covers a JSON null, an absent member and a
// locator without a value. It is also the answer for a layout item, although getInt reads 4 from
// that same tray locator, so 0 does not prove that there is nothing to read.
TEST_F(ResourceResolverStorage, TypesFollowTheJsonKinds) {
    ResourceResolver resolver(storage);
    struct Case {
        const wchar_t* locator;
        int32_t type;
    } cases[] = {
        {L"local:gui/main?path=.copies", 1},
        {L"local:gui/main?path=.ratio", 1},
        {L"local:gui/main?path=.title", 2},
        {L"local:gui/main?path=.duplex", 3},
        {L"local:gui/main?path=.list", 4},
        {L"local:gui/main?path=.group", 5},
        {L"local:gui/main?path=.nothing", 0},
        {L"local:gui/main?path=.absent", 0},
        {L"layout:basic?path=.title", 2},
        {L"layout:basic/tray?path=.copies", 0},
        {L"local:gui/main", 0},
        {L"nothing", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolver.getType(c.locator), c.type) << StringUtil::wideToUtf8(c.locator);
}

TEST_F(ResourceResolverStorage, WritesOnlyLocalValuesAndTheTemporaryDocument) {
    ResourceResolver resolver(storage);
    resolver.setInt(L"local:gui/main?path=.copies", 9);
    // The document has no "deep" member yet; the write creates the object on the way to "name".
    resolver.setString(L"local:gui/main?path=.deep.name", L"caf\u00e9 \u65e5\u672c");
    resolver.setBool(L"temp:.flags.duplex", true);
    resolver.setInt(L"temp:.copies", -4);
    EXPECT_EQ(resolver.getInt(L"local:gui/main?path=.copies"), 9);
    EXPECT_EQ(resolver.getString(L"local:gui/main?path=.deep.name"), L"caf\u00e9 \u65e5\u672c");
    // The document holds UTF-8 while the resolver speaks wide text: the single character U+00E9 is
    // stored as the two bytes C3 A9.
    EXPECT_EQ((*storage->getDocument(L"gui", L"main"))["deep"]["name"].asString(),
              "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_TRUE(resolver.getBool(L"temp:.flags.duplex"));
    EXPECT_EQ(storage->getTempDocument()["copies"].asInt(), -4);

    // None of these three writes may have an effect: two aim at a layout, and the third names a
    // whole document without a path inside it.
    resolver.setInt(L"layout:basic?path=.copies", 5);
    resolver.setString(L"layout:basic/tray?path=.title", L"x");
    resolver.setBool(L"local:gui/main", true);
    EXPECT_FALSE(storage->getDocument(L"gui/layout", L"basic.dij")->isMember("copies"));
    EXPECT_EQ(resolver.getString(L"layout:basic/tray?path=.title"), L"");
    // Eight members come from SetUp and "deep" is the ninth. Overwriting "copies" adds none, and
    // the write without a path neither added a member nor replaced the document.
    EXPECT_EQ(storage->getDocument(L"gui", L"main")->size(), 9u);
}

TEST_F(ResourceResolverStorage, DocumentsOutsideTheStorageAreNeitherReadNorWritten) {
    ResourceResolver resolver(storage);
    const wchar_t* outside[] = {
        L"local:../../escape?path=.copies",  L"local:gui/../../escape?path=.copies",
        L"local:..\\escape?path=.copies",    L"local:C:\\escape?path=.copies",
        L"local:/abs/escape?path=.copies",   L"local:gui/main:stream?path=.copies",
        L"layout:..\\..\\main?path=.copies",
    };
    for (const wchar_t* locator : outside) {
        const std::string what = StringUtil::wideToUtf8(locator);
        // These locators parse as valid addresses, so the refusal has to come later, when the
        // document is looked up. The write goes first so that a value that did get stored would
        // show up in the reads.
        ASSERT_TRUE(resolver.isAddress(locator)) << what;
        resolver.setInt(locator, 5);
        EXPECT_EQ(resolver.getInt(locator), 0) << what;
        EXPECT_EQ(resolver.getType(locator), 0) << what;
    }
    EXPECT_FALSE(ResourceResolver::isStorageDocument(L"..", L"main"));
    EXPECT_FALSE(ResourceResolver::isStorageDocument(L"gui", L".."));
    // Two dots inside a name are allowed; what is refused is ".." as a whole folder or name. An
    // empty folder stands for the top of the storage.
    EXPECT_TRUE(ResourceResolver::isStorageDocument(L"gui/layout", L"basic..dij"));
    EXPECT_TRUE(ResourceResolver::isStorageDocument(L"", L"main"));
}

// String lists of each form, over a list document, the temporary document and a layout whose
// page and item both hold "items".
class ResourceResolverLists : public storagetest::SamplePackage {
  protected:
    void SetUp() override {
        data.set("gui/main/lists.json", R"({"papers": ["a4", "letter", 3, "a3"]})");
        data.set("gui/layout/basic.dij",
                 R"({"params": {"items": ["page1", "page2"]}, "@children": [)"
                 R"({"name": "orientation", "params": {"items": ["portrait", "landscape"]}}]})");
        storagetest::SamplePackage::SetUp();
        storage = std::shared_ptr<LocalStorage>(open().release());
        ASSERT_NE(storage, nullptr);
        // The temporary document is filled only after the storage is open, because it is reached
        // through the storage.
        JsonPath::setStringArray(storage->getTempDocument(), L".list", {}, {L"x", L"y"});
    }

    std::shared_ptr<LocalStorage> storage;
};

// Elements that are not strings are skipped and the rest keep their order: ["a4", "letter", 3,
// "a3"] reads as three texts. The two layout cases use the same path, so only the item name
// decides between the page's list and the one of "orientation".
TEST_F(ResourceResolverLists, ReadsTheStringsOfEachForm) {
    ResourceResolver resolver(storage);
    using List = std::vector<std::wstring>;
    struct Case {
        const wchar_t* locator;
        List list;
    } cases[] = {
        {L"local:gui/main/lists.json?path=.papers", {L"a4", L"letter", L"a3"}},
        {L"temp:.list", {L"x", L"y"}},
        {L"layout:basic?path=.params.items", {L"page1", L"page2"}},
        {L"layout:basic/orientation?path=.params.items", {L"portrait", L"landscape"}},
        {L"layout:basic/missing?path=.params.items", {}},
        {L"layout:absent?path=.params.items", {}},
        {L"local:gui/main/lists.json", {}},
        {L"local:gui/main/lists.json?path=.absent", {}},
        {L"local:../lists.json?path=.papers", {}},
        {L"nonsense", {}},
        {L"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolver.getStringList(c.locator), c.list) << StringUtil::wideToUtf8(c.locator);
    EXPECT_TRUE(ResourceResolver(nullptr).getStringList(L"temp:.list").empty());
}

// With a null storage a write is dropped without an error, and the temporary document is missing
// as well, so the 2 written here does not come back.
TEST(ResourceResolverWithoutStorage, ReadsNothingAndWritesNothing) {
    ResourceResolver resolver(nullptr);
    resolver.setInt(L"temp:.copies", 2);
    EXPECT_EQ(resolver.getInt(L"temp:.copies"), 0);
    EXPECT_EQ(resolver.getType(L"temp:.copies"), 0);
    EXPECT_EQ(resolver.getString(L"local:gui/main?path=.title"), L"");
    EXPECT_FALSE(resolver.getBool(L"layout:basic?path=.x"));
}

}  // namespace
