#include "driver/gr/mono/qivs/post/postprocessor/scanlinev2.h"

#include <initializer_list>

#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"

namespace {

constexpr int kRunMax = 31;      // spans of a 0x20 or 0x60 code
constexpr int kRepeatMax = 255;  // spans of a 0x40 code
constexpr int kRepeatInline = 15;

bool within(int64_t v, int64_t low, int64_t high) {
    return v >= low && v <= high;
}

bool fits16(int64_t v) {
    return within(v, -32768, 32767);
}

// Big-endian bytes into a block whose size was computed for the worst case.
struct BlockWriter {
    BYTE* p;
    DWORD pos;
    void u8(uint32_t v) { p[pos++] = BYTE(v); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
};

// A span with the offsets added.
struct Span {
    int64_t y, x1, x2;
};

Span placed(const GESPAN& s, int32_t columnOffset, int32_t rowOffset) {
    return Span{int64_t(s.y) + rowOffset, int64_t(s.x1) + columnOffset,
                int64_t(s.x2) + columnOffset};
}

// Differences of a span to the one before it.
struct Delta {
    int64_t dy, e1, e2;
    bool operator==(const Delta& o) const { return dy == o.dy && e1 == o.e1 && e2 == o.e2; }
};

Delta deltaOf(const Span& prev, const Span& s) {
    return Delta{s.y - prev.y, s.x1 - prev.x1, s.x2 - prev.x2};
}

bool wide(const DEVSTATE* dev) {
    return dev->coord_width == 4;
}

// The first span in the first format that fits; x1 is already raised to 0.
uint16_t writeFirst(BlockWriter& w, const Span& s, const DEVSTATE* dev) {
    const uint64_t y = uint64_t(s.y), x1 = uint64_t(s.x1), width = uint64_t(s.x2 - s.x1);
    if (y < 4096 && x1 < 4096 && width < 256) {
        w.u8(y & 0xFF);
        w.u8(((x1 & 0x0F) << 4) | (y >> 8));
        w.u8(x1 >> 4);
        w.u8(width);
        return SPANBLOCK_FORMAT_12;
    }
    if (y < 16384 && x1 < 16384 && width < 16) {
        w.u8(y & 0xFF);
        w.u8(((x1 & 0x03) << 6) | (y >> 8));
        w.u8((x1 >> 2) & 0xFF);
        w.u8((width << 4) | (x1 >> 10));
        return SPANBLOCK_FORMAT_20;
    }
    if (wide(dev) && y < 65536 && x1 < 65536 && width < 65536) {
        w.u16(uint32_t(y));
        w.u16(uint32_t(x1));
        w.u16(uint32_t(width));
        return SPANBLOCK_FORMAT_16BIT;
    }
    if (wide(dev)) {
        w.u32(uint32_t(s.y));
        w.u32(uint32_t(s.x1));
        w.u32(uint32_t(s.x2));
    } else {
        w.u16(uint32_t(s.y));
        w.u16(uint32_t(s.x1));
        w.u16(uint32_t(s.x2));
    }
    return SPANBLOCK_FORMAT_WIDE;
}

BYTE nibbles(const Delta& d) {
    return BYTE(((d.e1 + 7) << 4) | (d.e2 + 7));
}

// The spans of a piece being encoded: spans[from .. count) with the offsets added.
struct Run {
    const GESPAN* spans;
    int count;
    int32_t columnOffset, rowOffset;
    Span at(int i) const { return placed(spans[i], columnOffset, rowOffset); }
};

// Spans from i on that each take the same differences to their own predecessor.
int repeats(const Run& run, int i, const Delta& d) {
    int r = 1;
    while (i + r < run.count && r < kRepeatMax && deltaOf(run.at(i + r - 1), run.at(i + r)) == d)
        ++r;
    return r;
}

// Spans from i on (the first given) that continue a one-row-step run with both differences in
// low .. high.
int runLength(const Run& run, int i, int64_t low, int64_t high) {
    int m = 1;
    for (; i + m < run.count && m < kRunMax; ++m) {
        const Delta d = deltaOf(run.at(i + m - 1), run.at(i + m));
        if (d.dy != 1 || !within(d.e1, low, high) || !within(d.e2, low, high))
            break;
    }
    return m;
}

// The difference of span i + k of a run to its predecessor; the first is given, since the
// predecessor of the block's first delta is the first span as encoded.
Delta runDelta(const Run& run, int i, int k, const Delta& first) {
    return k == 0 ? first : deltaOf(run.at(i + k - 1), run.at(i + k));
}

void writeSmallRun(BlockWriter& w, const Run& run, int i, int m, const Delta& first) {
    w.u8(0x20 + m);
    for (int k = 0; k < m; k += 2) {
        const Delta a = runDelta(run, i, k, first);
        BYTE b = BYTE(((a.e1 + 1) << 6) | ((a.e2 + 1) << 4));
        if (k + 1 < m) {
            const Delta c = runDelta(run, i, k + 1, first);
            b |= BYTE(((c.e1 + 1) << 2) | (c.e2 + 1));
        }
        w.u8(b);
    }
}

void writeNibbleRun(BlockWriter& w, const Run& run, int i, int m, const Delta& first) {
    w.u8(0x60 + m);
    for (int k = 0; k < m; ++k)
        w.u8(nibbles(runDelta(run, i, k, first)));
}

void writeRepeat(BlockWriter& w, const Delta& d, int r) {
    const BYTE head = BYTE(0x40 + (d.dy << 4));
    if (r <= kRepeatInline) {
        w.u8(head + r);
    } else {
        w.u8(head);
        w.u8(r);
    }
    w.u8(nibbles(d));
}

void writeByteDelta(BlockWriter& w, const Delta& d) {
    const int64_t diff = d.e2 - d.e1;
    if (within(diff, -7, 8)) {
        w.u8(0x80 + 0x20 + (d.dy << 4) + (diff + 7));
        w.u8(uint32_t(d.e1));
    } else {
        w.u8(0x80 + (d.dy << 4));
        w.u8(uint32_t(d.e1));
        w.u8(uint32_t(d.e2));
    }
}

void writeWordDelta(BlockWriter& w, const Delta& d, const DEVSTATE* dev) {
    const int64_t diff = d.e2 - d.e1;
    if (within(diff, -7, 8) && fits16(d.e1)) {
        w.u8(0xC0 + 0x20 + (d.dy << 4) + (diff + 7));
        w.u16(uint32_t(d.e1));
    } else if (!wide(dev) || (fits16(d.e1) && fits16(d.e2))) {
        w.u8(0xC0 + (d.dy << 4));
        w.u16(uint32_t(d.e1));
        w.u16(uint32_t(d.e2));
    } else {
        w.u8(0xC0 + (d.dy << 4) + 0x0F);
        w.u32(uint32_t(d.e1));
        w.u32(uint32_t(d.e2));
    }
}

// Delta codes for the spans from i on, up to a row gap or the end of the run; the index of the
// first span not encoded.
int writeDeltas(BlockWriter& w, const Run& run, int i, Span prev, const DEVSTATE* dev) {
    while (i < run.count) {
        const Delta d = deltaOf(prev, run.at(i));
        if (d.dy < 0 || d.dy > 1)
            break;
        const int r = repeats(run, i, d);
        int taken = r;
        if (r == 1 && d.dy == 1 && within(d.e1, -1, 2) && within(d.e2, -1, 2)) {
            taken = runLength(run, i, -1, 2);
            writeSmallRun(w, run, i, taken, d);
        } else if (r == 1 && d.dy == 1 && within(d.e1, -7, 8) && within(d.e2, -7, 8)) {
            taken = runLength(run, i, -7, 7);
            writeNibbleRun(w, run, i, taken, d);
        } else if (within(d.e1, -7, 8) && within(d.e2, -7, 8)) {
            writeRepeat(w, d, r);
        } else {
            const bool bytes = within(d.e1, -128, 127) && within(d.e2, -128, 127);
            for (int k = 0; k < r; ++k)
                bytes ? writeByteDelta(w, d) : writeWordDelta(w, d, dev);
        }
        i += taken;
        prev = run.at(i - 1);
    }
    return i;
}

// A span that is empty once x1 is raised to column 0.
bool emptyLead(const Span& s) {
    return s.x2 < (s.x1 < 0 ? 0 : s.x1);
}

DWORD blockBytes(int spans) {
    const DWORD bytes = DWORD(9 * spans + 24) & ~DWORD(3);
    return bytes < SPANBLOCK_MAX_BYTES ? bytes : SPANBLOCK_MAX_BYTES;
}

// The memory of a block for n spans: the work buffer when it is large enough and may be used.
BYTE* blockMemory(DEVSTATE* dev, int n, int separate, int* outFlag) {
    const DWORD bytes = blockBytes(n);
    if (bytes < DRIVERCTX_WORK_BUFFER_SIZE && !separate && dev->work_buffer) {
        *outFlag = SPANBLOCK_WORK_BUFFER;
        return dev->work_buffer;
    }
    *outFlag = SPANBLOCK_ALLOCATED;
    return static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes));
}

