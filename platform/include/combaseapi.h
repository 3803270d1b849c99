// Task memory of the component object model: what one module allocates with CoTaskMemAlloc
// another frees with CoTaskMemFree. The fault point "CoTaskMemAlloc" makes an allocation fail.
#pragma once

#include <windef.h>

extern "C" {
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID memory);
}

// Apartments and in-process object creation. A thread initialises COM once per use; the
// first call answers S_OK, later calls with the same model S_FALSE and a different model
// RPC_E_CHANGED_MODE. Every S_OK or S_FALSE is matched by one CoUninitialize.
class IUnknown;

typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
} COINIT;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

extern "C" {
HRESULT CoInitializeEx(LPVOID reserved, DWORD model);
// CoInitializeEx with COINIT_APARTMENTTHREADED.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// The classes the stand-in machine serves in process (the XML DOM's document); another class
// gives REGDB_E_CLASSNOTREG, a thread without COM CO_E_NOTINITIALIZED.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         LPVOID* object);
}
