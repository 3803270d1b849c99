// The query index answers exactly what libxml2's own evaluator answers for the paths it takes,
// and leaves every other path to it.
#include "driver/capsdb/capsdb/XmlQueryIndex.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/capsdb/capsdb/XmlDocument.h"

namespace {

// Every element carries a unique "k", so two parses of the text can be compared.
const char kDocument[] =
    "<!DOCTYPE psd [<!ENTITY co 'Velmo'>]>"
    "<psd version='1.2' k='0'>"
    "<model id='A' k='1'>"
    "<item name='paper' k='2'><constraint k='3'><condition expression='a == b' k='4'/>"
    "</constraint><pickone name='a4' k='5'><datavalue id='0' k='6'/><datavalue id='1' k='7'/>"
    "</pickone><pickone name='a3' k='8'><constraint k='9'/><constraint k='10'>"
    "<condition k='11'/></constraint></pickone><constraint k='12'/></item>"
    "<item name='dup' k='13'><pickone name='x' k='14'><datavalue k='15'/></pickone></item>"
    "<item name='dup' k='16'><pickone name='x' k='17'><datavalue k='18'/></pickone>"
    "<constraint k='19'/></item>"
    "<item k='20'><pickone name='' k='21'/></item>"
    "<item name='&co;' k='22'/><item name='x&co;' k='38'/><item name='Ve&co;' k='39'/>"
    "<item name=\"it's\" k='23'/>"
    "<item name='' k='24'/>"
    "<v:item xmlns:v='urn:v' name='paper' k='25'/>"
    "<item xmlns='urn:d' name='paper' k='26'/>"
    "<item xmlns:v='urn:v' v:name='paper' k='27'/>"
    "</model>"
    "<model id='B' k='28'><item name='paper' k='29'><pickone name='a4' k='30'>"
    "<group k='31'><datavalue k='32'/><pickone name='a4' k='33'><datavalue k='34'/></pickone>"
    "</group></pickone></item></model>"
    "<model id='A' k='35'><item name='paper' k='36'/></model>"
    "<!-- a comment --><model id=' A' k='37'/>"
    "</psd>";

// Gives the reference answer: the path is evaluated by libxml2 directly and each element found is
// reduced to its k, in the order of the node set. The keys allow a comparison with a second parse,
// whose nodes have other addresses.
std::vector<std::string> viaLibxml(xmlDocPtr doc, const std::string& xpath) {
    std::vector<std::string> keys;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
    // The result is null when the expression can't be evaluated, as with the unbound prefix in
    // /psd/model/v:item, and the node set may be null when nothing matched. Both become an empty
    // list.
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            if (node->type != XML_ELEMENT_NODE) {
                continue;
            }
            // xmlGetProp returns a new string that the caller has to free. An element without k is
            // listed as "?" so that it still counts in the comparison.
            xmlChar* k = xmlGetProp(node, BAD_CAST "k");
            keys.push_back(k ? reinterpret_cast<const char*>(k) : "?");
            xmlFree(k);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return keys;
}

// Goes through the public select, so the comparison covers the paths the index takes and also
// those that are left to libxml2.
std::vector<std::string> viaDocument(const XmlDocument& document, const std::wstring& xpath) {
    std::vector<std::string> keys;
    for (const XmlNode& node : document.select(xpath)) {
        keys.push_back(StringUtil::wideToUtf8(node.attribute(L"k").text()));
    }
    return keys;
}

}  // namespace

TEST(XmlQueryIndex, TakesOnlyTheReadersPathForms) {
    struct Case {
        const wchar_t* xpath;
        bool taken;
    };
    // The taken forms are absolute paths of plain names, with predicates that compare one
    // attribute with a quoted literal or give a whole number; blanks inside the brackets are
    // allowed. A double slash is taken between steps, but not at the start and not without a name
    // after it. Prefixes, wildcards, functions, unions, parent steps and names outside ASCII are
    // refused, and so are 1.0 and -1 as positions.
    const Case cases[] = {
        {L"/psd", true},
        {L"/psd/model[@id='A']/item[@name='paper']/pickone[@name='a4']/datavalue", true},
        {L"/psd/model[@id= 'A']/item", true},
        {L"/psd/model[ @id = \"A\" ]/item[2]", true},
        {L"/psd/model/item[@name='dup'][2]/constraint[1]", true},
        {L"/psd/model/item/pickone[@name= 'x']//datavalue", true},
        {L"/psd/model-x/item_y/z.w", true},
        {L"", false},
        {L"/", false},
        {L"psd/model", false},
        {L"//item", false},
        {L"/psd//", false},
        {L"/psd/*", false},
        {L"/psd/model/@id", false},
        {L"/psd/v:item", false},
        {L"/psd/model[last()]", false},
        {L"/psd/model[@id=concat('A', '')]", false},
        {L"/psd/model[@id='A' or @id='B']", false},
        {L"/psd/model[@id='A'", false},
        {L"/psd/model[@id='A]", false},
        {L"/psd/model[1.0]", false},
        {L"/psd/model[-1]", false},
        {L"/psd/model[@id!='A']", false},
        {L"/psd/1model", false},
        {L"/psd/mod\u00e8le", false},
        {L"/psd/model | /psd", false},
        {L"/psd/model/..", false},
    };
    for (const Case& c : cases) {
        // The steps are an output, fresh for each path. Only the answer is checked here; what the
        // steps mean is tested through select below.
        std::vector<XmlQueryIndex::Step> steps;
        EXPECT_EQ(XmlQueryIndex::parse(c.xpath, steps), c.taken) << StringUtil::wideToUtf8(c.xpath);
    }
}

