// Test double of the image rotation services: each call is recorded with its arguments, and
// the destination is filled from the source by the pixel mapping of the turn for 8 and 24
// bits a pixel (enough to see where rows went).
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace PostDoubles {

struct RotateCall {
    std::string name;
    DWORD srcRowBytes, width, height, dstRowBytes;
};

std::vector<RotateCall>& rotateCalls();

}  // namespace PostDoubles
