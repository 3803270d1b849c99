// The constant tables of the block coders: four prefix codes looked up by the low bits of a
// value in two's complement, and six level tables (monotone steps from a luminance 0..255 or a
// colour difference -255..255 to a level).
#pragma once

#include <array>
#include <cstdint>

#include <windows.h>

struct WACSCODE {
    WORD code;    // the code's bits, most significant first, in the low `length` bits
    BYTE length;  // 1 to 13
};

extern const std::array<WACSCODE, 512> wacs_code9;
extern const std::array<WACSCODE, 128> wacs_code7;
extern const std::array<WACSCODE, 2048> wacs_code11;
extern const std::array<WACSCODE, 256> wacs_code8;

// A level table over the inputs lowest..255.
template <int Lowest>
struct WACSLEVELS {
    std::array<BYTE, 256 - Lowest> level;
    // Inputs outside the table's range take its end levels.
    BYTE operator[](int x) const {
        if (x < Lowest)
            x = Lowest;
        if (x > 255)
            x = 255;
        return level[x - Lowest];
    }
};

extern const WACSLEVELS<0> wacs_level_y_smooth;
extern const WACSLEVELS<-255> wacs_level_u_smooth;
extern const WACSLEVELS<-255> wacs_level_v_smooth;
extern const WACSLEVELS<0> wacs_level_y_edge;
extern const WACSLEVELS<-255> wacs_level_u_edge;
extern const WACSLEVELS<-255> wacs_level_v_edge;
