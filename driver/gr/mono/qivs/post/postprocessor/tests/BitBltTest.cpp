// The bit-block engine: the two stretch modes of the character bitmaps against their closed
// forms, the dropout cases, raster operations, clipping and the two word widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/bitblt.h"

namespace {

// A bitmap of rows of 16-bit words, read and written as rows of '#' (ink) and '.'.
struct Bits {
    // Width and height must stay declared before bytes: members are initialised in declaration
    // order, and the initialiser of bytes calls stride(), which reads width.
    WORD width, height;
    std::vector<BYTE> bytes;
    BLTBITMAP bitmap{};

    // The buffer starts all '.' and holds 8 bytes beyond the rows. A non-zero offset moves the
    // first row into the buffer, which is how the alignment test gets bits that do not start on a
    // 4-byte boundary.
    Bits(WORD w, WORD h, size_t offset = 0)
        : width(w), height(h), bytes(stride() * h + 8 + offset, 0) {
        bitmap = {bytes.data() + offset, w, h, 1, 1};
    }
    // The first row gives the width, so there must be at least one row and the others must be no
    // shorter.
    Bits(const std::vector<std::string>& rows)
        : Bits(static_cast<WORD>(rows[0].size()), static_cast<WORD>(rows.size())) {
        for (WORD y = 0; y < height; ++y) {
            for (WORD x = 0; x < width; ++x) {
                set(x, y, rows[y][x] == '#');
            }
        }
    }
    // A memberwise copy would leave bitmap.bits pointing into the other object's buffer; here it
    // is moved to the same offset in this one's own.
    Bits(const Bits& o) : width(o.width), height(o.height), bytes(o.bytes), bitmap(o.bitmap) {
        bitmap.bits = bytes.data() + (o.bitmap.bits - o.bytes.data());
    }
    Bits& operator=(const Bits&) = delete;
    // Rows are padded to whole 16-bit words: 37 or 40 pixels take 3 words (6 bytes), 64 take 4 (8
    // bytes).
    size_t stride() const { return (width + 15u) / 16u * 2u; }
    // The leftmost pixel is the highest bit of its byte: x = 9 is byte 1, shifted right by 6.
    bool at(int x, int y) const { return (bitmap.bits[y * stride() + x / 8] >> (7 - x % 8)) & 1; }
    void set(int x, int y, bool on) {
        BYTE& b = bitmap.bits[y * stride() + x / 8];
        b = on ? (b | (0x80 >> (x % 8))) : (b & ~(0x80 >> (x % 8)));
    }
    std::string row(int y, int from = 0, int to = -1) const {
        std::string s;
        for (int x = from; x < (to < 0 ? width : to); ++x) {
            s += at(x, y) ? '#' : '.';
        }
        return s;
    }
    // A linear congruential sequence, so a seed gives the same picture on every run. The high half
    // is used because the low bits of such a sequence repeat quickly. Density is the percentage of
    // ink.
    void noise(uint32_t seed, unsigned density) {
        for (WORD y = 0; y < height; ++y) {
            for (WORD x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                set(x, y, (seed >> 16) % 100 < density);
            }
        }
    }
};

// The target extent tw by th is separate from the size of dst, so a test can draw 40 columns into
// a 64-column bitmap. The default 0xCC copies the source.
void stretch(const Bits& src, Bits& dst, WORD mode, WORD tw, WORD th, BYTE rop = 0xCC,
             const BLTRECT* clip = nullptr) {
    BLTREQUEST r{};
    r.rop = rop;
    r.mode = mode;
    r.src_width = src.width;
    r.src_height = src.height;
    r.dst_width = tw;
    r.dst_height = th;
    r.src = &src.bitmap;
    r.dst = &dst.bitmap;
    r.clip = clip;
    BitBltStretch(&r);
}

// The two requests of the character bitmaps in closed form.
bool expectedPixel(const Bits& s, WORD mode, int tw, int th, int X, int Y) {
    const int sw = s.width, sh = s.height;
    const int hx = tw % sw, hy = th % sh;
    // The last source pixel of the group that target k covers. From 20 to 10, k = 0 gives (20 + 9)
    // / 10 - 1 = 1; from 20 to 40, k = 0 and 1 both give 0.
    auto lastOfGroup = [](int src, int dst, int k) { return (src * (k + 1) + dst - 1) / dst - 1; };
    if (mode == BLT_MODE_SAMPLE) {
        // The horizontal remainder picks the vertical rule. 30 to 17 columns has hx = 17, and 34 >
        // 30 rounds the row down; 20 to 10 has hx = 10, and 20 is not above 20, so the last row of
        // the group is taken.
        const int y = 2 * hx > sw ? sh * Y / th : lastOfGroup(sh, th, Y);
        return s.at(lastOfGroup(sw, tw, X), y);
    }
    const int y = sh * Y / th;
    int x;
    bool p;
    // An exact multiple, equal width included, has no horizontal dropout step.
    if (hx == 0) {
        x = lastOfGroup(sw, tw, X);
        p = s.at(x, y);
    } else {
        x = sw * X / tw;
        p = s.at(x, y);
        // The right neighbour is merged only when a is small enough. From 3 to 2, hx = 2 and the
        // limit is 1: X = 0 gives a = 2 and keeps pixel 0 alone, X = 1 gives x = 1, a = 1 and also
        // takes pixel 2.
        const int a = tw * (x + 1) - sw * X;
        if (!p && a <= sw - hx && x + 1 < sw && s.at(x + 1, y)) {
            p = true;
        }
    }
    if (hy != 0 && !p) {
        // Halving 4 rows gives hy = 2 and t2 = 0; for Y = 0 rest is 2 - 4 = -2, so row 1 is
        // merged. The row below is read at column x only, never at x + 1.
        const int rest = th * (y + 1) - sh * (Y + 1);
        const int t2 = 2 * hy <= sh ? sh - 2 * hy : sh - hy;
        if (rest <= t2 && y + 1 < sh && s.at(x, y + 1)) {
            p = true;
        }
    }
    return p;
}

TEST(BitBlt, BothModesFollowTheirClosedForms) {
    const int sizes[][4] = {{20, 20, 10, 10}, {20, 20, 40, 40}, {30, 10, 17, 23},
                            {33, 17, 50, 9},  {7, 7, 3, 5},     {5, 3, 12, 11},
                            {40, 40, 39, 41}, {3, 3, 2, 2},     {64, 20, 13, 20}};
    for (WORD mode : {BLT_MODE_SAMPLE, BLT_MODE_DROPOUT}) {
        for (const auto& z : sizes) {
            Bits src(static_cast<WORD>(z[0]), static_cast<WORD>(z[1]));
            src.noise(static_cast<uint32_t>(z[0] * 7 + z[2]), 30);
            Bits dst(static_cast<WORD>(z[2]), static_cast<WORD>(z[3]));
            stretch(src, dst, mode, dst.width, dst.height);
            for (int Y = 0; Y < z[3]; ++Y) {
                for (int X = 0; X < z[2]; ++X) {
                    ASSERT_EQ(dst.at(X, Y), expectedPixel(src, mode, z[2], z[3], X, Y))
                        << "mode 0x" << std::hex << mode << std::dec << ", " << z[0] << " x "
                        << z[1] << " to " << z[2] << " x " << z[3] << " at (" << X << ", " << Y
                        << ")";
                }
            }
        }
    }
}

TEST(BitBlt, DropoutKeepsThinStrokes) {
    struct Case {
        const char* what;
        std::string source;
        WORD tw;
        std::string expected;
    } cases[] = {
        {"2 to 1: pixel 0 or 1", "..", 1, "."},
        {"2 to 1: pixel 0 or 1", "#.", 1, "#"},
        {"2 to 1: pixel 0 or 1", ".#", 1, "#"},
        {"2 to 1: pixel 0 or 1", "##", 1, "#"},
        {"4 to 1: pixels 2 and 3 are lost", "..##", 1, "."},
        {"4 to 1: pixel 1 counts", ".#..", 1, "#"},
        {"3 to 2: pixel 1 takes pixel 2", "..#", 2, ".#"},
        {"3 to 2: pixel 0 samples pixel 0 only", ".#.", 2, ".#"},
        {"3 to 2: pixel 0 samples pixel 0 only", "#..", 2, "#."},
    };
    for (const Case& c : cases) {
        const Bits src(std::vector<std::string>{c.source});
        Bits dst(c.tw, 1);
        // Source and target are both one row high, so hy is 0 and only the horizontal rule acts.
        stretch(src, dst, BLT_MODE_DROPOUT, c.tw, 1);
        EXPECT_EQ(dst.row(0), c.expected) << c.what << ": " << c.source;
    }
    // Vertically alike: a one-row stroke survives halving the height.
    const Bits stroke(std::vector<std::string>{"....", "####", "....", "...."});
    Bits half(4, 2);
    stretch(stroke, half, BLT_MODE_DROPOUT, 4, 2);
    EXPECT_EQ(half.row(0) + "|" + half.row(1), "####|....");
}

TEST(BitBlt, EqualExtentsCopy) {
    for (WORD mode : {BLT_MODE_SAMPLE, BLT_MODE_DROPOUT}) {
        // 37 columns leave the last word of each row partly used, so the copy is also checked at a
        // row end that is not a word boundary.
        Bits src(37, 11);
        src.noise(5, 50);
        Bits dst(37, 11);
        stretch(src, dst, mode, 37, 11);
        for (int y = 0; y < 11; ++y) {
            EXPECT_EQ(dst.row(y), src.row(y)) << "mode 0x" << std::hex << mode << " row " << y;
        }
    }
}

TEST(BitBlt, RasterOperationsAsATable) {
    // Source 0011 onto destination 0101: pixel k shows the result for (S, D) = its bits.
    const std::string expected[16] = {"....", "#...", ".#..", "##..", "..#.", "#.#.",
                                      ".##.", "###.", "...#", "#..#", ".#.#", "##.#",
                                      "..##", "#.##", ".###", "####"};
    const Bits src(std::vector<std::string>{"..##"});
    for (int code = 0; code < 16; ++code) {
        // The target has eight pixels but only four are drawn; the last four must survive every
        // operation.
        Bits dst(std::vector<std::string>{".#.#..##"});
        // Multiplying by 0x11 repeats the code in both halves of the byte, so code 12 is 0xCC. Bit
        // k of the code is the result for pixel k.
        stretch(src, dst, BLT_MODE_SAMPLE, 4, 1, static_cast<BYTE>(code * 0x11));
        EXPECT_EQ(dst.row(0), expected[code] + "..##")
            << "code " << code << "; pixels outside the range keep their values";
    }
}

TEST(BitBlt, ClipAndWordWidthsGiveTheSamePixels) {
    Bits src(23, 9);
    src.noise(11, 40);
    // 40 pixels: rows of 3 words, written 16 bits at a time; 64: 4 words, 32 at a time; and
    // a destination whose bits are not 4-byte aligned.
    Bits narrow(40, 20), wide(64, 20), unaligned(64, 20, 2);
    for (Bits* d : {&narrow, &wide, &unaligned}) {
        stretch(src, *d, BLT_MODE_DROPOUT, 40, 20);
    }
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(narrow.row(y), wide.row(y, 0, 40)) << "row " << y;
        EXPECT_EQ(unaligned.row(y), wide.row(y)) << "row " << y;
        EXPECT_EQ(wide.row(y, 40), std::string(24, '.')) << "row " << y << " past the extent";
    }

