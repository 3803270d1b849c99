// The sample package's printticket.lua through the provider on a printer of the sample
// driver: every mapped feature and option round trip, the capabilities document, conflicts
// corrected in place, n-up as print dialogs ask for it, documents a namespace-aware reader
// resolves, and hostile tickets and DEVMODEs.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <combaseapi.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/TicketHandler.h"
#include "driver/ui/mono/ddi/interface/tests/TicketMachine.h"

namespace interface_test {
namespace {

// One option of a mapped feature: its ticket keywords and the setting it stands for.
struct MappedOption {
    const char* feature;  // ticket keyword
    const char* option;   // ticket keyword
    const char* item;     // capability database item
    const char* value;
};

// Every mapped feature and option of the sample model with all its options installed (the
// punch unit with 2 and 3 holes). Media types named by the device ("+custom1" ...) are kept
// as plain paper by the database and are not mapped.
const MappedOption kMapped[] = {
    {"psk:PageMediaSize", "psk:ISOA3", "documentsize", "a3"},
    {"psk:PageMediaSize", "psk:ISOA4", "documentsize", "a4"},
    {"psk:PageMediaSize", "psk:ISOA5", "documentsize", "a5"},
    {"psk:PageMediaSize", "psk:JISB4", "documentsize", "b4jis"},
    {"psk:PageMediaSize", "psk:JISB5", "documentsize", "b5jis"},
    {"psk:PageMediaSize", "psk:NorthAmericaTabloid", "documentsize", "11x17"},
    {"psk:PageMediaSize", "psk:NorthAmericaLegal", "documentsize", "legal"},
    {"psk:PageMediaSize", "psk:NorthAmericaLetter", "documentsize", "letter"},
    {"psk:PageMediaSize", "psk:NorthAmericaExecutive", "documentsize", "executive"},
    {"psk:PageMediaSize", "psk:NorthAmericaStatement", "documentsize", "5.5x8.5"},
    {"psk:PageMediaSize", "vlm:v8.5x13", "documentsize", "8.5x13"},
    {"psk:PageMediaSize", "vlm:v12x18", "documentsize", "12x18"},
    {"psk:PageMediaSize", "psk:ISOSRA3", "documentsize", "sra3"},
    {"psk:PageMediaSize", "psk:NorthAmericaNumber10Envelope", "documentsize", "com10env"},
    {"psk:PageMediaSize", "psk:NorthAmericaMonarchEnvelope", "documentsize", "monarchenv"},
    {"psk:PageMediaSize", "psk:ISODLEnvelope", "documentsize", "dlenv"},
    {"psk:PageMediaSize", "psk:ISOC5Envelope", "documentsize", "c5env"},
    {"psk:PageMediaSize", "psk:ISOC6Envelope", "documentsize", "c6env"},
    {"psk:PageMediaSize", "psk:JapanHagakiPostcard", "documentsize", "postcard"},
    {"psk:PageMediaSize", "vlm:custompapersize", "documentsize", "custompapersize"},
    {"psk:PageMediaSize", "vlm:custompapersize1", "documentsize", "custompapersize1"},
    {"psk:PageMediaSize", "vlm:custompapersize2", "documentsize", "custompapersize2"},
    {"psk:PageMediaSize", "vlm:custompapersize3", "documentsize", "custompapersize3"},
    {"psk:PageOrientation", "psk:Portrait", "orientation", "portrait"},
    {"psk:PageOrientation", "psk:Landscape", "orientation", "landscape"},
    {"psk:PageMediaType", "psk:Plain", "standardpages_mediatype", "plain"},
    {"psk:PageMediaType", "vlm:recycled", "standardpages_mediatype", "recycled"},
    {"psk:PageMediaType", "vlm:thin", "standardpages_mediatype", "thin"},
    {"psk:PageMediaType", "vlm:thick", "standardpages_mediatype", "thick"},
    {"psk:PageMediaType", "vlm:thick2", "standardpages_mediatype", "thick2"},
    {"psk:PageMediaType", "vlm:thick3", "standardpages_mediatype", "thick3"},
    {"psk:PageMediaType", "psk:Bond", "standardpages_mediatype", "bond"},
    {"psk:PageMediaType", "psk:CardStock", "standardpages_mediatype", "cardstock"},
    {"psk:PageMediaType", "psk:Stationery", "standardpages_mediatype", "letterhead"},
    {"psk:PageMediaType", "vlm:preprinted", "standardpages_mediatype", "preprinted"},
    {"psk:PageMediaType", "psk:TabStockPreCut", "standardpages_mediatype", "prepunchedtab"},
    {"psk:PageMediaType", "vlm:color", "standardpages_mediatype", "color"},
    {"psk:PageMediaType", "psk:Label", "standardpages_mediatype", "labels"},
    {"psk:PageMediaType", "psk:Transparency", "standardpages_mediatype", "transparency"},
    {"psk:PageMediaType", "psk:EnvelopePlain", "standardpages_mediatype", "envelope"},
    {"psk:JobInputBin", "psk:AutoSelect", "standardpages_inputtray", "autotray"},
    {"psk:JobInputBin", "vlm:tray1", "standardpages_inputtray", "tray1"},
    {"psk:JobInputBin", "vlm:tray2", "standardpages_inputtray", "tray2"},
    {"psk:JobInputBin", "vlm:tray3", "standardpages_inputtray", "tray3"},
    {"psk:JobInputBin", "vlm:tray4", "standardpages_inputtray", "tray4"},
    {"psk:JobInputBin", "vlm:largecapacitytray", "standardpages_inputtray", "largecapacitytray"},
    {"psk:JobInputBin", "psk:Manual", "standardpages_inputtray", "bypasstray"},
    {"psk:JobDuplexAllDocumentsContiguously", "psk:OneSided", "duplex", "off"},
    {"psk:JobDuplexAllDocumentsContiguously", "psk:TwoSidedLongEdge", "duplex",
     "longedgeleftortop"},
    {"psk:JobDuplexAllDocumentsContiguously", "vlm:longedgerightortop", "duplex",
     "longedgerightortop"},
    {"psk:JobDuplexAllDocumentsContiguously", "psk:TwoSidedShortEdge", "duplex",
     "shortedgetoporleft"},
    {"psk:JobDuplexAllDocumentsContiguously", "vlm:shortedgetoporright", "duplex",
     "shortedgetoporright"},
    {"psk:DocumentCollate", "psk:Collated", "collate", "on"},
    {"psk:DocumentCollate", "psk:Uncollated", "collate", "off"},
    {"psk:JobStapleAllDocuments", "psk:None", "staple", "off"},
    {"psk:JobStapleAllDocuments", "psk:StapleTopLeft", "staple", "topleft"},
    {"psk:JobStapleAllDocuments", "psk:StapleTopRight", "staple", "topright"},
    {"psk:JobStapleAllDocuments", "psk:StapleDualLeft", "staple", "dualleft"},
    {"psk:JobStapleAllDocuments", "psk:StapleDualTop", "staple", "dualtop"},
    {"psk:JobStapleAllDocuments", "psk:StapleDualRight", "staple", "dualright"},
    {"psk:JobOutputBin", "vlm:internaltray", "outputtray", "internaltray"},
    {"psk:JobOutputBin", "vlm:finishershifttray", "outputtray", "finishershifttray"},
    {"psk:JobOutputBin", "vlm:finisherprooftray", "outputtray", "finisherprooftray"},
    {"psk:PageResolution", "vlm:v600x600dpi", "resolution", "600x600dpi"},
    {"psk:PageResolution", "vlm:v1200x1200dpi", "resolution", "1200x1200dpi"},
    {"psk:PageOutputColor", "psk:Monochrome", "colorbw", "blackandwhite"},
    {"vlm:memory", "vlm:v256mb", "memory", "256mb"},
    {"vlm:memory", "vlm:v512mb", "memory", "512mb"},
    {"vlm:memory", "vlm:v1024mb", "memory", "1024mb"},
    {"vlm:memory", "vlm:v2048mb", "memory", "2048mb"},
    {"vlm:applicationzoom", "vlm:off", "applicationzoom", "off"},
    {"vlm:applicationzoom", "vlm:on", "applicationzoom", "on"},
    {"vlm:printquality", "vlm:standard", "printquality", "standard"},
    {"vlm:printquality", "vlm:text", "printquality", "text"},
    {"vlm:printquality", "vlm:photo", "printquality", "photo"},
    {"vlm:tonersaving", "vlm:off", "tonersaving", "off"},
    {"vlm:tonersaving", "vlm:on", "tonersaving", "on"},
    {"vlm:punch", "vlm:off", "punch", "off"},
    {"vlm:punch", "vlm:v2holes", "punch", "2holes"},
    {"vlm:punch", "vlm:v3holes", "punch", "3holes"},
    {"vlm:reverseorder", "vlm:off", "reverseorder", "off"},
    {"vlm:reverseorder", "vlm:on", "reverseorder", "on"},
    {"vlm:jobtype", "vlm:normal", "jobtype", "normal"},
    {"vlm:jobtype", "vlm:sampleprint", "jobtype", "sampleprint"},
    {"vlm:jobtype", "vlm:lockedprint", "jobtype", "lockedprint"},
    {"vlm:jobtype", "vlm:holdprint", "jobtype", "holdprint"},
    {"vlm:jobtype", "vlm:storedprint", "jobtype", "storedprint"},
    {"vlm:chapterpages", "vlm:off", "chapterpages", "off"},
    {"vlm:chapterpages", "vlm:on", "chapterpages", "on"},
    {"vlm:poster", "vlm:off", "poster", "off"},
    {"vlm:poster", "vlm:v2x2", "poster", "2x2"},
    {"vlm:pdcc_print", "vlm:off", "pdcc_print", "off"},
    {"vlm:pdcc_print", "vlm:on", "pdcc_print", "on"},
    {"vlm:phf_dateandtime_print", "vlm:off", "phf_dateandtime_print", "off"},
    {"vlm:phf_dateandtime_print", "vlm:on", "phf_dateandtime_print", "on"},
    {"vlm:phf_pagenumber_print", "vlm:off", "phf_pagenumber_print", "off"},
    {"vlm:phf_pagenumber_print", "vlm:on", "phf_pagenumber_print", "on"},
    {"vlm:pdcc_preventioncopypattern_type", "vlm:v1", "pdcc_preventioncopypattern_type", "1"},
    {"vlm:pdcc_preventioncopypattern_type", "vlm:v2", "pdcc_preventioncopypattern_type", "2"},
    {"vlm:pdcc_preventioncopypattern_fontstyle", "vlm:regular",
     "pdcc_preventioncopypattern_fontstyle", "regular"},
    {"vlm:pdcc_preventioncopypattern_fontstyle", "vlm:bold", "pdcc_preventioncopypattern_fontstyle",
     "bold"},
    {"vlm:pdcc_copyguard_fontstyle", "vlm:regular", "pdcc_copyguard_fontstyle", "regular"},
    {"vlm:pdcc_copyguard_fontstyle", "vlm:bold", "pdcc_copyguard_fontstyle", "bold"},
};

// What only another configuration holds: A6 picks the large-capacity tray when that is
// installed, which A6 cannot feed from; four holes need the 2/4-hole punch unit.
const MappedOption kMappedOtherwise[] = {
    {"psk:PageMediaSize", "psk:ISOA6", "documentsize", "a6"},
    {"vlm:punch", "vlm:v4holes", "punch", "4holes"},
};

// What a Print Schema reader with namespaces on finds unresolved in the text: parse errors, and
// every prefix of a name or of a qualified value ("name" and "xsi:type" attributes) that no
// declaration in scope binds.
class PrefixCheck {
  public:
    static std::vector<std::string> problemsOf(const std::string& xml) {
        PrefixCheck check;
        xmlSetStructuredErrorFunc(&check, collect);
        xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "document.xml",
                                      nullptr, XML_PARSE_NONET);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        if (!doc)
            check.problems_.push_back("does not parse");
        else if (!xmlDocGetRootElement(doc))
            check.problems_.push_back("no document element");
        else
            check.walk(doc, xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
        return check.problems_;
    }

