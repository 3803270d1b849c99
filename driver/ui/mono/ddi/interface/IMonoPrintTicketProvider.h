// The COM object of the PrintTicket provider: reference counting and the interface's answers
// over the provider core. Every live object counts in the module's object count, which keeps
// the module loaded.
#pragma once

#include <prntvpt.h>
#include <windows.h>

#include "driver/ui/mono/ddi/interface/PrintTicketProviderCore.h"

class IMonoPrintTicketProvider final : public IPrintTicketProvider {
  public:
    // With a reference count of 1. Without a runner the module's own runs the conversions.
    IMonoPrintTicketProvider(HMODULE module, CriticalSectionLock* lock, CapsDBDll* capsDB,
                             TicketConversionRunner* runner = nullptr);
    IMonoPrintTicketProvider(const IMonoPrintTicketProvider&) = delete;
    IMonoPrintTicketProvider& operator=(const IMonoPrintTicketProvider&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE printer, INT* versions[],
                                                   INT* count) override;
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE printer, INT version, PSHIMOPTS options,
                                          DWORD* devModeFlags, INT* namespaceCount,
                                          BSTR** namespaces) override;
    HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* defaultNamespace) override;
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* printTicket,
                                                          ULONG devModeInSize, PDEVMODEW devModeIn,
                                                          ULONG* devModeOutSize,
                                                          PDEVMODEW* devModeOut) override;
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG devModeSize, PDEVMODEW devMode,
                                                          IXMLDOMDocument2* printTicket) override;
    HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* printTicket,
                                                   IXMLDOMDocument2** capabilities) override;
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* baseTicket) override;

  private:
    ~IMonoPrintTicketProvider();

    LONG volatile references_ = 1;
    PrintTicketProviderCore core_;
};
