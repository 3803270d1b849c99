// The record field readers and writers: little-endian fields at any alignment, nothing written
// beside them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iomanip>
#include <sstream>

#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

namespace {

// Zero padding to eight digits keeps the values comparable in messages: 0x10 would print as
// 0x00000010.
std::string hexOf(uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(8) << std::setfill('0') << v;
    return s.str();
}

TEST(RecordFields, A32BitFieldIsWrittenLowByteFirstAtEveryAlignmentAndReadBack) {
    for (const uint32_t v : {0x00000000u, 0x12345678u, 0x80000001u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        for (size_t at = 0; at < 4; ++at) {
            // Twelve bytes leave guard bytes beside the four-byte field: at offset 3 it fills
            // bytes 3 to 6, with three before it and five behind.
            std::array<BYTE, 12> b;
            b.fill(0xA5);
            putU32(b.data() + at, v);
            const std::string what = hexOf(v) + " at " + std::to_string(at);
            for (size_t i = 0; i < b.size(); ++i) {
                const bool inField = i >= at && i < at + 4;
                // Byte i - at of the field holds the bits from 8 * (i - at) up: 0x12345678 at
                // offset 1 puts 78 in byte 1 and 12 in byte 4.
                const BYTE want = inField ? BYTE(v >> (8 * (i - at))) : BYTE(0xA5);
                EXPECT_EQ(b[i], want) << what << ", byte " << i;
            }
            EXPECT_EQ(u32At(b.data() + at), v) << what;
            putI32(b.data() + at, static_cast<int32_t>(v));
            EXPECT_EQ(i32At(b.data() + at), static_cast<int32_t>(v)) << what;
        }
    }
}

}  // namespace