  private:
#if LIBXML_VERSION >= 21200
    static void collect(void* data, const xmlError* error) {
#else
    static void collect(void* data, xmlErrorPtr error) {
#endif
        static_cast<PrefixCheck*>(data)->problems_.push_back(
            error && error->message ? error->message : "an error");
    }
    void resolve(xmlDocPtr doc, xmlNodePtr scope, const std::string& qualified) {
        const size_t colon = qualified.find(':');
        if (colon == std::string::npos)
            return;
        const std::string prefix = qualified.substr(0, colon);
        if (!xmlSearchNs(doc, scope, reinterpret_cast<const xmlChar*>(prefix.c_str())))
            problems_.push_back("undeclared prefix of " + qualified);
    }
    static std::string text(const xmlChar* value) {
        return value ? reinterpret_cast<const char*>(value) : "";
    }
    void walk(xmlDocPtr doc, xmlNodePtr element) {
        if (!element->ns && text(element->name).find(':') != std::string::npos)
            problems_.push_back("unbound element " + text(element->name));
        for (xmlAttrPtr a = element->properties; a; a = a->next) {
            const std::string name = text(a->name);
            if (!a->ns && name.find(':') != std::string::npos)
                problems_.push_back("unbound attribute " + name);
            const bool typed = a->ns &&
                               text(a->ns->href) == "http://www.w3.org/2001/XMLSchema-instance" &&
                               name == "type";
            if (name == "name" || typed) {
                xmlChar* value = xmlNodeListGetString(doc, a->children, 1);
                resolve(doc, element, text(value));
                xmlFree(value);
            }
        }
        for (xmlNodePtr child = element->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                walk(doc, child);
    }

    std::vector<std::string> problems_;
};

const char kNUp[] = "psk:JobNUpAllDocumentsContiguously";

// A ticket asking for pages per sheet as print dialogs do: an unnamed option of the n-up
// feature with its scored property.
std::string nUpTicket(const std::string& pages) {
    return std::string("<psf:PrintTicket xmlns:psf=\"") + kPsfUri + "\" xmlns:psk=\"" + kPskUri +
           "\" version=\"1\"><psf:Feature name=\"" + kNUp +
           "\"><psf:Option><psf:ScoredProperty name=\"psk:PagesPerSheet\"><psf:Value>" + pages +
           "</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature></psf:PrintTicket>";
}

const std::map<std::string, std::string> kAllInstalled = {{"option_papertray", "installed"},
                                                          {"option_lct", "installed"},
                                                          {"option_finisher", "finisher1000"},
                                                          {"option_punchunit", "punch2_3"}};
const std::map<std::string, std::string> kOtherInstalled = {{"option_papertray", "notinstalled"},
                                                            {"option_lct", "notinstalled"},
                                                            {"option_finisher", "internalfinisher"},
                                                            {"option_punchunit", "punch2_4"}};

class SampleTicketScriptTest : public TicketMachine {
  protected:
    void SetUp() override {
        TicketMachine::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(bind(), S_OK);
    }

    // The option names of the feature in a document, through the namespaces the sample uses.
    static std::vector<std::string> optionsOf(IXMLDOMDocument2* document,
                                              const std::string& feature) {
        TicketHandler handler;
        if (!handler.attach(document))
            return {};
        handler.setSelectionNamespaces(std::string("xmlns:psf=\"") + kPsfUri + "\"");
        return handler.optionNames(feature);
    }
    static std::string copiesOf(IXMLDOMDocument2* document) {
        TicketHandler handler;
        handler.attach(document);
        handler.setSelectionNamespaces(std::string("xmlns:psf=\"") + kPsfUri + "\"");
        return handler.parameterValue("psk:JobCopiesAllDocuments");
    }

    static TicketHandler& selecting(TicketHandler& handler, IXMLDOMDocument2* document) {
        handler.attach(document);
        handler.setSelectionNamespaces(std::string("xmlns:psf=\"") + kPsfUri + "\" xmlns:psk=\"" +
                                       kPskUri + "\"");
        return handler;
    }
    // The pages per sheet the document's n-up feature names; empty without one.
    static std::string pagesPerSheetOf(IXMLDOMDocument2* document) {
        TicketHandler handler;
        return selecting(handler, document)
            .text(std::string("//psf:Feature[@name='") + kNUp +
                  "']/psf:Option/psf:ScoredProperty[@name='psk:PagesPerSheet']/psf:Value");
    }

    // The DEVMODE the ticket converts to; empty when the conversion fails.
    std::vector<unsigned char> convert(const std::string& ticketText) {
        std::vector<unsigned char> input = factoryDevmode();
        IXMLDOMDocument2* ticket = document(ticketText);
        EXPECT_NE(ticket, nullptr);
        ULONG size = 0;
        PDEVMODEW out = nullptr;
        if (provider->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(input.size()),
                                                  reinterpret_cast<PDEVMODEW>(input.data()), &size,
                                                  &out) != S_OK)
            return {};
        const auto* bytes = reinterpret_cast<const unsigned char*>(out);
        std::vector<unsigned char> devmode(bytes, bytes + size);
        CoTaskMemFree(out);
        return devmode;
    }
    IXMLDOMDocument2* ticketOf(std::vector<unsigned char>& devmode) {
        IXMLDOMDocument2* ticket = document(ticketXml({}));
        EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                                        reinterpret_cast<PDEVMODEW>(devmode.data()),
                                                        ticket),
                  S_OK);
        return ticket;
    }
    // A ticket asking for the option converts to a DEVMODE holding it, which converts back to
    // a ticket asking for it.
    void expectRoundTrip(const MappedOption& mapped) {
        std::vector<unsigned char> devmode = convert(ticketXml({{mapped.feature, mapped.option}}));
        ASSERT_FALSE(devmode.empty()) << mapped.option;
        EXPECT_EQ(settingsOf(devmode.data(), {mapped.item})[mapped.item], mapped.value)
            << mapped.feature << " " << mapped.option;
        EXPECT_EQ(optionsOf(ticketOf(devmode), mapped.feature),
                  std::vector<std::string>{mapped.option})
            << mapped.feature << " " << mapped.option;
    }
    // Feature keyword to its listed option keywords.
    std::map<std::string, std::set<std::string>> capabilities(IXMLDOMDocument2* ticket) {
        IXMLDOMDocument2* document = nullptr;
        EXPECT_EQ(provider->GetPrintCapabilities(ticket, &document), S_OK);
        std::map<std::string, std::set<std::string>> listed;
        if (!document)
            return listed;
        documents.push_back(document);
        TicketHandler handler;
        handler.attach(document);
        handler.setSelectionNamespaces(std::string("xmlns:psf=\"") + kPsfUri + "\"");
        for (const std::string& feature : handler.featureNames()) {
            for (const std::string& option : handler.optionNames(feature))
                listed[feature].insert(option);
        }
        return listed;
    }
};

TEST_F(SampleTicketScriptTest, EveryMappedOptionRoundTripsThroughTheDevmode) {
    storeDeviceSettings(kAllInstalled);
    for (const MappedOption& mapped : kMapped)
        expectRoundTrip(mapped);
    storeDeviceSettings(kOtherInstalled);
    for (const MappedOption& mapped : kMappedOtherwise)
        expectRoundTrip(mapped);
}

// A caller's document without an element gets the ticket's element and every feature.
TEST_F(SampleTicketScriptTest, EmptyDocumentBecomesAWholeTicket) {
    std::vector<unsigned char> devmode =
        convert(ticketXml({{"psk:PageOrientation", "psk:Landscape"}}));
    IXMLDOMDocument2* ticket = document();
    ASSERT_EQ(
        provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                              reinterpret_cast<PDEVMODEW>(devmode.data()), ticket),
        S_OK);
    EXPECT_EQ(xmlOf(ticket).rfind("<psf:PrintTicket", 0), 0u) << xmlOf(ticket);
    EXPECT_EQ(optionsOf(ticket, "psk:PageOrientation"), std::vector<std::string>{"psk:Landscape"});
    EXPECT_EQ(copiesOf(ticket), "1");
}

