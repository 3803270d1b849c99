// The block line coders called directly, for the tests that check what the block codec framed
// from them.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

namespace BlockUnits {

using Bytes = std::vector<uint8_t>;

// The unit the coder of the method writes for one row (rowBytes bytes) or a row pair (twice
// that); empty when the coder fails it.
inline Bytes coded(int method, const Bytes& unit, WORD rowBytes, BYTE padded, WORD pixels) {
    const bool pair = unit.size() == 2u * rowBytes;
    Bytes in(unit);
    in.resize(2u * rowBytes, 0);
    Bytes out(16 * in.size() + 64, 0);
    using Colour = WORD (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);
    using Gray = int32_t (*)(const BYTE*, WORD, BYTE*, BYTE, WORD);
    const Colour colour[4][2] = {{cwacs1_code_line, cwacs1_code_line_pair},
                                 {cwacs2_code_line, cwacs2_code_line_pair},
                                 {cwacs3_code_line, cwacs3_code_line_pair},
                                 {cwacs4_code_line, cwacs4_code_line_pair}};
    const Gray gray[3][2] = {{mwacs11_code_line, mwacs11_code_line_pair},
                             {mwacs12_code_line, mwacs12_code_line_pair},
                             {mwacs13_code_line, mwacs13_code_line_pair}};
    int64_t n = -1;
    if (method >= 1 && method <= 4) {
        n = colour[method - 1][pair](in.data(), rowBytes, out.data(), padded, pixels);
        n = n == 0 ? -1 : n;
    } else if (method >= 11 && method <= 13) {
        n = gray[method - 11][pair](in.data(), rowBytes, out.data(), padded, pixels);
    }
    if (n < 0)
        return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

// Random bytes of a fixed seed: a unit of them codes no shorter than it is.
inline Bytes noise(size_t n, unsigned seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& v : b) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = static_cast<uint8_t>(x >> 11);
    }
    return b;
}

}  // namespace BlockUnits
