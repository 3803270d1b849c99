/*
 * Presents the provider core to the print system as a COM object. Identity, reference counting and
 * the supported version are answered here. BindPrinter and QueryDeviceNamespace return the core's
 * HRESULT unchanged, while the conversions, the capabilities and the validation turn a bool from
 * the core into an HRESULT. The object deletes itself on its last Release.
 */
#include "driver/ui/mono/ddi/interface/IMonoPrintTicketProvider.h"

#include <combaseapi.h>

#include "driver/ui/mono/ddi/interface/InterfaceModule.h"

namespace {

constexpr INT kSupportedVersion = 1;

// The bool carries no reason, so a failed conversion reaches the caller as plain E_FAIL.
HRESULT succeeded(bool ok) {
    return ok ? S_OK : E_FAIL;
}

}  // namespace

IMonoPrintTicketProvider::IMonoPrintTicketProvider(HMODULE module, CriticalSectionLock* lock,
                                                   CapsDBDll* capsDB,
                                                   TicketConversionRunner* runner)
    : core_(module, lock, capsDB, runner) {
    // Counted after core_ is built: had that thrown, no destructor would run to take the count
    // back.
    InterlockedIncrement(&InterfaceModule::instance().objectCount);
}

IMonoPrintTicketProvider::~IMonoPrintTicketProvider() {
    InterlockedDecrement(&InterfaceModule::instance().objectCount);
}

HRESULT IMonoPrintTicketProvider::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_FAIL;
    // Both identities give the same pointer, as COM requires of IUnknown; the reference added here
    // is the caller's to release.
    if (iid == IID_IUnknown || iid == IID_IPrintTicketProvider) {
        *object = static_cast<IPrintTicketProvider*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG IMonoPrintTicketProvider::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG IMonoPrintTicketProvider::Release() {
    // The count is kept in a local because references_ is gone after the delete. A new object
    // starts at 1, so a Release with no AddRef before it gives 0 and ends the object.
    LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// A null answer pointer is an invalid argument, not written through.
HRESULT IMonoPrintTicketProvider::GetSupportedVersions(HANDLE, INT* versions[], INT* count) {
    if (!versions || !count)
        return E_INVALIDARG;
    // The caller frees the array with CoTaskMemFree, so it must come from the matching allocator.
    // The outputs are written once it exists; on E_OUTOFMEMORY they stay as they were.
    auto* list = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
    if (!list)
        return E_OUTOFMEMORY;
    list[0] = kSupportedVersion;
    *versions = list;
    *count = 1;
    return S_OK;
}

HRESULT IMonoPrintTicketProvider::BindPrinter(HANDLE printer, INT version, PSHIMOPTS options,
                                              DWORD* devModeFlags, INT* namespaceCount,
                                              BSTR** namespaces) {
    return core_.bindPrinter(printer, version, options, devModeFlags, namespaceCount, namespaces);
}

HRESULT IMonoPrintTicketProvider::QueryDeviceNamespace(BSTR* defaultNamespace) {
    return core_.queryDeviceNamespace(defaultNamespace);
}

HRESULT IMonoPrintTicketProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* printTicket,
                                                              ULONG devModeInSize,
                                                              PDEVMODEW devModeIn,
                                                              ULONG* devModeOutSize,
                                                              PDEVMODEW* devModeOut) {
    return succeeded(core_.printTicketToDevmode(printTicket, devModeInSize, devModeIn,
                                                devModeOutSize, devModeOut));
}

HRESULT IMonoPrintTicketProvider::ConvertDevModeToPrintTicket(ULONG devModeSize, PDEVMODEW devMode,
                                                              IXMLDOMDocument2* printTicket) {
    return succeeded(core_.devmodeToPrintTicket(devModeSize, devMode, printTicket));
}

HRESULT IMonoPrintTicketProvider::GetPrintCapabilities(IXMLDOMDocument2* printTicket,
                                                       IXMLDOMDocument2** capabilities) {
    return succeeded(core_.printCapabilities(printTicket, capabilities));
}

HRESULT IMonoPrintTicketProvider::ValidatePrintTicket(IXMLDOMDocument2* baseTicket) {
    bool conflictResolved = false;
    // Failure is tested first, so the conflict flag counts only for a validated ticket. Both
    // answers below are success codes: a caller that tests just SUCCEEDED cannot tell them apart.
    if (!core_.validatePrintTicket(baseTicket, conflictResolved))
        return E_FAIL;
    return conflictResolved ? S_PT_CONFLICT_RESOLVED : S_PT_NO_CONFLICT;
}
