// The XML document helpers of the PrintTicket provider: the namespace map, the queries over
// selections, the edits, node records and the request's handlers.
#include <gtest/gtest.h>

#include <combaseapi.h>
#include <msxml6.h>
#include <oleauto.h>

#include <string>
#include <thread>
#include <vector>

#include "driver/ui/mono/ddi/interface/BstrText.h"
#include "driver/ui/mono/ddi/interface/TicketHandler.h"
#include "driver/ui/mono/ddi/interface/TicketRequest.h"

namespace interface_test {
namespace {

// The ticket text below spells out both URIs again, so a change here must be made there too.
const char* kPsf = "http://schemas.example/psf";
const char* kPsk = "http://schemas.example/psk";

// The first option has a nested value and the second has no content, which lets the tests tell
// text gathered from descendants from no text at all. Feature order matters to the queries that
// return the last match.
const char* kTicket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.example/psf\" "
    "xmlns:psk=\"http://schemas.example/psk\" version=\"1\">\n"
    "  <psf:Feature name=\"psk:PageMediaSize\">\n"
    "    <psf:Option name=\"psk:ISOA4\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
    "<psf:Value>210000</psf:Value></psf:ScoredProperty></psf:Option>\n"
    "  </psf:Feature>\n"
    "  <psf:Feature name=\"psk:PageOrientation\">\n"
    "    <psf:Option name=\"psk:Landscape\"/>\n"
    "  </psf:Feature>\n"
    "</psf:PrintTicket>\n";

// The handler works on the same document object that ticket_ points to, not on a copy. Tests can
// therefore edit through the handler and look at the result through ticket_.
class TicketHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&ticket_)),
                  S_OK);
        BstrText xml(kTicket);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        ASSERT_EQ(ticket_->loadXML(xml.get(), &loaded), S_OK);
        ASSERT_TRUE(handler_.attach(ticket_));
        // XPath prefixes are resolved from the document's selection namespaces, not from the
        // declarations in its text. Without this call an expression such as //psf:Option would not
        // resolve.
        ASSERT_TRUE(handler_.setSelectionNamespaces(std::string("xmlns:psf='") + kPsf +
                                                    "' xmlns:psk='" + kPsk + "'"));
    }
    void TearDown() override {
        ticket_->Release();
        CoUninitialize();
    }
    std::string xml(IXMLDOMDocument2* document) {
        BSTR text = nullptr;
        document->get_xml(&text);
        return takeNarrow(text);
    }

    IXMLDOMDocument2* ticket_ = nullptr;
    TicketHandler handler_;
};

// The map works in both directions and answers an empty string for anything the document element
// does not declare, such as "xsi" here.
TEST_F(TicketHandlerTest, NamespaceMapComesFromTheDocumentElement) {
    EXPECT_EQ(handler_.prefixOf(kPsf), "psf");
    EXPECT_EQ(handler_.prefixOf(kPsk), "psk");
    EXPECT_EQ(handler_.uriOf("psf"), kPsf);
    EXPECT_EQ(handler_.uriOf("psk"), kPsk);
    EXPECT_EQ(handler_.uriOf("xsi"), "");
    EXPECT_EQ(handler_.prefixOf("http://schemas.example/other"), "");
    EXPECT_EQ(handler_.prefixOf(""), "");
    // Attaching changed the caller's document for good.
    VARIANT_BOOL preserve = VARIANT_FALSE;
    ticket_->get_preserveWhiteSpace(&preserve);
    EXPECT_EQ(preserve, VARIANT_TRUE);
}

TEST_F(TicketHandlerTest, QueriesWalkTheSelectionInDocumentOrder) {
    // The expression selects two name attributes, psk:ISOA4 and then psk:Landscape, and the last
    // one in document order wins. The second argument names the field of the node record to
    // return.
    EXPECT_EQ(handler_.lastValueOf("//psf:Option/@name", "text"), "psk:Landscape");
    EXPECT_EQ(handler_.lastValueOf("//psf:Feature[@name='psk:PageMediaSize']//psf:Value", "text"),
              "210000");
    EXPECT_EQ(handler_.lastValueOf("//psf:Feature[@name='psk:Missing']", "text"), "");
    // An unknown record key and an empty selection both give an empty string. Callers who must
    // know whether something was selected use hasRecordKey.
    EXPECT_EQ(handler_.lastValueOf("//psf:Option", "no_such_key"), "");
    EXPECT_TRUE(handler_.hasRecordKey("//psf:Feature[@name='psk:PageOrientation']", "text"));
    EXPECT_FALSE(handler_.hasRecordKey("//psf:Feature[@name='psk:Duplex']", "text"));
    EXPECT_EQ(handler_.attributeValues("/psf:PrintTicket/psf:Feature", "name", "nodevalue"),
              (std::vector<std::string>{"psk:PageMediaSize", "psk:PageOrientation"}));
    // The selected element has no such attribute, so it adds nothing to the list, not even an
    // empty entry.
    EXPECT_TRUE(handler_.attributeValues("//psf:Value", "name", "nodevalue").empty());
}

