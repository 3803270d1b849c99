// The XML DOM stand-in: parsing (and what it refuses), XPath selections with selection
// namespaces, attribute maps with namespace declarations, edits that keep held pointers
// valid, saving; and the COM basics under it (texts, variants, apartments, creation).
#include <gtest/gtest.h>

#include <combaseapi.h>
#include <msxml6.h>

#include <string>

#include "platform/core/root.h"
#include "platform/testing/TempRoot.h"

namespace {

// A text the test owns for the length of one call.
class Text {
  public:
    // Used as a temporary in an argument list, the text lives until the whole call expression
    // ends. The copy stops at the first zero character, since only c_str is passed.
    explicit Text(const std::wstring& text) : text_(SysAllocString(text.c_str())) {}
    ~Text() { SysFreeString(text_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Lends the pointer without giving it up: a callee that wants to keep the text must copy it,
    // and nobody else may free it.
    operator BSTR() const { return text_; }

  private:
    BSTR text_;
};

// Takes over a text a call handed out: copies it by its stored length and frees it. Null, as left
// by a call that wrote nothing, becomes an empty string.
std::wstring take(BSTR text) {
    std::wstring copy = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return copy;
}

// The variant borrows the text and must not go through VariantClear, or the owning Text would free
// the same string a second time.
VARIANT textVariant(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

// Node kinds are passed to createNode as a VT_I4 variant.
VARIANT intVariant(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The tests count on this shape: two namespace declarations and one plain attribute on the root,
// and two features with one option each, of which only the second is named "two".
const wchar_t* kTicket =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    L"<psf:PrintTicket xmlns:psf=\"http://schemas.example/psf\" "
    L"xmlns:psk=\"http://schemas.example/psk\" version=\"1\">\n"
    L"  <psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>\n"
    L"  <psf:Feature name=\"psk:JobCopiesAllDocuments\"><psf:Option name=\"two\"/></psf:Feature>\n"
    L"</psf:PrintTicket>";

class DomDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Expecting S_OK rather than S_FALSE also shows that the thread was not initialised
        // already, for instance by an earlier test that missed its CoUninitialize.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&doc_)),
                  S_OK);
    }
    void TearDown() override {
        if (doc_) {
            // Node objects hold references to their document, so a node pointer a test forgot to
            // release shows up here as a count above zero. The document goes before COM is shut
            // down.
            EXPECT_EQ(doc_->Release(), 0u);
        }
        CoUninitialize();
    }
    bool loadXml(const std::wstring& xml) {
        // Starts as true, so a refusal is only seen if the call itself writes false.
        VARIANT_BOOL loaded = VARIANT_TRUE;
        doc_->loadXML(Text(xml), &loaded);
        return loaded == VARIANT_TRUE;
    }
    void useTicketNamespaces() {
        // One declaration is in single quotes and the other in double quotes, so both forms are
        // parsed. The prefixes in queries are looked up in this property.
        ASSERT_EQ(doc_->setProperty(Text(L"SelectionNamespaces"),
                                    textVariant(Text(L"xmlns:psf='http://schemas.example/psf' "
                                                     L"xmlns:psk=\"http://schemas.example/psk\""))),
                  S_OK);
    }
    // The marker keeps a failed or empty selection apart from a node whose text is empty.
    std::wstring textOf(const std::wstring& query) {
        IXMLDOMNode* node = nullptr;
        if (doc_->selectSingleNode(Text(query), &node) != S_OK)
            return L"<none>";
        BSTR text = nullptr;
        node->get_text(&text);
        node->Release();
        return take(text);
    }
    // Gives -1 for a query that is refused, which differs from 0 for a valid query that matches
    // nothing.
    LONG count(const std::wstring& query) {
        IXMLDOMNodeList* list = nullptr;
        if (doc_->selectNodes(Text(query), &list) != S_OK)
            return -1;
        LONG length = -1;
        list->get_length(&length);
        list->Release();
        return length;
    }
    // The result code is not looked at: a failed call leaves null, which take turns into an empty
    // string that the comparison then reports.
    std::wstring xml() {
        BSTR text = nullptr;
        doc_->get_xml(&text);
        return take(text);
    }

    // Holds one reference from SetUp to TearDown. A test that releases it early must set it to
    // null, or TearDown would release it again.
    IXMLDOMDocument2* doc_ = nullptr;
};

TEST_F(DomDocumentTest, SelectsWithTheSelectionNamespaces) {
    ASSERT_TRUE(loadXml(kTicket));
    useTicketNamespaces();
    EXPECT_EQ(count(L"/psf:PrintTicket/psf:Feature"), 2);
    EXPECT_EQ(count(L"//psf:Option[@name='two']"), 1);
    // XPath positions start at 1, so [2] is the second feature, and the text of the selected
    // attribute node is its value.
    EXPECT_EQ(textOf(L"/psf:PrintTicket/psf:Feature[2]/psf:Option/@name"), L"two");
    // An undeclared prefix or a broken expression selects nothing and says so.
    IXMLDOMNodeList* list = reinterpret_cast<IXMLDOMNodeList*>(1);
    // The pointer starts as a dummy that is not null, so the null check after it proves that the
    // failing call cleared it.
    EXPECT_EQ(doc_->selectNodes(Text(L"//psx:Feature"), &list), E_FAIL);
    EXPECT_EQ(list, nullptr);
    // The apostrophe ends the literal after "it", and the remaining s' is no valid XPath, so count
    // answers -1 rather than 0.
    EXPECT_EQ(count(L"//psf:Option[@name='it's']"), -1);
    IXMLDOMNode* node = reinterpret_cast<IXMLDOMNode*>(1);
    // A valid query without a match is S_FALSE, not E_FAIL, and it too must overwrite the dummy
    // with null.
    EXPECT_EQ(doc_->selectSingleNode(Text(L"//psf:Missing"), &node), S_FALSE);
    EXPECT_EQ(node, nullptr);
    // "/" is the document itself.
    ASSERT_EQ(doc_->selectSingleNode(Text(L"/"), &node), S_OK);
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    EXPECT_EQ(type, NODE_DOCUMENT);
    node->Release();
}

TEST_F(DomDocumentTest, SelectionNamespacesTextIsCheckedWhole) {
    // In turn: no value at all, a quote never closed, a name that is no declaration, a prefix that
    // starts with a digit, and a value without quotes.
    const wchar_t* bad[] = {L"xmlns:psf", L"xmlns:psf='x", L"psf='x'", L"xmlns:1a='x'",
                            L"xmlns:p=x"};
    for (const wchar_t* text : bad)
        EXPECT_EQ(doc_->setProperty(Text(L"SelectionNamespaces"), textVariant(Text(text))), E_FAIL)
            << "text: " << std::string(text, text + wcslen(text));
    // An empty text is a valid setting that simply declares no prefixes.
    EXPECT_EQ(doc_->setProperty(Text(L"SelectionNamespaces"), textVariant(Text(L""))), S_OK);
    EXPECT_EQ(doc_->setProperty(Text(L"SelectionLanguage"), textVariant(Text(L"XPath"))), S_OK);
    EXPECT_EQ(doc_->setProperty(Text(L"SelectionLanguage"), textVariant(Text(L"Other"))), E_FAIL);
    // An unknown property is E_INVALIDARG, while a known one with an unsupported value is E_FAIL,
    // as the line above shows.
    EXPECT_EQ(doc_->setProperty(Text(L"NoSuchProperty"), textVariant(Text(L"x"))), E_INVALIDARG);
}

TEST_F(DomDocumentTest, AttributesListNamespaceDeclarationsFirst) {
    ASSERT_TRUE(loadXml(kTicket));
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(doc_->get_documentElement(&root), S_OK);
    IXMLDOMNamedNodeMap* map = nullptr;
    ASSERT_EQ(root->get_attributes(&map), S_OK);
    LONG length = 0;
    map->get_length(&length);
    // Two declarations and the version attribute. libxml2 keeps declarations in a list apart from
    // an element's attributes, so the map has to join the two.
    ASSERT_EQ(length, 3);
    // A declaration reads as an attribute with the prefix xmlns and the declared prefix as its
    // base name. The plain attribute has an empty prefix.
    struct Expected {
        const wchar_t* name;
        const wchar_t* base;
        const wchar_t* prefix;
        const wchar_t* value;
    } expected[] = {{L"xmlns:psf", L"psf", L"xmlns", L"http://schemas.example/psf"},
                    {L"xmlns:psk", L"psk", L"xmlns", L"http://schemas.example/psk"},
                    {L"version", L"version", L"", L"1"}};
    for (LONG i = 0; i < length; ++i) {
        IXMLDOMNode* attribute = nullptr;
        ASSERT_EQ(map->get_item(i, &attribute), S_OK);
        BSTR name = nullptr, base = nullptr, prefix = nullptr, type = nullptr;
        attribute->get_nodeName(&name);
        attribute->get_baseName(&base);
        attribute->get_prefix(&prefix);
        attribute->get_nodeTypeString(&type);
        VARIANT value;
        attribute->get_nodeValue(&value);
        EXPECT_EQ(take(name), expected[i].name) << i;
        EXPECT_EQ(take(base), expected[i].base) << i;
        EXPECT_EQ(take(prefix), expected[i].prefix) << i;
        EXPECT_EQ(take(type), L"attribute") << i;
        // The type is asserted first because bstrVal may only be read when the variant holds a
        // string.
        ASSERT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(std::wstring(value.bstrVal), expected[i].value) << i;
        // This string was allocated for the caller, so here clearing the variant is right, unlike
        // for the borrowed ones textVariant makes.
        VariantClear(&value);
        attribute->Release();
    }
    IXMLDOMNode* past = reinterpret_cast<IXMLDOMNode*>(1);
    // With three items the valid indexes are 0 to 2, so 3 is the first one past the end and gives
    // S_FALSE with null.
    EXPECT_EQ(map->get_item(3, &past), S_FALSE);
    EXPECT_EQ(past, nullptr);
    map->Release();
    // An element has no value of its own.
    VARIANT value;
    EXPECT_EQ(root->get_nodeValue(&value), S_FALSE);
    EXPECT_EQ(value.vt, VT_NULL);
    root->Release();
}

TEST_F(DomDocumentTest, RefusesDocumentTypesAndNeverExpandsEntities) {
    // The first text nests entities so that each repeats the one before and the content would
    // multiply on expansion. The next two point at an outside DTD and a local file. The rest are
    // an undeclared entity, tags that do not match, an empty text and one with no markup.
    const wchar_t* hostile[] = {
        L"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\">"
        L"<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\"><!ENTITY z \"&y;&y;&y;&y;&y;&y;\">]>"
        L"<a>&z;&z;&z;</a>",
        L"<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a/>",
        L"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
        L"<a>&undeclared;</a>",
        L"<a><b></a>",
        L"",
        L"plain text",
    };
    // A known document is loaded first, so each refusal can be checked for having left it in
    // place.
    ASSERT_TRUE(loadXml(L"<kept/>"));
    for (const wchar_t* xmlText : hostile) {
        EXPECT_FALSE(loadXml(xmlText)) << std::string(xmlText, xmlText + wcslen(xmlText));
        // A refused load leaves the document as it was.
        EXPECT_EQ(count(L"/kept"), 1);
    }
}

TEST_F(DomDocumentTest, BuildsADocumentWithNamespacesDeclaredOnce) {
    IXMLDOMNode* root = nullptr;
    ASSERT_EQ(doc_->createNode(intVariant(NODE_ELEMENT), Text(L"psf:PrintCapabilities"),
                               Text(L"http://schemas.example/psf"), &root),
              S_OK);
    ASSERT_EQ(doc_->appendChild(root, nullptr), S_OK);
    IXMLDOMNode* second = nullptr;
    ASSERT_EQ(doc_->createNode(intVariant(NODE_ELEMENT), Text(L"other"), Text(L""), &second), S_OK);
    // The document already has its root element, so a second one is refused. The refused node
    // stays detached and its pointer still has to be released below.
    EXPECT_EQ(doc_->appendChild(second, nullptr), E_FAIL) << "a second document element";
    IXMLDOMNode* feature = nullptr;
    // The feature is created with the namespace while still outside the tree, so only attaching it
    // below the root can let it share the root's declaration.
    ASSERT_EQ(doc_->createNode(intVariant(NODE_ELEMENT), Text(L"psf:Feature"),
                               Text(L"http://schemas.example/psf"), &feature),
              S_OK);
    IXMLDOMElement* element = nullptr;
    // QueryInterface adds a reference, so feature and element each need a Release of their own
    // although they stand for one node.
    ASSERT_EQ(feature->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)),
              S_OK);
    IXMLDOMNode* attributeNode = nullptr;
    ASSERT_EQ(
        doc_->createNode(intVariant(NODE_ATTRIBUTE), Text(L"name"), Text(L""), &attributeNode),
        S_OK);
    IXMLDOMAttribute* attribute = nullptr;
    attributeNode->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attribute));
    // The value is plain text: its psk prefix is declared nowhere in this document and that is no
    // error.
    attribute->put_value(textVariant(Text(L"psk:Duplex")));
    ASSERT_EQ(element->setAttributeNode(attribute, nullptr), S_OK);
    ASSERT_EQ(root->appendChild(feature, nullptr), S_OK);
    // The namespace is declared on the root alone. There is no XML declaration because none was
    // appended, and the text ends in a carriage return and line feed.
    EXPECT_EQ(xml(),
              L"<psf:PrintCapabilities xmlns:psf=\"http://schemas.example/psf\">"
              L"<psf:Feature name=\"psk:Duplex\"/></psf:PrintCapabilities>\r\n");
    // A node cannot go below itself.
    EXPECT_EQ(feature->appendChild(root, nullptr), E_FAIL);
    // The cast gives the different interface types one common type for the list. Each of the six
    // pointers holds a reference, and TearDown's count only reaches zero when all are released.
    for (IUnknown* object :
         {static_cast<IUnknown*>(root), static_cast<IUnknown*>(second),
          static_cast<IUnknown*>(feature), static_cast<IUnknown*>(element),
          static_cast<IUnknown*>(attributeNode), static_cast<IUnknown*>(attribute)})
        object->Release();
}

