// Test double of the copy-guard cells and image composition (copyguardpattern.h).
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace PostDoubles {

struct CopyGuardDouble {
    unsigned cellCalls = 0;
    unsigned imageCalls = 0;
    unsigned freeCalls = 0;
    int cellResult = 1;
    DWORD imageResult = 0;
    std::vector<uint8_t> clip;  // the text clip record the cells were given
    bool hadClip = false;
    WORD patternRotation = 0;
    int32_t width = 0, height = 0;
};

CopyGuardDouble& copyGuard();

}  // namespace PostDoubles
