// Test double of the background text pattern (copyguardpattern.h).
#pragma once

namespace PostDoubles {

struct CopyGuardDouble {
    unsigned calls = 0;
    int result = 1;
};

CopyGuardDouble& copyGuard();

}  // namespace PostDoubles
