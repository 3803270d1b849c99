#include "driver/ui/mono/ddi/interface/PrintTicketProviderCore.h"

HRESULT PrintTicketProviderCore::bindPrinter(HANDLE, INT, PSHIMOPTS, DWORD*, INT*, BSTR**) {
    return E_NOTIMPL;
}

HRESULT PrintTicketProviderCore::queryDeviceNamespace(BSTR*) {
    return E_NOTIMPL;
}

bool PrintTicketProviderCore::printTicketToDevmode(IXMLDOMDocument2*, ULONG, PDEVMODEW, ULONG*,
                                                   PDEVMODEW*) {
    return false;
}

bool PrintTicketProviderCore::devmodeToPrintTicket(ULONG, PDEVMODEW, IXMLDOMDocument2*) {
    return false;
}

bool PrintTicketProviderCore::printCapabilities(IXMLDOMDocument2*, IXMLDOMDocument2**) {
    return false;
}

bool PrintTicketProviderCore::validatePrintTicket(IXMLDOMDocument2*, bool& conflictResolved) {
    conflictResolved = false;
    return false;
}
