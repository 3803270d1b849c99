// A system library loaded by name for one use and freed again when the object goes: the calls
// that older systems may lack are bound at each use.
#pragma once

#include <windows.h>

#include "common/foundation/ProcCast.h"

class BoundLibrary {
  public:
    explicit BoundLibrary(const wchar_t* name) : module_(LoadLibraryW(name)) {}
    ~BoundLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    BoundLibrary(const BoundLibrary&) = delete;
    BoundLibrary& operator=(const BoundLibrary&) = delete;

    bool isLoaded() const { return module_ != nullptr; }
    // The export as its own function type; null when the library or the export is missing.
    template <typename F>
    F bind(const char* name) const {
        return module_ ? procCast<F>(GetProcAddress(module_, name)) : nullptr;
    }

  private:
    HMODULE module_;
};
