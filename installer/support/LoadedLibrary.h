// An optional system library loaded by name for one operation, released on every way out,
// and its functions bound by name (null when the library lacks one).
#pragma once

#include <windows.h>

struct CLoadedLibrary {
    explicit CLoadedLibrary(LPCSTR pszName) : handle(LoadLibraryA(pszName)) {}
    ~CLoadedLibrary() {
        if (handle)
            FreeLibrary(handle);
    }
    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

    template <typename Fn>
    Fn bind(const char* pszFunction) const {
        return handle ? reinterpret_cast<Fn>(
                            reinterpret_cast<void*>(GetProcAddress(handle, pszFunction)))
                      : nullptr;
    }

    HMODULE handle;
};
