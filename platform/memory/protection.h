// Page protection of the process's own memory, as the kernel reports it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The PROT_* bits of every page of [address, address + size) joined by "and" (so PROT_WRITE
// only where all are writable), and the first page's in *first; false when a page of the
// range is not mapped.
bool pageProtection(const void* address, size_t size, int& common, int* first = nullptr);

// Writes size bytes at address whatever its pages' protection: lifted for the write, then
// restored. False, nothing written, when the range is not wholly mapped.
bool writeThroughProtection(void* address, const void* data, size_t size);

}  // namespace platform
