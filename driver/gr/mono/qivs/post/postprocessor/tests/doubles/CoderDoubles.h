// Test double of the row aligner the command writers call (CreateAlignedBitmap): pads rows to
// 32 bits as the real one does, or fails when told. resetCoderDoubles() restores the default.
#pragma once

#include <cstdint>

#include <windows.h>

namespace CoderDoubles {

struct AlignerDouble {
    DWORD failWith = 0;  // a non-zero result to answer instead of padding
    unsigned calls = 0;
};

AlignerDouble& aligner();
void resetCoderDoubles();

}  // namespace CoderDoubles
