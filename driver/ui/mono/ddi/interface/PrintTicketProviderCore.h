// The PrintTicket provider's conversions between PrintTicket documents and the DEVMODE, behind
// the provider's COM object. The conversions are not built yet: each reports failure.
#pragma once

#include <prntvpt.h>
#include <windows.h>

class CapsDBDll;
class CriticalSectionLock;

class PrintTicketProviderCore {
  public:
    PrintTicketProviderCore(HMODULE module, CriticalSectionLock* lock, CapsDBDll* capsDB)
        : module_(module), lock_(lock), capsDB_(capsDB) {}
    PrintTicketProviderCore(const PrintTicketProviderCore&) = delete;
    PrintTicketProviderCore& operator=(const PrintTicketProviderCore&) = delete;

    HRESULT bindPrinter(HANDLE printer, INT version, PSHIMOPTS options, DWORD* devModeFlags,
                        INT* namespaceCount, BSTR** namespaces);
    HRESULT queryDeviceNamespace(BSTR* defaultNamespace);
    bool printTicketToDevmode(IXMLDOMDocument2* printTicket, ULONG devModeInSize,
                              PDEVMODEW devModeIn, ULONG* devModeOutSize, PDEVMODEW* devModeOut);
    bool devmodeToPrintTicket(ULONG devModeSize, PDEVMODEW devMode, IXMLDOMDocument2* printTicket);
    bool printCapabilities(IXMLDOMDocument2* printTicket, IXMLDOMDocument2** capabilities);
    // conflictResolved tells whether the ticket was changed to resolve a conflict.
    bool validatePrintTicket(IXMLDOMDocument2* baseTicket, bool& conflictResolved);

  private:
    HMODULE module_;
    CriticalSectionLock* lock_;
    CapsDBDll* capsDB_;
};