// An "xmlns:prefix" attribute hung on an element declares its namespace there; names below
// then use the declaration instead of one of their own.
TEST_F(DomDocumentTest, DeclaresNamespacesThroughXmlnsAttributes) {
    ASSERT_TRUE(loadXml(L"<psf:T xmlns:psf=\"urn:psf\"><psf:V/></psf:T>"));
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(doc_->get_documentElement(&root), S_OK);
    // A new attribute of the name, namespace and value hung on the element.
    auto hang = [&](IXMLDOMElement* element, const wchar_t* name, const wchar_t* uri,
                    const wchar_t* value) {
        IXMLDOMNode* made = nullptr;
        HRESULT result = doc_->createNode(intVariant(NODE_ATTRIBUTE), Text(name), Text(uri), &made);
        // The answer comes from whichever step refuses first, creating the attribute or attaching
        // it, so the table below does not tell the two apart.
        if (result != S_OK)
            return result;
        IXMLDOMAttribute* attribute = nullptr;
        made->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attribute));
        // The value is set before attaching, because attaching is when the declaration takes
        // effect for the namespace that value names.
        attribute->put_value(textVariant(Text(value)));
        result = element->setAttributeNode(attribute, nullptr);
        attribute->Release();
        made->Release();
        return result;
    };
    // The rows run in order on the same element and build on each other: the repeated xmlns:psk
    // and its clash with urn:other both need the first row to have declared it.
    struct Case {
        const wchar_t* name;
        const wchar_t* uri;
        const wchar_t* value;
        HRESULT result;
    } cases[] = {
        {L"xmlns:psk", L"http://www.w3.org/2000/xmlns/", L"urn:psk", S_OK},
        {L"xmlns:xsi", L"", L"urn:xsi", S_OK},
        {L"xmlns:psk", L"", L"urn:psk", S_OK},      // declared already: kept once
        {L"xmlns:psf", L"", L"urn:psf", S_OK},      // the element's own
        {L"xmlns:psf", L"", L"urn:other", E_FAIL},  // would rename the element
        {L"xmlns:psk", L"", L"urn:other", E_FAIL},  // would rename what uses it
        {L"xmlns", L"", L"urn:default", E_FAIL},    // would move unprefixed names
        {L"xmlns:q", L"", L"", E_FAIL},             // a prefix needs a namespace
        {L"xmlns:q", L"urn:not-xmlns", L"urn:q", E_FAIL},
        {L"xmlns:xmlns", L"", L"urn:q", E_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hang(root, c.name, c.uri, c.value), c.result) << c.name << " " << c.value;
    IXMLDOMNode* element = nullptr;
    EXPECT_EQ(
        doc_->createNode(intVariant(NODE_ELEMENT), Text(L"xmlns:q"), Text(L"urn:q"), &element),
        E_FAIL);

    // A qualified attribute below takes the declaration in scope.
    IXMLDOMNode* child = nullptr;
    // Wildcards need no prefix, so this finds psf:V without setting the selection namespaces.
    ASSERT_EQ(doc_->selectSingleNode(Text(L"/*/*"), &child), S_OK);
    IXMLDOMElement* childElement = nullptr;
    child->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&childElement));
    // The second row of the table declared urn:xsi on the root, so this attribute needs no
    // declaration on the child.
    EXPECT_EQ(hang(childElement, L"xsi:type", L"urn:xsi", L"psk:Integer"), S_OK);
    // The root carries just three declarations after ten attempts: the repeated ones added nothing
    // and the refused ones left no trace.
    EXPECT_EQ(xml(),
              L"<psf:T xmlns:psf=\"urn:psf\" xmlns:psk=\"urn:psk\" xmlns:xsi=\"urn:xsi\">"
              L"<psf:V xsi:type=\"psk:Integer\"/></psf:T>\r\n");
    for (IUnknown* object : {static_cast<IUnknown*>(root), static_cast<IUnknown*>(child),
                             static_cast<IUnknown*>(childElement)})
        object->Release();
}

