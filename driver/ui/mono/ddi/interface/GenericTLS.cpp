/*
 * Owns one TLS index from TlsAlloc to TlsFree; the values that threads store in it are not freed
 * here.
 */
#include "driver/ui/mono/ddi/interface/GenericTLS.h"

#include <new>

GenericTLS* GenericTLS::create() {
    DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES)
        return nullptr;
    GenericTLS* slot = new (std::nothrow) GenericTLS(index);
    // No object means no destructor, so the index goes back here.
    if (!slot)
        TlsFree(index);
    return slot;
}

GenericTLS::~GenericTLS() {
    TlsFree(index_);
}

void* GenericTLS::get() const {
    return TlsGetValue(index_);
}

bool GenericTLS::set(void* value) const {
    return TlsSetValue(index_, value) != FALSE;
}
