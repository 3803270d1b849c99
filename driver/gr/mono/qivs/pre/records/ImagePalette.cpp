/*
 * Holds an indexed image's translated colours, packs them into a record's three-byte palette
 * entries, and tells when they are only a gray ramp.
 */
#include "driver/gr/mono/qivs/pre/records/ImagePalette.h"

#include <algorithm>
#include <cstring>

ImagePalette::ImagePalette(const ULONG* entries, ULONG count) {
    if (entries && count)
        entries_.assign(entries, entries + count);
}

uint32_t ImagePalette::entriesFor(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0;
}

bool ImagePalette::isGrayRamp(uint32_t bits) const {
    if (entries_.empty())
        return true;
    const uint32_t n = entriesFor(bits);
    if (n == 0 || entries_.size() != n)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        // At 4 bits n is 16, so entry 1 must be 0x111111 and entry 15 0xFFFFFF; the top byte is
        // masked off.
        const ULONG gray = i * 255 / (n - 1);
        if ((entries_[i] & 0xFFFFFF) != (gray << 16 | gray << 8 | gray))
            return false;
    }
    return true;
}

void ImagePalette::store(uint32_t bits, uint8_t* out) const {
    const uint32_t n = entriesFor(bits);
    std::memset(out, 0, n * 3);
    // Surplus entries are ignored; out needs n * 3 bytes however few were given.
    const size_t given = std::min<size_t>(n, entries_.size());
    for (size_t i = 0; i < given; ++i) {
        out[3 * i] = static_cast<uint8_t>(entries_[i]);
        out[3 * i + 1] = static_cast<uint8_t>(entries_[i] >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(entries_[i] >> 16);
    }
}
