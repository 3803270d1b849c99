/*
 * Turns one line or two neighbouring lines of pixels into a unit of variable-length codes, in
 * blocks two pixels wide. Each block is reduced to averages and to details that tell how its
 * pixels differ; the averages are coded as differences from an earlier block of the unit, and the
 * details are coded, coarsened or dropped, depending on the method. The codes pass through a
 * BitWriter, created with fresh predictors in each call, so units do not depend on one another. A
 * colour unit answers its length, or 0 when that exceeds 16 bits; a gray unit fails once it is as
 * long as one row.
 */
#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"

#include <cstdlib>

#include "driver/gr/mono/qivs/post/postprocessor/img_comp_tables.h"

// Arithmetic: `>>` on a negative int is the arithmetic shift (rounds toward minus infinity),
// `/` rounds toward zero; the coders rely on both as written.

namespace {

// The longest unit a colour coder can report in its 16-bit count.
constexpr size_t kLongestColourUnit = 0xFFFF;

// Collects codes in a 32-bit accumulator and writes each full word big-endian. With a limit,
// a word that would end at or beyond it is not written (the unit has failed by then).
class BitWriter {
  public:
    BitWriter(BYTE* out, size_t limit) : out_(out), limit_(limit) {}

    void put(const WACSCODE& c) { put(c.code, c.length); }
    // A code may straddle two words: with 3 bits free, the 8-bit code 0xB5 puts 101 into the held
    // word, which is written, and 10101 starts the next one with 27 bits free. A code must have no
    // bits above its length, since it is ORed in, and the length must be from 1 to 31 to keep the
    // shifts defined.
    void put(uint32_t code, int length) {
        any_ = true;
        // A word filled exactly stays held until the next code arrives, so the held word is not
        // empty once any_ is set; length() relies on this when it adds 4.
        if (length <= free_) {
            acc_ = (acc_ << length) | code;
            free_ -= length;
            return;
        }
        const int rest = length - free_;
        acc_ = (free_ ? acc_ << free_ : acc_) | (code >> rest);
        word(acc_);
        acc_ = code & ((1u << rest) - 1u);
        free_ = 32 - rest;
    }
    void flag(bool f) { put(f ? 1u : 0u, 1); }

    // Bytes of the unit, the word still held counted.
    size_t length() const { return written_ + (any_ ? 4 : 0); }
    // Writes the word still held; answers the unit's length.
    size_t finish() {
        // The last word is padded with zero bits at its low end, so the length of a unit is a
        // multiple of 4.
        if (any_)
            word(acc_ << free_);
        any_ = false;
        return written_;
    }

  private:
    void word(uint32_t w) {
        // With limit 8 the first word ends at 4 and is written, while the second would end at 8
        // and is just counted. Limit 0 means unbounded, and the caller must then provide room for
        // the whole unit.
        if (limit_ != 0 && written_ + 4 >= limit_) {
            written_ += 4;  // counted, not written: the unit is already too long
            return;
        }
        BYTE* p = out_ + written_;
        p[0] = static_cast<BYTE>(w >> 24);
        p[1] = static_cast<BYTE>(w >> 16);
        p[2] = static_cast<BYTE>(w >> 8);
        p[3] = static_cast<BYTE>(w);
        written_ += 4;
    }

