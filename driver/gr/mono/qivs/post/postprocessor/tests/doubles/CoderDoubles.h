// Test double of the glyph coder the command writers call: the MMR coder (bitmap_comp_ex)
// answers a code the test sets. resetCoderDoubles() restores the defaults.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace CoderDoubles {

struct MmrCoderDouble {
    std::vector<uint8_t> code = {0xC0, 0xDE};  // what a coding gives
    bool refuse = false;                       // answer -1 (the code does not fit)
    unsigned calls = 0;
    WORD width = 0, rows = 0;  // of the last call
    DWORD capacity = 0;
};

MmrCoderDouble& mmrCoder();
void resetCoderDoubles();

}  // namespace CoderDoubles
