/*
 * Exercises the XML document through its public calls: loading from memory and from files, walking
 * with the cursor, selecting by XPath, and copying or merging nodes from one document into
 * another. Most tests parse a short literal, act on it and read the result back with select, which
 * answers a list of nodes and leaves the cursor alone. The cursor is state held by each document,
 * so the order of the moving calls matters in the tests that use it. The file tests write below
 * the platform's root directory first and then load by a Windows path.
 */
#include <windows.h>

#include "driver/capsdb/capsdb/XmlDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/Faults.h"
#include "platform/testing/Machine.h"
#include "platform/testing/TempRoot.h"

namespace {

// The check here is not fatal and a null document can come back, so callers assert on the result
// before they use it.
std::unique_ptr<XmlDocument> load(const std::string& text) {
    auto doc = XmlDocument::open(text);
    EXPECT_TRUE(doc) << text;
    return doc;
}

// Keeps the order of the nodes, so comparing the result checks document order as well as
// membership.
std::vector<std::wstring> names(const std::vector<XmlNode>& nodes, const wchar_t* attr) {
    std::vector<std::wstring> out;
    for (const XmlNode& n : nodes) {
        out.push_back(n.attribute(attr).text());
    }
    return out;
}

// The document's text form, to compare edits.
std::vector<std::wstring> childNames(XmlDocument& doc) {
    std::vector<std::wstring> out;
    // Walks from wherever the cursor stands, not from the root, and moves it: afterwards it rests
    // on the last child, or where it was if there are no children.
    if (!doc.firstChild()) {
        return out;
    }
    do {
        out.push_back(doc.isNotElement() ? L"#"
                                         : doc.name() + L":" + doc.attribute(L"name").text());
    } while (doc.nextSibling());
    return out;
}

// Later tests count on this content: two models, and two items that both belong to model A. Item
// paper has a hidden attribute and duplex has none.
const char* kModel =
    "<psd version=\"1.2\">"
    "<model id=\"A\"><item name=\"duplex\" category=\"feature\"/>"
    "<item name=\"paper\" category=\"feature\" hidden=\"no\"/></model>"
    "<model id=\"B\"/>"
    "</psd>";

}  // namespace

TEST(XmlDocument, LoadsWithAndWithoutByteOrderMark) {
    for (const std::string& text : {std::string(kModel), "\xEF\xBB\xBF" + std::string(kModel)}) {
        auto doc = load(text);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->name(), L"psd");
        EXPECT_EQ(doc->attribute(L"version"), ConditionValue(L"1.2"));
        EXPECT_EQ(doc->select(L"/psd/model").size(), 2u);
    }
}

TEST(XmlDocument, BadDocumentsDoNotLoad) {
    // The last case needs its explicit length of 8, three characters, the zero and four more.
    // Without it the string would end at the zero and merely repeat an unclosed element.
    const std::string cases[] = {"",
                                 "\xEF\xBB\xBF",
                                 "<psd>",
                                 "not xml",
                                 "<?xml version=\"1.0\"?>",
                                 "<a></b>",
                                 std::string("<a>\0</a>", 8)};
    for (const std::string& text : cases) {
        EXPECT_FALSE(XmlDocument::open(text)) << text;
    }
    XmlDocument doc;
    EXPECT_FALSE(doc.loadFromMemory(nullptr, 10));
    // One load per document.
    XmlDocument once;
    ASSERT_TRUE(once.loadFromMemory(kModel, std::strlen(kModel)));
    EXPECT_FALSE(once.loadFromMemory(kModel, std::strlen(kModel)));
}

// A document declaring one entity of the given size, named refs times in the attribute v of
// each of the elements.
std::string entityDocument(size_t entitySize, size_t refs, size_t elements) {
    // The text grows by about three characters for each reference, while the expanded size is
    // entitySize * refs * elements.
    std::string doc = "<!DOCTYPE psd [<!ENTITY e \"" + std::string(entitySize, 'x') + "\">]><psd>";
    std::string value;
    for (size_t i = 0; i < refs; ++i)
        value += "&e;";
    for (size_t i = 0; i < elements; ++i)
        doc += "<m v=\"" + value + "\"/>";
    return doc + "</psd>";
}