    BYTE* out_;
    size_t limit_;
    size_t written_ = 0;
    uint32_t acc_ = 0;
    int free_ = 32;
    bool any_ = false;
};

// The mask turns a signed value into a two's complement index, so -3 looks up entry 125. Values
// from -64 to 63 stay distinct; one outside would alias another entry. The wider variants work
// alike.
void code7(BitWriter& w, int x) {
    w.put(wacs_code7[static_cast<unsigned>(x) & 0x7F]);
}
void code8(BitWriter& w, int x) {
    w.put(wacs_code8[static_cast<unsigned>(x) & 0xFF]);
}
void code9(BitWriter& w, int x) {
    w.put(wacs_code9[static_cast<unsigned>(x) & 0x1FF]);
}
void code11(BitWriter& w, int x) {
    w.put(wacs_code11[static_cast<unsigned>(x) & 0x7FF]);
}

// Detail class of a magnitude.
int cls(int m) {
    return m <= 8 ? 0 : m <= 13 ? 1 : m <= 27 ? 2 : 3;
}

// Edge pattern of a 2x2 block from its vertical, horizontal and diagonal details.
int edgePattern(int v, int h, int d) {
    // From the top: sign and two class bits of v, the same for h, then the sign of d and one bit
    // for a large d. With v -10, h 5 and d 20 this gives 128 + 32 + 1 = 161, within the 8 bits the
    // callers write.
    return (v < 0) << 7 | cls(std::abs(v)) << 5 | (h < 0) << 4 | cls(std::abs(h)) << 2 |
           (d < 0) << 1 | (std::abs(d) >= 18);
}

// Edge pattern of a 1x2 block from its horizontal detail.
int edgePattern(int h) {
    return (h < 0) << 2 | cls(std::abs(h));
}

// Channel 1 counts double. The shift rounds down, so luminance(-1, 0, 0) is -1, not 0.
int luminance(int a0, int a1, int a2) {
    return (a0 + 2 * a1 + a2) >> 2;
}

WORD colourResult(BitWriter& w) {
    // The check comes after the writing, so out must hold the whole unit even when the answer is
    // 0. As lengths are multiples of 4, the longest one reported is 65532. Fewer than two pixels
    // also give 0.
    const size_t n = w.finish();
    return n > kLongestColourUnit ? 0 : static_cast<WORD>(n);
}

int32_t grayResult(BitWriter& w, WORD rowBytes) {
    // The test comes before the held word is written and agrees with the writer's limit, so a unit
    // that passes has had no word left out.
    if (w.length() >= rowBytes)
        return MWACS_TOO_LONG;
    return static_cast<int32_t>(w.finish());
}

// The four pixels of 2x2 block k of a colour line pair.
struct ColourBlock {
    const BYTE* ul;
    const BYTE* ur;
    const BYTE* ll;
    const BYTE* lr;
    ColourBlock(const BYTE* rows, WORD rowBytes, int k)
        : ul(rows + 6 * k), ur(ul + 3), ll(ul + rowBytes), lr(ll + 3) {}
};

// The derived values of one channel of a 2x2 block (methods 3 and 4).
struct Channel {
    int avg, v, h, dg;
    Channel(const ColourBlock& b, int c) {
        // Rounding down in two steps is part of the result: pixels 0, 1, 1, 2 give top 0, bot 1
        // and avg 0, although their mean is 1. v and h are at half scale, while dg is the full sum
        // and reaches 510 either way.
        const int top = (b.ul[c] + b.ur[c]) >> 1;
        const int bot = (b.ll[c] + b.lr[c]) >> 1;
        avg = (top + bot) >> 1;
        v = top - bot;
        h = (b.ul[c] + b.ll[c] - b.ur[c] - b.lr[c]) >> 1;
        dg = b.ul[c] + b.lr[c] - b.ur[c] - b.ll[c];
    }
};

// The derived values of one channel of a 1x2 block.
struct PairChannel {
    int avg, x;
    PairChannel(const BYTE* p, const BYTE* q, int c) : avg((p[c] + q[c]) >> 1), x(p[c] - q[c]) {}
};

// ---- methods 4 and 3 -----------------------------------------------------------------------

WORD method4Pair(const BYTE* rows, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, 0);
    int pY = 63, pU = 0, pV = 0;
    for (int k = 0; k < pixels / 2; ++k) {
        const ColourBlock b(rows, rowBytes, k);
        const Channel c0(b, 0), c1(b, 1), c2(b, 2);
        const int Y = luminance(c0.avg, c1.avg, c2.avg);
        const int U = c2.avg - c1.avg, V = c0.avg - c1.avg;
        // The details are coded here without coarsening. The widest value, a difference of two
        // diagonals, reaches 1020 either way and so fits the signed 11-bit range of code11.
        code11(w, Y - pY);
        code11(w, luminance(c0.v, c1.v, c2.v));
        code11(w, luminance(c0.h, c1.h, c2.h));
        code11(w, luminance(c0.dg, c1.dg, c2.dg));
        code11(w, U - pU);
        code11(w, c2.v - c1.v);
        code11(w, c2.h - c1.h);
        code11(w, c2.dg - c1.dg);
        code11(w, V - pV);
        code11(w, c0.v - c1.v);
        code11(w, c0.h - c1.h);
        code11(w, c0.dg - c1.dg);
        pY = Y, pU = U, pV = V;
    }
    return colourResult(w);
}