// Encodes one block from span i on; returns the index of the first span left for the next.
int encodeBlock(BYTE* block, const Run& run, int i, const DEVSTATE* dev) {
    BlockWriter w{block, 0};
    w.u32(0);
    w.u32(0);  // format and length, set below
    Span first = run.at(i);
    if (first.x1 < 0)
        first.x1 = 0;
    const uint16_t format = writeFirst(w, first, dev);
    const int next = writeDeltas(w, run, i + 1, first, dev);
    w.u8(0);
    block[4] = BYTE(format >> 8);
    block[5] = BYTE(format);
    block[6] = BYTE(w.pos >> 8);
    block[7] = BYTE(w.pos);
    return next;
}

void freeBlock(DEVSTATE* dev, BYTE* block, int flag) {
    if (flag == SPANBLOCK_ALLOCATED)
        HeapFree(dev->heap, 0, block);
}

// Writes a finished block and releases it when it was allocated.
bool sendBlock(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* block, int flag, BYTE mode) {
    const int written = PrnScanline(ctx, dev, mode, sc_spanblock_length(block), block);
    freeBlock(dev, block, flag);
    return written != 0;
}

}  // namespace

BYTE sc_scanline_mode(const DEVSTATE* dev, BYTE kind) {
    const BYTE paint = kind & 0x07;
    if (paint == 5 || paint == 6)
        return 0x01;
    const BYTE cls = kind & 0xE0;
    if (dev && dev->modifier_mode) {
        if (cls == 0x20)
            return 0x40;
        if (cls == 0x40)
            return 0x80;
        if (cls == 0x80)
            return 0xC0;
    }
    return paint == 0 ? 0x10 : 0x00;
}