TEST(XmlDocument, EntitiesInAttributesExpandWithinBounds) {
    // A few references to a short entity are substituted as usual.
    auto small = load(
        "<!DOCTYPE psd [<!ENTITY co \"QIVS &amp; Co\"><!ENTITY who \"by &co;\">]>"
        "<psd maker=\"&who;, &co;\" plain=\"a&lt;b\"/>");
    ASSERT_TRUE(small);
    // Entities nest: who expands to "by &co;" and that in turn to "by QIVS & Co", so the
    // substitution has to go on inside a replaced text.
    EXPECT_EQ(small->attribute(L"maker"), ConditionValue(L"by QIVS & Co, QIVS & Co"));
    EXPECT_EQ(small->attribute(L"plain"), ConditionValue(L"a<b"));
    ASSERT_TRUE(load(entityDocument(1000, 100, 5)));  // half a megabyte from 2 KB

    // 13 KB that would read as ten million characters, and the same spread over attributes.
    const std::pair<std::string, std::string> refused[] = {
        {"one attribute", entityDocument(10000, 1000, 1)},
        {"many attributes", entityDocument(1000, 20, 200)},
    };
    // The second case stands for 1000 * 20 * 200, or four million characters, yet each attribute
    // holds only 20000. The accepted document above has attributes of 100000, so a limit on single
    // attributes could not refuse this one; the whole document has to be weighed.
    for (const auto& c : refused) {
        EXPECT_FALSE(XmlDocument::open(c.second)) << c.first << ", " << c.second.size() << " bytes";
    }
    // Nested entities multiply.
    std::string nested = "<!DOCTYPE psd [<!ENTITY a \"xxxxxxxxxx\">";
    // Each entity names the one before it ten times. Starting from ten characters in a, the seven
    // steps up to h make 100 million characters out of a few hundred bytes.
    for (char c = 'b'; c <= 'h'; ++c) {
        std::string prev(1, static_cast<char>(c - 1));
        std::string refs;
        for (int i = 0; i < 10; ++i)
            refs += "&" + prev + ";";
        nested += "<!ENTITY " + std::string(1, c) + " \"" + refs + "\">";
    }
    nested += "]><psd v=\"&h;\"/>";
    EXPECT_FALSE(XmlDocument::open(nested));
}

TEST(XmlDocument, CursorWalksEveryNodeKind) {
    auto doc = load("<r a=\"1\">text<!--c--><e x=\"&amp;&#65;\"/></r>");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isNotElement());
    ASSERT_TRUE(doc->firstChild());
    EXPECT_TRUE(doc->isNotElement());  // text node
    // Nodes that are not elements answer an empty name and absent attributes instead of failing,
    // so a walk may ask before it checks the kind.
    EXPECT_EQ(doc->name(), L"");
    EXPECT_FALSE(doc->attribute(L"a").present());
    ASSERT_TRUE(doc->nextSibling());
    EXPECT_TRUE(doc->isNotElement());  // comment
    ASSERT_TRUE(doc->nextSibling());
    EXPECT_EQ(doc->name(), L"e");
    EXPECT_EQ(doc->attribute(L"x"), ConditionValue(L"&A"));
    EXPECT_FALSE(doc->attribute(L"y").present());
    // A move that finds nothing returns false and leaves the cursor in place. Loops over siblings
    // rely on this, since they end on the last node and not on none.
    EXPECT_FALSE(doc->nextSibling());
    EXPECT_FALSE(doc->firstChild());
    EXPECT_EQ(doc->name(), L"e");  // cursor kept
    doc->moveToRoot();
    EXPECT_EQ(doc->name(), L"r");
    EXPECT_EQ(doc->attribute(L"a"), ConditionValue(L"1"));
}

