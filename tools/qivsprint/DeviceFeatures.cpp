/*
 * Sets and reads a printer's device features in a DEVMODE by way of the PrintTicket provider in
 * the driver's own interface module. Both entry points start with a BoundProvider, which opens
 * COM, loads the module, makes the provider and binds it to learn the device namespace. Setting
 * writes a ticket with the wanted features, has the provider convert it into a new DEVMODE, and
 * converts that back to see that the checked features are present. Reading needs just the
 * conversion from DEVMODE to ticket. Failures return false with a message in error.
 */
#include "tools/qivsprint/DeviceFeatures.h"

#include <combaseapi.h>
#include <msxml6.h>
#include <oleauto.h>
#include <prntvpt.h>
#include <unknwn.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "common/foundation/StringUtil.h"

namespace qivsprint {

namespace {

// The class of the PrintTicket provider the sample driver registers for its printers.
// {46AC151B-8490-4531-96CC-55BF2BF19E11}
constexpr CLSID kProviderClass = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

// Used both in the ticket sent to the provider and in the XPath namespace for the ticket it
// writes; the two must agree for the queries to match.
const char kFrameworkUri[] =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

// ComPtr takes over a reference the caller already holds and adds none. No null check is needed,
// as unique_ptr does not call its deleter for null.
template <typename T>
struct Released {
    void operator()(T* object) const { object->Release(); }
};
template <typename T>
using ComPtr = std::unique_ptr<T, Released<T>>;

struct FreedString {
    void operator()(WCHAR* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<WCHAR, FreedString>;

// COM for the thread while the conversion runs.
struct ComScope {
    // A thread that already has COM in this mode answers S_FALSE, which counts as success and must
    // be balanced by CoUninitialize. If the thread uses another mode the call fails, and the
    // destructor must leave that COM alone.
    ComScope() : initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialised)
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool initialised;
};

// The printer's interface module, loaded for the conversion.
struct ConfigModule {
    // Any failure leaves handle null, which BoundProvider::bindTo tests later. The first
    // GetPrinterDriverW call passes no buffer and serves to learn the size needed.
    explicit ConfigModule(HANDLE printer) {
        DWORD needed = 0;
        GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
        if (needed == 0)
            return;
        std::vector<BYTE> info(needed);
        if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
            return;
        // The path points into info's buffer, so it must be used before info goes away.
        const LPWSTR path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
        // The altered search path lets the DLLs the module depends on be found in the module's own
        // folder.
        if (path)
            handle = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    ~ConfigModule() {
        if (handle)
            FreeLibrary(handle);
    }
    ConfigModule(const ConfigModule&) = delete;
    ConfigModule& operator=(const ConfigModule&) = delete;
    HMODULE handle = nullptr;
};

// Returns false in every case, so that a bool function can return the call itself and a pointer
// function can follow it with a comma and nullptr. E_FAIL with "the ticket does not load" gives
// "the ticket does not load (0x80004005)".
bool failed(std::string& error, const std::string& what, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(result));
    error = what + " (0x" + code + ")";
    return false;
}

// Text as an XML attribute value.
std::string quoted(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    // Apostrophes stay as they are, which is valid because ticketXml puts each value between
    // double quotes.
    return out;
}

// Asks the module's DllGetClassObject directly, so COM need not look the class up in the registry.
// The provider's code lives in the module, so the returned pointer must be released before the
// module is unloaded.
ComPtr<IPrintTicketProvider> providerOf(HMODULE module, std::string& error) {
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject)
        return failed(error, "the printer's interface module serves no PrintTicket provider",
                      E_NOINTERFACE),
               nullptr;
    void* object = nullptr;
    HRESULT result = getClassObject(kProviderClass, IID_IClassFactory, &object);
    if (FAILED(result))
        return failed(error, "no PrintTicket provider class", result), nullptr;
    ComPtr<IClassFactory> factory(static_cast<IClassFactory*>(object));
    result = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &object);
    if (FAILED(result))
        return failed(error, "the PrintTicket provider cannot be made", result), nullptr;
    return ComPtr<IPrintTicketProvider>(static_cast<IPrintTicketProvider*>(object));
}

// The provider bound to the printer, answering its device namespace.
bool bind(IPrintTicketProvider& provider, HANDLE printer, std::wstring& deviceNamespace,
          std::string& error) {
    SHIMOPTS options = SHIMOPTS_DEFAULT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    HRESULT result = provider.BindPrinter(printer, 1, &options, &flags, &count, &namespaces);
    // The strings and their array belong to the caller and are freed before the result is tested,
    // so the failure path frees them too.
    for (INT i = 0; namespaces && i < count; ++i)
        SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    if (FAILED(result))
        return failed(error, "the PrintTicket provider does not bind the printer", result);
    BSTR queried = nullptr;
    result = provider.QueryDeviceNamespace(&queried);
    // Owned before the test, so that each way out frees the string.
    Bstr owned(queried);
    if (FAILED(result) || !queried)
        return failed(error, "the PrintTicket provider names no device namespace", result);
    deviceNamespace.assign(queried, SysStringLen(queried));
    return true;
}

// Keywords are the caller's and the namespace the driver's: both are quoted as XML text.
std::string ticketXml(const std::wstring& deviceNamespace,
                      const std::vector<DeviceFeature>& features) {
    // The prefix dev is this ticket's own choice. Tickets written by the provider may use another,
    // which is why prefixOf looks it up.
    std::string xml = std::string("<psf:PrintTicket xmlns:psf=\"") + kFrameworkUri +
                      "\" xmlns:dev=\"" + quoted(StringUtil::wideToUtf8(deviceNamespace)) +
                      "\" version=\"1\">";
    for (const auto& [feature, option] : features)
        xml += "<psf:Feature name=\"dev:" + quoted(feature) +
               "\"><psf:Option name=\"dev:" + quoted(option) + "\"/></psf:Feature>";
    return xml + "</psf:PrintTicket>";
}

ComPtr<IXMLDOMDocument2> emptyDocument(std::string& error) {
    void* object = nullptr;
    HRESULT result =
        CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, &object);
    if (FAILED(result))
        return failed(error, "no XML document for the ticket", result), nullptr;
    return ComPtr<IXMLDOMDocument2>(static_cast<IXMLDOMDocument2*>(object));
}

