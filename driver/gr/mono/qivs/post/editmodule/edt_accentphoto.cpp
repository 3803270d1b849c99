// Photo enhancement: statistics over a grid of samples, a brightness class per sample,
// background blocks, the subject's levels, and a tone curve whose top is raised until few
// subject samples clip.
#include "driver/gr/mono/qivs/post/editmodule/edt_accentphoto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// The sampling step shrinks from 8 until at least this many samples fit, so the cost of the
// analysis depends little on the picture size. A picture with fewer pixels than this is read at
// step 1.
constexpr DWORD kTargetSamples = 170000;
constexpr int kGrid = 10;
constexpr int kBlocks = kGrid * kGrid;

struct Histogram {
    uint32_t total;
    uint32_t bin[256];
};

// The share of a class in the outer eighth at each side. The count is divided by the samples of
// one row or column, not of the whole strip, so a strip twelve sample rows deep and full of the
// class gives 12, not 1. Only the comparison between sides matters.
struct SideFractions {
    double top, bottom, left, right;
};

// The counters and histograms are only ever incremented, so the block has to arrive zeroed from
// edit_alloc.
struct Stats {
    int s;
    uint32_t n, nc, nr;
    Histogram y, r, g, b;
    int hiR, hiG, hiB, loR, loG, loB;
    int yMed, gHi, gLo;
    double gGain, gOffset;
    uint32_t nearWhite, nearWhiteOuter;
    uint32_t classCount[4], classOuter[4], classInner[4];
    SideFractions side[4];  // classes 0 and 3 are filled
    int type;
    Histogram subject;
    uint32_t stored;
    Histogram sr, sg, sb;
    uint32_t clipped;
    double clippedPercent;
};

// Limits of the background colour in one grid block. A dark picture fills only the dark bounds,
// the other types only the bright ones, and reclassify reads the same set. The reference is the
// mean, the block's own or that of its neighbours.
struct Block {
    int count;
    int minimum[3], mean[3], maximum[3];  // red, green, blue
    int reference[3];
    int wideLow[3], tightLow[3], tightHigh[3];          // bright bounds
    int darkLow[3], darkWideHigh[3], darkTightHigh[3];  // dark bounds
};

// Three straight pieces over stretched levels: slope g from 0 to K, slope s with midOffset up to
// B, slope m with highOffset above B. A is the level to be lifted and A2 its target. The top piece
// is tied to 255 -> 255 by highOffset = 255 - 255 * m, so m alone decides where it meets B.
struct Curve {
    double g, s, midOffset, m, highOffset;
    double A, A2, K, B;
    double minHigh;
    double base = 1.0;
    double lift;
};

// The image and the buffers of one analysis.
struct Analysis {
    const BYTE* pixels;
    uint64_t stride;
    int w, h;
    Stats* st;
    BYTE* classes;  // one a sample
    BYTE* samples;  // stored samples: red, green, blue, tag
    double a, b;    // stretch
};

// Pixels are stored blue, green, red, which is why callers read red from index 2. The offset is
// computed in 64 bits because row times stride can exceed 32 bits.
const BYTE* pixelAt(const Analysis& an, int y, int x) {
    return an.pixels + static_cast<uint64_t>(y) * an.stride + 3 * static_cast<uint64_t>(x);
}

int luminance(int r, int g, int b) {
    const int y = static_cast<int>(0.2989 * r + 0.5866 * g + 0.1145 * b);
    return std::min(255, std::max(0, y));
}
int luminanceAt(const Analysis& an, int y, int x) {
    const BYTE* p = pixelAt(an, y, x);
    return luminance(p[2], p[1], p[0]);
}

// Samples along one side of a step: 0, s, 2s, ... up to size - s.
uint32_t samplesAlong(int size, int s) {
    // Must agree with the loop limits of forEachSample, since the class and sample buffers are
    // sized from it. Size 100 at step 8 gives 92 / 8 + 1 = 12 samples, the last at 88.
    return size >= s ? static_cast<uint32_t>((size - s) / s + 1) : 0;
}

template <class F>
void forEachSample(const Analysis& an, F f) {
    const int s = an.st->s;
    // Samples are numbered row by row, so number i is row * nc + column. forEachBlockSample
    // computes the same number, which lets both walk the one class array.
    uint32_t i = 0;
    for (int y = 0; y + s <= an.h; y += s)
        for (int x = 0; x + s <= an.w; x += s)
            f(i++, y, x);
}