TEST_F(SampleTicketScriptTest, CopiesRoundTripAsParameterAndPublicField) {
    for (const char* copies : {"1", "2", "999"}) {
        std::vector<unsigned char> devmode = convert(ticketXml({}, copies));
        ASSERT_FALSE(devmode.empty());
        EXPECT_EQ(settingsOf(devmode.data(), {"copies"})["copies"], copies);
        EXPECT_EQ(std::to_string(devmode[86] | (devmode[87] << 8)), copies);
        EXPECT_EQ(copiesOf(ticketOf(devmode)), copies);
    }
}

TEST_F(SampleTicketScriptTest, CapabilitiesListEveryOptionTheInstalledOptionsAllow) {
    storeDeviceSettings(kAllInstalled);
    std::map<std::string, std::set<std::string>> expected;
    for (const MappedOption& mapped : kMapped)
        expected[mapped.feature].insert(mapped.option);
    // Offered: every tray but the large-capacity one feeds it.
    expected["psk:PageMediaSize"].insert("psk:ISOA6");
    EXPECT_EQ(capabilities(nullptr), expected);
}

// Pages per sheet from a print dialog reach the layout feature, and the layout goes back into
// a ticket the same way; tickets naming the private layout keyword still convert.
TEST_F(SampleTicketScriptTest, NUpFromAPrintDialogReachesTheLayoutAndComesBack) {
    const std::pair<const char*, const char*> layouts[] = {
        {"1", "1pagepersheet"},  {"2", "2pagespersheet"}, {"4", "4pagespersheet"},
        {"6", "6pagespersheet"}, {"9", "9pagespersheet"}, {"16", "16pagespersheet"}};
    for (const auto& [pages, layout] : layouts) {
        std::vector<unsigned char> devmode = convert(nUpTicket(pages));
        ASSERT_FALSE(devmode.empty()) << pages;
        EXPECT_EQ(settingsOf(devmode.data(), {"layout"})["layout"], layout) << pages;
        IXMLDOMDocument2* ticket = ticketOf(devmode);
        EXPECT_EQ(pagesPerSheetOf(ticket), pages);
        EXPECT_TRUE(optionsOf(ticket, "vlm:layout").empty()) << pages;
    }
    std::vector<unsigned char> devmode =
        convert(ticketXml({{"vlm:layout", "vlm:v4pagespersheet"}}));
    ASSERT_FALSE(devmode.empty());
    EXPECT_EQ(settingsOf(devmode.data(), {"layout"})["layout"], "4pagespersheet");
    // An older ticket's private layout gives way to the public feature.
    IXMLDOMDocument2* older = document(ticketXml({{"vlm:layout", "vlm:v4pagespersheet"}}));
    ASSERT_EQ(
        provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                              reinterpret_cast<PDEVMODEW>(devmode.data()), older),
        S_OK);
    EXPECT_EQ(pagesPerSheetOf(older), "4");
    EXPECT_TRUE(optionsOf(older, "vlm:layout").empty());
    // A count the model has no layout for asks for nothing.
    devmode = convert(nUpTicket("3"));
    ASSERT_FALSE(devmode.empty());
    EXPECT_EQ(settingsOf(devmode.data(), {"layout"})["layout"], "1pagepersheet");
}

