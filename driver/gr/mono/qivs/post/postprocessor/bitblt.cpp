/*
 * Stretches a 1-bit source onto a 1-bit destination rectangle and combines the two with a raster
 * operation. BitBltStretch runs SetupBltAxis once per axis for counts, clip offsets and
 * thresholds, then keeps the stepping state of the call in one BLTSTATE. For each drawn row it
 * sets the source row, rewinds the horizontal accumulator and lets writeRow go through the row's
 * words. BuildBltWord pulls pixels one by one from nextPixel, which moves the state along, so
 * words and bits must be asked for in stepping order.
 */
#include "driver/gr/mono/qivs/post/postprocessor/bitblt.h"

#include <algorithm>
#include <climits>

// The stepping state of one call: the source, both axes' accumulators and the step functions
// chosen for the request.
struct BLTSTATE {
    const BYTE* src;
    uint32_t srcStride;
    int32_t width, height;  // of the source as the axes read it
    bool transpose, lsbFirst;

    // Horizontal axis: accumulator, source index, and the dropout bound s - h.
    int32_t a, n, d, i;
    int32_t dropLimit;
    bool firstOfGroup;
    bool mirrored;

    // Vertical axis: the source row of the destination row, its A' and thresholds.
    int32_t y;
    int32_t rowRest;
    int32_t vT1, vT2;
    bool vFirstOfGroup;

    bool (*pixel)(BLTSTATE*, int32_t x, int32_t a);
    bool (*vertical)(BLTSTATE*, int32_t x, bool p);  // null for the plain samplers
};

namespace {

// Anything outside the source reads as white, so a step may run past an edge. The bounds are
// tested in axis coordinates, where width and height are already swapped for a transposed source;
// x and y trade places only afterwards.
bool source(const BLTSTATE* s, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) {
        return false;
    }
    const int32_t col = s->transpose ? y : x;
    const int32_t row = s->transpose ? x : y;
    const BYTE b = s->src[static_cast<size_t>(row) * s->srcStride + col / 8];
    const int bit = s->lsbFirst ? col % 8 : 7 - col % 8;
    return (b >> bit) & 1;
}

// Pixel steps by horizontal mode, and the plain sampler.
bool pixelPlain(BLTSTATE* s, int32_t x, int32_t) {
    return source(s, x, s->y);
}
bool pixelDropout(BLTSTATE* s, int32_t x, int32_t a) {
    if (source(s, x, s->y)) {
        return true;
    }
    // A source pixel that falls between this sample and the next still shows.
    return a <= s->dropLimit && x + 1 < s->width && source(s, x + 1, s->y);
}

// Vertical rules by vertical mode: modes 1 and 3 take the next source row's pixel; modes 0
// and 2 have nothing to add on the calls they get.
bool verticalKeep(BLTSTATE*, int32_t, bool p) {
    return p;
}
bool verticalDropout(BLTSTATE* s, int32_t x, bool p) {
    return p || (s->y + 1 < s->height && source(s, x, s->y + 1));
}

using PixelStep = bool (*)(BLTSTATE*, int32_t, int32_t);
using VerticalRule = bool (*)(BLTSTATE*, int32_t, bool);
constexpr PixelStep kPixelSteps[4] = {pixelPlain, pixelDropout, pixelPlain, pixelDropout};
constexpr VerticalRule kVerticalRules[4] = {verticalKeep, verticalDropout, verticalKeep,
                                            verticalDropout};

// One step of an axis accumulator; answers the accumulator before d is taken off.
int32_t stepAxis(int32_t* a, int32_t* i, int32_t n, int32_t d, bool firstOfGroup) {
    // First-of-group stepping moves on once the accumulator is used up, the other stepping while
    // it is below d. With n = 2, d = 3 and a starting at 2, the first takes source pixels 0, 1, 3,
    // 4 and the second 1, 2, 4, 5. Both loops need n above zero to end, which SetupBltAxis
    // ensures.
    if (firstOfGroup) {
        while (*a <= 0) {
            ++*i;
            *a += n;
        }
    } else {
        while (*a < d) {
            ++*i;
            *a += n;
        }
    }
    // pixelDropout compares this value with dropLimit. For n = 2, d = 3 the limit is 1: source
    // pixel 1 is reached with a = 1, so pixel 2, which the stepping jumps over, is looked at too,
    // while pixel 0 is reached with a = 2 and taken alone.
    const int32_t before = *a;
    *a -= d;
    return before;
}