BYTE* sc_encode_spans(const GESPAN* spans, int count, DEVSTATE* dev, int* outFlag, DRIVERCTX* ctx,
                      int32_t columnOffset, int32_t rowOffset, int separate, BYTE mode) {
    *outFlag = SPANBLOCK_NOTHING;
    for (int done = 0; done < count;) {
        const int pieceCount =
            count - done < SPANBLOCK_MAX_SPANS ? count - done : SPANBLOCK_MAX_SPANS;
        const Run run{spans + done, pieceCount, columnOffset, rowOffset};
        done += pieceCount;
        int i = 0;
        for (;;) {
            while (i < run.count && emptyLead(run.at(i)))
                ++i;
            if (i == run.count) {
                *outFlag = SPANBLOCK_NOTHING;
                break;
            }
            int flag = SPANBLOCK_WORK_BUFFER;
            BYTE* block = blockMemory(dev, run.count - i, separate, &flag);
            *outFlag = flag;
            if (!block)
                return nullptr;
            i = encodeBlock(block, run, i, dev);
            if (i == run.count && done == count)
                return block;
            if (!sendBlock(ctx, dev, block, flag, mode)) {
                *outFlag = SPANBLOCK_WORK_BUFFER;
                return nullptr;
            }
            *outFlag = SPANBLOCK_NOTHING;
        }
    }
    return nullptr;
}

int sc_send_spans(DEVSTATE* dev, DRIVERCTX* ctx, const GESPAN* spans, int count,
                  int32_t columnOffset, int32_t rowOffset, BYTE kind) {
    const BYTE mode = BYTE(sc_scanline_mode(dev, kind) + 4);
    int flag = SPANBLOCK_NOTHING;
    BYTE* block = sc_encode_spans(spans, count, dev, &flag, ctx, columnOffset, rowOffset, 0, mode);
    if (!block)
        return flag == SPANBLOCK_NOTHING ? 1 : 0;
    return sendBlock(ctx, dev, block, flag, mode) ? 1 : 0;
}

int sc_send_span(DEVSTATE* dev, DRIVERCTX* ctx, const GESPAN* span, BYTE kind) {
    const DWORD length = wide(dev) ? 12 : 6;
    auto* data = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, length));
    if (!data)
        return 0;
    BlockWriter w{data, 0};
    for (int32_t v : {span->y, span->x1, span->x2})
        wide(dev) ? w.u32(uint32_t(v)) : w.u16(uint32_t(v));
    const int written = PrnScanline(ctx, dev, sc_scanline_mode(dev, kind), length, data);
    HeapFree(dev->heap, 0, data);
    return written != 0 ? 1 : 0;
}
