// The PE-form views of our modules' images (imagehlp.dll): the resource directory an image
// carries in its section ".qivs_rsrc" and the import view the platform lays out in its reserved
// section ".qivs_idata".
#pragma once

#include <cstddef>

#include <windows.h>

namespace platform {

// The resource directory of a mapped module: its address and size; false without one.
bool resourceDirectoryOf(HMODULE module, const BYTE*& directory, DWORD& size);

// Memory of the process was written (WriteProcessMemory): import-view entries in the range
// pass their new values on to the import slots they stand for.
void importViewWritten(const void* address, size_t size);

}  // namespace platform