bool nextPixel(BLTSTATE* s) {
    const int32_t a = stepAxis(&s->a, &s->i, s->n, s->d, s->firstOfGroup);
    bool p = s->pixel(s, s->i, a);
    if (s->vertical != nullptr) {
        // Under first-of-group stepping the rule is asked for white pixels whose row rest is at
        // most vT2, otherwise for black ones whose rest is at least vT1.
        if (s->vFirstOfGroup ? (!p && s->rowRest <= s->vT2) : (p && s->rowRest >= s->vT1)) {
            p = s->vertical(s, s->i, p);
        }
    }
    return p;
}

// Handles 32 pixels at once by joining the source and destination pairings whose rop bit is set.
// For example 12 sets bits 2 and 3 and gives s itself, and 6 sets bits 1 and 2 and gives s xor d.
uint32_t applyRop(BYTE rop, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    if (rop & 1)
        r |= ~s & ~d;
    if (rop & 2)
        r |= ~s & d;
    if (rop & 4)
        r |= s & ~d;
    if (rop & 8)
        r |= s & d;
    return r;
}

// Byte 0 goes to the top, so bit order follows pixel order whatever the machine's byte order. Two
// bytes are moved into the high half: 12 34 becomes 0x12340000, and masks work alike for both word
// sizes.
uint32_t loadWord(const BYTE* p, int bytes) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) {
        v = v << 8 | p[k];
    }
    return v << (32 - 8 * bytes);
}

void storeWord(BYTE* p, int bytes, uint32_t v) {
    for (int k = 0; k < bytes; ++k) {
        p[k] = static_cast<BYTE>(v >> (24 - 8 * k));
    }
}

// Bits first to last of a word, the word's first pixel in the most significant bit.
uint32_t rangeMask(int first, int last) {
    const uint32_t fromFirst = 0xFFFFFFFFu >> first;
    // Shifting a 32-bit value by 32 is undefined, so last = 31 is a case of its own. Example:
    // first 4 and last 11 give 0x0FFFFFFF & 0xFFF00000 = 0x0FF00000.
    const uint32_t toLast = last >= 31 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (last + 1));
    return fromFirst & toLast;
}

struct Span {
    int32_t first, last;
};

// One destination row: the range's words, each built, combined and written inside the range.
void writeRow(BLTSTATE* s, BYTE* row, Span range, int wordBits, BYTE rop) {
    const int wordBytes = wordBits / 8;
    const int32_t firstWord = range.first / wordBits;
    const int32_t lastWord = range.last / wordBits;
    for (int32_t k = 0; k <= lastWord - firstWord; ++k) {
        // A mirrored row still steps the source forwards; the destination words, and the bits in
        // BuildBltWord, are filled from the right instead.
        const int32_t w = s->mirrored ? lastWord - k : firstWord + k;
        const int fb = w == firstWord ? range.first % wordBits : 0;
        const int lb = w == lastWord ? range.last % wordBits : wordBits - 1;
        BYTE* at = row + static_cast<size_t>(w) * wordBytes;
        const uint32_t src = BuildBltWord(fb, lb, s);
        const uint32_t dst = loadWord(at, wordBytes);
        const uint32_t mask = rangeMask(fb, lb);
        storeWord(at, wordBytes, (dst & ~mask) | (applyRop(rop, src, dst) & mask));
    }
}

// Both ends are inclusive, and an empty range shows as end below start. Clip position 10, length
// 20, origin 4 and extent 16 give start 6 and end 15.
void clipRange(int32_t clipPos, int32_t clipLen, int32_t origin, int32_t extent, int32_t* start,
               int32_t* end) {
    *start = std::max<int32_t>(0, clipPos - origin);
    *end = std::min<int32_t>(clipPos - origin + clipLen, extent) - 1;
}

// A negative position keeps its two's complement low half, which SetupBltAxis reads back through
// int16_t.
DWORD packed(int32_t high, int32_t low) {
    return (static_cast<DWORD>(high) & 0xFFFF) << 16 | (static_cast<DWORD>(low) & 0xFFFF);
}

}  // namespace