// Names go into expressions as they are: an apostrophe breaks the expression, which then
// selects nothing.
TEST_F(TicketHandlerTest, BrokenExpressionsSelectNothing) {
    // In order: an apostrophe that ends the quoted name early, an unclosed predicate, a prefix
    // missing from the selection namespaces, and an empty expression. Queries answer as if nothing
    // matched, and the edits report false.
    const char* broken[] = {"//psf:Feature[@name='it's']", "//psf:Feature[", "//xx:Feature", ""};
    for (const char* xpath : broken) {
        EXPECT_EQ(handler_.lastValueOf(xpath, "text"), "") << xpath;
        EXPECT_FALSE(handler_.hasRecordKey(xpath, "text")) << xpath;
        EXPECT_TRUE(handler_.attributeValues(xpath, "name", "nodevalue").empty()) << xpath;
        EXPECT_FALSE(handler_.document().setText(xpath, "x")) << xpath;
        EXPECT_FALSE(handler_.document().setAttribute(xpath, "a", "b", "")) << xpath;
    }
}

TEST_F(TicketHandlerTest, NodeRecordsDescribeElementsAndAttributes) {
    DomDocument& document = handler_.document();
    ComRef<IXMLDOMNode> option = document.selectSingleNode("//psf:Option[@name='psk:ISOA4']");
    NodeRecord record = NodeCursor::makeRecord(option.get());
    // An element's text gathers that of its descendants, so the option shows the 210000 that sits
    // two levels below it. Its node value stays empty, because in the DOM elements have none.
    EXPECT_EQ(record, (NodeRecord{{"node_name", "psf:Option"},
                                  {"base_name", "Option"},
                                  {"namespace", kPsf},
                                  {"prefix", "psf"},
                                  {"nodetype", "element"},
                                  {"text", "210000"},
                                  {"nodevalue", ""},
                                  {"has_child", "true"}}));
    ComRef<IXMLDOMNode> name = document.selectSingleNode("//psf:Option[@name='psk:ISOA4']/@name");
    record = NodeCursor::makeRecord(name.get());
    EXPECT_EQ(record["nodetype"], "attribute");
    EXPECT_EQ(record["nodevalue"], "psk:ISOA4");
    // An attribute without a prefix belongs to no namespace. It does not inherit the one of its
    // element.
    EXPECT_EQ(record["namespace"], "");
    EXPECT_TRUE(NodeCursor::makeRecord(nullptr).empty());
}

TEST_F(TicketHandlerTest, EditsChangeTheCallersTicket) {
    DomDocument& document = handler_.document();
    // Setting an element's text replaces all its children. The psk:ISOA4 option and its value
    // vanish with them, which is why the later query over //psf:Option finds a single name.
    EXPECT_TRUE(document.setText("//psf:Feature[@name='psk:PageMediaSize']", "plain"));
    EXPECT_EQ(handler_.lastValueOf("//psf:Feature[@name='psk:PageMediaSize']", "text"), "plain");
    EXPECT_FALSE(handler_.hasRecordKey("//psf:Value", "text")) << "the children were replaced";

    EXPECT_TRUE(
        document.setAttribute("//psf:Option[@name='psk:Landscape']", "name", "psk:Portrait", ""));
    EXPECT_EQ(handler_.attributeValues("//psf:Option", "name", "nodevalue"),
              std::vector<std::string>{"psk:Portrait"});

    std::string before = xml(ticket_);
    // Removing nothing counts as success, so a caller can drop a feature without first asking
    // whether it is there.
    EXPECT_TRUE(document.removeAll("//psf:Feature[@name='psk:Duplex']"));
    EXPECT_EQ(xml(ticket_), before) << "nothing selected, nothing changed";
    EXPECT_TRUE(document.removeAll("//psf:Feature[@name='psk:PageOrientation']"));
    // The other option went with setText above, so removing this feature leaves the ticket without
    // options.
    EXPECT_FALSE(handler_.hasRecordKey("//psf:Option", "text"));
    EXPECT_FALSE(document.save(""));
}

TEST_F(TicketHandlerTest, NamespacedAttributeIsDeclaredWhereItIsSet) {
    DomDocument& document = handler_.document();
    const std::string xsi = "http://www.w3.org/2001/XMLSchema-instance";
    // The ticket's root does not declare xsi, so the declaration has to appear with the attribute.
    // It lands on the psf:Value element itself, as the serialised text below shows.
    ASSERT_TRUE(document.setAttribute("//psf:Value", "xsi:type", "xsd:integer", xsi));
    ComRef<IXMLDOMNode> value = document.selectSingleNode("//psf:Value");
    BSTR text = nullptr;
    value->get_xml(&text);
    EXPECT_EQ(takeNarrow(text),
              "<psf:Value xmlns:xsi=\"" + xsi + "\" xsi:type=\"xsd:integer\">210000</psf:Value>");
    // The selection namespaces cover just psf and psk, so @xsi:type would not resolve here.
    // Matching on the local name avoids the prefix.
    ComRef<IXMLDOMNode> type = document.selectSingleNode("//psf:Value/@*[local-name()='type']");
    NodeRecord record = NodeCursor::makeRecord(type.get());
    EXPECT_EQ(record["namespace"], xsi);
    EXPECT_EQ(record["prefix"], "xsi");
}

