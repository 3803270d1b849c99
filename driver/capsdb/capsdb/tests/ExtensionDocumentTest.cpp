// Plug-in and extension documents merged into model and inner documents.
#include <gtest/gtest.h>

#include <string>

#include "driver/capsdb/capsdb/ExtensionDocument.h"
#include "driver/capsdb/capsdb/InnerPsdLoader.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

// Gives null when the text is not accepted as an extension document, so tests check the result
// before using it.
std::unique_ptr<ExtensionDocument> extension(const std::string& xml) {
    return ExtensionDocument::create(xml.data(), xml.size());
}

// Wraps the items in a first model and adds an empty second one, which reveals whether a merge
// reaches models that its path does not select.
std::unique_ptr<InnerPsdLoader> model(const std::string& items) {
    return InnerPsdLoader::create("<psd version='1.0'><model id='QIVS 4536'>" + items +
                                  "</model><model id='QIVS 4530'/></psd>");
}

// "name[attr=value,...]" of every element the path selects, joined by " ".
std::string shape(const InnerPsdLoader& doc, const std::wstring& xpath) {
    // A path that selects nothing gives an empty string. Attributes appear in the order
    // attributes() yields them, which the expected strings show as alphabetical, not as written:
    // name='staple' category='feature' comes out as "category=feature,name=staple".
    std::string out;
    for (const XmlNode& node : InnerPsdLoader::selectNodes(doc, xpath)) {
        if (!out.empty())
            out += " ";
        out += std::string(node.name().begin(), node.name().end());
        std::string attributes;
        for (const auto& a : node.attributes()) {
            if (!attributes.empty())
                attributes += ",";
            attributes += std::string(a.first.begin(), a.first.end()) + "=" +
                          std::string(a.second.begin(), a.second.end());
        }
        out += "[" + attributes + "]";
    }
    return out;
}

// Selects the items of the first model only; tests append a predicate or a child step to narrow
// it.
const std::wstring kItems = L"/psd/model[@id='QIVS 4536']/item";

}  // namespace

TEST(ExtensionDocument, AcceptsOnlyItsTwoRootsAtVersion10WithContent) {
    struct Case {
        const char* xml;
        bool accepted;
    };
    // Root names and the version are compared exactly, so a capital letter or a trailing blank is
    // refused. The root also needs at least one child element: text and comments do not count, yet
    // the element's name is not checked here, as <other/> shows. Malformed or empty text is
    // refused too.
    const Case cases[] = {
        {"<extensionpsd version='1.0'><merge/></extensionpsd>", true},
        {"<pluginpsd version='1.0'><merge txpath='/psd'/></pluginpsd>", true},
        {"<pluginpsd version='1.0'>text<!-- c --><other/></pluginpsd>", true},
        {"<pluginpsd version='1.1'><merge/></pluginpsd>", false},
        {"<extensionpsd version='1.0 '><merge/></extensionpsd>", false},
        {"<extensionpsd><merge/></extensionpsd>", false},
        {"<extensionpsd version='1.0'/>", false},
        {"<extensionpsd version='1.0'>only text<!-- and a comment --></extensionpsd>", false},
        {"<psd version='1.0'><model/></psd>", false},
        {"<ExtensionPsd version='1.0'><merge/></ExtensionPsd>", false},
        {"<extensionpsd version='1.0'><merge>", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extension(c.xml) != nullptr, c.accepted) << c.xml;
    }
}

