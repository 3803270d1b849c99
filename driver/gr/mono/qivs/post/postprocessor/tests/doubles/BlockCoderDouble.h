// Test double of the block line coders (colour methods 1 to 4, gray 11 to 13). Every call is
// recorded with the unit it was given; the unit it writes is 4 bytes per pixel pair of a coded
// row: {method, unit number, first pixel byte, last pixel byte of the upper row}, so that a
// test sees which rows and padding reached the coder. failAt makes that unit fail (0 for
// colour, MWACS_TOO_LONG for gray); unitBytes replaces the written length.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

namespace BlockCoderDouble {

struct Call {
    int method = 0;
    bool pair = false;
    WORD rowBytes = 0;
    BYTE padded = 0;
    WORD pixels = 0;
    std::vector<BYTE> unit;  // the rows handed over
};

struct State {
    std::vector<Call> calls;
    int failAt = -1;
    int unitBytes = -1;
};

State& state();
void resetBlockCoderDouble();

}  // namespace BlockCoderDouble
