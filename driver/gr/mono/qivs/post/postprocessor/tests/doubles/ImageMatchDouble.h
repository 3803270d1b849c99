// Test double of the image colour matching that the image colour preparation calls (palettes,
// pixel runs and 24-bit records): every call is recorded; the pixels are left as they are,
// except that a matched palette entry's first byte is replaced by 0x4D so a test sees it.
// stretchResult is what CmmStretchBlt_24BPP answers.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

struct CMMCTRL;

namespace ImageMatchDouble {

struct Call {
    std::string name;
    bool match = false;
    DWORD count = 0;
    const CMMCTRL* control = nullptr;
};

struct State {
    std::vector<Call> calls;
    int stretchResult = 1;
};

State& state();
void resetImageMatchDouble();

}  // namespace ImageMatchDouble