int SetupBltAxis(BLTAXIS* axis, DWORD extents, DWORD start, int32_t sourceExtent, int32_t clipStart,
                 int32_t clipEnd) {
    const WORD requested = axis->flags;
    const bool byExtents = (requested & BLTAXIS_EXTENTS) != 0;
    // Without extents the two halves form one 16.16 fixed-point scale over d = 0x10000: high word
    // 2 with low word 0x8000 stretches by 2.5.
    const int64_t n =
        byExtents ? static_cast<int64_t>(extents >> 16) : static_cast<int64_t>(extents);
    const int64_t d = byExtents ? static_cast<int64_t>(extents & 0xFFFF) : 0x10000;
    int32_t t0 = static_cast<int16_t>(start >> 16);
    int64_t p = static_cast<int16_t>(start & 0xFFFF);
    axis->flags = 0;
    if (d == 0 || n == 0 || n > INT32_MAX) {
        return 0;
    }
    if ((requested & BLTAXIS_MIRROR) == 0 && t0 < 0 && p != 0) {
        p = d - p;
    }
    const int64_t span = n * sourceExtent + p;
    int64_t length = span / d;
    const int64_t h = n % d;
    // When n is a whole multiple of d no source pixel can fall between samples, so a request for
    // dropout is dropped.
    const bool dropout = (requested & BLTAXIS_DROPOUT) != 0 && h != 0;
    const bool high = 2 * h > d;
    axis->flags = static_cast<WORD>((dropout ? 1 : 0) | (high ? 2 : 0));
    if (dropout) {
        axis->t1 = static_cast<int32_t>(high ? 2 * (d - h) : d - h);
        axis->t2 = static_cast<int32_t>(high ? d - h : d - 2 * h);
        axis->t3 = 0;
        // When shrinking with a large enough phase, the first destination pixel is given up. The
        // accumulator then starts at n + p - d, which the test has shown to be above zero.
        if (n < d && n - d + p > 0) {
            p -= d;
            t0 += 1;
            length -= 1;
        }
        // A rest too small for a whole destination pixel still gets one under dropout. With n = 2,
        // d = 3, four source pixels and phase 0, span is 8: three pixels here, two without
        // dropout.
        if (span % d != 0) {
            length += 1;
        }
    } else {
        axis->t3 = static_cast<int32_t>(d + n);
        axis->t1 = static_cast<int32_t>(d + n - h);
        axis->t2 = static_cast<int32_t>((high ? 2 * d : d) + n - 2 * h);
    }
    axis->d = static_cast<int32_t>(d);
    axis->n = static_cast<int32_t>(n);
    axis->phase = static_cast<int32_t>(p);
    if (t0 > clipEnd) {
        return 0;
    }
    // The count includes pixels in front of the clip. For t0 = -3, a clip of 0 to 9 and length 20
    // it is 13, with skipped 3 and first 0, so ten pixels are drawn.
    const int64_t count = std::min<int64_t>(length, static_cast<int64_t>(clipEnd) - t0 + 1);
    if (count <= 0 || count > INT16_MAX) {
        return 0;  // nothing to draw, or more than the axis fields can count
    }
    axis->count = static_cast<int16_t>(count);
    if (t0 < clipStart) {
        const int32_t skipped = clipStart - t0;
        if (skipped >= count) {
            return 0;
        }
        axis->skipped = static_cast<int16_t>(skipped);
        axis->first = static_cast<int16_t>(clipStart);
    } else {
        axis->skipped = 0;
        axis->first = static_cast<int16_t>(t0);
    }
    return 1;
}

uint32_t BuildBltWord(int first, int last, BLTSTATE* state) {
    uint32_t word = 0;
    for (int k = 0; k <= last - first; ++k) {
        const int bit = state->mirrored ? last - k : first + k;
        if (nextPixel(state)) {
            word |= 0x80000000u >> bit;
        }
    }
    return word;
}

