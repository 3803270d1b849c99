// Image help ("imagehlp.dll", loaded by name).
#pragma once

#include <winnt.h>

extern "C" {
// The directory of a loaded module image (mappedAsImage TRUE): IMAGE_DIRECTORY_ENTRY_IMPORT or
// IMAGE_DIRECTORY_ENTRY_RESOURCE, with its size in *size. Null (and *size 0) when the module
// has none.
PVOID ImageDirectoryEntryToData(PVOID base, BOOLEAN mappedAsImage, USHORT directoryEntry,
                                PULONG size);
}
