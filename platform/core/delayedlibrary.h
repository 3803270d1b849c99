// A library bound on first use instead of linked: linking loads it, and has the dynamic linker
// resolve its imports, in every process at start, though few processes call it. Its header is
// included with hidden visibility, so that the definitions made here stay inside the library
// or program that compiles them, each handing its call to the real function.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

// The function of that name in the library opened as library (its soname); the process stops,
// as the dynamic linker stops it at start, when the library or the function is missing.
inline void* delayedSymbol(void* library, const char* name) {
    void* symbol = library ? ::dlsym(library, name) : nullptr;
    if (!symbol) {
        std::fprintf(stderr, "qivs: cannot bind %s: %s\n", name, ::dlerror());
        std::abort();
    }
    return symbol;
}

inline void* openDelayedLibrary(const char* soname) {
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace platform

// Defines the C function name of a delayed library: lookup(name) answers the real one, asked
// once.
#define QIVS_DELAYED_CALL(lookup, ret, name, params, args)                           \
    extern "C" ret name params {                                                     \
        static const auto real = reinterpret_cast<decltype(&::name)>(lookup(#name)); \
        return real args;                                                            \
    }
