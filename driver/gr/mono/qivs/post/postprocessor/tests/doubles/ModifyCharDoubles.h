// Test double of the character cache's placement of character objects: records the objects
// and placements it is given.
#pragma once

#include <vector>

#include <windows.h>

namespace PostDoubles {

struct ModifyCharCall {
    BYTE id;  // 0x53 or 0x57
    BYTE* object;
    int32_t x, y, xscale, yscale;
};

struct ModifyCharDouble {
    std::vector<ModifyCharCall> calls;
    int result = 1;
};

ModifyCharDouble& modifyCharDouble();

}  // namespace PostDoubles