// The highest level below 255 that holds at least 0.03% of total, which is 51 of 170000 samples;
// stray pixels do not count. Level 255 is skipped so that blown-out areas do not fix the result.
// -1 means no level qualified, while an empty histogram needs 0 samples and gives 254.
int histogramHigh(const Histogram& h, uint32_t total) {
    const double need = total * 0.03 / 100;
    for (int v = 254; v >= 0; --v)
        if (h.bin[v] >= need)
            return v;
    return -1;
}
// The mirror of histogramHigh: level 0 is skipped, 256 means no level qualified, and an empty
// histogram gives 1.
int histogramLow(const Histogram& h) {
    const double need = h.total * 0.03 / 100;
    for (int v = 1; v <= 255; ++v)
        if (h.bin[v] >= need)
            return v;
    return 256;
}
uint32_t sumBelowWhite(const Histogram& h) {
    uint32_t sum = 0;
    for (int v = 0; v < 255; ++v)
        sum += h.bin[v];
    return sum;
}
// The median over levels 0..254; -1 for an empty histogram.
int histogramMedian(const Histogram& h) {
    const uint32_t total = sumBelowWhite(h);
    uint64_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += h.bin[v];
        // The total leaves out level 255 but the loop still reaches it. A histogram with samples
        // only at 255 therefore has total 0 and returns 255, not -1.
        if (running > total / 2.0)
            return v;
    }
    return -1;
}
void add(Histogram& h, int v) {
    ++h.total;
    ++h.bin[v];
}

// Image statistics: the largest step that still gives enough samples, and its histograms.
void CollectImageStatistics(Analysis& an) {
    Stats& st = *an.st;
    int s = 8;
    // A 4000 x 3000 picture stays at step 8 with 500 * 375 = 187500 samples. A 1000 x 1000 one
    // goes down to 2, because step 3 gives only 333 * 333 = 110889.
    while (s > 1 &&
           static_cast<uint64_t>(samplesAlong(an.w, s)) * samplesAlong(an.h, s) < kTargetSamples)
        --s;
    st.s = s;
    st.nc = samplesAlong(an.w, s);
    st.nr = samplesAlong(an.h, s);
    st.n = st.nc * st.nr;
    forEachSample(an, [&](uint32_t, int y, int x) {
        const BYTE* p = pixelAt(an, y, x);
        const int r = p[2], g = p[1], b = p[0];
        // Near white means all channels above 240 and almost no colour. The outer count takes
        // those outside the central half of the width and height; imageType uses its share to tell
        // a bright surround from a bright subject.
        if (r > 240 && g > 240 && b > 240 && std::abs(r - g) < 10 && std::abs(b - g) < 10) {
            ++st.nearWhite;
            if (y < an.h >> 2 || y >= (3 * an.h) >> 2 || x < an.w >> 2 || x >= (3 * an.w) >> 2)
                ++st.nearWhiteOuter;
        }
        add(st.y, luminance(r, g, b));
        add(st.r, r);
        add(st.g, g);
        add(st.b, b);
    });
    st.hiR = histogramHigh(st.r, st.r.total);
    st.hiG = histogramHigh(st.g, st.g.total);
    st.hiB = histogramHigh(st.b, st.b.total);
    st.loR = histogramLow(st.r);
    st.loG = histogramLow(st.g);
    st.loB = histogramLow(st.b);
}

int levelFromTop(const Histogram& h, double need) {
    uint64_t running = 0;
    for (int v = 255; v >= 0; --v) {
        running += h.bin[v];
        if (running >= need)
            return v;
    }
    return 0;
}
int levelFromBottom(const Histogram& h, double need) {
    uint64_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += h.bin[v];
        if (running >= need)
            return v;
    }
    return 255;
}

// The four tests are independent, so a corner sample counts for two sides.
void countSideFractions(const Analysis& an, int cls, int y, int x, uint32_t counts[4][4]) {
    if (y < an.h >> 3)
        ++counts[cls][0];
    if (y > (7 * an.h) / 8 - 1)
        ++counts[cls][1];
    if (x < an.w >> 3)
        ++counts[cls][2];
    if (x > (7 * an.w) / 8 - 1)
        ++counts[cls][3];
}

