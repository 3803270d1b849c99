// The table-driven 32-bit checksum that ends every cache blob.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Checksum {

// Checksum of length bytes at data (start value 0x0000FFFF, generator 0x1021, MSB first).
uint32_t compute(const void* data, size_t length);

// False for null data, zero length or a stored value of 0; otherwise whether stored matches.
bool verify(const void* data, size_t length, uint32_t stored);

}  // namespace Checksum
