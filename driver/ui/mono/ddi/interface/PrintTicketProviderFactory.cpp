/*
 * Serves the PrintTicket provider through the COM class-factory protocol. A client gets the
 * factory as IClassFactory, calls CreateInstance for a provider and LockServer to move the lock
 * count the whole module shares, and the factory deletes itself when its last reference goes.
 */
#include "driver/ui/mono/ddi/interface/PrintTicketProviderFactory.h"

#include <new>

#include "driver/ui/mono/ddi/interface/IMonoPrintTicketProvider.h"
#include "driver/ui/mono/ddi/interface/InterfaceModule.h"

HRESULT PrintTicketProviderFactory::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG PrintTicketProviderFactory::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG PrintTicketProviderFactory::Release() {
    // The count is kept in a local because `references_` is gone once the object has deleted
    // itself.
    LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT PrintTicketProviderFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    try {
        InterfaceModule& module = InterfaceModule::instance();
        auto* provider =
            new IMonoPrintTicketProvider(module.handle(), module.lock(), module.capsDB());
        HRESULT result = provider->QueryInterface(iid, object);
        // Released whether or not the query succeeded, so that the reference from the creation
        // does not outlive this call.
        provider->Release();
        return result;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT PrintTicketProviderFactory::LockServer(BOOL lock) {
    LONG volatile* count = &InterfaceModule::instance().lockCount;
    if (lock)
        InterlockedIncrement(count);
    else
        InterlockedDecrement(count);
    return S_OK;
}
