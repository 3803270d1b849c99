// How far memory handed to a call may be read: the platform's own blocks (global memory) know
// their size; anything else is bounded by the readable mapping it lies in.
#pragma once

#include <cstddef>

namespace platform {

void registerExtent(const void* start, size_t size);
void unregisterExtent(const void* start);
// The bytes that may be read from p on: to the end of the registered block holding it, else to
// the end of the readable mappings holding it; 0 when p lies in neither.
size_t readableFrom(const void* p);

}  // namespace platform