TEST(XmlQueryIndex, SelectsWhatLibxmlSelects) {
    // Predicates apply from left to right, so their order matters. The first model's items begin
    // with paper, dup (k 13) and dup (k 16): [@name='dup'][2] picks k 16, the second among the
    // dups, while [2][@name='dup'] picks k 13, the second item, which happens to be a dup. Looking
    // for paper in the models with id A must give only k 2 and k 36, because a namespace on the
    // element or on its name attribute rules out k 25, 26 and 27. Position 0 and a position too
    // large for 64 bits select nothing.
    const wchar_t* queries[] = {
        L"/psd",
        L"/model",
        L"/psd/model",
        L"/psd/model[@id='A']",
        L"/psd/model[@id= 'A']/item",
        L"/psd/model[@id='A']/item[@name='paper']",
        L"/psd/model[@id='A']/item[@name='paper']/constraint",
        L"/psd/model[@id='A']/item[@name='paper']/constraint[1]/condition",
        L"/psd/model[@id='A']/item[@name='paper']/constraint[2]",
        L"/psd/model[@id='A']/item[@name='paper']/constraint[3]",
        L"/psd/model[@id='A']/item[@name='paper']/constraint[0]",
        L"/psd/model[@id='A']/item[@name='paper']/pickone[@name='a3']/constraint[2]/condition",
        L"/psd/model[@id='A']/item[@name='paper']/pickone[@name='a4']/datavalue",
        L"/psd/model[@id='A']/item[@name='dup']/pickone[@name='x']/datavalue",
        L"/psd/model[@id='A']/item[@name='dup']/constraint[1]",
        L"/psd/model[@id='A']/item[@name='dup'][2]",
        L"/psd/model[@id='A']/item[2][@name='dup']",
        L"/psd/model[@id='A']/item[@name='']",
        L"/psd/model[@id='A']/item[@name='Velmo']",
        L"/psd/model[@id='A']/item[@name='xVelmo']",
        L"/psd/model[@id='A']/item[@name='VeVelmo']",
        L"/psd/model[@id='A']/item[@name=\"it's\"]",
        L"/psd/model[@id='A']/item/pickone[@name='']",
        L"/psd/model[@id='A']/item[@name='missing']/pickone",
        L"/psd/model[@id='a']/item",
        L"/psd/model[@id=' A']",
        L"/psd/model[@id='B']/item[@name='paper']/pickone[@name= 'a4']//datavalue",
        L"/psd/model[@id='B']/item/pickone//pickone[@name='a4']",
        L"/psd/model//pickone[@name='a4']/datavalue",
        L"/psd//group//datavalue",
        L"/psd/model/item//datavalue[1]",
        L"/psd/model/item[@name='paper']",
        L"/psd/model/item[@name='paper']/pickone[@name='a4']",
        L"/psd/model[2]/item",
        L"/psd[1]/model[3]",
        L"/psd[2]",
        L"/psd[@version='1.2']/model[@id='B']",
        L"/psd[@version='1.0']/model",
        L"/psd/model[@id='A'][2]/item[1]",
        L"/psd/model[1][@id='A']/item[1]",
        L"/psd/model[3][@id='A']",
        L"/psd/model[99999999999999999999]",
        L"/psd/model/v:item",
        L"//item[@name='paper']",
    };
    // The size leaves out the terminating zero of the array, which is not part of the document.
    // The tree belongs to this test until xmlFreeDoc.
    xmlDocPtr reference = xmlReadMemory(kDocument, sizeof kDocument - 1, "", nullptr, 0);
    ASSERT_NE(reference, nullptr);
    std::unique_ptr<XmlDocument> document = XmlDocument::open(std::string(kDocument));
    ASSERT_TRUE(document);
    // Twice over: the second round is answered from what the first one kept.
    for (int round = 0; round < 2; ++round) {
        // All queries share one document, so an answer kept for one path could also disturb a
        // later one; the mix of overlapping paths would show it.
        for (const wchar_t* query : queries) {
            EXPECT_EQ(viaDocument(*document, query),
                      viaLibxml(reference, StringUtil::wideToUtf8(query)))
                << StringUtil::wideToUtf8(query) << " (round " << round << ")";
        }
    }
    xmlFreeDoc(reference);
}

