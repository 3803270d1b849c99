// Fields of the display-list records as they lie in memory: little-endian, at any alignment.
#pragma once

#include <cstdint>
#include <cstring>

#include <windows.h>

inline uint16_t u16At(const BYTE* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int16_t i16At(const BYTE* p) {
    return static_cast<int16_t>(u16At(p));
}
inline uint32_t u32At(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t i32At(const BYTE* p) {
    return static_cast<int32_t>(u32At(p));
}
inline void putU16(BYTE* p, uint16_t v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
// One store on a little-endian machine, where the field's bytes are the value's own: records
// are filled field by field, point by point, and the compiler leaves byte stores as four.
inline void putU32(BYTE* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &v, sizeof v);
#else
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
#endif
}
inline void putI32(BYTE* p, int32_t v) {
    putU32(p, static_cast<uint32_t>(v));
}
// The printer's command fields are big-endian. A swapped value stored whole: byte stores of
// a path's points were merged by the compiler into wide words built byte by byte.
inline void putBE16(BYTE* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint16_t be = __builtin_bswap16(static_cast<uint16_t>(v));
    std::memcpy(p, &be, sizeof be);
#else
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
#endif
}
inline void putBE24(BYTE* p, uint32_t v) {
    p[0] = static_cast<BYTE>(v >> 16);
    putBE16(p + 1, v);
}
inline void putBE32(BYTE* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint32_t be = __builtin_bswap32(v);
    std::memcpy(p, &be, sizeof be);
#else
    putBE16(p, v >> 16);
    putBE16(p + 2, v);
#endif
}
