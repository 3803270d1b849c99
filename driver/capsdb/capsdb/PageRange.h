// One range of a page list: its first and last page.
#pragma once

#include <cstdint>

struct PageRange {
    uint32_t first = 0;
    uint32_t last = 0;
};