TEST(ExtensionDocument, AnExistingTargetIsCompletedNotAppendedTo) {
    auto doc = model(
        "<item name='staple' category='feature'><pickone name='none'/></item>"
        "<item name='punch' category='feature'/>");
    // The path selects the existing staple item, so the merge's child is folded into it. The item
    // gains its priority, the "none" option is matched by name and gains default, and "topleft",
    // which has no counterpart, is added. A second staple item would mean the child had been
    // appended instead.
    auto ext = extension(
        "<extensionpsd version='1.0'>"
        "<merge txpath=\"/psd/model[@id='QIVS 4536']/item[@name='staple']\">"
        "<item name='staple' priority='40'><pickone name='none' default='yes'/>"
        "<pickone name='topleft'/></item>"
        "</merge></extensionpsd>");
    // Both are dereferenced below, so a document that failed to load has to stop the test here.
    ASSERT_TRUE(doc && ext);
    EXPECT_TRUE(ext->mergeInto(*doc));
    EXPECT_EQ(shape(*doc, kItems),
              "item[category=feature,name=staple,priority=40] item[category=feature,name=punch]");
    EXPECT_EQ(shape(*doc, kItems + L"[@name='staple']/pickone"),
              "pickone[default=yes,name=none] pickone[name=topleft]");
}

TEST(ExtensionDocument, ATargetThatMatchesNothingAppendsUnderItsParent) {
    auto doc = model("<item name='staple' category='feature'/>");
    // With no booklet item to complete, the path loses its last step and the item goes under what
    // remains, /psd/model[@id='QIVS 4536'].
    auto ext = extension(
        "<extensionpsd version='1.0'>"
        "<merge txpath=\"/psd/model[@id='QIVS 4536']/item[@name='booklet']\">"
        "<item name='booklet' category='feature'><pickone name='off'/></item></merge>"
        // No "/" in the path: nothing to append under, the child is dropped.
        "<merge txpath='item'><item name='lost'/></merge>"
        "<merge><item name='lost too'/></merge>"
        "</extensionpsd>");
    ASSERT_TRUE(doc && ext);
    // The merge reports success even though two of its three entries had nowhere to go.
    EXPECT_TRUE(ext->mergeInto(*doc));
    EXPECT_EQ(shape(*doc, kItems),
              "item[category=feature,name=staple] item[category=feature,name=booklet]");
    EXPECT_EQ(shape(*doc, kItems + L"[@name='booklet']/pickone"), "pickone[name=off]");
    EXPECT_EQ(shape(*doc, L"/psd/model[@id='QIVS 4530']/*"), "");
}

TEST(ExtensionDocument, SeveralTargetsAndMergesInDocumentOrder) {
    auto doc = model("<item name='inputtray'/>");
    // The first path matches no item, so its parent, /psd/model, selects both models and each
    // receives a watermark. The second child then finds that item and adds priority to it instead
    // of making another, and the second merge adds hidden. The result is one item per model with
    // all four attributes.
    auto ext = extension(
        "<pluginpsd version='1.0'>"
        // Every model gets the new item, appended once under each.
        "<merge txpath=\"/psd/model/item[@name='watermark']\">"
        "<item name='watermark' category='feature'/><item name='watermark' priority='5'/>"
        "</merge>"
        // The second merge sees what the first added.
        "<merge txpath=\"/psd/model/item[@name='watermark']\"><item name='watermark' "
        "hidden='no'/></merge>"
        "</pluginpsd>");
    ASSERT_TRUE(doc && ext);
    ext->mergeInto(*doc);
    EXPECT_EQ(shape(*doc, L"/psd/model/item[@name='watermark']"),
              "item[category=feature,hidden=no,name=watermark,priority=5] "
              "item[category=feature,hidden=no,name=watermark,priority=5]");
}

TEST(ExtensionDocument, MergesIntoTheInnerDocument) {
    // The inner document uses the same loader under another root. The merge path alone decides
    // where content lands: no finisher exists, so it is appended under /innerpsd, after the item
    // already there.
    auto inner = InnerPsdLoader::create(std::string("<innerpsd><item name='jobtype'/></innerpsd>"));
    auto ext = extension(
        "<extensionpsd version='1.0'><merge txpath=\"/innerpsd/item[@name='finisher']\">"
        "<item name='finisher'/></merge></extensionpsd>");
    ASSERT_TRUE(inner && ext);
    ext->mergeInto(*inner);
    EXPECT_EQ(shape(*inner, L"/innerpsd/item"), "item[name=jobtype] item[name=finisher]");
}