// Nested elements of one name reached by "//" come back in document order, each once.
TEST(XmlQueryIndex, NestedContextsKeepDocumentOrder) {
    std::unique_ptr<XmlDocument> document = XmlDocument::open(std::string(
        "<r><g k='1'><g k='2'><i k='3'/><g k='4'><i k='5'/></g></g><i k='6'/></g><i k='7'/></r>"));
    ASSERT_TRUE(document);
    // The contexts are g 1, 2 and 4. Taking their children context by context would give 6, 3, 5,
    // so the result has to be put into document order. The last i is outside every g.
    EXPECT_EQ(viaDocument(*document, L"/r//g/i"), (std::vector<std::string>{"3", "5", "6"}));
    EXPECT_EQ(viaDocument(*document, L"/r/g//g"), (std::vector<std::string>{"2", "4"}));
    // Element 5 lies below both g 2 and g 4 and is reached twice, yet it may appear only once.
    EXPECT_EQ(viaDocument(*document, L"/r/g//g//i"), (std::vector<std::string>{"3", "5"}));
    // The position counts among the children of one parent, not over all descendants. Each of the
    // three i is the first in its own g, so all of them are selected.
    EXPECT_EQ(viaDocument(*document, L"/r/g//i[1]"), (std::vector<std::string>{"3", "5", "6"}));
}

// Whatever an edit adds or takes away is seen by the next query.
TEST(XmlQueryIndex, EditsAreSeenByLaterQueries) {
    std::unique_ptr<XmlDocument> target = XmlDocument::open(
        std::string("<psd><model id='A'><item name='paper'><pickone name='a4'/></item></model>"
                    "</psd>"));
    std::unique_ptr<XmlDocument> source = XmlDocument::open(
        std::string("<psd><model id='A'><item name='paper'><pickone name='a3'/></item>"
                    "<item name='tray'/></model></psd>"));
    ASSERT_TRUE(target && source);
    const std::wstring options = L"/psd/model[@id='A']/item[@name='paper']/pickone";
    // These two queries run before any edit on purpose: a found list and an empty one have both
    // been answered once, and neither may be repeated after the merge.
    ASSERT_EQ(target->select(options).size(), 1u);
    ASSERT_TRUE(target->select(L"/psd/model[@id='A']/item[@name='tray']").empty());

    EXPECT_TRUE(target->merge(L"/psd/model[@id='A']", L"/psd/model", *source, L"name"));
    // The two paper items are paired by name, so a3 joins a4 under the existing item instead of
    // bringing a second paper.
    EXPECT_EQ(target->select(options).size(), 2u);
    EXPECT_EQ(target->select(L"/psd/model[@id='A']/item[@name='tray']").size(), 1u);

    EXPECT_TRUE(target->appendCopies(L"/psd/model/item[@name='tray']",
                                     L"/psd/model/item[@name='tray']", *source));
    // The copy goes inside the tray it was selected for, which leaves an item within an item.
    EXPECT_EQ(target->select(L"/psd/model/item[@name='tray']/item").size(), 1u);

    EXPECT_TRUE(target->replaceWithCopies(L"/psd/model/item[@name='paper']",
                                          L"/psd/model/item[@name='tray']", *source));
    // With the paper item gone, its options must vanish from the answers too, although the same
    // path found two of them before.
    EXPECT_TRUE(target->select(options).empty());
    // The two are the replacement and the tray from the merge. The copy nested in the latter is no
    // child of the model and is not counted.
    EXPECT_EQ(target->select(L"/psd/model/item[@name='tray']").size(), 2u);

    // appendCopy works on the cursors, so both are set first: the target's on psd, the source's on
    // its model.
    target->moveToRoot();
    source->moveToRoot();
    ASSERT_TRUE(source->firstChild());
    EXPECT_TRUE(target->appendCopy(*source));
    EXPECT_EQ(target->select(L"/psd/model").size(), 2u);
    // The appended model brings its own paper item with a3 alone, since the source was only read
    // by the earlier edits.
    EXPECT_EQ(target->select(options).size(), 1u);
}