// First classification into four classes of stretched green; false when green is flat.
bool ClassifyImageSamples(Analysis& an) {
    Stats& st = *an.st;
    // One percent of the samples may lie beyond either level, so a few extreme pixels do not
    // stretch the scale.
    st.gHi = levelFromTop(st.g, st.n / 100.0);
    st.gLo = levelFromBottom(st.g, st.n / 100.0);
    st.yMed = levelFromBottom(st.y, st.n / 2);
    // A single green level would make the gain below divide by zero.
    if (st.gHi == st.gLo)
        return false;
    st.gGain = 255.0 / (st.gHi - st.gLo);
    // This equals -gGain * gLo, so gLo maps to 0 and gHi to 255. With 50 and 200 the gain is 1.7
    // and the offset -0.7 * 50 * 255 / 105 = -85. The separate case for 0 avoids 0 / 0 when the
    // levels are 0 and 255.
    st.gOffset = st.gLo == 0 ? 0 : (1 - st.gGain) * st.gLo * 255 / (st.gLo - st.gHi + 255);
    uint32_t sides[4][4] = {};
    forEachSample(an, [&](uint32_t i, int y, int x) {
        // No clamp is needed: results below 0 fall into class 0 and results above 255 into class
        // 3.
        const int g2 = static_cast<int>(st.gGain * pixelAt(an, y, x)[1] + st.gOffset);
        const int cls = g2 < 63 ? 0 : g2 < 126 ? 1 : g2 < 189 ? 2 : 3;
        an.classes[i] = static_cast<BYTE>(cls);
        ++st.classCount[cls];
        const bool outer =
            x < an.w / 5 || x >= (4 * an.w) / 5 || y < an.h / 5 || y >= (4 * an.h) / 5;
        ++(outer ? st.classOuter : st.classInner)[cls];
        countSideFractions(an, cls, y, x, sides);
    });
    // Only the darkest and the brightest class can be the background, so DetectBackColor4 asks for
    // the sides of these two alone.
    for (int c : {0, 3}) {
        st.side[c].top = st.nc ? static_cast<double>(sides[c][0]) / st.nc : 0;
        st.side[c].bottom = st.nc ? static_cast<double>(sides[c][1]) / st.nc : 0;
        st.side[c].left = st.nr ? static_cast<double>(sides[c][2]) / st.nr : 0;
        st.side[c].right = st.nr ? static_cast<double>(sides[c][3]) / st.nr : 0;
    }
    return true;
}

// The backlit test comes first and wins when a picture also meets the dark one. It needs more than
// 7% near-white samples with over 70% of them outside the centre. The dark test needs a median
// below 20, or 70% of samples in class 0 with at least 0.3 / 0.64, about 47% of all samples, both
// dark and in the outer area.
int imageType(const Stats& st) {
    const double n = st.n;
    if (st.nearWhite != 0 && 100.0 * st.nearWhite / n > 7 &&
        100.0 * st.nearWhiteOuter / st.nearWhite > 70)
        return ACCENT_TYPE_BACKLIT;
    if (st.yMed < 20 || (st.classCount[0] / n >= 0.7 && st.classOuter[0] * 0.64 / n >= 0.3))
        return ACCENT_TYPE_DARK;
    return ACCENT_TYPE_PLAIN;
}

// Background detection.

bool IsEdgePixel(const Analysis& an, int y, int x) {
    // The margin keeps the reads two pixels away inside the image. Samples on it count as edges,
    // so reclassify gives them class 0.
    if (y < 3 || x < 3 || y >= an.h - 2 || x >= an.w - 2)
        return true;
    const int c = luminanceAt(an, y, x);
    double v = 0, hz = 0;
    for (int d = -2; d <= 2; ++d) {
        if (d == 0)
            continue;
        v += std::abs(c - luminanceAt(an, y + d, x));
        hz += std::abs(c - luminanceAt(an, y, x + d));
    }
    // The limit falls as the pixel gets brighter: 100 at luminance 50 and 0 at 240. Above 240 it
    // is negative, so even a flat area counts as an edge. It is compared with half the sum of four
    // differences, that is twice their mean.
    const double t = 100 + (c - 50) * (-100.0 / 190);
    return std::max(v / 2, hz / 2) > t;
}

// Caps the dark background class: g60 is the first green level with more than 60% of the samples
// at or below it, and class 0 samples from that level up move to class 1. It has to run before the
// block statistics, which gather class 0.
void MarkDarkSamples(Analysis& an) {
    const Stats& st = *an.st;
    uint64_t running = 0;
    int g60 = 255;
    for (int v = 0; v < 256; ++v) {
        running += st.g.bin[v];
        if (running > 0.6 * st.n) {
            g60 = v;
            break;
        }
    }
    forEachSample(an, [&](uint32_t i, int y, int x) {
        if (an.classes[i] == 0 && pixelAt(an, y, x)[1] >= g60)
            an.classes[i] = 1;
    });
}

// Picks the corner where the background is strongest and which of its two sides comes first. Ties
// go to the bottom, the right and the vertical side. The numbers 1 to 8 have meaning only together
// with SetScanRanges.
int GetScanOrder(const SideFractions& f) {
    const bool top = f.top > f.bottom, left = f.left > f.right;
    const double vertical = top ? f.top : f.bottom, horizontal = left ? f.left : f.right;
    if (horizontal > vertical) {
        // Horizontal side first.
        return left ? (top ? 1 : 6) : (top ? 3 : 8);
    }
    return top ? (left ? 2 : 4) : (left ? 5 : 7);
}

