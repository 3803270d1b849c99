// The PrintTicket provider's state and work behind its COM object: the printer binding, the
// private keyword namespace, and the four conversions, each of which checks its arguments,
// makes the call's TicketRequest and has the conversion runner run one entry function of the
// ticket script. Nothing of a ticket or its settings is kept between calls. Not for two
// threads at once.
#pragma once

#include <msxml6.h>
#include <prntvpt.h>
#include <windows.h>

#include <string>

class CapsDBDll;
class CriticalSectionLock;
class Encrypt;
class PrinterHandle;
class TicketConversionRunner;
class TicketRequest;

// The provider's private PrintTicket keyword namespace.
extern const WCHAR* const VELMO_URI;

class PrintTicketProviderCore {
  public:
    // Size of the driver's DEVMODE: the public part and the private part.
    static constexpr ULONG kDevmodeSize = 4840;

    // Without a runner the module's own runs the conversions.
    PrintTicketProviderCore(HMODULE module, CriticalSectionLock* lock, CapsDBDll* capsDB,
                            TicketConversionRunner* runner = nullptr);
    ~PrintTicketProviderCore();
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

    // Runs one entry function of the ticket script for the request; false before the
    // provider is bound to a printer.
    bool runTicketScript(const std::string& entryFunction, TicketRequest* request,
                         std::string& resultText, PDEVMODEW devModeIn, PDEVMODEW devModeOut);

    // What the runner builds a call from.
    HMODULE moduleInstance() const { return module_; }
    CriticalSectionLock* moduleLock() const { return lock_; }
    CapsDBDll* capsDB() const { return capsDB_; }
    PrinterHandle* printer() const { return printer_; }
    // The job-code translator wrapper, made by the first conversion and then kept.
    Encrypt* encrypt() const { return encrypt_; }
    void keepEncrypt(Encrypt* encrypt);

  private:
    void rebindPrinter(HANDLE printer);

    HMODULE module_;
    CriticalSectionLock* lock_;
    Encrypt* encrypt_ = nullptr;
    CapsDBDll* capsDB_;
    PrinterHandle* printer_ = nullptr;
    TicketConversionRunner* runner_;
};
