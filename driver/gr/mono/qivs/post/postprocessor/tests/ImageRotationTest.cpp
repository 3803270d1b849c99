// Quarter, half and three-quarter turns at every depth: each destination pixel against the
// turn's mapping, the rows' padding, the small cases of the byte layouts, and round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string hexOf(const Bytes& b) {
    std::string s;
    // Two hex digits, a space and the terminating NUL fill the four bytes exactly.
    char part[4];
    for (uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X ", v);
        s += part;
    }
    return s;
}

// Rounds up to a multiple of 4: a 24-bit row of 13 pixels has 39 bytes, and (39 + 3) / 4 * 4 gives
// 40.
DWORD stride4(DWORD bytes) {
    return (bytes + 3) / 4 * 4;
}

// An image of one depth with rows padded as the functions expect.
struct Image {
    // The constructor sizes bytes from stride, so stride has to stay declared before bytes:
    // members are initialised in declaration order.
    DWORD bpp, width, height, stride;
    Bytes bytes;

    // A rowStride of 0 picks 4-byte padding: 13 pixels of 4 bits take (52 + 7) / 8 = 7 bytes and
    // get a stride of 8. Eight more bytes follow the last row as a guard that a turn must leave
    // alone.
    Image(DWORD depth, DWORD w, DWORD h, DWORD rowStride = 0)
        : bpp(depth),
          width(w),
          height(h),
          stride(rowStride != 0 ? rowStride : stride4((w * depth + 7) / 8)),
          bytes(static_cast<size_t>(stride) * h + 8, 0) {}
    DWORD rowBytes() const { return (width * bpp + 7) / 8; }
    // A 24-bit pixel has its first byte lowest in the result. At 4 bits an even x is the high
    // nibble, and at 1 bit x = 0 is bit 7 of the row's first byte.
    uint32_t pixel(DWORD x, DWORD y) const {
        const BYTE* row = bytes.data() + static_cast<size_t>(y) * stride;
        switch (bpp) {
            case 24:
                return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
            case 8:
                return row[x];
            case 4:
                return (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            default:
                return (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    // Fills the pixel bytes from a linear congruential sequence, so a seed gives the same image on
    // each run. The padding keeps the zeros of the constructor, which the round trips need because
    // they compare whole buffers.
    void fillPattern(uint32_t seed) {
        for (DWORD y = 0; y < height; ++y) {
            for (DWORD i = 0; i < rowBytes(); ++i) {
                seed = seed * 1103515245u + 12345u;
                bytes[y * stride + i] = static_cast<uint8_t>(seed >> 16);
            }
            // The spare bits of a row's last byte are no pixels.
            const DWORD spare = rowBytes() * 8 - width * bpp;
            // A 1-bit row of 13 pixels has 2 bytes with 3 spare bits; the mask is then 0xF8 and
            // keeps the 5 pixels of the second byte.
            if (spare != 0) {
                bytes[y * stride + rowBytes() - 1] &= static_cast<uint8_t>(0xFF << spare);
            }
        }
    }
};

enum Angle { A90, A180, A270 };

// Each entry sets one of wide and bits and leaves the other null. The wide functions take the
// destination first and get no strides; the bits functions take the source first and are told both
// strides.
struct Turner {
    const char* name;
    DWORD bpp;
    Angle angle;
    void (*wide)(BYTE*, const BYTE*, DWORD, DWORD);
    void (*bits)(const BYTE*, DWORD, BYTE*, DWORD, DWORD, DWORD);
};

const Turner kTurners[] = {
    {"rotateImage90BPP24", 24, A90, rotateImage90BPP24, nullptr},
    {"rotateImage180BPP24", 24, A180, rotateImage180BPP24, nullptr},
    {"rotateImage270BPP24", 24, A270, rotateImage270BPP24, nullptr},
    {"rotateImage90BPP8", 8, A90, rotateImage90BPP8, nullptr},
    {"rotateImage180BPP8", 8, A180, rotateImage180BPP8, nullptr},
    {"rotateImage270BPP8", 8, A270, rotateImage270BPP8, nullptr},
    {"rotateImage90BPP4", 4, A90, rotateImage90BPP4, nullptr},
    {"rotateImage180BPP4", 4, A180, rotateImage180BPP4, nullptr},
    {"rotateImage270BPP4", 4, A270, rotateImage270BPP4, nullptr},
    {"rotateImage90BPP1", 1, A90, nullptr, rotateImage90BPP1},
    {"rotateImage180BPP1", 1, A180, nullptr, rotateImage180BPP1},
    {"rotateImage270BPP1", 1, A270, nullptr, rotateImage270BPP1},
};

// Turns src into a destination of the turned size; 1-bit rows use 32-bit strides.
Image turn(const Turner& t, const Image& src, uint8_t background = 0) {
    const bool quarter = t.angle != A180;
    const DWORD dw = quarter ? src.height : src.width;
    const DWORD dh = quarter ? src.width : src.height;
    Image dst(t.bpp, dw, dh, t.bpp == 1 ? (dw + 31) / 32 * 4 : 0);
    // The fill covers padding and guard bytes too, so a byte that the turn does not write still
    // shows the background.
    std::fill(dst.bytes.begin(), dst.bytes.end(), background);
    if (t.wide != nullptr) {
        t.wide(dst.bytes.data(), src.bytes.data(), src.width, src.height);
    } else {
        t.bits(src.bytes.data(), src.stride, dst.bytes.data(), dst.stride, src.width, src.height);
    }
    return dst;
}

// Gives the source pixel that belongs at row r, column c of the destination. For 3 x 2 pixels A B
// C over D E F, a turn by 90 has x = 0, y = 2 - 1 - 0 = 1 at its top left, which is D; a turn by
// 270 has x = 3 - 1 - 0 = 2, y = 0 there, which is C.
uint32_t mapped(const Image& s, Angle a, DWORD r, DWORD c) {
    switch (a) {
        case A90:
            return s.pixel(r, s.height - 1 - c);
        case A180:
            return s.pixel(s.width - 1 - c, s.height - 1 - r);
        default:
            return s.pixel(s.width - 1 - r, c);
    }
}

TEST(ImageRotation, EveryPixelFollowsItsTurnAndPaddingIsZero) {
    // At 1 bit, widths of 13 and 33 end in a partly used byte while 8 fills its byte, and 33 also
    // needs a second 32-bit word. The quarter turns use the heights as row widths, so 7, 3, 9, 2
    // and 17 are tried as well.
    const DWORD sizes[][2] = {{13, 7}, {8, 3}, {1, 9}, {33, 2}, {40, 17}};
    for (const Turner& t : kTurners) {
        for (const auto& size : sizes) {
            Image src(t.bpp, size[0], size[1], t.bpp == 1 ? (size[0] + 31) / 32 * 4 : 0);
            src.fillPattern(size[0] * 31 + size[1]);
            const Image dst = turn(t, src, 0xEE);
            const std::string what = std::string(t.name) + " of " + std::to_string(size[0]) +
                                     " x " + std::to_string(size[1]);
            for (DWORD r = 0; r < dst.height; ++r) {
                for (DWORD c = 0; c < dst.width; ++c) {
                    ASSERT_EQ(dst.pixel(c, r), mapped(src, t.angle, r, c))
                        << what << " at row " << r << ", column " << c;
                }
                const BYTE* row = dst.bytes.data() + static_cast<size_t>(r) * dst.stride;
                const DWORD used = dst.rowBytes();
                const DWORD spare = used * 8 - dst.width * t.bpp;
                // Seven 4-bit pixels use 4 bytes with 4 spare bits, which the mask 0x0F tests.
                // With no spare bits the mask is 0 and the check holds for any byte.
                EXPECT_EQ(row[used - 1] & ((1u << spare) - 1), 0u)
                    << what << ": spare bits of row " << r;
                // 1-bit quarter turns leave the bytes after a row's pixels to the caller.
                const bool leftAlone = t.bpp == 1 && t.angle != A180;
                for (DWORD i = used; i < dst.stride; ++i) {
                    EXPECT_EQ(row[i], leftAlone ? 0xEE : 0x00)
                        << what << ": row " << r << " byte " << i;
                }
            }
            EXPECT_EQ(dst.bytes.back(), 0xEE) << what << ": written past the image";
        }
    }
}

TEST(ImageRotation, QuarterTurnsOfANonSquareBitmapRoundTrip) {
    for (DWORD bpp : {24u, 8u, 4u, 1u}) {
        // The Angle values 0, 1 and 2 serve as indices here, so the enum and the array size have
        // to change together.
        const Turner* byAngle[3] = {};
        for (const Turner& t : kTurners) {
            if (t.bpp == bpp) {
                byAngle[t.angle] = &t;
            }
        }
        Image src(bpp, 21, 6, bpp == 1 ? 4 : 0);
        src.fillPattern(bpp);
        const std::string what = std::to_string(bpp) + " bits";
        // Whole buffers can be compared because turn() fills with 0 by default: the padding that
        // the 1-bit quarter turns leave alone then equals the zero padding of src.
        EXPECT_EQ(turn(*byAngle[A270], turn(*byAngle[A90], src)).bytes, src.bytes) << what;
        EXPECT_EQ(turn(*byAngle[A90], turn(*byAngle[A270], src)).bytes, src.bytes) << what;
        EXPECT_EQ(turn(*byAngle[A180], turn(*byAngle[A180], src)).bytes, src.bytes) << what;
        EXPECT_EQ(turn(*byAngle[A90], turn(*byAngle[A90], src)).bytes,
                  turn(*byAngle[A180], src).bytes)
            << what;
    }
}

TEST(ImageRotation, SmallLayouts) {
    // 24 bits, 3 x 2: rows A B C and D E F.
    Image rgb(24, 3, 2);
    // Nine pixel bytes are padded to a stride of 12, so the second row starts at byte 12.
    for (DWORD i = 0; i < 9; ++i) {
        rgb.bytes[i] = static_cast<uint8_t>(0xA0 + i);       // A B C
        rgb.bytes[12 + i] = static_cast<uint8_t>(0xD0 + i);  // D E F
    }
    Bytes d(3 * 8 + 8, 0xEE);
    rotateImage90BPP24(d.data(), rgb.bytes.data(), 3, 2);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 24),
              (Bytes{0xD0, 0xD1, 0xD2, 0xA0, 0xA1, 0xA2, 0,    0,    0xD3, 0xD4, 0xD5, 0xA3,
                     0xA4, 0xA5, 0,    0,    0xD6, 0xD7, 0xD8, 0xA6, 0xA7, 0xA8, 0,    0}))
        << "D A, E B, F C: " << hexOf(d);
    rotateImage270BPP24(d.data(), rgb.bytes.data(), 3, 2);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 24),
              (Bytes{0xA6, 0xA7, 0xA8, 0xD6, 0xD7, 0xD8, 0,    0,    0xA3, 0xA4, 0xA5, 0xD3,
                     0xD4, 0xD5, 0,    0,    0xA0, 0xA1, 0xA2, 0xD0, 0xD1, 0xD2, 0,    0}))
        << "C F, B E, A D: " << hexOf(d);