WORD method4Line(const BYTE* row, BYTE* out, WORD pixels) {
    BitWriter w(out, 0);
    int pY = 63, pU = 0, pV = 0;
    for (int k = 0; k < pixels / 2; ++k) {
        const BYTE* p = row + 6 * k;
        const PairChannel c0(p, p + 3, 0), c1(p, p + 3, 1), c2(p, p + 3, 2);
        const int Y = luminance(c0.avg, c1.avg, c2.avg);
        const int U = c2.avg - c1.avg, V = c0.avg - c1.avg;
        code11(w, Y - pY);
        code11(w, luminance(c0.x, c1.x, c2.x));
        code11(w, U - pU);
        code11(w, c2.x - c1.x);
        code11(w, V - pV);
        code11(w, c0.x - c1.x);
        pY = Y, pU = U, pV = V;
    }
    return colourResult(w);
}

// The luminance group of a method-3 (or method-13) 2x2 block.
void luminanceGroup(BitWriter& w, int Y, int pY, int v, int h, int d) {
    if (std::abs(v) > 3 || std::abs(h) > 3 || std::abs(d) > 3) {
        w.flag(1);
        code9(w, Y - pY);
        // Blocks with Y above 180 keep fine details, the others get them quartered: v -10 is coded
        // as -10 at Y 200 and as -2 at Y 100. The Y difference goes first, because a reader needs
        // Y to know which form follows. d is halved because it spans twice the range of v and h.
        if (Y <= 180) {
            code9(w, v / 4), code9(w, h / 4), code9(w, d / 4);
        } else {
            code9(w, v), code9(w, h), code9(w, d / 2);
        }
    } else {
        w.flag(0);
        code9(w, Y - pY);
        if (Y > 180)
            code7(w, v), code7(w, h), code7(w, d / 2);
    }
}

// The luminance group of a method-3 (or method-13) 1x2 block.
void luminanceGroup(BitWriter& w, int Y, int pY, int x) {
    if (std::abs(x) > 3) {
        w.flag(1);
        code9(w, Y - pY);
        code9(w, Y > 180 ? x : x / 4);
    } else {
        w.flag(0);
        code9(w, Y - pY);
        if (Y > 180)
            code7(w, x);
    }
}

// A colour-difference group of method 3: the difference, and its details when one is large.
void differenceGroup(BitWriter& w, int D, int pD, int v, int h, int d) {
    // The thresholds match the divisors: 7 / 8 and 15 / 16 are 0, so smaller details would code as
    // zeros. At the other end 510 / 8 and 1020 / 16 give 63, the largest value code7 can tell
    // apart.
    const bool detail = std::abs(v) > 7 || std::abs(h) > 7 || std::abs(d) > 15;
    w.flag(detail);
    code9(w, D - pD);
    if (detail)
        code7(w, v / 8), code7(w, h / 8), code7(w, d / 16);
}

void differenceGroup(BitWriter& w, int D, int pD, int x) {
    const bool detail = std::abs(x) > 7;
    w.flag(detail);
    code9(w, D - pD);
    if (detail)
        code7(w, x / 8);
}

WORD method3Pair(const BYTE* rows, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, 0);
    int pY = 63, pU = 0, pV = 0;
    for (int k = 0; k < pixels / 2; ++k) {
        const ColourBlock b(rows, rowBytes, k);
        const Channel c0(b, 0), c1(b, 1), c2(b, 2);
        const int Y = luminance(c0.avg, c1.avg, c2.avg);
        // Halving keeps U and V within 127 either way, so the step from one block to the next fits
        // code9.
        const int U = (c2.avg - c1.avg) / 2, V = (c0.avg - c1.avg) / 2;
        // The diagonals of channels 0 and 2 are halved here and doubled again below, which drops
        // their lowest bit: 5 becomes 2, then 4. Method 4 keeps that bit.
        const int e0 = (b.ul[0] + b.lr[0] - b.ur[0] - b.ll[0]) >> 1;
        const int e2 = (b.ul[2] + b.lr[2] - b.ur[2] - b.ll[2]) >> 1;
        luminanceGroup(w, Y, pY, luminance(c0.v, c1.v, c2.v), luminance(c0.h, c1.h, c2.h),
                       (c1.dg + e0 + e2) >> 1);
        differenceGroup(w, U, pU, c2.v - c1.v, c2.h - c1.h, 2 * e2 - c1.dg);
        differenceGroup(w, V, pV, c0.v - c1.v, c0.h - c1.h, 2 * e0 - c1.dg);
        pY = Y, pU = U, pV = V;
    }
    return colourResult(w);
}