ComPtr<IXMLDOMDocument2> loadedTicket(const std::string& xml, std::string& error) {
    ComPtr<IXMLDOMDocument2> ticket = emptyDocument(error);
    if (!ticket)
        return nullptr;
    Bstr text(SysAllocString(StringUtil::utf8ToWide(xml).c_str()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // loadXML answers S_FALSE for text that does not parse, and SUCCEEDED would let that through;
    // hence the comparison with S_OK.
    if (!text || ticket->loadXML(text.get(), &loaded) != S_OK || loaded != VARIANT_TRUE)
        return failed(error, "the ticket does not load", E_FAIL), nullptr;
    return ticket;
}

// The prefix a ticket declares for a namespace on its document element; empty when none.
std::string prefixOf(IXMLDOMDocument2& ticket, const std::wstring& uri) {
    BSTR xml = nullptr;
    if (FAILED(ticket.get_xml(&xml)) || !xml)
        return {};
    Bstr owned(xml);
    const std::wstring text(xml, SysStringLen(xml));
    // Searches for the equals sign and quoted URI, then steps back to the nearest colon and blank.
    // With xmlns:ns1 before the equals sign, the text between blank and colon is xmlns and the
    // result is ns1.
    const std::wstring tail = L"=\"" + uri + L"\"";
    for (size_t at = text.find(tail); at != std::wstring::npos; at = text.find(tail, at + 1)) {
        const size_t colon = text.rfind(L':', at);
        const size_t blank = text.rfind(L' ', at);
        // A blank after the colon means the match has no prefix of its own, as in a default
        // namespace declaration; the test also keeps the length below from wrapping round.
        if (colon == std::wstring::npos || blank == std::wstring::npos || blank > colon ||
            text.compare(blank + 1, colon - blank - 1, L"xmlns") != 0)
            continue;
        return StringUtil::wideToUtf8(text.substr(colon + 1, at - colon - 1));
    }
    return {};
}

// The ticket the provider writes for a DEVMODE, asked for its features' options.
class DeviceTicket {
  public:
    // Must succeed before optionOf is called, since it sets the document and prefix the queries
    // use.
    bool write(IPrintTicketProvider& provider, const std::wstring& deviceNamespace,
               std::vector<BYTE>& devmode, std::string& error) {
        ticket_ = emptyDocument(error);
        if (!ticket_)
            return false;
        HRESULT result = provider.ConvertDevModeToPrintTicket(
            static_cast<ULONG>(devmode.size()), reinterpret_cast<PDEVMODEW>(devmode.data()),
            ticket_.get());
        if (FAILED(result))
            return failed(error, "the PrintTicket provider writes no ticket of the DEVMODE",
                          result);
        // XPath queries know no prefixes until they are declared here; psf then works in them
        // whatever prefix the ticket itself uses.
        const std::wstring namespaces =
            L"xmlns:psf='" + StringUtil::utf8ToWide(kFrameworkUri) + L"'";
        Bstr property(SysAllocString(L"SelectionNamespaces"));
        VARIANT value{};
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(namespaces.c_str());
        result = ticket_->setProperty(property.get(), value);
        // setProperty does not take over the string, so it is freed whether or not the call
        // succeeded.
        SysFreeString(value.bstrVal);
        if (FAILED(result))
            return failed(error, "the ticket takes no namespaces", result);
        // A missing declaration is no failure here: the prefix stays empty.
        prefix_ = prefixOf(*ticket_, deviceNamespace);
        return true;
    }

    // The option keyword (without its prefix) the ticket gives the feature; false when the
    // ticket lacks the feature.
    bool optionOf(const std::string& feature, std::string& option) {
        // Names are QNames in the ticket's own prefixes, compared as text.
        const std::string query =
            "/psf:PrintTicket/psf:Feature[@name='" + prefix_ + ":" + feature + "']/psf:Option";
        Bstr text(SysAllocString(StringUtil::utf8ToWide(query).c_str()));
        IXMLDOMNode* node = nullptr;
        // When nothing matches the result is S_FALSE, a success code, so the test is for S_OK
        // exactly.
        if (ticket_->selectSingleNode(text.get(), &node) != S_OK || !node)
            return false;
        BSTR xml = nullptr;
        const HRESULT result = node->get_xml(&xml);
        node->Release();
        Bstr owned(xml);
        const std::string element =
            SUCCEEDED(result) && xml ? StringUtil::wideToUtf8(std::wstring(xml, SysStringLen(xml)))
                                     : std::string();
        const std::string head = "name=\"" + prefix_ + ":";
        const size_t at = element.find(head);
        const size_t end = at == std::string::npos ? at : element.find('"', at + head.size());
        // Takes what stands between the prefix's colon and the closing quote, so
        // ns1:v2pagespersheet gives v2pagespersheet. An option without such a name gives an empty
        // string, yet the method still returns true because the feature was found.
        option = end == std::string::npos
                     ? std::string()
                     : element.substr(at + head.size(), end - at - head.size());
        return true;
    }

  private:
    ComPtr<IXMLDOMDocument2> ticket_;
    std::string prefix_;
};

// Whether the ticket the provider writes for the DEVMODE holds each checked feature. Its
// option may differ: another setting can rule it out, as the copy guard rules out watermarks.
bool ticketHolds(IPrintTicketProvider& provider, const std::wstring& deviceNamespace,
                 const std::vector<DeviceFeature>& checked, std::vector<BYTE>& devmode,
                 std::string& error) {
    // With nothing to check, the conversion back to a ticket is spared.
    if (checked.empty())
        return true;
    DeviceTicket ticket;
    if (!ticket.write(provider, deviceNamespace, devmode, error))
        return false;
    for (const auto& checkedFeature : checked) {
        std::string option;
        if (!ticket.optionOf(checkedFeature.first, option)) {
            error = "the printer's ticket has no feature " + checkedFeature.first;
            return false;
        }
    }
    return true;
}

// The printer's provider, bound to it, for the call.
struct BoundProvider {
    bool bindTo(HANDLE printer, std::string& error) {
        // The code reported is the thread's last error, left from the module's loading in the
        // constructor, so bindTo belongs directly after construction.
        if (!module.handle)
            return failed(error, "the printer's interface module does not load",
                          HRESULT_FROM_WIN32(GetLastError()));
        provider = providerOf(module.handle, error);
        return provider && bind(*provider, printer, deviceNamespace, error);
    }
    explicit BoundProvider(HANDLE printer) : module(printer) {}

    // The order of these members matters. They are destroyed from last to first, so the provider
    // is released while its module is still loaded, and the module is freed before COM closes.
    const ComScope com;
    const ConfigModule module;
    ComPtr<IPrintTicketProvider> provider;
    std::wstring deviceNamespace;
};

}  // namespace

// Makes a name usable as a keyword: "2-up (A4)" becomes "v2-up__A4_" and an empty name becomes
// "v". Work goes byte by byte, so a two-byte UTF-8 character turns into two underscores, and
// different names can end up alike, as "a b" and "a_b" do.
std::string keywordPart(const std::string& name) {
    std::string part = name;
    for (char& c : part) {
        const unsigned char b = static_cast<unsigned char>(c);
        // The limit of 0x80 keeps out bytes that some locales count as letters.
        if (!(std::isalnum(b) && b < 0x80) && c != '_' && c != '-' && c != '.')
            c = '_';
    }
    if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0])))
        part = "v" + part;
    return part;
}