TEST_F(DomDocumentTest, EditsKeepHeldNodesValid) {
    ASSERT_TRUE(loadXml(L"<a><b x=\"1\"><c>old</c></b><d/></a>"));
    IXMLDOMNode* c = nullptr;
    ASSERT_EQ(doc_->selectSingleNode(Text(L"//c"), &c), S_OK);
    IXMLDOMNode* b = nullptr;
    ASSERT_EQ(doc_->selectSingleNode(Text(L"/a/b"), &b), S_OK);
    // Replaces the element c below b with a text node while the test still holds a pointer to c.
    // The attribute x is no child and stays.
    ASSERT_EQ(b->put_text(Text(L"new")), S_OK);
    EXPECT_EQ(xml(), L"<a><b x=\"1\">new</b><d/></a>\r\n");
    // The replaced child still answers.
    BSTR name = nullptr;
    EXPECT_EQ(c->get_nodeName(&name), S_OK);
    EXPECT_EQ(take(name), L"c");

    // An attribute of the same name is replaced, the old one handed back.
    IXMLDOMElement* element = nullptr;
    b->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element));
    IXMLDOMNode* made = nullptr;
    doc_->createNode(intVariant(NODE_ATTRIBUTE), Text(L"x"), Text(L""), &made);
    IXMLDOMAttribute* attribute = nullptr;
    made->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attribute));
    attribute->put_value(textVariant(Text(L"2")));
    IXMLDOMAttribute* replaced = nullptr;
    ASSERT_EQ(element->setAttributeNode(attribute, &replaced), S_OK);
    ASSERT_NE(replaced, nullptr);
    BSTR old = nullptr;
    replaced->get_text(&old);
    EXPECT_EQ(take(old), L"1");
    // The attribute now belongs to the element, and an attribute with an owner cannot be attached
    // again, even to that same element.
    EXPECT_EQ(element->setAttributeNode(attribute, nullptr), E_FAIL) << "already owned";

    IXMLDOMNodeList* list = nullptr;
    ASSERT_EQ(doc_->selectNodes(Text(L"/a/*"), &list), S_OK);
    IXMLDOMSelection* selection = nullptr;
    // The list object also answers the selection interface, which adds removeAll to the reading
    // methods.
    ASSERT_EQ(list->QueryInterface(IID_IXMLDOMSelection, reinterpret_cast<void**>(&selection)),
              S_OK);
    // Takes both selected nodes, b and d, out of the tree. They are detached rather than freed, so
    // b can still be asked for its name below.
    EXPECT_EQ(selection->removeAll(), S_OK);
    EXPECT_EQ(xml(), L"<a/>\r\n");
    EXPECT_EQ(b->get_nodeName(&name), S_OK);
    EXPECT_EQ(take(name), L"b");
    for (IUnknown* object : {static_cast<IUnknown*>(c), static_cast<IUnknown*>(b),
                             static_cast<IUnknown*>(element), static_cast<IUnknown*>(made),
                             static_cast<IUnknown*>(attribute), static_cast<IUnknown*>(replaced),
                             static_cast<IUnknown*>(list), static_cast<IUnknown*>(selection)})
        object->Release();
}

