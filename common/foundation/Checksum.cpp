#include "common/foundation/Checksum.h"

namespace Checksum {
namespace {

struct Table {
    uint32_t entry[256];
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
        entry[i] = r;
    }
}

// Built once, on first use; static initialisation keeps concurrent first calls safe.
const uint32_t* table() {
    static const Table t;
    return t.entry;
}

}  // namespace

uint32_t compute(const void* data, size_t length) {
    const uint32_t* t = table();
    uint32_t r = 0x0000FFFFu;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p)
        return r;
    for (size_t i = 0; i < length; ++i) {
        r = (r << 8) ^ t[((r >> 24) ^ p[i]) & 0xFFu];
    }
    return r;
}

bool verify(const void* data, size_t length, uint32_t stored) {
    if (!data || length == 0 || stored == 0)
        return false;
    return compute(data, length) == stored;
}

}  // namespace Checksum