TEST_F(SampleTicketScriptTest, CapabilitiesOfferEveryLayoutByItsPagesPerSheet) {
    IXMLDOMDocument2* capabilities = nullptr;
    ASSERT_EQ(provider->GetPrintCapabilities(nullptr, &capabilities), S_OK);
    documents.push_back(capabilities);
    TicketHandler handler;
    selecting(handler, capabilities);
    auto offered = [&](const std::string& pages) {
        return handler.hasText(std::string("//psf:Feature[@name='") + kNUp +
                               "']/psf:Option[psf:ScoredProperty[@name='psk:PagesPerSheet']/"
                               "psf:Value='" +
                               pages + "']");
    };
    for (const char* pages : {"1", "2", "4", "6", "9", "16"})
        EXPECT_TRUE(offered(pages)) << pages;
    EXPECT_FALSE(offered("3"));
}

// Every document the provider writes or edits declares each prefix it uses, in its names and
// in its qualified values: a ticket written into an empty document or into one declaring only
// the framework, a corrected ticket, and capabilities with and without a ticket.
TEST_F(SampleTicketScriptTest, DocumentsDeclareEveryPrefixTheyUse) {
    const std::string bare =
        std::string("<psf:PrintTicket xmlns:psf=\"") + kPsfUri + "\" version=\"1\"/>";
    const std::string conflicting =
        std::string("<psf:PrintTicket xmlns:psf=\"") + kPsfUri + "\" xmlns:psk=\"" + kPskUri +
        "\" version=\"1\"><psf:Feature name=\"psk:JobStapleAllDocuments\"><psf:Option "
        "name=\"psk:StapleDualTop\"/></psf:Feature><psf:ParameterInit "
        "name=\"psk:JobCopiesAllDocuments\"><psf:Value>100000</psf:Value></psf:ParameterInit>"
        "</psf:PrintTicket>";
    std::vector<unsigned char> devmode = convert(nUpTicket("2"));
    ASSERT_FALSE(devmode.empty());
    auto written = [&](IXMLDOMDocument2* ticket) {
        EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                                        reinterpret_cast<PDEVMODEW>(devmode.data()),
                                                        ticket),
                  S_OK);
        return ticket;
    };
    auto capabilitiesOf = [&](IXMLDOMDocument2* ticket) {
        IXMLDOMDocument2* capabilities = nullptr;
        EXPECT_EQ(provider->GetPrintCapabilities(ticket, &capabilities), S_OK);
        documents.push_back(capabilities);
        return capabilities;
    };
    IXMLDOMDocument2* corrected = document(conflicting);
    EXPECT_EQ(provider->ValidatePrintTicket(corrected), S_PT_CONFLICT_RESOLVED);
    const std::pair<const char*, IXMLDOMDocument2*> cases[] = {
        {"ticket written into an empty document", written(document())},
        {"ticket written into a bare ticket", written(document(bare))},
        {"corrected ticket", corrected},
        {"capabilities without a ticket", capabilitiesOf(nullptr)},
        {"capabilities of a bare ticket", capabilitiesOf(document(bare))},
    };
    for (const auto& [what, doc] : cases) {
        ASSERT_NE(doc, nullptr) << what;
        const std::string xml = xmlOf(doc);
        EXPECT_NE(xml.find("psk:"), std::string::npos) << what;
        EXPECT_EQ(PrefixCheck::problemsOf(xml), std::vector<std::string>{}) << what << "\n" << xml;
    }
}

