// A decoder of delta-row compressed rows, written from the format: each row starts as a copy
// of the previous one (zeros for the first), and its replacement commands change it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes a body of row blocks: each row starts as a copy of the previous one (zeros first).
inline bool decodeDeltaRows(const std::vector<uint8_t>& body, size_t rowBytes, size_t rows,
                            std::vector<uint8_t>& image, std::string& why) {
    // The image has its full size even when decoding fails; rows after the failing one then stay
    // zero. The reason is set on failure and left as it was on success.
    image.assign(rowBytes * rows, 0);
    std::vector<uint8_t> seed(rowBytes, 0);
    size_t at = 0;
    // Adds bytes to the value up to and including the first that is not 255. A value exactly at
    // its limit therefore still needs a closing zero: an offset of 270 is 15 + 255 + 0.
    auto extension = [&](size_t& value) {
        for (;;) {
            // The bound is the body, not the row. An extension that runs past the row's end is
            // caught below, since a run or a literal needs at least one more byte.
            if (at >= body.size())
                return false;
            const uint8_t b = body[at++];
            value += b;
            if (b != 255)
                return true;
        }
    };
    for (size_t r = 0; r < rows; ++r) {
        if (at + 4 > body.size())
            return why = "row length cut", false;
        // The length is four bytes, lowest first. The top byte is widened before its shift so that
        // it cannot overflow an int.
        const size_t length = body[at] | body[at + 1] << 8 | body[at + 2] << 16 |
                              static_cast<size_t>(body[at + 3]) << 24;
        at += 4;
        // A length of 0 is valid and leaves the row equal to the previous one.
        const size_t rowEnd = at + length;
        if (rowEnd > body.size())
            return why = "row commands cut", false;
        std::vector<uint8_t> row = seed;
        size_t pos = 0;
        while (at < rowEnd) {
            const uint8_t cmd = body[at++];
            size_t offset, count;
            const bool run = cmd & 0x80;
            if (run) {
                // A run holds two bits of offset and five bits of count less 2. 0xC0 followed by 7
                // skips two bytes and writes two sevens.
                offset = (cmd >> 5) & 3;
                count = (cmd & 31) + 2;
                if (offset == 3 && !extension(offset))
                    return why = "offset cut", false;
                if ((cmd & 31) == 31 && !extension(count = 33))
                    return why = "count cut", false;
            } else {
                // A literal holds four bits of offset and three bits of count less 1. 0x10
                // followed by 5 skips two bytes and writes a single 5.
                offset = (cmd >> 3) & 15;
                count = (cmd & 7) + 1;
                if (offset == 15 && !extension(offset))
                    return why = "offset cut", false;
                if ((cmd & 7) == 7 && !extension(count = 8))
                    return why = "count cut", false;
            }
            // Offsets count from the end of the previous command's span, not from the start of the
            // row.
            pos += offset;
            if (pos + count > rowBytes)
                return why = "past the row", false;
            if (run) {
                if (at >= rowEnd)
                    return why = "run byte cut", false;
                std::fill(row.begin() + pos, row.begin() + pos + count, body[at++]);
            } else {
                if (at + count > rowEnd)
                    return why = "literal cut", false;
                std::copy(body.begin() + at, body.begin() + at + count, row.begin() + pos);
                at += count;
            }
            pos += count;
        }
        std::copy(row.begin(), row.end(), image.begin() + r * rowBytes);
        seed = row;
    }
    if (at != body.size())
        return why = "bytes after the last row", false;
    return true;
}
