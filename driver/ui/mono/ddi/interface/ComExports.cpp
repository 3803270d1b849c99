// The module as an in-process COM server: the class object of the PrintTicket provider.
#include <new>

#include <unknwn.h>
#include <windows.h>

#include "driver/ui/mono/ddi/interface/InterfaceModule.h"
#include "driver/ui/mono/ddi/interface/PrintTicketProviderFactory.h"

QIVS_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != PrintTicketProviderFactory::kClassId)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) PrintTicketProviderFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    // The reference taken by the query keeps the factory alive past the release below; when the
    // interface is refused, that release drops the last reference and the factory goes.
    HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

QIVS_EXPORT HRESULT DllCanUnloadNow() {
    InterfaceModule& module = InterfaceModule::instance();
    // A server lock or a live object alone is enough to refuse unloading.
    if (module.lockCount != 0 || module.objectCount != 0)
        return S_FALSE;
    return S_OK;
}
