#include "common/foundation/Checksum.h"

namespace Checksum {
namespace {

// entry[0] advances the register by one byte; entry[k] by one byte followed by k zero bytes,
// so that eight bytes are taken at a time (the DEVMODE's private part and the cache blobs
// are thousands of bytes, read on every conversion).
struct Table {
    uint32_t entry[8][256];
    Table();
};

Table::Table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = 0;
        for (int bit = 7; bit >= 0; --bit) {
            if (i & (1u << bit))
                r ^= 0x80000000u;
            if (r & 0x80000000u) {
                r = (r << 1) ^ 0x00001021u;
            } else {
                r <<= 1;
            }
        }
        entry[0][i] = r;
    }
    for (int k = 1; k < 8; ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = entry[k - 1][i];
            entry[k][i] = (previous << 8) ^ entry[0][previous >> 24];
        }
    }
}

// Built once, on first use; static initialisation keeps concurrent first calls safe.
const Table& table() {
    static const Table t;
    return t;
}

uint32_t bigEndianWord(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t eightBytes(const Table& t, uint32_t r, const uint8_t* p) {
    const uint32_t high = r ^ bigEndianWord(p);
    const uint32_t low = bigEndianWord(p + 4);
    return t.entry[7][high >> 24] ^ t.entry[6][(high >> 16) & 0xFFu] ^
           t.entry[5][(high >> 8) & 0xFFu] ^ t.entry[4][high & 0xFFu] ^ t.entry[3][low >> 24] ^
           t.entry[2][(low >> 16) & 0xFFu] ^ t.entry[1][(low >> 8) & 0xFFu] ^
           t.entry[0][low & 0xFFu];
}

}  // namespace

uint32_t compute(const void* data, size_t length) {
    const Table& t = table();
    uint32_t r = 0x0000FFFFu;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p)
        return r;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        r = eightBytes(t, r, p + i);
    for (; i < length; ++i)
        r = (r << 8) ^ t.entry[0][((r >> 24) ^ p[i]) & 0xFFu];
    return r;
}

bool verify(const void* data, size_t length, uint32_t stored) {
    if (!data || length == 0 || stored == 0)
        return false;
    return compute(data, length) == stored;
}

}  // namespace Checksum
