#include "common/foundation/Checksum.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The register taken on through the table over length bytes.
uint32_t tableBytes(const Table& t, uint32_t r, const uint8_t* p, size_t length) {
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        r = eightBytes(t, r, p + i);
    for (; i < length; ++i)
        r = (r << 8) ^ t.entry[0][((r >> 24) ^ p[i]) & 0xFFu];
    return r;
}

constexpr uint32_t kStart = 0x0000FFFFu;

#if defined(__x86_64__)

// x^n modulo the generator x^32 + x^12 + x^5 + 1.
uint64_t powerModGenerator(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t{1} << 32))
            r ^= 0x100001021ull;
    }
    return r;
}

// Long inputs (a DEVMODE's private part, the cache blobs) are folded sixteen bytes at a time
// with carry-less products, about ten times fewer steps than the table. The sixteen bytes
// held, read most significant bit first, are a polynomial of degree below 128; the next
// sixteen bytes append 128 bits, which the constants x^192 and x^128 (modulo the generator)
// fold back into the same degree without changing the remainder. The start value is the
// same as zero with 0xFFFF added to the third and fourth bytes. What is held at the end goes
// through the table from zero, then the bytes left over.
constexpr size_t kFoldFrom = 64;

__attribute__((target("pclmul,ssse3"))) inline __m128i mostSignificantFirstAt(const uint8_t* p,
                                                                              __m128i order) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order);
}

__attribute__((target("pclmul,ssse3"))) uint32_t folded(const Table& t, const uint8_t* p,
                                                        size_t length) {
    static const uint64_t k192 = powerModGenerator(192);
    static const uint64_t k128 = powerModGenerator(128);
    const __m128i mostSignificantFirst =
        _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i constants =
        _mm_set_epi64x(static_cast<long long>(k192), static_cast<long long>(k128));
    __m128i held = _mm_xor_si128(mostSignificantFirstAt(p, mostSignificantFirst),
                                 _mm_set_epi32(static_cast<int>(kStart), 0, 0, 0));
    size_t i = 16;
    for (; i + 16 <= length; i += 16) {
        const __m128i high = _mm_clmulepi64_si128(held, constants, 0x11);
        const __m128i low = _mm_clmulepi64_si128(held, constants, 0x00);
        held = _mm_xor_si128(_mm_xor_si128(high, low),
                             mostSignificantFirstAt(p + i, mostSignificantFirst));
    }
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes),
                    _mm_shuffle_epi8(held, mostSignificantFirst));
    return tableBytes(t, tableBytes(t, 0, bytes, 16), p + i, length - i);
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return supported;
}

#endif

}  // namespace

uint32_t compute(const void* data, size_t length) {
    const Table& t = table();
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p)
        return kStart;
#if defined(__x86_64__)
    if (length >= kFoldFrom && canFold())
        return folded(t, p, length);
#endif
    return tableBytes(t, kStart, p, length);
}

bool verify(const void* data, size_t length, uint32_t stored) {
    if (!data || length == 0 || stored == 0)
        return false;
    return compute(data, length) == stored;
}

}  // namespace Checksum