TEST_F(DomDocumentTest, NodesOutliveTheCallersDocumentReference) {
    ASSERT_TRUE(loadXml(L"<a><b>text</b></a>"));
    IXMLDOMNode* b = nullptr;
    ASSERT_EQ(doc_->selectSingleNode(Text(L"/a/b"), &b), S_OK);
    // The one reference left is the node object's own on its document, which keeps the tree alive
    // for the calls below.
    EXPECT_EQ(doc_->Release(), 1u);
    // Tells TearDown that there is nothing left for it to release.
    doc_ = nullptr;
    BSTR text = nullptr;
    EXPECT_EQ(b->get_text(&text), S_OK);
    EXPECT_EQ(take(text), L"text");
    // Releasing the last node object also gives up the last reference to the document.
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(DomDocumentTest, SavesAndLoadsThroughThePlatformsFiles) {
    // Stands for drive C: while the test runs: what is saved as C:\ticket.xml is read back from
    // the host path of ticket.xml.
    platform::testing::TempRoot root;
    IXMLDOMProcessingInstruction* declaration = nullptr;
    // The XML declaration is made as an instruction named xml, and it is appended before the root
    // so that it comes first in the file.
    ASSERT_EQ(doc_->createProcessingInstruction(
                  Text(L"xml"), Text(L"version=\"1.0\" encoding=\"UTF-8\""), &declaration),
              S_OK);
    ASSERT_EQ(doc_->appendChild(declaration, nullptr), S_OK);
    declaration->Release();
    IXMLDOMNode* element = nullptr;
    doc_->createNode(intVariant(NODE_ELEMENT), Text(L"r"), Text(L""), &element);
    doc_->appendChild(element, nullptr);
    element->put_text(Text(L"\u00e9t\u00e9"));
    element->Release();
    ASSERT_EQ(doc_->save(textVariant(Text(L"C:\\ticket.xml"))), S_OK);
    // The file is UTF-8, so the one character U+00E9 becomes the two bytes C3 A9. Lines end in a
    // bare line feed here, unlike the text from get_xml.
    EXPECT_EQ(platform::testing::readFile(root.hostPath("ticket.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\xC3\xA9t\xC3\xA9</r>\n");
    EXPECT_EQ(doc_->save(textVariant(Text(L""))), E_INVALIDARG);

    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(doc_->load(textVariant(Text(L"C:\\ticket.xml")), &loaded), S_OK);
    EXPECT_EQ(textOf(L"/r"), L"\u00e9t\u00e9");
    // A missing file counts as a load that did not succeed, S_FALSE with the flag false, rather
    // than as a failing call.
    EXPECT_EQ(doc_->load(textVariant(Text(L"C:\\missing.xml")), &loaded), S_FALSE);
    EXPECT_EQ(loaded, VARIANT_FALSE);
}

// These tests do without the fixture, whose SetUp would already have initialised COM and created a
// document.
TEST(ComBasicsTest, TextsCarryTheirLength) {
    BSTR text = SysAllocString(L"ab\u00e9");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    UINT bytes = 0;
    // A BSTR points at its first character, and the length sits just before it, counted in bytes:
    // three characters give 3 * sizeof(WCHAR), not 3.
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(UINT), sizeof bytes);
    EXPECT_EQ(bytes, 3 * sizeof(WCHAR));
    // The closing zero is there for code that expects one but is not part of the stored length.
    EXPECT_EQ(text[3], L'\0');
    SysFreeString(text);
    // Null stands for an empty text: copying it gives null, its length is 0 and freeing it does
    // nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"x");
    // Clearing frees the string and resets the type, so a second clear would find nothing to free.
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(ComBasicsTest, ApartmentsCountTheirUsesAndGateCreation) {
    void* object = reinterpret_cast<void*>(1);
    // Creation is refused before COM is initialised on the thread, and the dummy pointer must
    // still be overwritten with null.
    EXPECT_EQ(
        CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, &object),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // A repeated call with the same model answers S_FALSE but still counts as a use. The refused
    // change of model below it does not, so two CoUninitialize calls balance this test.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // An interface id serves as a class id that no class is registered under.
    EXPECT_EQ(CoCreateInstance(IID_IXMLDOMNode, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    IUnknown* outer = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&outer)),
              S_OK);
    // A non-null outer object asks for aggregation, which the class refuses even though IUnknown
    // is the interface COM requires for it.
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, outer, CLSCTX_ALL, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    // The class is found here, but a document is not an element, so the refusal comes from the
    // interface and not from the class.
    EXPECT_EQ(
        CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMElement, &object),
        E_NOINTERFACE);
    outer->Release();
    CoUninitialize();
    CoUninitialize();
    // The second CoUninitialize dropped the last use, so creation is refused again as it was at
    // the start.
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
}

}  // namespace