TEST(XmlDocument, SelectAnswersElementsOnly) {
    auto doc = load(kModel);
    ASSERT_TRUE(doc);
    std::vector<XmlNode> items = doc->select(L"/psd/model[@id='A']/item");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name(), L"item");
    EXPECT_EQ(names(items, L"name"), (std::vector<std::wstring>{L"duplex", L"paper"}));
    EXPECT_EQ(items[1].attribute(L"hidden"), ConditionValue(L"no"));
    EXPECT_FALSE(items[0].attribute(L"hidden").present());
    EXPECT_EQ(items[0].attributes().size(), 2u);

    XmlNode bare = doc->select(L"/psd/model[@id='B']").at(0);
    // A node built from a name alone takes over no attributes, although the selected one had an
    // id.
    bare = XmlNode(bare.name());
    EXPECT_FALSE(bare.attribute(L"id").present());

    // Malformed paths, an unbound variable, results that are attributes, text or a number, and a
    // path without matches all give the same empty list. A caller can't tell a bad query from one
    // that found nothing.
    const wchar_t* empty[] = {L"/psd/model[",
                              L"///",
                              L"",
                              L"/psd/model/@id",
                              L"//text()",
                              L"count(/psd/model)",
                              L"/nothing",
                              L"/psd/model[@id=$x]"};
    for (const wchar_t* xpath : empty) {
        EXPECT_TRUE(doc->select(xpath).empty()) << xpath;
    }
}

TEST(XmlDocument, NodeKeepsFirstValueOfAnAttribute) {
    XmlNode n(L"x");
    n.addAttribute(L"k", L"first");
    n.addAttribute(L"k", L"second");
    EXPECT_EQ(n.attribute(L"k"), ConditionValue(L"first"));
}

TEST(XmlDocument, OutsideTextInAQueryStaysAValue) {
    auto doc = load(
        "<psd><model id=\"it's\"/><model id='say \"hi\"'/><model id=\"both ' and &quot;\"/>"
        "<model id=\"x' or '1'='1\"/><model id=\"other\"/></psd>");
    ASSERT_TRUE(doc);
    // Each id would break or change the query if pasted between single quotes. With x' or '1'='1
    // the condition would hold for all five models, so finding exactly one shows that the text
    // stayed a value.
    const std::wstring ids[] = {L"it's", L"say \"hi\"", L"both ' and \"", L"x' or '1'='1",
                                L"other"};
    for (const std::wstring& id : ids) {
        std::vector<XmlNode> found = doc->select(L"/psd/model[@id=" + xpathLiteral(id) + L"]");
        ASSERT_EQ(found.size(), 1u) << std::string(id.begin(), id.end());
        EXPECT_EQ(found[0].attribute(L"id").text(), id);
    }
    // A name that tries to widen the query selects nothing.
    EXPECT_TRUE(doc->select(L"/psd/model[@id=" + xpathLiteral(L"' or '1'='1") + L"]").empty());
    // An XPath 1.0 literal has no escape for its own quote, so text with both kinds is put
    // together by concat: the single quote goes between double quotes and the rest between single
    // ones.
    EXPECT_EQ(xpathLiteral(L"a'b\"c"), L"concat('a', \"'\", 'b\"c')");
}

TEST(XmlDocument, KeyedMergeCompletesChildrenAndAppendsUnkeyed) {
    auto target = load(
        "<psd><model id=\"A\" kind=\"keep\">"
        "<item name=\"duplex\" category=\"feature\"><pickone name=\"off\"/></item>"
        "</model></psd>");
    auto source = load(
        "<ext><model id=\"A\" kind=\"new\" extra=\"yes\">"
        "<item name=\"duplex\" hidden=\"yes\"><pickone name=\"off\" x=\"1\"/>"
        "<pickone name=\"long\"/></item>"
        "<item name=\"staple\"/>"
        "<note>unkeyed</note>"
        "</model></ext>");
    ASSERT_TRUE(target && source);
    // The selected source node is merged into the target node, and children are paired by the
    // attribute named last. Attributes the target already has win and missing ones are added, so
    // kind stays "keep" and extra arrives. Paired children are completed the same way further
    // down; a child without a partner, such as staple, is appended.
    ASSERT_TRUE(target->merge(L"/psd/model[@id='A']", L"/ext/model", *source, L"name"));

    std::vector<XmlNode> model = target->select(L"/psd/model");
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].attribute(L"kind").text(), L"keep");
    EXPECT_EQ(model[0].attribute(L"extra").text(), L"yes");

    std::vector<XmlNode> items = target->select(L"/psd/model/item");
    EXPECT_EQ(names(items, L"name"), (std::vector<std::wstring>{L"duplex", L"staple"}));
    EXPECT_EQ(items[0].attribute(L"category").text(), L"feature");
    EXPECT_EQ(items[0].attribute(L"hidden").text(), L"yes");
    std::vector<XmlNode> options = target->select(L"/psd/model/item[@name='duplex']/pickone");
    // The pair off is merged one level deeper and gains x, while long has no partner and follows
    // it.
    EXPECT_EQ(names(options, L"name"), (std::vector<std::wstring>{L"off", L"long"}));
    EXPECT_EQ(options[0].attribute(L"x").text(), L"1");
    EXPECT_EQ(target->select(L"/psd/model/note").size(), 1u);

    // Merging again is additive for unkeyed content only.
    ASSERT_TRUE(target->merge(L"/psd/model", L"/ext/model", *source, L"name"));
    // The items find their partners by name and stay at two. The note has no name to be paired by,
    // so each merge adds another copy.
    EXPECT_EQ(target->select(L"/psd/model/item").size(), 2u);
    EXPECT_EQ(target->select(L"/psd/model/note").size(), 2u);
}

