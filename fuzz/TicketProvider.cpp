/*
 * Loads a printer's driver configuration module, creates the PrintTicket provider in it and runs
 * tickets through that provider. openTicketProvider must have succeeded first: it fills g_provider
 * and g_devmode, which exerciseTicket and providerTickets use without testing them. Tickets travel
 * as XML DOM documents; newDocument hands its caller a reference, and the caller releases it.
 */
#include "fuzz/TicketProvider.h"

#include <combaseapi.h>
#include <msxml6.h>
#include <oleauto.h>
#include <prntvpt.h>
#include <unknwn.h>
#include <windows.h>

#include "common/foundation/StringUtil.h"

// libFuzzer keeps the coverage counters of every instrumented module it saw load, and clears
// them before each run: a module the platform unloads again (installing the package loads and
// frees several) would leave them pointing at nothing. Here modules stay mapped for the life
// of the process.
extern "C" int dlclose(void*) {
    // Zero is the success value of dlclose, so callers carry on as if the module had gone.
    return 0;
}

namespace fuzz {

namespace {

// {46AC151B-8490-4531-96CC-55BF2BF19E11}, the provider class the sample driver registers.
constexpr CLSID kProviderClass = {
    0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

// Non-null after openTicketProvider returns only if binding succeeded and g_devmode holds the
// printer's default.
IPrintTicketProvider* g_provider = nullptr;
std::vector<BYTE> g_devmode;

HMODULE interfaceModule(HANDLE printer) {
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; zero means the query itself
    // failed.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
        return nullptr;
    // The path string lies inside info, so it is valid only while that vector lives.
    const LPWSTR path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
    // With this flag the module's own dependencies are looked for in its folder first.
    return path ? LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
}

IPrintTicketProvider* providerOf(HMODULE module) {
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    void* object = nullptr;
    if (!getClassObject || FAILED(getClassObject(kProviderClass, IID_IClassFactory, &object)))
        return nullptr;
    auto* factory = static_cast<IClassFactory*>(object);
    // object held the factory and now receives the provider. The factory is released whether or
    // not creation worked, and the caller owns the provider reference.
    const HRESULT made = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &object);
    factory->Release();
    return SUCCEEDED(made) ? static_cast<IPrintTicketProvider*>(object) : nullptr;
}

bool bound(IPrintTicketProvider* provider, HANDLE printer) {
    SHIMOPTS options = SHIMOPTS_DEFAULT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    const HRESULT result = provider->BindPrinter(printer, 1, &options, &flags, &count, &namespaces);
    // The provider allocates both the strings and the array that holds them, so each string is
    // freed before the array. A null array skips the loop, and CoTaskMemFree accepts null.
    for (INT i = 0; namespaces && i < count; ++i)
        SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    return SUCCEEDED(result);
}

std::vector<BYTE> defaultDevmode(HANDLE printer) {
    // Mode 0 returns the size in bytes, including the driver's private data, so the buffer can be
    // larger than a DEVMODEW. A negative answer leaves the vector empty, which callers read as
    // failure.
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> devmode(size > 0 ? size_t(size) : 0);
    if (devmode.empty() ||
        DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<PDEVMODEW>(devmode.data()),
                            nullptr, DM_OUT_BUFFER) != IDOK)
        devmode.clear();
    return devmode;
}

// An empty document, or one loaded from the text; null when the text does not load.
IXMLDOMDocument2* newDocument(const std::string* text) {
    void* object = nullptr;
    // A missing parser is a fault of the setup, not of the input, so it traps instead of returning
    // null.
    if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                &object)))
        __builtin_trap();
    auto* document = static_cast<IXMLDOMDocument2*>(object);
    if (!text)
        return document;
    BSTR xml = SysAllocString(StringUtil::utf8ToWide(*text).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(xml, &loaded);
    SysFreeString(xml);
    if (loaded != VARIANT_TRUE) {
        document->Release();
        return nullptr;
    }
    return document;
}

std::string textOf(IXMLDOMDocument2* document) {
    BSTR xml = nullptr;
    std::string text;
    // The length comes from the BSTR itself, not from a search for a NUL. A null document or a
    // failed read gives an empty string.
    if (document && document->get_xml(&xml) == S_OK && xml)
        text = StringUtil::wideToUtf8(std::wstring(xml, SysStringLen(xml)));
    SysFreeString(xml);
    return text;
}

}  // namespace

bool openTicketProvider(const std::wstring& printer) {
    // Later calls keep the first binding, whatever printer they name.
    if (g_provider)
        return true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults))
        return false;
    const HMODULE module = interfaceModule(handle);
    g_devmode = defaultDevmode(handle);
    g_provider = module ? providerOf(module) : nullptr;
    if (!g_provider || g_devmode.empty() || !bound(g_provider, handle)) {
        g_provider = nullptr;
        return false;
    }
    return true;
}

void exerciseTicket(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IXMLDOMDocument2* ticket = newDocument(&text);
    if (!ticket)
        return;
    ULONG outSize = 0;
    PDEVMODEW out = nullptr;
    // The provider may refuse a ticket, but success must bring a DEVMODE at least as large as the
    // public structure.
    if (SUCCEEDED(g_provider->ConvertPrintTicketToDevMode(
            ticket, static_cast<ULONG>(g_devmode.size()),
            reinterpret_cast<PDEVMODEW>(g_devmode.data()), &outSize, &out)) &&
        (!out || outSize < sizeof(DEVMODEW)))
        __builtin_trap();
    CoTaskMemFree(out);
    IXMLDOMDocument2* capabilities = nullptr;
    g_provider->GetPrintCapabilities(ticket, &capabilities);
    if (capabilities)
        capabilities->Release();
    // Validation may rewrite the ticket in place, so it runs last and the calls above see the
    // ticket as loaded.
    g_provider->ValidatePrintTicket(ticket);
    ticket->Release();
}

std::vector<std::string> providerTickets() {
    IXMLDOMDocument2* ticket = newDocument(nullptr);
    std::vector<std::string> texts;
    // The provider fills the empty document in place, and the same document is then the input for
    // the capabilities. Each text is added only if its call succeeds, so the list holds none, one
    // or two, the ticket first.
    if (SUCCEEDED(g_provider->ConvertDevModeToPrintTicket(
            static_cast<ULONG>(g_devmode.size()), reinterpret_cast<PDEVMODEW>(g_devmode.data()),
            ticket)))
        texts.push_back(textOf(ticket));
    IXMLDOMDocument2* capabilities = nullptr;
    if (SUCCEEDED(g_provider->GetPrintCapabilities(ticket, &capabilities)) && capabilities) {
        texts.push_back(textOf(capabilities));
        capabilities->Release();
    }
    ticket->Release();
    return texts;
}

}  // namespace fuzz
