/*
 * Sets up a print ticket provider over the test printer and gives tests the means to drive it and
 * look at its effects. A test puts a script into the driver data archive, binds the provider and
 * passes it tickets built here as text and parsed into DOM documents. Device settings are read and
 * written beside the provider, through data-layer objects made anew for each call, so a test sees
 * what was really stored. The fixture owns the documents and the provider and releases them before
 * COM is shut down.
 */
#include "driver/ui/mono/ddi/interface/tests/TicketMachine.h"

#include <combaseapi.h>
#include <oleauto.h>

#include <memory>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaData.h"
#include "driver/ui/mono/ddi/interface/datalayer/Validation.h"
#include "driver/ui/mono/ddi/interface/services/Encrypt.h"

namespace interface_test {

void TicketMachine::SetUp() {
    MetaDataMachine::SetUp();
    // A fatal failure in the base set-up returns from that function alone, so it has to be checked
    // here before its members are used.
    if (HasFatalFailure())
        return;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    provider = new IMonoPrintTicketProvider(module, &lock, nullptr);
}

void TicketMachine::TearDown() {
    // Documents and provider are COM objects and must go before CoUninitialize. The base is torn
    // down last, since the provider was given its module and lock. A count other than 0 after the
    // provider's Release means that a test or the provider kept a reference.
    for (IXMLDOMDocument2* each : documents)
        each->Release();
    if (provider) {
        EXPECT_EQ(provider->Release(), 0u);
    }
    CoUninitialize();
    MetaDataMachine::TearDown();
}

HRESULT TicketMachine::bind() {
    SHIMOPTS options = SHIMOPTS_DEFAULT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    HRESULT result = provider->BindPrinter(printer->getPrinterHandle(), 1, &options, &flags, &count,
                                           &namespaces);
    // The namespace array and each string in it belong to the caller. They are freed whatever the
    // result, so tests can bind without cleaning up.
    if (namespaces) {
        for (INT i = 0; i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
    }
    return result;
}

// Replaces just the script entry and writes the whole archive again, so the other driver data
// stays as it was.
void TicketMachine::useScript(const std::string& text) {
    data.set(kScriptEntry, text);
    writeArchive();
}

// The caller borrows the result and must not release it, because the fixture does so at the end.
// Empty text gives an empty document, and text that does not parse gives null.
IXMLDOMDocument2* TicketMachine::document(const std::string& xml) {
    IXMLDOMDocument2* made = nullptr;
    if (CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                         reinterpret_cast<void**>(&made)) != S_OK)
        return nullptr;
    // Listed before parsing, so that a document whose text is rejected is released too.
    documents.push_back(made);
    if (xml.empty())
        return made;
    BSTR text = SysAllocString(StringUtil::utf8ToWide(xml).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    made->loadXML(text, &loaded);
    SysFreeString(text);
    return loaded == VARIANT_TRUE ? made : nullptr;
}

// A null document, a failed read and a document without text all give an empty string. The
// document itself is not released.
std::string TicketMachine::xmlOf(IXMLDOMDocument2* document) {
    BSTR xml = nullptr;
    if (!document || document->get_xml(&xml) != S_OK || !xml)
        return std::string();
    std::string text = StringUtil::wideToUtf8(std::wstring(xml, SysStringLen(xml)));
    SysFreeString(xml);
    return text;
}

// Features appear in the order given, each with one option, and an empty copies text leaves out
// the copies parameter. Names and values are inserted without escaping, so they must already be
// valid inside XML.
std::string TicketMachine::ticketXml(
    const std::vector<std::pair<std::string, std::string>>& features, const std::string& copies) {
    std::string xml = std::string("<psf:PrintTicket xmlns:psf=\"") + kPsfUri + "\" xmlns:psk=\"" +
                      kPskUri + "\" xmlns:vlm=\"" + StringUtil::wideToUtf8(VELMO_URI) +
                      "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\">";
    for (const auto& [feature, option] : features)
        xml += "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"" + option +
               "\"/></psf:Feature>";
    if (!copies.empty())
        xml +=
            "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value "
            "xsi:type=\"xsd:integer\">" +
            copies + "</psf:Value></psf:ParameterInit>";
    return xml + "</psf:PrintTicket>";
}

std::vector<unsigned char> TicketMachine::factoryDevmode() {
    std::unique_ptr<MetaDataIF> metaData(
        MetaData::create(module, &lock, printer.get(), &context, nullptr));
    std::vector<unsigned char> bytes(PrintTicketProviderCore::kDevmodeSize, 0);
    // Google Test's ASSERT macros need a void function, so this uses EXPECT. On failure the test
    // is marked as failed and the caller still gets a full-sized buffer.
    EXPECT_TRUE(metaData && metaData->getDeviceDB() &&
                metaData->getDeviceDB()->getFactoryDefaultDevmode(bytes.data()));
    return bytes;
}

namespace {

// The data layer's objects of one call over the printer: the capability database and the
// validation object that loads settings into it, with the printer's device settings.
struct CallSettings {
    // Creating the validation object can fail, so callers must check it before using the rest.
    CallSettings(HMODULE module, CriticalSectionLock& lock, PrinterHandle* printer)
        : metaData(MetaData::create(module, &lock, printer, &context, nullptr)),
          translator(Encrypt::create(module)),
          validation(Validation::create(module, &lock, translator.get(), printer,
                                        printer->getPrinterName(), printer->getDriverName(),
                                        metaData.get(), &context)) {
        if (validation)
            validation->enableRegistry();
    }
    CapsDBIF* caps() const { return metaData->getCapsDB(); }

    // The order of these members matters. Validation is built from pointers to the three above it,
    // and members are initialised in declaration order and destroyed in reverse, so it goes away
    // first.
    DriverContext context{46};
    std::unique_ptr<MetaDataIF> metaData;
    std::unique_ptr<Encrypt> translator;
    std::unique_ptr<ValidationIF> validation;
};

}  // namespace

std::map<std::string, std::string> TicketMachine::settingsOf(
    const void* devMode, const std::vector<std::string>& features) {
    std::map<std::string, std::string> values;
    CallSettings call(module, lock, printer.get());
    if (!call.validation)
        return values;
    EXPECT_TRUE(call.validation->load(static_cast<const DEVMODEW*>(devMode), nullptr, 0));
    for (const std::string& feature : features) {
        wchar_t* value = call.caps()->getItemCurrentValue(StringUtil::ansiToWide(feature).c_str());
        // The marker keeps a feature without a current value apart from one whose value is empty.
        // The text is copied before the database takes its buffer back.
        values[feature] = value ? StringUtil::wideToAnsi(value) : std::string("(none)");
        if (value)
            call.caps()->releaseStream(value);
    }
    return values;
}

void TicketMachine::storeDeviceSettings(const std::map<std::string, std::string>& settings) {
    CallSettings call(module, lock, printer.get());
    ASSERT_NE(call.validation, nullptr);
    // Loading comes first, so the values given are set on top of the loaded settings and are not
    // overwritten by them. Nothing reaches the printer until store runs at the end.
    ASSERT_TRUE(call.validation->load(nullptr, nullptr, 0));
    for (const auto& [feature, value] : settings)
        EXPECT_TRUE(call.caps()->setItemCurrentValue(StringUtil::ansiToWide(feature).c_str(),
                                                     StringUtil::ansiToWide(value).c_str(), 0))
            << feature << "=" << value;
    EXPECT_TRUE(call.validation->store());
}

}  // namespace interface_test