// The framework prefix bound to another namespace makes no Print Schema ticket: every request
// over it fails instead of answering the defaults.
TEST_F(SampleTicketScriptTest, TicketOfAnotherFrameworkNamespaceIsRefused) {
    std::string wrong = ticketXml({{"psk:PageOrientation", "psk:Landscape"}}, "2");
    const std::string framework = kPsfUri;
    wrong.replace(wrong.find(framework), framework.size(), "http://schemas.example/framework");
    EXPECT_TRUE(convert(wrong).empty());
    EXPECT_EQ(provider->ValidatePrintTicket(document(wrong)), E_FAIL);
    IXMLDOMDocument2* capabilities = nullptr;
    EXPECT_EQ(provider->GetPrintCapabilities(document(wrong), &capabilities), E_FAIL);
    EXPECT_EQ(capabilities, nullptr);
    std::vector<unsigned char> devmode = factoryDevmode();
    IXMLDOMDocument2* target = document(wrong);
    const std::string before = xmlOf(target);
    EXPECT_EQ(
        provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                              reinterpret_cast<PDEVMODEW>(devmode.data()), target),
        E_FAIL);
    EXPECT_EQ(xmlOf(target), before);
}

TEST_F(SampleTicketScriptTest, CapabilitiesLeaveOutWhatMissingOptionsRuleOut) {
    std::map<std::string, std::set<std::string>> listed = capabilities(nullptr);
    EXPECT_EQ(listed["psk:JobStapleAllDocuments"], std::set<std::string>{"psk:None"});
    EXPECT_EQ(listed["psk:JobOutputBin"], std::set<std::string>{"vlm:internaltray"});
    EXPECT_EQ(listed["vlm:punch"], std::set<std::string>{"vlm:off"});
    EXPECT_EQ(listed["psk:JobInputBin"],
              (std::set<std::string>{"psk:AutoSelect", "vlm:tray1", "vlm:tray2", "psk:Manual"}));
    EXPECT_EQ(listed["psk:PageMediaSize"].size(), 24u);
}

