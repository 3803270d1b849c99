/*
 * Turns one encoded span block into absolute spans by adding signed edge differences to the span
 * before. A big-endian cursor with a sticky error feeds the steps: the head, the first span, then
 * delta codes until a 0 byte. The first span must be stored before a delta code runs, because the
 * differences build on the last list entry. After a fault further reads give 0 and the first error
 * stays, so the spans count only when the error is empty.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsSpanBlock.h"

namespace QivsStream {

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    std::string error;
    size_t errorAt = 0;

    // The subtraction cannot wrap because pos moves only after this check, so it stays at or below
    // size. On failure errorAt is the start of the item that did not fit.
    bool need(size_t n, const char* what) {
        if (!error.empty())
            return false;
        if (size - pos >= n)
            return true;
        error = std::string("truncated ") + what;
        errorAt = pos;
        return false;
    }
    uint64_t be(size_t n, const char* what) {
        if (!need(n, what))
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | data[pos++];
        return v;
    }
    // The narrowing cast brings back the sign: byte 0xFF reads as 255 and becomes -1.
    int64_t s8(const char* what) { return int8_t(be(1, what)); }
    int64_t s16(const char* what) { return int16_t(be(2, what)); }
    int64_t s32(const char* what) { return int32_t(be(4, what)); }
};

void firstSpan(Reader& r, unsigned format, int width, BlockSpan& s) {
    // Packed low bits first, 12 bits of y, 12 of x1 and 8 of width: 34 12 56 07 (hex) gives y
    // 0x234, x1 0x561 and x2 = x1 + 7.
    if (format == 12) {
        const uint64_t b0 = r.be(1, "span"), b1 = r.be(1, "span"), b2 = r.be(1, "span"),
                       b3 = r.be(1, "span");
        s.y = int64_t(b0 | (b1 & 0x0F) << 8);
        s.x1 = int64_t(b1 >> 4 | b2 << 4);
        s.x2 = s.x1 + int64_t(b3);
    } else if (format == 20) {
        // Same packing with 14 bits each for y and x1, which leaves 4 bits, at most 15, for the
        // width.
        const uint64_t b0 = r.be(1, "span"), b1 = r.be(1, "span"), b2 = r.be(1, "span"),
                       b3 = r.be(1, "span");
        s.y = int64_t(b0 | (b1 & 0x3F) << 8);
        s.x1 = int64_t(b1 >> 6 | b2 << 2 | (b3 & 0x0F) << 10);
        s.x2 = s.x1 + int64_t(b3 >> 4);
    } else if (format == 260) {
        s.y = int64_t(r.be(2, "span"));
        s.x1 = int64_t(r.be(2, "span"));
        s.x2 = s.x1 + int64_t(r.be(2, "span"));
    } else if (format == 4 && width == 4) {
        // Format 4 holds x2 itself, not a width, and its values are signed, unlike those of the
        // other formats.
        s.y = r.s32("span");
        s.x1 = r.s32("span");
        s.x2 = r.s32("span");
    } else if (format == 4) {
        s.y = r.s16("span");
        s.x1 = r.s16("span");
        s.x2 = r.s16("span");
    } else if (r.error.empty()) {
        r.error = "unknown first-span format " + std::to_string(format);
        // 4 is the offset of the format field in the head.
        r.errorAt = 4;
    }
}

// The new span is complete before push_back can move the storage p refers to.
void add(std::vector<BlockSpan>& spans, int64_t dy, int64_t e1, int64_t e2) {
    const BlockSpan& p = spans.back();
    spans.push_back(BlockSpan{p.y + dy, p.x1 + e1, p.x2 + e2});
}

// One delta code after its first byte c; false at the end of the block.
bool deltaCode(Reader& r, uint8_t c, int width, std::vector<BlockSpan>& spans) {
    if (c == 0)
        return false;
    // Bit 4 moves down one row or stays on the row, except in the 0x20 and 0x60 codes, where it
    // belongs to the count and each span goes down one row.
    const int64_t dy = (c >> 4) & 1;
    switch (c & 0xE0) {
        case 0x20: {  // two spans a byte, one row each, differences -1..2
            // An odd count leaves the low half of the last byte unused. Byte 0x6C (01 10 11 00)
            // gives differences 0, 1 and then 2, -1.
            const int n = c & 0x1F;
            for (int k = 0; k < n; k += 2) {
                const uint64_t b = r.be(1, "0x20 code");
                add(spans, 1, int64_t(b >> 6) - 1, int64_t((b >> 4) & 3) - 1);
                if (k + 1 < n)
                    add(spans, 1, int64_t((b >> 2) & 3) - 1, int64_t(b & 3) - 1);
            }
            return true;
        }
        case 0x40: {  // one difference repeated
            // A zero count nibble means the count is in the next byte, up to 255. 0x53 0x79 adds
            // three spans, each a row lower, with x1 unchanged and x2 growing by 2.
            int64_t n = c & 0x0F;
            if (n == 0)
                n = int64_t(r.be(1, "0x40 count"));
            const uint64_t b = r.be(1, "0x40 code");
            for (int64_t k = 0; k < n && r.error.empty(); ++k)
                add(spans, dy, int64_t(b >> 4) - 7, int64_t(b & 0x0F) - 7);
            return true;
        }
        case 0x60: {
            const int n = c & 0x1F;
            for (int k = 0; k < n; ++k) {
                const uint64_t b = r.be(1, "0x60 code");
                add(spans, 1, int64_t(b >> 4) - 7, int64_t(b & 0x0F) - 7);
            }
            return true;
        }
        case 0xA0: {
            // The low nibble tells how far x2's difference departs from x1's: 0xB8 0x14 moves x1
            // by 20 and x2 by 20 + 8 - 7 = 21.
            const int64_t e1 = r.s8("0xA0 code");
            add(spans, dy, e1, e1 + (c & 0x0F) - 7);
            return true;
        }
        case 0x80: {
            if (c & 0x0F) {
                r.error = "unknown delta code";
                // The code byte is already consumed, so its offset is pos - 1. Returning true is
                // harmless here, as the caller's loop stops on the error.
                r.errorAt = r.pos - 1;
                return true;
            }
            const int64_t e1 = r.s8("0x80 code"), e2 = r.s8("0x80 code");
            add(spans, dy, e1, e2);
            return true;
        }
        case 0xE0: {
            const int64_t e1 = r.s16("0xE0 code");
            add(spans, dy, e1, e1 + (c & 0x0F) - 7);
            return true;
        }
        case 0xC0:
            // The 4-byte form exists only at coordinate width 4; at width 2 the same byte is an
            // unknown code.
            if ((c & 0x0F) == 0x0F && width == 4) {
                const int64_t e1 = r.s32("0xCF code"), e2 = r.s32("0xCF code");
                add(spans, dy, e1, e2);
            } else if ((c & 0x0F) == 0) {
                const int64_t e1 = r.s16("0xC0 code"), e2 = r.s16("0xC0 code");
                add(spans, dy, e1, e2);
            } else {
                r.error = "unknown delta code";
                r.errorAt = r.pos - 1;
            }
            return true;
    }
    // Reached by 0x01 to 0x1F, whose top three bits match no case.
    r.error = "unknown delta code";
    r.errorAt = r.pos - 1;
    return true;
}

}  // namespace

DecodedSpanBlock decodeSpanBlock(const uint8_t* data, size_t size, int coordinateWidth) {
    DecodedSpanBlock out;
    Reader r{data, size, 0, {}, 0};
    if (r.be(4, "head") != 0 && r.error.empty()) {
        r.error = "head does not start with 4 zero bytes";
        r.errorAt = 0;
    }
    out.format = unsigned(r.be(2, "head"));
    out.length = unsigned(r.be(2, "head"));
    // The length counts the whole block, head included.
    if (r.error.empty() && out.length != size) {
        r.error = "block length " + std::to_string(out.length) + " but " + std::to_string(size) +
                  " bytes";
        r.errorAt = 6;
    }
    BlockSpan first;
    firstSpan(r, out.format, coordinateWidth, first);
    out.spans.push_back(first);
    while (r.error.empty()) {
        const uint64_t c = r.be(1, "delta code");
        // The error is tested first because a failed read also returns 0, which would otherwise
        // pass for the closing byte.
        if (!r.error.empty() || !deltaCode(r, uint8_t(c), coordinateWidth, out.spans))
            break;
    }
    if (r.error.empty() && r.pos != size) {
        r.error = "bytes behind the closing 0";
        r.errorAt = r.pos;
    }
    out.error = r.error;
    out.errorOffset = r.errorAt;
    return out;
}

}  // namespace QivsStream
