#include "driver/gr/mono/qivs/post/postprocessor/spanpack.h"

#include <cstring>

// Behind the header: the packed length (32 bits), then the first span and a step for each
// further span. A step of one row with both ends moved by -7 .. 7 columns is one byte, the two
// moves plus 8 in its nibbles (high nibble not 0); any other step is a 0 byte followed by the
// row step, the first column's move and the change of the width, each a zigzag varint. The
// first span is written as a step from row 0, columns 0 .. 0, in the long form. Moves are taken
// modulo 2^32, so every span comes back exactly.

namespace {

constexpr size_t kLengthBytes = 4;

struct Step {
    uint32_t dy, d1, d2;  // row step and the moves of both ends, modulo 2^32
};

Step stepOf(const GESPAN& from, const GESPAN& to) {
    return Step{uint32_t(to.y) - uint32_t(from.y), uint32_t(to.x1) - uint32_t(from.x1),
                uint32_t(to.x2) - uint32_t(from.x2)};
}

bool small(uint32_t move) {
    return int32_t(move) >= -7 && int32_t(move) <= 7;
}
bool shortForm(const Step& s) {
    return s.dy == 1 && small(s.d1) && small(s.d2);
}

uint32_t zigzag(uint32_t v) {
    return (v << 1) ^ (0u - (v >> 31));
}
uint32_t unzigzag(uint32_t z) {
    return (z >> 1) ^ (0u - (z & 1));
}

size_t varintSize(uint32_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

size_t stepSize(const Step& s, bool first) {
    if (!first && shortForm(s))
        return 1;
    return 1 + varintSize(zigzag(s.dy)) + varintSize(zigzag(s.d1)) +
           varintSize(zigzag(s.d2 - s.d1));
}

struct Writer {
    BYTE* p;
    void u8(uint32_t v) { *p++ = BYTE(v); }
    void varint(uint32_t v) {
        while (v >= 0x80) {
            u8(v | 0x80);
            v >>= 7;
        }
        u8(v);
    }
    void step(const Step& s, bool first) {
        if (!first && shortForm(s)) {
            u8((int32_t(s.d1) + 8) << 4 | (int32_t(s.d2) + 8));
            return;
        }
        u8(0);
        varint(zigzag(s.dy));
        varint(zigzag(s.d1));
        varint(zigzag(s.d2 - s.d1));
    }
};

struct Reader {
    const BYTE* p;
    const BYTE* end;
    bool u8(uint32_t* v) {
        if (p == end)
            return false;
        *v = *p++;
        return true;
    }
    bool varint(uint32_t* v) {
        *v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint32_t b;
            if (!u8(&b))
                return false;
            *v |= (b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool step(Step* s) {
        uint32_t head;
        if (!u8(&head))
            return false;
        if (head != 0) {
            *s = Step{1, (head >> 4) - 8, (head & 15) - 8};
            return true;
        }
        uint32_t dy, d1, width;
        if (!varint(&dy) || !varint(&d1) || !varint(&width))
            return false;
        *s = Step{unzigzag(dy), unzigzag(d1), unzigzag(d1) + unzigzag(width)};
        return true;
    }
};

GESPAN moved(const GESPAN& from, const Step& s) {
    return GESPAN{int32_t(uint32_t(from.y) + s.dy), int32_t(uint32_t(from.x1) + s.d1),
                  int32_t(uint32_t(from.x2) + s.d2)};
}

BYTE* packedBytes(GEREGION* r) {
    return reinterpret_cast<BYTE*>(r + 1);
}
const BYTE* packedBytes(const GEREGION* r) {
    return reinterpret_cast<const BYTE*>(r + 1);
}

}  // namespace

size_t sc_packed_size(const GESPAN* spans, int count) {
    size_t bytes = kLengthBytes;
    GESPAN previous{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        bytes += stepSize(stepOf(previous, spans[i]), i == 0);
        previous = spans[i];
    }
    return bytes;
}

void sc_pack_spans(GEREGION* r, const GESPAN* spans, int count) {
    const uint32_t length = uint32_t(sc_packed_size(spans, count));
    std::memcpy(packedBytes(r), &length, kLengthBytes);
    Writer w{packedBytes(r) + kLengthBytes};
    GESPAN previous{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        w.step(stepOf(previous, spans[i]), i == 0);
        previous = spans[i];
    }
}

int sc_unpack_rows(const GEREGION* r, int32_t from, int32_t to, GESPAN* out) {
    uint32_t length;
    std::memcpy(&length, packedBytes(r), kLengthBytes);
    if (length < kLengthBytes)
        return -1;
    Reader in{packedBytes(r) + kLengthBytes, packedBytes(r) + length};
    GESPAN span{0, 0, 0};
    int n = 0;
    for (int i = 0; i < r->count; ++i) {
        Step s;
        if (!in.step(&s))
            return -1;
        span = moved(span, s);
        if (span.y >= to)
            break;  // rows ascend: the rest lie below
        if (span.y >= from)
            out[n++] = span;
    }
    return n;
}
