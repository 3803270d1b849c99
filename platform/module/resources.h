// Finding a resource in a module's resource directory (PE form). Every offset is checked
// against the directory's section: one that leads outside finds nothing.
#pragma once

#include <windows.h>

namespace platform {

// A resource directory in memory: the image's base and where the section lies in it.
struct ResourceSection {
    const BYTE* base = nullptr;
    DWORD offset = 0;  // of the section (its root directory) from the base
    DWORD size = 0;
};

// The section of a mapped module; false without one.
bool resourceSectionOf(HMODULE module, ResourceSection& out);

// The first language's data of the resource of that type and name, each an id (as
// MAKEINTRESOURCE makes it) or a name (found without case); false when there is none or the
// way to it leaves the section.
bool findResourceData(const ResourceSection& section, LPCWSTR type, LPCWSTR name, const BYTE*& data,
                      DWORD& size);

}  // namespace platform