TEST(XmlDocument, MergeWithoutSourcesOrTargetsChangesNothing) {
    auto target = load("<psd><model id=\"A\"/></psd>");
    auto source = load("<ext><model><item name=\"x\"/></model></ext>");
    ASSERT_TRUE(target && source);
    // False covers a source path without matches, a target path without matches and a malformed
    // path alike, and the target must be unchanged after each.
    EXPECT_FALSE(target->merge(L"/psd/model", L"/ext/none", *source, L"name"));
    EXPECT_FALSE(target->merge(L"/psd/none", L"/ext/model", *source, L"name"));
    EXPECT_FALSE(target->merge(L"/psd/model", L"[bad", *source, L"name"));
    EXPECT_TRUE(target->select(L"//item").empty());
}

TEST(XmlDocument, AppendAndReplaceCopies) {
    auto target = load("<psd><model id=\"A\"/><model id=\"B\"/></psd>");
    auto source = load("<src><item name=\"one\"/><item name=\"two\"/></src>");
    ASSERT_TRUE(target && source);
    ASSERT_TRUE(target->appendCopies(L"/psd/model", L"/src/item", *source));
    // Every target gets its own copy of every source, in source order, which makes four items over
    // the two models.
    EXPECT_EQ(names(target->select(L"/psd/model[@id='B']/item"), L"name"),
              (std::vector<std::wstring>{L"one", L"two"}));
    // Having no target counts as success here, unlike in merge, which answers false.
    EXPECT_TRUE(target->appendCopies(L"/psd/none", L"/src/item", *source));

    // The source stays untouched and independent of the copies.
    source.reset();
    EXPECT_EQ(target->select(L"//item").size(), 4u);

    auto repl = load("<r><model id=\"C\"/><model id=\"D\"/></r>");
    ASSERT_TRUE(repl);
    // Only the first source replaces a target; the second finds it gone.
    EXPECT_FALSE(target->replaceWithCopies(L"/psd/model[@id='A']", L"/r/model", *repl));
    // The false above does not mean that nothing happened: the first source had already taken the
    // place of A, and no step undoes that. C stands where A stood, ahead of B.
    EXPECT_EQ(names(target->select(L"/psd/model"), L"id"), (std::vector<std::wstring>{L"C", L"B"}));
    EXPECT_TRUE(target->replaceWithCopies(L"/psd/model[@id='B']", L"/r/model[@id='D']", *repl));
    EXPECT_EQ(names(target->select(L"/psd/model"), L"id"), (std::vector<std::wstring>{L"C", L"D"}));
}

TEST(XmlDocument, CursorCopies) {
    auto target = load("<psd><model id=\"A\"/></psd>");
    auto source = load("<item name=\"x\"><pickone name=\"p\"/></item>");
    ASSERT_TRUE(target && source);
    ASSERT_TRUE(target->firstChild());
    // Both cursors count: the node under the source's cursor, here its root, is copied with its
    // children below the node under the target's cursor.
    ASSERT_TRUE(target->appendCopy(*source));
    EXPECT_EQ(target->select(L"/psd/model/item/pickone").size(), 1u);

    auto other = load("<model id=\"Z\"/>");
    ASSERT_TRUE(other);
    ASSERT_TRUE(target->replaceWithCopy(*other));
    // The cursor still names the replaced node, which has left the tree.
    EXPECT_EQ(target->attribute(L"id").text(), L"A");
    // The node under the cursor has no place in the tree any more, so there is nothing left to
    // replace.
    EXPECT_FALSE(target->replaceWithCopy(*other));
    EXPECT_EQ(names(target->select(L"/psd/model"), L"id"), (std::vector<std::wstring>{L"Z"}));
    // The detached node keeps its children too. Its item is the one appended before the
    // replacement, and the walk starts from this node, not from the new model Z.
    EXPECT_EQ(childNames(*target), (std::vector<std::wstring>{L"item:x"}));
}

