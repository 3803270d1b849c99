/*
 * Ties a loaded module's lifetime to an object: load builds the object and hands it out only if
 * open succeeds.
 */
#include "common/foundation/DllFile.h"

#include <new>

DllFile::~DllFile() {
    if (module_)
        FreeLibrary(module_);
}

std::unique_ptr<DllFile> DllFile::load(const std::wstring& path) {
    std::unique_ptr<DllFile> file(new (std::nothrow) DllFile);
    if (!file || !file->open(path))
        return nullptr;
    return file;
}

bool DllFile::open(const std::wstring& path) {
    try {
        // The new module is loaded before the old one is freed, so reopening the same path never
        // unloads it in between; a failed load still drops the old one and leaves null.
        HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module_)
            FreeLibrary(module_);  // a second open replaces the module held
        module_ = module;
        return module_ != nullptr;
    } catch (...) {
        return false;
    }
}
