// Palettes the image tests draw with.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

// n grays from black to white, evenly spread: a gray ramp as the recorder makes one.
inline std::vector<ULONG> grays(uint32_t n) {
    std::vector<ULONG> out;
    for (uint32_t i = 0; i < n; ++i) {
        const ULONG g = i * 255 / (n - 1);
        out.push_back(g << 16 | g << 8 | g);
    }
    return out;
}