    // 4 bits, 1 x 3 of pixels 1, 2, 3.
    const Bytes column = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x30, 0, 0, 0};
    // Turned, the column is one row of three pixels from the bottom up: 3 and 2 make 0x32, 1 and a
    // spare nibble make 0x10. Two bytes are padded to 4, and the fifth has to stay 0xEE.
    Bytes n(4 + 4, 0xEE);
    rotateImage90BPP4(n.data(), column.data(), 1, 3);
    EXPECT_EQ(Bytes(n.begin(), n.begin() + 5), (Bytes{0x32, 0x10, 0x00, 0x00, 0xEE})) << hexOf(n);

    // 1 bit, 10 wide: the last pixel (bit 6 of the second byte) comes first.
    const Bytes ten = {0x00, 0x40};
    Bytes t(2, 0xEE);
    // The stride of 2 shows that this function follows the strides it is given, without padding to
    // 32 bits.
    rotateImage180BPP1(ten.data(), 2, t.data(), 2, 10, 1);
    EXPECT_EQ(t, (Bytes{0x80, 0x00})) << hexOf(t);
}

TEST(ImageRotation, BitmapTurnByAngle) {
    Image src(1, 37, 5, 8);
    src.fillPattern(7);
    for (WORD angle : {0, 45, 360}) {
        Bytes dst(src.bytes.size(), 0xEE);
        rotateBitmapBPP1(src.bytes.data(), 37, 5, angle, dst.data());
        // Five rows of 8 bytes make the 40 compared here. The 8 bytes after them differ by design,
        // 0xEE in dst and 0 in src.
        EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 40, src.bytes.begin()))
            << "angle " << angle << " copies";
    }
    for (const Turner& t : kTurners) {
        if (t.bpp != 1) {
            continue;
        }
        const Image expected = turn(t, src);
        Image dst = turn(t, src);  // sized alike, then cleared
        // Both buffers start from zeros, so padding that the turn does not write compares equal.
        std::fill(dst.bytes.begin(), dst.bytes.end(), 0);
        rotateBitmapBPP1(src.bytes.data(), 37, 5,
                         t.angle == A90    ? 90
                         : t.angle == A180 ? 180
                                           : 270,
                         dst.bytes.data());
        EXPECT_EQ(dst.bytes, expected.bytes) << t.name;
    }
}

TEST(ImageRotation, EmptyImagesWriteNothing) {
    const Bytes src(64, 0x5A);
    for (const Turner& t : kTurners) {
        for (const auto& size : {std::pair<DWORD, DWORD>{0, 4}, {4, 0}}) {
            Bytes dst(64, 0xEE);
            if (t.wide != nullptr) {
                t.wide(dst.data(), src.data(), size.first, size.second);
            } else {
                t.bits(src.data(), 4, dst.data(), 4, size.first, size.second);
            }
            EXPECT_EQ(dst, Bytes(64, 0xEE))
                << t.name << " of " << size.first << " x " << size.second;
        }
    }
}

}  // namespace