// One page has the singular spelling, v1pagepersheet, while 4 gives v4pagespersheet. Other counts,
// such as 3, give an empty string, which callers must treat as no option.
std::string pagesPerSheetOption(int pages) {
    switch (pages) {
        case 1:
            return "v1pagepersheet";
        case 2:
        case 4:
        case 6:
        case 9:
        case 16:
            return "v" + std::to_string(pages) + "pagespersheet";
        default:
            return "";
    }
}

// Both lists go into the ticket, given first, but just the checked ones are looked for afterwards.
// With both empty it succeeds without loading the driver's module or touching devmode.
bool setDeviceFeatures(HANDLE printer, const std::vector<DeviceFeature>& given,
                       const std::vector<DeviceFeature>& checked, std::vector<BYTE>& devmode,
                       std::string& error) {
    std::vector<DeviceFeature> features = given;
    features.insert(features.end(), checked.begin(), checked.end());
    if (features.empty())
        return true;
    BoundProvider bound(printer);
    if (!bound.bindTo(printer, error))
        return false;
    IPrintTicketProvider* provider = bound.provider.get();
    const std::wstring& deviceNamespace = bound.deviceNamespace;
    ComPtr<IXMLDOMDocument2> ticket = loadedTicket(ticketXml(deviceNamespace, features), error);
    if (!ticket)
        return false;
    ULONG size = 0;
    PDEVMODEW converted = nullptr;
    const HRESULT result = provider->ConvertPrintTicketToDevMode(
        ticket.get(), static_cast<ULONG>(devmode.size()),
        reinterpret_cast<PDEVMODEW>(devmode.data()), &size, &converted);
    // A block shorter than the public DEVMODEW is refused even when the call reports success,
    // since later readers rely on those fields.
    if (FAILED(result) || !converted || size < sizeof(DEVMODEW)) {
        CoTaskMemFree(converted);
        return failed(error, "the PrintTicket provider does not convert the ticket", result);
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(converted);
    // The size may differ from the old one, so the vector is refilled to the returned length,
    // including whatever follows the public part.
    devmode.assign(bytes, bytes + size);
    CoTaskMemFree(converted);
    // By now devmode holds the converted settings; a false result from this check does not bring
    // back the earlier ones.
    return ticketHolds(*provider, deviceNamespace, checked, devmode, error);
}

// Takes devmode by value because the provider is handed a writable pointer; the caller's copy
// stays unchanged.
bool readDeviceFeatures(HANDLE printer, std::vector<BYTE> devmode,
                        const std::vector<std::string>& features,
                        std::vector<DeviceFeature>& options, std::string& error) {
    BoundProvider bound(printer);
    // Declared after bound so that its document is released before COM closes.
    DeviceTicket ticket;
    if (!bound.bindTo(printer, error) ||
        !ticket.write(*bound.provider, bound.deviceNamespace, devmode, error))
        return false;
    // Cleared once the ticket is written, so an earlier failure leaves the caller's list as it
    // was. Features the ticket lacks are skipped, so match the results by name, not by position.
    options.clear();
    for (const std::string& feature : features) {
        std::string option;
        if (ticket.optionOf(feature, option))
            options.emplace_back(feature, option);
    }
    return true;
}

}  // namespace qivsprint
