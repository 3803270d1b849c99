// A module's shared data section: what Windows builds from a named section marked shared
// (IMAGE_SCN_MEM_SHARED), one copy of its bytes for every process that loads the module. The
// stand-in keeps each section in a file of the machine, mapped shared, so that processes of
// one machine see each other's changes; change it with the interlocked functions.
#pragma once

#include <windef.h>

extern "C" {
// The section's bytes, zero until first written; every call with one name answers the same
// block for the process. Null for an empty name, a size of 0, or a section that cannot be
// made (GetLastError tells why).
PVOID GetSharedSection(LPCSTR sectionName, SIZE_T size);
}