// A thread in another apartment still gets its document; the holder leaves that apartment's
// initialisation alone.
TEST(DomDocumentApartmentTest, CreatesInAThreadOfAnotherApartment) {
    bool created = false;
    HRESULT again = E_FAIL;
    // COM initialisation belongs to a thread, so a multithreaded apartment has to be tried on a
    // thread of its own.
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The inner scope destroys the holder before the apartment is checked. Any
            // initialisation it had wrongly undone would already be gone by then.
            DomDocument document;
            created = document.create() && document.appendElement("/", "root", "");
            EXPECT_FALSE(document.create()) << "one document per holder";
        }
        // S_FALSE means COM was already initialised on this thread with the same model; S_OK would
        // mean the holder had ended it. This call counts as well, so two CoUninitialize calls
        // follow to balance both.
        again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
        CoUninitialize();
    });
    // The join must come before the checks, since the worker writes both variables.
    worker.join();
    EXPECT_TRUE(created);
    EXPECT_EQ(again, S_FALSE) << "the thread's own initialisation is still there";
}

// The layer takes and returns narrow text in the ANSI code page, while the DOM stores UTF-16. Byte
// E9 becomes U+00E9 going in and returns as the same byte. Reading the node directly shows that
// the stored character is right, which a round trip alone would not prove.
TEST_F(TicketHandlerTest, AnsiTextsCrossTheLayer) {
    DomDocument& document = handler_.document();
    const std::string accented = "Caf\xE9";  // code page 1252
    ASSERT_TRUE(document.setText("//psf:Value", accented));
    EXPECT_EQ(handler_.lastValueOf("//psf:Value", "text"), accented);
    ComRef<IXMLDOMNode> value = document.selectSingleNode("//psf:Value");
    BSTR wide = nullptr;
    value->get_text(&wide);
    EXPECT_EQ(std::wstring(wide), L"Caf\u00e9");
    SysFreeString(wide);
}

TEST(TicketRequestTest, HandlersAreMadeOnDemandForTheirKinds) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IXMLDOMDocument2* ticket = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&ticket)),
              S_OK);
    {
        // Each request kind offers its own handlers: a conversion has one for the ticket but none
        // for capabilities, and a validation has none for capabilities either. Asking again
        // returns the same object. The requests hold references to the ticket, so this scope must
        // close before the final Release can return 0.
        TicketRequest conversion(TicketRequest::kConversion, ticket);
        TicketHandler* handler = conversion.getTicketHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(conversion.getTicketHandler(), handler);
        EXPECT_EQ(handler->document().get(), ticket);
        EXPECT_EQ(conversion.getCapabilitiesHandler(), nullptr);
        TicketRequest validation(TicketRequest::kValidation, ticket);
        EXPECT_EQ(validation.getCapabilitiesHandler(), nullptr);
        // With no ticket there is no ticket handler, but the capabilities handler still comes with
        // a new, empty document of its own.
        TicketRequest capabilities(TicketRequest::kCapabilities, nullptr);
        EXPECT_EQ(capabilities.getTicketHandler(), nullptr);
        TicketHandler* made = capabilities.getCapabilitiesHandler();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(capabilities.getCapabilitiesHandler(), made);
        DomDocument& document = made->document();
        EXPECT_TRUE(document.appendElement("/", "psf:PrintCapabilities", kPsf));
        EXPECT_FALSE(document.appendElement("/", "psf:PrintCapabilities", kPsf))
            << "one document element";
        // Appending at "/" needed no prefix, but the paths below name psf:PrintCapabilities and
        // resolve only after this call.
        ASSERT_TRUE(made->setSelectionNamespaces(std::string("xmlns:psf='") + kPsf + "'"));
        EXPECT_EQ(made->prefixOf(kPsf), "psf");
        EXPECT_TRUE(document.appendElementWithAttribute("/psf:PrintCapabilities", "psf:Feature",
                                                        "name", "psk:PageMediaSize", kPsf));
        // An append needs an existing parent. A path that selects nothing fails and does not
        // create the missing element.
        EXPECT_FALSE(document.appendElement("/psf:Missing", "psf:Feature", kPsf));
        ComRef<IXMLDOMNode> attribute = document.selectSingleNode("//psf:Feature/@name");
        NodeRecord record = NodeCursor::makeRecord(attribute.get());
        EXPECT_EQ(record["namespace"], "") << "the attribute has no namespace";
        EXPECT_EQ(record["prefix"], "");
        EXPECT_EQ(record["nodevalue"], "psk:PageMediaSize");
        EXPECT_TRUE(made->addXmlDeclaration("version=\"1.0\""));
    }
    // The requests gave back their references to the caller's ticket.
    EXPECT_EQ(ticket->Release(), 0u);
    CoUninitialize();
}

}  // namespace
}  // namespace interface_test