WORD method3Line(const BYTE* row, BYTE* out, WORD pixels) {
    BitWriter w(out, 0);
    int pY = 63, pU = 0, pV = 0;
    for (int k = 0; k < pixels / 2; ++k) {
        const BYTE* p = row + 6 * k;
        const PairChannel c0(p, p + 3, 0), c1(p, p + 3, 1), c2(p, p + 3, 2);
        const int Y = luminance(c0.avg, c1.avg, c2.avg);
        const int U = (c2.avg - c1.avg) / 2, V = (c0.avg - c1.avg) / 2;
        luminanceGroup(w, Y, pY, luminance(c0.x, c1.x, c2.x));
        differenceGroup(w, U, pU, c2.x - c1.x);
        differenceGroup(w, V, pV, c0.x - c1.x);
        pY = Y, pU = U, pV = V;
    }
    return colourResult(w);
}

// ---- methods 2 and 1 -----------------------------------------------------------------------

// Smooth and edge predictors of methods 1 and 2, updated only by blocks of their kind.
struct LevelPredictors {
    // Each unit starts from these values. In a run of smooth, edge, smooth the third block is
    // coded against the first, since the two kinds do not share a scale.
    int sY = 19, sU = 47, sV = 52;
    int eY = 21, eU = 14, eV = 11;
};

// Codes a level difference of an edge block: code8 for method 1, code7 for method 2.
void edgeLevel(BitWriter& w, int method, int d) {
    method == 1 ? code8(w, d) : code7(w, d);
}

void edgeLevels(BitWriter& w, int method, LevelPredictors& p, int Y, int du, int dv) {
    // Y runs from 0 to 255, but du and dv from -255 to 255, so the U and V tables are indexed
    // below zero as well.
    const int Ly = wacs_level_y_edge[Y], Lu = wacs_level_u_edge[du], Lv = wacs_level_v_edge[dv];
    w.flag(1);
    edgeLevel(w, method, Ly - p.eY);
    edgeLevel(w, method, Lu - p.eU);
    edgeLevel(w, method, Lv - p.eV);
    p.eY = Ly, p.eU = Lu, p.eV = Lv;
}

void smoothLevels(BitWriter& w, LevelPredictors& p, int Y, int du, int dv) {
    const int Ly = wacs_level_y_smooth[Y], Lu = wacs_level_u_smooth[du],
              Lv = wacs_level_v_smooth[dv];
    w.flag(0);
    code8(w, Ly - p.sY), code8(w, Lu - p.sU), code8(w, Lv - p.sV);
    p.sY = Ly, p.sU = Lu, p.sV = Lv;
}

void smoothValues(BitWriter& w, LevelPredictors& p, int Y, int U, int V) {
    w.flag(0);
    code9(w, Y - p.sY), code9(w, U - p.sU), code9(w, V - p.sV);
    p.sY = Y, p.sU = U, p.sV = V;
}

// Sum over the block of a channel with the signs of the four pixels UL, UR, LL, LR.
int signedSum(const ColourBlock& b, int c, int ul, int ur, int ll, int lr) {
    return ul * b.ul[c] + ur * b.ur[c] + ll * b.ll[c] + lr * b.lr[c];
}

// A luminance-weighted detail: channels 0 and 2 quartered, channel 1 halved, each on its own.
int weighted(const ColourBlock& b, int ul, int ur, int ll, int lr) {
    // Dividing each channel alone rounds toward zero three times: sums of 3 and 3 in channels 0
    // and 2 give 0, where 6 / 4 would give 1.
    return signedSum(b, 0, ul, ur, ll, lr) / 4 + signedSum(b, 2, ul, ur, ll, lr) / 4 +
           signedSum(b, 1, ul, ur, ll, lr) / 2;
}