struct ScanRanges {
    int rowFrom, rowStep, colFrom, colStep;
    bool columnsOuter;
};

ScanRanges SetScanRanges(int order) {
    ScanRanges r{};
    const bool rowsDown = order <= 4;
    const bool colsRight = order == 1 || order == 2 || order == 5 || order == 6;
    r.rowFrom = rowsDown ? 0 : kGrid - 1;
    r.rowStep = rowsDown ? 1 : -1;
    r.colFrom = colsRight ? 0 : kGrid - 1;
    r.colStep = colsRight ? 1 : -1;
    // These orders have the top or bottom as the stronger side. Columns then form the outer loop,
    // so each inner run starts at that side and moves away from it.
    r.columnsOuter = order == 2 || order == 4 || order == 5 || order == 7;
    return r;
}

struct Rect {
    int top, bottom, left, right;  // ends exclusive
};

// The last block of a row or column takes the remainder. With height 1000 and step 8 there are 125
// sample rows, 12 to a block, and the last block covers 864 to 1000, which is 17 rows. With fewer
// than 10 samples along a side, all blocks but the last are empty there.
Rect GetBlockRect(const Analysis& an, int r, int c) {
    const int s = an.st->s;
    const int h = (an.h / s) / kGrid, g = (an.w / s) / kGrid;
    Rect rect;
    rect.top = r * h * s;
    rect.bottom = r == kGrid - 1 ? (an.h / s) * s : (r + 1) * h * s;
    rect.left = c * g * s;
    rect.right = c == kGrid - 1 ? (an.w / s) * s : (c + 1) * g * s;
    return rect;
}

// The wide bound moves the extreme 20% further from the mean: mean 220 and minimum 200 give 220 -
// 24 = 196. The tight bounds are the extremes themselves.
void boundsFromOwnStatistics(Block& b, int type) {
    for (int k = 0; k < 3; ++k) {
        const int mean = b.mean[k], lo = b.minimum[k], hi = b.maximum[k];
        if (type == ACCENT_TYPE_DARK) {
            b.darkLow[k] = lo;
            b.darkWideHigh[k] = mean + static_cast<int>((hi - mean) * 1.2);
            b.darkTightHigh[k] = hi;
        } else {
            b.wideLow[k] = mean - static_cast<int>((mean - lo) * 1.2);
            b.tightLow[k] = lo;
            b.tightHigh[k] = hi;
        }
        b.reference[k] = mean;
    }
}

// Gives a block with too little background the averaged limits of its neighbours. The count must
// be above zero, as it is the divisor, and the type must be the one the neighbours were filled
// with.
void averageNeighbourBounds(Block& b, const Block* const* neighbours, int count, int type) {
    for (int k = 0; k < 3; ++k) {
        int sums[4] = {};
        for (int i = 0; i < count; ++i) {
            const Block& n = *neighbours[i];
            sums[0] += n.reference[k];
            if (type == ACCENT_TYPE_DARK) {
                sums[1] += n.darkLow[k], sums[2] += n.darkWideHigh[k],
                    sums[3] += n.darkTightHigh[k];
            } else {
                sums[1] += n.wideLow[k], sums[2] += n.tightLow[k], sums[3] += n.tightHigh[k];
            }
        }
        b.reference[k] = sums[0] / count;
        if (type == ACCENT_TYPE_DARK) {
            b.darkLow[k] = sums[1] / count, b.darkWideHigh[k] = sums[2] / count,
            b.darkTightHigh[k] = sums[3] / count;
        } else {
            b.wideLow[k] = sums[1] / count, b.tightLow[k] = sums[2] / count,
            b.tightHigh[k] = sums[3] / count;
        }
    }
}

bool within(const BYTE* p, const int* lo, const int* hi) {
    // Channels in the order red, green, blue.
    const int rgb[3] = {p[2], p[1], p[0]};
    for (int k = 0; k < 3; ++k)
        if (rgb[k] < lo[k] || rgb[k] > hi[k])
            return false;
    return true;
}

// Takes the first class z and returns a class with a new meaning: value 2 puts the sample into the
// subject histogram, value 1 stores it for the clipping test, 3 does both and 0 neither. Edges and
// near-grey bright pixels are dropped first, whatever z is. Only samples with z = 3 can be stored.
int reclassify(const Analysis& an, const Block& b, int type, int z, int y, int x) {
    const BYTE* p = pixelAt(an, y, x);
    const int r = p[2], g = p[1], bl = p[0];
    if (IsEdgePixel(an, y, x) ||
        (r > 210 && g > 210 && bl > 210 && std::abs(r - g) <= 24 && std::abs(bl - g) <= 24))
        return 0;
    if (type != ACCENT_TYPE_DARK) {
        if (z == 3)
            return within(p, b.tightLow, b.tightHigh) ? 1 : 3;
        return within(p, b.wideLow, b.reference) ? 0 : 2;
    }
    if (z == 0)
        return within(p, b.darkLow, b.darkTightHigh) ? 0 : 2;
    // Bright, strongly coloured pixels are left out of both sets. The test stands after the z == 0
    // case, so it does not affect samples of the dark class.
    if ((r > 200 || g > 200 || bl > 200) && std::max(std::abs(bl - g), std::abs(r - g)) > 100)
        return 0;
    if (within(p, b.reference, b.darkWideHigh))
        return z == 3 ? 1 : 0;
    return z == 3 ? 3 : 2;
}