TEST(XmlDocument, LoadsFromAFileByItsWindowsPath) {
    platform::testing::writeFile(platform::rootDirectory() + "/docs/m.psd",
                                 "\xEF\xBB\xBF" + std::string(kModel));
    platform::testing::writeFile(platform::rootDirectory() + "/docs/bad.psd", "<psd>");
    XmlDocument doc;
    // The path differs in case from the file written above, so the load also depends on the
    // platform's mapping of drive C and on names that ignore case.
    ASSERT_TRUE(doc.loadFromFile(L"C:\\Docs\\M.psd"));
    EXPECT_EQ(doc.name(), L"psd");
    XmlDocument bad;
    EXPECT_FALSE(bad.loadFromFile(L"C:\\docs\\bad.psd"));
    XmlDocument missing;
    EXPECT_FALSE(missing.loadFromFile(L"C:\\docs\\none.psd"));
}

TEST(XmlDocument, FileLoadsGoThroughTheMachinesFileCalls) {
    platform::testing::writeFile(platform::rootDirectory() + "/docs/m.psd", kModel);
    // A failing read fails the load.
    platform::faults::Fault fault;
    fault.subject = L"m.psd";
    platform::faults::arm("ReadFile", fault);
    XmlDocument failed;
    EXPECT_FALSE(failed.loadFromFile(L"C:\\docs\\m.psd"));
    // An open that shares no access keeps the document from being read.
    HANDLE locked = CreateFileW(L"C:\\docs\\m.psd", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    XmlDocument shut;
    EXPECT_FALSE(shut.loadFromFile(L"C:\\docs\\m.psd"));
    // The handle has to be closed before the last load, which would otherwise be refused like the
    // one before it.
    CloseHandle(locked);
    XmlDocument doc;
    // Nothing disarms the fault, so this load succeeds only because the armed fault was spent on
    // the first one.
    EXPECT_TRUE(doc.loadFromFile(L"C:\\docs\\m.psd"));
    // The count also covers the two failed loads: a load has to close its file on the way out of
    // an error as well.
    EXPECT_EQ(platform::openHandleCount(), 0u);
}

TEST(XmlDocument, DocumentsOfSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<size_t> found(4, 0);
    for (size_t t = 0; t < found.size(); ++t) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own element of found, and the vector is not resized, so no lock is needed.
        threads.emplace_back([t, &found] {
            for (int i = 0; i < 50; ++i) {
                auto doc = XmlDocument::open(std::string(kModel));
                auto bad = XmlDocument::open(std::string("<psd><model>"));
                if (doc && !bad) {
                    // Fifty rounds with two items each give 100. A round in which the broken
                    // document loads, or the good one does not, adds nothing and shows up as a
                    // lower sum.
                    found[t] += doc->select(L"//item").size();
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (size_t n : found) {
        EXPECT_EQ(n, 100u);
    }
}

TEST(XmlDocument, TextCrossesAsWideStrings) {
    auto doc = load("<r><m n=\"\xC3\xA9\xF0\x9F\x98\x80\"/><m n=\"x\"/></r>");
    ASSERT_TRUE(doc);
    // The bytes C3 A9 stand for U+00E9 and the next four for U+1F600. The second is kept in one
    // wide character, so the comparison needs a wchar_t that can hold a whole code point.
    const std::wstring name = L"\u00e9" + std::wstring(1, static_cast<wchar_t>(0x1F600));
    std::vector<XmlNode> found = doc->select(L"/r/m[@n=" + xpathLiteral(name) + L"]");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].attribute(L"n").text(), name);
    ASSERT_TRUE(doc->firstChild());
    EXPECT_EQ(doc->attribute(L"n").text(), name);
}