WORD levelPair(int method, const BYTE* rows, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, 0);
    LevelPredictors p;
    for (int k = 0; k < pixels / 2; ++k) {
        const ColourBlock b(rows, rowBytes, k);
        const int S0 = signedSum(b, 0, 1, 1, 1, 1), S1 = signedSum(b, 1, 1, 1, 1, 1),
                  S2 = signedSum(b, 2, 1, 1, 1, 1);
        const int Y = (S0 + 2 * S1 + S2) >> 4;
        // A block with 40 above and 20 below in every channel has Dv 20, Dh 0 and Dd 0: an edge
        // with Y 30 and pattern 64. Dd is not halved, so its limit of 18 is twice that of the
        // other two. A smooth block sends its averages alone and loses its details.
        const int Dv = weighted(b, 1, 1, -1, -1) / 2;
        const int Dh = weighted(b, 1, -1, 1, -1) / 2;
        const int Dd = weighted(b, 1, -1, -1, 1);
        if (std::abs(Dv) < 9 && std::abs(Dh) < 9 && std::abs(Dd) < 18) {
            // Method 1 sends table levels; method 2 sends the values themselves, with the colour
            // differences halved once more so that their steps fit code9.
            if (method == 1)
                smoothLevels(w, p, Y, (S2 - S1) / 4, (S0 - S1) / 4);
            else
                smoothValues(w, p, Y, (S2 - S1) / 8, (S0 - S1) / 8);
        } else {
            edgeLevels(w, method, p, Y, (S2 - S1) / 4, (S0 - S1) / 4);
            w.put(static_cast<uint32_t>(edgePattern(Dv, Dh, Dd)), 8);
        }
    }
    return colourResult(w);
}

WORD levelLine(int method, const BYTE* row, BYTE* out, WORD pixels) {
    BitWriter w(out, 0);
    LevelPredictors p;
    for (int k = 0; k < pixels / 2; ++k) {
        const BYTE* P = row + 6 * k;
        const BYTE* Q = P + 3;
        const int Dh = ((P[0] - Q[0]) / 2 + (P[2] - Q[2]) / 2 + P[1] - Q[1]) / 2;
        const int Y = (P[0] + Q[0] + 2 * P[1] + 2 * Q[1] + P[2] + Q[2]) >> 3;
        // These sums cover two pixels instead of four, hence the divisors 2 and 4 where levelPair
        // has 4 and 8.
        const int Su = P[2] + Q[2] - P[1] - Q[1];
        const int Sv = P[0] + Q[0] - P[1] - Q[1];
        if (std::abs(Dh) > 8) {
            edgeLevels(w, method, p, Y, Su / 2, Sv / 2);
            w.put(static_cast<uint32_t>(edgePattern(Dh)), 3);
        } else if (method == 1) {
            smoothLevels(w, p, Y, Su / 2, Sv / 2);
        } else {
            smoothValues(w, p, Y, Su / 4, Sv / 4);
        }
    }
    return colourResult(w);
}

// ---- gray methods --------------------------------------------------------------------------

int32_t method13Pair(const BYTE* rows, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, rowBytes);
    int pY = 63;
    for (int k = 0; k < pixels / 2; ++k) {
        const int UL = rows[2 * k], UR = rows[2 * k + 1];
        const int LL = rows[rowBytes + 2 * k], LR = rows[rowBytes + 2 * k + 1];
        const int top = (UL + UR) >> 1, bot = (LL + LR) >> 1, Y = (top + bot) >> 1;
        // Clearing the lowest bit rounds down to an even number, which matters at the threshold in
        // luminanceGroup: 3 becomes 2 and stays small, while -3 becomes -4 and counts as a detail.
        const int d = (UL + LR - UR - LL) & ~1;
        luminanceGroup(w, Y, pY, top - bot, (UL + LL - UR - LR) >> 1, d);
        pY = Y;
    }
    return grayResult(w, rowBytes);
}

int32_t method13Line(const BYTE* row, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, rowBytes);
    int pY = 63;
    for (int k = 0; k < pixels / 2; ++k) {
        const int P = row[2 * k], Q = row[2 * k + 1];
        const int Y = (P + Q) >> 1;
        luminanceGroup(w, Y, pY, P - Q);
        pY = Y;
    }
    return grayResult(w, rowBytes);
}

// Smooth and edge predictors of methods 11 and 12.
struct GrayPredictors {
    int sY = 19, eY = 21;
};