// Sample numbers of a block: its rows and columns on the sample grid.
template <class F>
void forEachBlockSample(const Analysis& an, const Rect& rect, F f) {
    const int s = an.st->s;
    for (int y = rect.top; y < rect.bottom; ++y) {
        if (y % s != 0 || y + s > an.h)
            continue;
        for (int x = rect.left; x < rect.right; ++x) {
            if (x % s != 0 || x + s > an.w)
                continue;
            // Same numbering as forEachSample, and blocks do not overlap, so each sample is
            // visited in one block only.
            f(static_cast<uint32_t>(y / s) * an.st->nc + static_cast<uint32_t>(x / s), y, x);
        }
    }
}

void blockStatistics(const Analysis& an, const Rect& rect, int background, Block& b) {
    int64_t sum[3] = {};
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    forEachBlockSample(an, rect, [&](uint32_t i, int y, int x) {
        if (an.classes[i] != background)
            return;
        const BYTE* p = pixelAt(an, y, x);
        const int rgb[3] = {p[2], p[1], p[0]};
        for (int k = 0; k < 3; ++k) {
            sum[k] += rgb[k];
            lo[k] = std::min(lo[k], rgb[k]);
            hi[k] = std::max(hi[k], rgb[k]);
        }
        ++b.count;
    });
    // Leaves the block untouched when it has no background sample, so the starting values 255 and
    // 0 are never taken for real extremes.
    if (b.count == 0)
        return;
    for (int k = 0; k < 3; ++k) {
        b.minimum[k] = lo[k];
        b.maximum[k] = hi[k];
        b.mean[k] = static_cast<int>(sum[k] / b.count);
    }
}

