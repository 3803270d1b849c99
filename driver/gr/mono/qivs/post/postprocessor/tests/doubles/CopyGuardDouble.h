// Test double of the copy-guard image composition (copyguardpattern.h).
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace PostDoubles {

// A cell as the composition received it: its numbers in field order, and its bitmap.
struct CellCopy {
    std::vector<int32_t> numbers;
    std::vector<uint8_t> bitmap;
};

struct CopyGuardDouble {
    unsigned imageCalls = 0;
    DWORD imageResult = 0;
    std::vector<uint8_t> clip;  // the text clip record of the descriptor
    bool hadClip = false;
    WORD patternRotation = 0;
    int32_t width = 0, height = 0;
    BYTE flags = 0;
    CellCopy fore, back;
};

CopyGuardDouble& copyGuard();

}  // namespace PostDoubles
