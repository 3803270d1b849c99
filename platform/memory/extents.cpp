/*
 * Answers how many bytes can be read from an address on. Blocks are registered by start and size
 * in one map guarded by a mutex; readableFrom() looks there first and parses the process's memory
 * map only when no block answers. Registering a start again replaces its size, and unregistering
 * an unknown one does nothing.
 */
#include "platform/memory/extents.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct Extents {
    std::mutex mutex;
    std::map<uintptr_t, size_t> blocks;
};

Extents& extents() {
    // Never deleted, so blocks can still be unregistered while static objects are destroyed at
    // exit.
    static Extents* e = new Extents;
    return *e;
}

// The end of the run of readable mappings holding the address (the process's own map).
uintptr_t readableMappingEnd(uintptr_t address) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return 0;
    uintptr_t end = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &from, &to, perms) != 3)
            continue;
        const bool readable = perms[0] == 'r';
        // Adjoining readable mappings join: 1000-2000 and 2000-3000 give 3000 for an address in
        // the first.
        if (end && from == end && readable) {
            end = to;
            continue;
        }
        if (end)
            break;
        if (readable && address >= from && address < to)
            end = to;
    }
    std::fclose(maps);
    return end;
}

}  // namespace

void registerExtent(const void* start, size_t size) {
    Extents& e = extents();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.blocks[reinterpret_cast<uintptr_t>(start)] = size;
}

void unregisterExtent(const void* start) {
    Extents& e = extents();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.blocks.erase(reinterpret_cast<uintptr_t>(start));
}

size_t readableFrom(const void* p) {
    const auto address = reinterpret_cast<uintptr_t>(p);
    if (!address)
        return 0;
    {
        Extents& e = extents();
        std::lock_guard<std::mutex> lock(e.mutex);
        // A block answers for its own bytes and its end (nothing left to read there).
        auto it = e.blocks.upper_bound(address);
        // The candidate is the last block starting at or before the address. With one of 0x20
        // bytes at 0x1000, 0x1020 gives 0 and 0x1021 goes on to the mappings.
        if (it != e.blocks.begin()) {
            --it;
            if (address <= it->first + it->second)
                return it->first + it->second - address;
        }
    }
    const uintptr_t end = readableMappingEnd(address);
    return end > address ? end - address : 0;
}

}  // namespace platform