bool DetectBackColor4(EDITMODULE* em, Analysis& an) {
    const int type = an.st->type;
    const int background = type == ACCENT_TYPE_DARK ? 0 : 3;
    if (type == ACCENT_TYPE_DARK)
        MarkDarkSamples(an);
    // Blocks and flags are read before this function has set them all, for example by ++b.count,
    // so they too must arrive zeroed.
    auto* blocks = static_cast<Block*>(edit_alloc(em, sizeof(Block) * kBlocks));
    auto* flags = static_cast<int*>(edit_alloc(em, sizeof(int) * kBlocks));
    if (blocks == nullptr || flags == nullptr) {
        edit_free(em, blocks);
        edit_free(em, flags);
        POSTLOG_Exception("DetectBackColor4", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    const ScanRanges sr = SetScanRanges(GetScanOrder(an.st->side[background]));
    const int threshold = (an.h / 10) * (an.w / 10) / 8;
    for (int outer = 0; outer < kGrid; ++outer) {
        for (int inner = 0; inner < kGrid; ++inner) {
            // Turns a scan position into a block index. Blocks are numbered down the columns, so
            // index - 1 is the block one row up.
            auto at = [&](int o, int i) {
                const int row =
                    sr.columnsOuter ? sr.rowFrom + i * sr.rowStep : sr.rowFrom + o * sr.rowStep;
                const int col =
                    sr.columnsOuter ? sr.colFrom + o * sr.colStep : sr.colFrom + i * sr.colStep;
                return row + kGrid * col;
            };
            const int index = at(outer, inner);
            const int row = index % kGrid, col = index / kGrid;
            Block& b = blocks[index];
            const Rect rect = GetBlockRect(an, row, col);
            // Has to come before the block is reclassified, because it looks for first-pass
            // classes and the new ones mean something else.
            blockStatistics(an, rect, background, b);
            if (b.count < threshold) {
                const Block* neighbours[4];
                int count = 0;
                auto consider = [&](int o, int i) {
                    if (o < 0 || i < 0 || i >= kGrid)
                        return;
                    if (flags[at(o, i)])
                        neighbours[count++] = &blocks[at(o, i)];
                };
                // The up to four neighbours all come earlier in the scan, so their bounds are
                // already final. Only flagged blocks are used as sources.
                consider(outer, inner - 1);
                if (outer > 0) {
                    consider(outer - 1, inner - 1);
                    consider(outer - 1, inner);
                    consider(outer - 1, inner + 1);
                }
                if (count > 0) {
                    // A block with borrowed bounds is flagged as well, so the limits travel on
                    // from block to block into the picture.
                    flags[index] = 1;
                    averageNeighbourBounds(b, neighbours, count, type);
                } else {
                    boundsFromOwnStatistics(b, type);
                }
            } else {
                // The row test comes first, so flags[index - 1] is not read for a block in the top
                // row.
                flags[index] = row == 0 || col == 0 || flags[index - 1];
                boundsFromOwnStatistics(b, type);
            }
            forEachBlockSample(an, rect, [&](uint32_t i, int y, int x) {
                an.classes[i] = static_cast<BYTE>(reclassify(an, b, type, an.classes[i], y, x));
            });
        }
    }
    edit_free(em, blocks);
    edit_free(em, flags);
    return true;
}

void CollectSubjectSamples(Analysis& an) {
    Stats& st = *an.st;
    forEachSample(an, [&](uint32_t i, int y, int x) {
        const int cls = an.classes[i];
        const BYTE* p = pixelAt(an, y, x);
        if (cls == 2 || cls == 3)
            add(st.subject, luminance(p[2], p[1], p[0]));
        if (cls == 1 || cls == 3) {
            // At most one entry of four bytes is written per sample, which is what the buffer was
            // sized for. The fourth byte is the tag that CountClippedSamples uses.
            BYTE* s = an.samples + 4 * st.stored++;
            s[0] = p[2], s[1] = p[1], s[2] = p[0], s[3] = 0;
            add(st.sr, p[2]);
            add(st.sg, p[1]);
            add(st.sb, p[0]);
        }
    });
}

// The table step.

// Pass 0 sets the curve from the knees; later passes from the high slope m the loop set.
void CreateTableType4(const Analysis& an, Curve& c, int pass, BYTE* table) {
    auto lowSlope = [&c]() { c.g = c.A == 0 ? 1 : c.A2 / c.A; };
    if (pass == 0) {
        lowSlope();
        const double span = c.B - c.A;
        // With base at 1.0 all three branches give slope 1. Another base would be blended in
        // between spans 100 and 150: 1.2 gives 1.0 at 100 and 1.2 at 150.
        c.s = span < 100 ? 1 : span < 150 ? (c.base - 1) / 50 * span + 3 - 2 * c.base : c.base;
        c.midOffset = c.A2 - c.s * c.A;
        double vb = c.midOffset + c.s * c.B;
        // Joins the middle piece at B to white at 255. With A = 60, A2 = 90 and B = 200, the
        // offset is 30, vb is 230 and m = 25 / 55 = 0.45. The two special cases avoid a falling
        // line and a division by zero.
        c.m = vb > 255 ? 0 : c.B != 255 ? (255 - vb) / (255 - c.B) : 1;
        c.highOffset = 255 - 255 * c.m;
        // A top slope that is too flat would squeeze the highlights together, so m is held at
        // minHigh and the rest moves down. In the example a minimum of 0.65 gives vb = 219.25,
        // offset 19.25 and A2 = 79.25, cutting the lift from 30 to 19.25.
        if (c.m < c.minHigh) {
            c.m = c.minHigh;
            c.highOffset = 255 - 255 * c.m;
            vb = c.m * c.B + c.highOffset;
            c.midOffset = vb - c.s * c.B;
            c.A2 = c.midOffset + c.s * c.A;
            lowSlope();
        }
    } else {
        // The top piece turns about 255 -> 255, so a steeper m lowers its value at B and with it
        // the middle piece and the lift. With m = 0.75 the example's A2 falls to 73.75.
        c.highOffset = 255 - 255 * c.m;
        const double vb = c.m * c.B + c.highOffset;
        c.midOffset = vb - c.s * c.B;
        c.A2 = c.s * c.A + c.midOffset;
        lowSlope();
    }
    if (c.m > c.s) {
        const double l = c.A == 255 ? 1 : (255 - c.A2) / (255 - c.A);
        c.s = l;
        c.m = l < 1.0 ? 1.0 : l;
        c.highOffset = 255 - 255 * c.m;
        c.A2 = l * c.A + c.highOffset;
        c.midOffset = c.highOffset;
        lowSlope();
    }
    const double atK = c.s * c.K + c.midOffset;
    // The low piece is aimed at the middle piece's value at K, so the curve has no jump there.
    c.g = c.K == 0 ? 1 : atK / c.K;
    auto curve = [&c](double x) {
        return x < c.K ? x * c.g : x < c.B ? c.s * x + c.midOffset : c.m * x + c.highOffset;
    };
    c.lift = c.A * c.g - c.A;
    for (int i = 0; i < 256; ++i) {
        // The table is indexed by the original level, so the stretch is applied here first and
        // callers need not do it themselves.
        const int j = std::min(255, std::max(0, static_cast<int>(an.a * i + an.b)));
        // Unusual knees can put the curve outside the levels: it is held at black or white.
        const double v = curve(j);
        table[i] = static_cast<BYTE>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v));
    }
}