void BitBltStretch(const BLTREQUEST* r) {
    if (r == nullptr || r->src == nullptr || r->dst == nullptr || r->src->bits == nullptr ||
        r->dst->bits == nullptr || r->src->width == 0 || r->src->height == 0) {
        return;
    }
    const bool transpose = (r->options & BLT_TRANSPOSE) != 0;
    const int32_t srcW = transpose ? r->src->height : r->src->width;
    const int32_t srcH = transpose ? r->src->width : r->src->height;

    // Options move up four bits so that the X flags land on the axis flags as they are and the Y
    // flags do after one shift right; axisBits then removes the other axis's bits.
    const WORD hRequested = static_cast<WORD>((r->mode & 0x0F) | (r->options << 4));
    const WORD axisBits = BLTAXIS_DROPOUT | BLTAXIS_EXTENTS | BLTAXIS_MIRROR;
    BLTAXIS h{};
    BLTAXIS v{};
    h.flags = hRequested & axisBits;
    v.flags = (hRequested >> 1) & axisBits;

    int32_t hStart = 0, hEnd = r->dst->width - 1, vStart = 0, vEnd = r->dst->height - 1;
    if (r->clip != nullptr) {
        clipRange(r->clip->x, r->clip->width, r->origin_x, r->dst->width, &hStart, &hEnd);
        clipRange(r->clip->y, r->clip->height, r->origin_y, r->dst->height, &vStart, &vEnd);
    }
    if (!SetupBltAxis(&h, packed(r->dst_width, r->src_width),
                      packed(r->x - r->origin_x, r->phase_x), srcW, hStart, hEnd) ||
        !SetupBltAxis(&v, packed(r->dst_height, r->src_height),
                      packed(r->y - r->origin_y, r->phase_y), srcH, vStart, vEnd)) {
        return;
    }

    BLTSTATE s{};
    s.src = r->src->bits;
    // The stride belongs to the stored rows, so it uses the bitmap's own width even when
    // transposed. A width of 17 takes 4 bytes.
    s.srcStride = (r->src->width + 15u) / 16u * 2u;
    s.width = srcW;
    s.height = srcH;
    s.transpose = transpose;
    s.lsbFirst = (r->options & BLT_LSB_FIRST) != 0;
    s.n = h.n;
    s.d = h.d;
    s.dropLimit = h.d - (h.n % h.d);
    s.firstOfGroup = (h.flags & 1) != 0;
    s.mirrored = (r->options & BLT_MIRROR_X) != 0;
    const bool plain = (r->mode & BLT_PLAIN) != 0;
    s.pixel = plain ? pixelPlain : kPixelSteps[h.flags & 3];
    s.vertical = plain ? nullptr : kVerticalRules[v.flags & 3];
    s.vFirstOfGroup = (r->mode & BLT_DROPOUT_Y) != 0 || (h.flags & 2) != 0;
    s.vT1 = v.t1;
    s.vT2 = v.t2;

    // The horizontal state after the clipped-off pixels, where every row starts.
    int32_t rowA = h.n + h.phase, rowI = 0;
    for (int k = 0; k < h.skipped; ++k) {
        stepAxis(&rowA, &rowI, h.n, h.d, s.firstOfGroup);
    }

    const uint32_t dstStride = (r->dst->width + 15u) / 16u * 2u;
    // A 32-bit word at the end of a row stays inside that row only if the stride is a multiple of
    // 4; otherwise 16-bit words are used.
    const bool aligned = reinterpret_cast<uintptr_t>(r->dst->bits) % 4 == 0 && dstStride % 4 == 0;
    const int wordBits = aligned ? 32 : 16;
    const Span range = {h.first, h.first + (h.count - h.skipped) - 1};
    const int32_t rows = v.count - v.skipped;
    const bool upward = (r->options & BLT_MIRROR_Y) != 0;

    int32_t vA = v.n + v.phase, vI = 0;
    for (int32_t k = 0; k < v.count; ++k) {
        // Rows in front of the clip are stepped too, because the source row and rest of the first
        // drawn row depend on them.
        stepAxis(&vA, &vI, v.n, v.d, s.vFirstOfGroup);
        if (k < v.skipped) {
            continue;
        }
        s.y = vI;
        s.rowRest = vA;
        s.a = rowA;
        s.i = rowI;
        const int32_t drawn = k - v.skipped;
        // Upward drawing flips rows within the visible range: first 5 with four rows gives 8, 7,
        // 6, 5.
        const int32_t y = upward ? v.first + rows - 1 - drawn : v.first + drawn;
        writeRow(&s, r->dst->bits + static_cast<size_t>(y) * dstStride, range, wordBits, r->rop);
    }
}
