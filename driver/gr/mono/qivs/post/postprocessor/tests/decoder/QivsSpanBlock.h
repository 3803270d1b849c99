// Reads a span block (the data of a scanline command with an encoded mode) back into spans:
// the head, the first span in its format and every delta code up to the closing 0 byte. Every
// byte is checked against the block's length; a fault ends the reading with an error naming
// its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QivsStream {

struct BlockSpan {
    int64_t y = 0, x1 = 0, x2 = 0;
    bool operator==(const BlockSpan& o) const { return y == o.y && x1 == o.x1 && x2 == o.x2; }
};

struct DecodedSpanBlock {
    unsigned format = 0;  // first-span format
    unsigned length = 0;  // from the head
    std::vector<BlockSpan> spans;
    std::string error;
    size_t errorOffset = 0;
    bool ok() const { return error.empty(); }
};

// coordinateWidth 4 or 2, as the job's coordinate width.
DecodedSpanBlock decodeSpanBlock(const uint8_t* data, size_t size, int coordinateWidth);
inline DecodedSpanBlock decodeSpanBlock(const std::vector<uint8_t>& data, int coordinateWidth) {
    return decodeSpanBlock(data.data(), data.size(), coordinateWidth);
}

}  // namespace QivsStream