// Scales a sample by the gain the table gives its luminance and tests the channels, with a
// tolerance of 5 above 255. Red and blue are pulled towards green by f. Level 100 mapped to 150
// gives e = 1.5 and f = -0.083, so red 200 beside green 90 becomes 300 - 13.75 = 286 and clips. y
// must not be 0.
bool clips(const BYTE* s, int y, const BYTE* table) {
    const double e = static_cast<double>(table[y]) / y;
    const double f = (1 - e) / 6;
    const double r = s[0], g = s[1], b = s[2];
    return static_cast<int>(e * b + (e * b - e * g) * f) > 260 || static_cast<int>(e * g) > 260 ||
           static_cast<int>(e * r + (e * r - e * g) * f) > 260;
}

// Pass 0 tests every stored sample and tags the clipping ones with their luminance; later passes
// retest only tagged samples. One that stops clipping is dropped for good. Tag 0 means nothing to
// test, which also suits luminance 0, where clips would divide by zero. The percentage still
// refers to all stored samples.
void CountClippedSamples(Analysis& an, int pass, const BYTE* table) {
    Stats& st = *an.st;
    st.clipped = 0;
    for (uint32_t i = 0; i < st.stored; ++i) {
        BYTE* s = an.samples + 4 * i;
        int y;
        if (pass == 0) {
            y = luminance(s[0], s[1], s[2]);
            if (y == 0) {
                s[3] = 0;
                continue;
            }
        } else {
            if (s[3] == 0)
                continue;
            y = s[3];
        }
        if (clips(s, y, table)) {
            s[3] = static_cast<BYTE>(y);
            ++st.clipped;
        } else {
            s[3] = 0;
        }
    }
    st.clippedPercent = st.stored == 0 ? 0 : 100.0 * st.clipped / st.stored;
}

// The stretch a·x + b from the image's (or the bright subject's) extreme levels.
bool GetStretch(Analysis& an, int dynamicRange) {
    Stats& st = *an.st;
    int hiR = st.hiR, hiG = st.hiG, hiB = st.hiB;
    if (st.type == ACCENT_TYPE_BACKLIT || st.type == ACCENT_TYPE_DARK) {
        hiR = histogramHigh(st.sr, st.sr.total);
        hiG = histogramHigh(st.sg, st.sg.total);
        hiB = histogramHigh(st.sb, st.sb.total);
    }
    const int hi = std::max({0, hiR, hiG, hiB});
    const int lo = std::min({255, st.loR, st.loG, st.loB});
    if (hi == lo)
        return false;
    // The cap on the gain runs from 0.7 at dynamicRange -5 over 1.7 at 0 to 2.7 at 5.
    an.a = std::min(255.0 / (hi - lo), 0.2 * dynamicRange + 1.7);
    // The offset keeps one level fixed whatever the gain is. For 50 and 200 that level is 50 * 255
    // / 105 = 121.4, so a capped gain spreads the levels less but about the same point.
    an.b = lo == 0 ? 0 : (1 - an.a) * lo * 255 / (lo - hi + 255);
    return true;
}

// The wanted lift for a stretched median t. Outside backlit pictures it rises from 25 at 0 to 50
// at 50, then falls in a line to 0 at 120; t = 80 gives 28.6. A negative median gets no lift.
double liftOf(int type, double t) {
    if (t >= 0 && t < 50)
        return type == ACCENT_TYPE_BACKLIT ? 50 : t * 0.5 + 25;
    if (t >= 50 && t < 120)
        return 85.71428571428571 - t * 5 / 7;
    return 0;
}