    Bits clipped(64, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Diagonal stripes rather than a blank target, so a stray write outside the clip is
            // likely to change a pixel.
            clipped.set(x, y, (x + y) % 3 == 0);
        }
    }
    const Bits before = clipped;
    // Left, top, width and height: columns 5 to 24 and rows 3 to 11 are drawn. The scaling still
    // follows the full 40 by 20 extent, so the pixels inside match the unclipped picture.
    const BLTRECT clip = {5, 3, 20, 9};
    stretch(src, clipped, BLT_MODE_DROPOUT, 40, 20, 0xCC, &clip);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 5 && x < 25 && y >= 3 && y < 12;
            ASSERT_EQ(clipped.at(x, y), inside ? wide.at(x, y) : before.at(x, y))
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST(BitBlt, NothingDrawnForEmptySourceOrClip) {
    Bits src(8, 8);
    src.noise(3, 50);
    Bits dst(16, 8);
    const BLTRECT outside = {40, 0, 8, 8};
    // 0xFF sets a pixel whatever the source holds, so any pixel drawn by mistake would show.
    stretch(src, dst, BLT_MODE_SAMPLE, 16, 8, 0xFF, &outside);
    Bits empty(8, 8);
    // Only the bitmap record becomes empty; stretch() still asks for a source width of 8, taken
    // from the struct's own field.
    empty.bitmap.width = 0;
    stretch(empty, dst, BLT_MODE_SAMPLE, 16, 8, 0xFF);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(dst.row(y), std::string(16, '.'));
    }
}

}  // namespace