TEST_F(SampleTicketScriptTest, CapabilitiesFollowTheTicketGiven) {
    storeDeviceSettings(kAllInstalled);
    IXMLDOMDocument2* ticket = document(ticketXml({{"psk:JobInputBin", "vlm:largecapacitytray"}}));
    std::map<std::string, std::set<std::string>> listed = capabilities(ticket);
    EXPECT_EQ(listed["psk:PageMediaSize"].count("psk:ISOA6"), 0u);
    EXPECT_EQ(listed["psk:PageMediaType"].count("psk:Transparency"), 0u);
    EXPECT_EQ(listed["psk:PageMediaType"].count("psk:Plain"), 1u);
}

// Stapling envelopes is ruled out: the ticket's staple option is corrected to none.
TEST_F(SampleTicketScriptTest, ImpossiblePairIsCorrectedInPlace) {
    storeDeviceSettings(kAllInstalled);
    IXMLDOMDocument2* ticket =
        document(ticketXml({{"psk:PageMediaType", "psk:EnvelopePlain"},
                            {"psk:JobStapleAllDocuments", "psk:StapleTopLeft"}}));
    EXPECT_EQ(provider->ValidatePrintTicket(ticket), S_PT_CONFLICT_RESOLVED);
    EXPECT_EQ(optionsOf(ticket, "psk:JobStapleAllDocuments"), std::vector<std::string>{"psk:None"});
    EXPECT_EQ(optionsOf(ticket, "psk:PageMediaType"),
              std::vector<std::string>{"psk:EnvelopePlain"});
}

