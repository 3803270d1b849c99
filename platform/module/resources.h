// Finding a resource in a module's resource directory (PE form). Every offset is checked
// against the directory's section: one that leads outside finds nothing.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform {

// A resource directory in memory: the image's base and where the section lies in it. Data
// entries count from the module's base; for a copy of the section read from the file, base is
// the copy, offset 0 and linkAddress the section's address in the image.
struct ResourceSection {
    const BYTE* base = nullptr;
    DWORD offset = 0;  // of the section (its root directory) from the base
    DWORD size = 0;
    DWORD linkAddress = 0;  // 0: the section lies at base + offset of the mapped image
    DWORD address() const { return linkAddress ? linkAddress : offset; }
};

// The section of a mapped module; false without one.
bool resourceSectionOf(HMODULE module, ResourceSection& out);

// The resource section of a module file, read into bytes (without loading the module); false
// when the file is no module or has no resources.
bool readResourceSection(const std::string& hostPath, std::vector<BYTE>& bytes,
                         ResourceSection& out);

// The first language's data of the resource of that type and name, each an id (as
// MAKEINTRESOURCE makes it) or a name (found without case); false when there is none or the
// way to it leaves the section.
bool findResourceData(const ResourceSection& section, LPCWSTR type, LPCWSTR name, const BYTE*& data,
                      DWORD& size);

}  // namespace platform
