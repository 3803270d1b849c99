// A module of the package, loaded as the printer interface module loads its neighbours and
// freed when the object goes.
#pragma once

#include <windows.h>

#include <string>

namespace sampleprinter {

struct LoadedModule {
    explicit LoadedModule(const std::wstring& path)
        : handle(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}
    ~LoadedModule() {
        if (handle)
            FreeLibrary(handle);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    HMODULE handle;
};

}  // namespace sampleprinter