TEST_F(SampleTicketScriptTest, StaplingWithoutFinisherIsCorrected) {
    IXMLDOMDocument2* ticket =
        document(ticketXml({{"psk:JobStapleAllDocuments", "psk:StapleDualTop"}}));
    EXPECT_EQ(provider->ValidatePrintTicket(ticket), S_PT_CONFLICT_RESOLVED);
    EXPECT_EQ(optionsOf(ticket, "psk:JobStapleAllDocuments"), std::vector<std::string>{"psk:None"});
}

TEST_F(SampleTicketScriptTest, PossibleTicketIsLeftUnchanged) {
    storeDeviceSettings(kAllInstalled);
    const std::string text = ticketXml({{"psk:PageMediaSize", "psk:ISOA3"},
                                        {"psk:JobStapleAllDocuments", "psk:StapleTopLeft"},
                                        {"psk:JobOutputBin", "vlm:finishershifttray"}},
                                       "5");
    IXMLDOMDocument2* ticket = document(text);
    const std::string before = xmlOf(ticket);
    EXPECT_EQ(provider->ValidatePrintTicket(ticket), S_PT_NO_CONFLICT);
    EXPECT_EQ(xmlOf(ticket), before);
}

// Unknown or quoted names ask for nothing; the rest of the ticket still converts.
TEST_F(SampleTicketScriptTest, HostileNamesAreIgnored) {
    std::vector<unsigned char> devmode =
        convert(ticketXml({{"psk:PageMediaSize", "psk:ISO'A3"},
                           {"psk:PageOrientation' or @name='psk:PageMediaSize", "psk:ISOA5"},
                           {"psk:PageOrientation", "psk:Landscape"},
                           {"vlm:memory", "vlm:v9999mb"}},
                          "abc"));
    ASSERT_FALSE(devmode.empty());
    auto settings = settingsOf(devmode.data(), {"documentsize", "orientation", "memory", "copies"});
    EXPECT_NE(settings["documentsize"], "a3");
    EXPECT_NE(settings["documentsize"], "a5");
    EXPECT_EQ(settings["orientation"], "landscape");
    EXPECT_EQ(settings["memory"], "512mb");
    EXPECT_EQ(settings["copies"], "1");
}