void graySmooth(BitWriter& w, int method, GrayPredictors& p, int Y) {
    w.flag(0);
    if (method == 11) {
        const int L = wacs_level_y_smooth[Y];
        code8(w, L - p.sY);
        p.sY = L;
    } else {
        code9(w, Y - p.sY);
        p.sY = Y;
    }
}

void grayEdge(BitWriter& w, int method, GrayPredictors& p, int Y) {
    const int L = wacs_level_y_edge[Y];
    w.flag(1);
    method == 11 ? code8(w, L - p.eY) : code7(w, L - p.eY);
    p.eY = L;
}

int32_t grayLevelPair(int method, const BYTE* rows, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, rowBytes);
    GrayPredictors p;
    for (int k = 0; k < pixels / 2; ++k) {
        const int UL = rows[2 * k], UR = rows[2 * k + 1];
        const int LL = rows[rowBytes + 2 * k], LR = rows[rowBytes + 2 * k + 1];
        const int Y = (UL + UR + LL + LR) >> 2;
        const int v = (UL + UR - LL - LR) / 2, h = (UL + LL - UR - LR) / 2;
        const int d = UL + LR - UR - LL;
        // These limits agree with edgePattern: a magnitude of 9 is where class 1 begins and 18 is
        // where the diagonal bit is set, so an edge block has at least one of them nonzero.
        if (std::abs(v) < 9 && std::abs(h) < 9 && std::abs(d) < 18) {
            graySmooth(w, method, p, Y);
        } else {
            grayEdge(w, method, p, Y);
            w.put(static_cast<uint32_t>(edgePattern(v, h, d)), 8);
        }
    }
    return grayResult(w, rowBytes);
}

int32_t grayLevelLine(int method, const BYTE* row, WORD rowBytes, BYTE* out, WORD pixels) {
    BitWriter w(out, rowBytes);
    GrayPredictors p;
    for (int k = 0; k < pixels / 2; ++k) {
        const int P = row[2 * k], Q = row[2 * k + 1];
        // Halving toward zero puts the border between differences of 17 and 18: 17 gives 8 and is
        // smooth, 18 gives 9 and is an edge.
        const int x = (P - Q) / 2, Y = (P + Q) >> 1;
        if (std::abs(x) > 8) {
            grayEdge(w, method, p, Y);
            w.put(static_cast<uint32_t>(edgePattern(x)), 3);
        } else {
            graySmooth(w, method, p, Y);
        }
    }
    return grayResult(w, rowBytes);
}

}  // namespace

WORD cwacs4_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return method4Pair(rows, rowBytes, out, pixels);
}
// A single line has no second row to reach and a colour unit has no length limit, so the row size
// is not used.
WORD cwacs4_code_line(const BYTE* row, WORD, BYTE* out, BYTE, WORD pixels) {
    return method4Line(row, out, pixels);
}
WORD cwacs3_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return method3Pair(rows, rowBytes, out, pixels);
}
WORD cwacs3_code_line(const BYTE* row, WORD, BYTE* out, BYTE, WORD pixels) {
    return method3Line(row, out, pixels);
}
WORD cwacs2_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return levelPair(2, rows, rowBytes, out, pixels);
}
WORD cwacs2_code_line(const BYTE* row, WORD, BYTE* out, BYTE, WORD pixels) {
    return levelLine(2, row, out, pixels);
}
WORD cwacs1_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return levelPair(1, rows, rowBytes, out, pixels);
}
WORD cwacs1_code_line(const BYTE* row, WORD, BYTE* out, BYTE, WORD pixels) {
    return levelLine(1, row, out, pixels);
}

// For gray the row size also serves as the length limit, and a pair is held to the bytes of one
// row, not two: with 1000-byte rows a coded pair may take 996 bytes at most.
int32_t mwacs13_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return method13Pair(rows, rowBytes, out, pixels);
}
int32_t mwacs13_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return method13Line(row, rowBytes, out, pixels);
}
int32_t mwacs12_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return grayLevelPair(12, rows, rowBytes, out, pixels);
}
int32_t mwacs12_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return grayLevelLine(12, row, rowBytes, out, pixels);
}
int32_t mwacs11_code_line_pair(const BYTE* rows, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return grayLevelPair(11, rows, rowBytes, out, pixels);
}
int32_t mwacs11_code_line(const BYTE* row, WORD rowBytes, BYTE* out, BYTE, WORD pixels) {
    return grayLevelLine(11, row, rowBytes, out, pixels);
}