bool GenerateTableForBackLightLikeImage1(Analysis& an, int dynamicRange, BYTE* table,
                                         ACCENTINFO* info) {
    Stats& st = *an.st;
    Curve c{};
    c.minHigh = st.type == ACCENT_TYPE_BACKLIT ? 0.4 : st.type == ACCENT_TYPE_DARK ? 0.55 : 0.65;
    const double minClip = st.type == ACCENT_TYPE_DARK ? 2.5 : 4.0;
    if (!GetStretch(an, dynamicRange))
        return false;
    const double a = an.a, b = an.b;
    // A picture without subject samples is lifted by its own median.
    int m50 = histogramMedian(st.subject);
    if (m50 < 0)
        m50 = st.yMed;
    const double t = a * m50 + b;
    const double u = liftOf(st.type, t);
    c.B = a * histogramHigh(st.subject, sumBelowWhite(st.subject)) + b;
    if (st.type == ACCENT_TYPE_BACKLIT) {
        const int lo2 =
            std::min({255, histogramLow(st.sr), histogramLow(st.sg), histogramLow(st.sb)});
        c.A = a * lo2 + b;
        // Lifts the dark end in the same proportion as the median: t = 40 with lift 50 gives
        // factor 2.25, so A = 20 goes to 45.
        c.A2 = t == 0 ? c.A + u : (u + t) / t * c.A;
        c.K = c.A;
    } else {
        c.A = st.type == ACCENT_TYPE_DARK && t < 20 ? 20 : t;
        c.A2 = u + t;
        const double o = a * st.yMed + b;
        // The darker the whole picture, the further the low piece reaches past A: 1.5 times up to
        // median 50, 1.25 times at 75, and A itself from 100. The cap at B keeps the pieces in
        // order.
        c.K = o < 50 ? 1.5 * c.A : o <= 100 ? (2 - 0.01 * o) * c.A : c.A;
        c.K = std::min(c.K, c.B);
    }
    CreateTableType4(an, c, 0, table);
    const double l0 = c.lift;
    // When the first table lifted less than wanted, B is lowered to win some lift back. A ratio of
    // 0.8 gives 0.3 * 0.8 - 0.3 = -0.06, so B shrinks by 6%. Only tables from pass 1 on see the
    // new B.
    if (u != 0 && st.type != ACCENT_TYPE_BACKLIT && u >= l0) {
        const double r = l0 / u;
        c.B = c.B * (1 + (r < 0.5 ? r - 0.5 : 0.3 * r - 0.3));
    }
    int i = 0;
    double e = c.m;
    const uint32_t fewest = static_cast<uint32_t>(static_cast<int>(st.nc * 0.0001 * st.nr));
    // Each round counts the clipped samples and, if there are too many, steepens the top by 0.1
    // for the next table. Pass 0 uses the table already built. The loop is skipped when the top
    // slope is 1 or more, or when fewer than 0.01% of the samples were stored.
    while (e < 1.0 && st.stored >= fewest) {
        if (i > 0) {
            CreateTableType4(an, c, i, table);
            // Read back because CreateTableType4 may replace the slope it was given.
            e = c.m;
        }
        CountClippedSamples(an, i, table);
        e += 0.1;
        c.m = e;
        ++i;
        if (st.clippedPercent < minClip)
            break;
    }
    if (info != nullptr) {
        info->gain = a;
        info->offset = b;
        info->lowKnee = c.A;
        info->lowerKnee = c.K;
        info->highKnee = c.B;
        info->highSlope = c.m;
        info->passes = i;
        info->clippedPercent = st.clippedPercent;
    }
    return true;
}

// Frees the analysis' blocks of the object's heap on every way out.
struct HeapBlocks {
    EDITMODULE* em;
    void* stats = nullptr;
    void* work = nullptr;
    ~HeapBlocks() {
        edit_free(em, work);
        edit_free(em, stats);
    }
};

}  // namespace

int accentphoto2(EDITMODULE* em, const BYTE* head, const BYTE* pixels, DWORD, BYTE* table,
                 int dynamicRange, ACCENTINFO* info) {
    if (em == nullptr || head == nullptr || pixels == nullptr || table == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    HeapBlocks blocks{em};
    // The pointer is handed to the guard in the same expression, so the returns below need no
    // cleanup of their own.
    auto* st = static_cast<Stats*>(blocks.stats = edit_alloc(em, sizeof(Stats)));
    if (st == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const DWORD w = opt_u32(head, BLT_SRC_WIDTH), h = opt_u32(head, BLT_SRC_HEIGHT);
    if (w == 0 || h == 0 || w > INT32_MAX / 3 || h > INT32_MAX) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    Analysis an{};
    an.pixels = pixels;
    an.stride = opt_row_bytes(BLT_DEPTH_24, w);
    an.w = static_cast<int>(w);
    an.h = static_cast<int>(h);
    an.st = st;
    CollectImageStatistics(an);
    auto* work =
        static_cast<BYTE*>(blocks.work = edit_alloc(em, 5 * static_cast<uint64_t>(st->n) + 1));
    if (work == nullptr) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    an.classes = work;
    an.samples = work + st->n;
    if (!ClassifyImageSamples(an)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // The order is fixed: the type needs the class counts, background detection needs the type and
    // rewrites the classes, and the subject samples are collected from the rewritten classes.
    st->type = imageType(*st);
    DetectBackColor4(em, an);
    CollectSubjectSamples(an);
    if (info != nullptr) {
        info->type = st->type;
        info->step = st->s;
    }
    if (!GenerateTableForBackLightLikeImage1(an, dynamicRange, table, info)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}
