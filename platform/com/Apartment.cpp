// Apartments and in-process object creation. Each thread counts its own initialisations; the
// stand-in machine serves its classes from inside the platform.
#include <combaseapi.h>
#include <msxml6.h>

#include "platform/core/faults.h"
#include "platform/msxml/DomDocumentClass.h"

namespace {

// Counts the COM initialisations of each thread and remembers the threading model chosen by the
// first, and CoCreateInstance makes objects only while the calling thread's count is above zero.
// Once the count is back at zero, the next initialisation may choose another model.
struct Apartment {
    unsigned uses = 0;
    DWORD model = COINIT_MULTITHREADED;
};

thread_local Apartment t_apartment;

}  // namespace

extern "C" HRESULT CoInitializeEx(LPVOID, DWORD model) {
    // Only the apartment bit takes part in the comparison, so other flags cannot cause a mismatch.
    model &= COINIT_APARTMENTTHREADED;
    if (t_apartment.uses == 0) {
        t_apartment.model = model;
        t_apartment.uses = 1;
        return S_OK;
    }
    // A refused call is not counted, so it must not be matched by CoUninitialize.
    if (t_apartment.model != model)
        return RPC_E_CHANGED_MODE;
    ++t_apartment.uses;
    return S_FALSE;
}

// A single-threaded apartment, as documented.
extern "C" HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

extern "C" void CoUninitialize() {
    if (t_apartment.uses > 0)
        --t_apartment.uses;
}

extern "C" HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid,
                                    LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (t_apartment.uses == 0)
        return CO_E_NOTINITIALIZED;
    if (clsid != CLSID_DOMDocument60)
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (platform::faults::hit("CoCreateInstance", L""))
        return E_OUTOFMEMORY;
    return platform::msxml::createDocument(iid, object);
}
