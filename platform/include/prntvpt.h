// The PrintTicket provider interface that a printer interface module serves through
// DllGetClassObject. The XML documents are the XML DOM's, declared here only by name.
#pragma once

#include <unknwn.h>
#include <wingdi.h>

class IXMLDOMDocument2;
typedef WCHAR* BSTR;

typedef enum {
    SHIMOPTS_DEFAULT = 0,
    SHIMOPTS_NOSNAPSHOT = 1,
} SHIMOPTS,
    *PSHIMOPTS;

// Validation results.
constexpr HRESULT S_PT_NO_CONFLICT = 0x00040001;
// Success codes too: the top bit is clear, so SUCCEEDED holds for both, and only comparing the
// value tells a changed ticket from an untouched one.
constexpr HRESULT S_PT_CONFLICT_RESOLVED = 0x00040002;

// Declaration order fixes the vtable: after the three IUnknown slots, GetSupportedVersions is slot
// 3 and ValidatePrintTicket slot 9, so reordering breaks binary callers.
class IPrintTicketProvider : public IUnknown {
  public:
    // The array parameter is really INT**: the provider hands back one array and its length.
    virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE printer, INT* versions[],
                                                           INT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE printer, INT version, PSHIMOPTS options,
                                                  DWORD* devModeFlags, INT* namespaceCount,
                                                  BSTR** namespaces) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* defaultNamespace) = 0;
    // The result comes back through a pointer with its own size, so it may differ in length from
    // the input.
    virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* printTicket,
                                                                  ULONG devModeInSize,
                                                                  PDEVMODEW devModeIn,
                                                                  ULONG* devModeOutSize,
                                                                  PDEVMODEW* devModeOut) = 0;
    // Fills a document the caller already made, whereas GetPrintCapabilities hands one back.
    virtual HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(
        ULONG devModeSize, PDEVMODEW devMode, IXMLDOMDocument2* printTicket) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* printTicket,
                                                           IXMLDOMDocument2** capabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* baseTicket) = 0;

  protected:
    // Protected, so deleting through an interface pointer does not compile; holders call Release.
    ~IPrintTicketProvider() = default;
};

// {BB5116DB-0A23-4C3A-A6B6-89E5558DFB5D}
constexpr IID IID_IPrintTicketProvider = {
    0xBB5116DB, 0x0A23, 0x4C3A, {0xA6, 0xB6, 0x89, 0xE5, 0x55, 0x8D, 0xFB, 0x5D}};