TEST_F(SampleTicketScriptTest, EntityExpansionTicketIsRefusedBeforeTheProvider) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
        ticketXml({{"psk:PageOrientation", "psk:Landscape"}})
            .insert(ticketXml({}).find("version=\"1\">") + 12, "<psf:Property name=\"&c;\"/>");
    EXPECT_EQ(document(laughs), nullptr);
    // The document that refused the text stays empty; validating it changes nothing.
    IXMLDOMDocument2* empty = documents.back();
    EXPECT_EQ(provider->ValidatePrintTicket(empty), S_PT_NO_CONFLICT);
    EXPECT_EQ(xmlOf(empty), "");
}

TEST_F(SampleTicketScriptTest, GarbageDevmodeGivesAValidTicketOrFails) {
    std::vector<unsigned char> garbage(PrintTicketProviderCore::kDevmodeSize);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 131 + 17);
    IXMLDOMDocument2* ticket = document(ticketXml({}));
    const HRESULT result = provider->ConvertDevModeToPrintTicket(
        static_cast<ULONG>(garbage.size()), reinterpret_cast<PDEVMODEW>(garbage.data()), ticket);
    EXPECT_TRUE(result == S_OK || result == E_FAIL) << std::hex << result;
    if (result == S_OK) {
        std::set<std::string> allowed;
        for (const MappedOption& mapped : kMapped)
            allowed.insert(mapped.option);
        for (const std::string& option : optionsOf(ticket, "psk:PageMediaSize"))
            EXPECT_EQ(allowed.count(option), 1u) << option;
    }
}

}  // namespace
}  // namespace interface_test
