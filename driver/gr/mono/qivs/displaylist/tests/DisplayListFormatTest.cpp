/*
 * Checks that the display-list records keep their exact byte layout when they are read with load
 * and written with store or append. One test sends each record type of AllRecords through a load
 * and store round trip, and two more compare hand-written bytes with named fields, one for writing
 * and one for reading. The last checks the image-size helpers against a table. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

using namespace DisplayList;

namespace {

using Bytes = std::vector<uint8_t>;

using AllRecords =
    std::tuple<IobjHeader, IdlRect, IdlPathHead, IdlSubpathHead, IdlLineElement, IdlCurveElement,
               IdlScanlineHead, IdlSpan16, IdlSpan32, IdlStretchBltHead, IdlSetColorHead, IdlSetRop,
               IdlSetBackgroundMode, IdlSetLineStyle, IdlLineStyleShift, IdlSetLineCap,
               IdlSetLineJoin, IdlResetClip, IdlDefineBrushHead, IdlDefineFontHead, IdlPutCharHead,
               IdlPutStringHead, IdlPutCharBitmapHead, IdlOutlineHead, IdlRegistCharBitmapHead,
               IdlPutStringExHead, IdlGlyphEntry, IdlDefineFontExHead, IdlPageStart, IdlPageEnd,
               IdlComment>;

// Bytes 1, 2, 3, ... read into R and written back must come out unchanged: every byte of the
// layout belongs to exactly one field.
template <class R>
void expectEveryByteIsAField() {
    // Padding between or after the fields would make sizeof(R) larger than their sum.
    EXPECT_EQ(fieldBytes<R>(), sizeof(R)) << typeid(R).name();
    Bytes in(sizeof(R));
    for (size_t i = 0; i < in.size(); ++i) {
        // Values start at 1 because out is zero-filled: a byte that store leaves unwritten then
        // shows up as 0, and swapped bytes differ as well.
        in[i] = static_cast<uint8_t>(i + 1);
    }
    Bytes out(sizeof(R));
    store(load<R>(in.data()), out.data());
    EXPECT_EQ(out, in) << typeid(R).name();
}

// The pointer only lets the compiler deduce the record types. It is not dereferenced, so the
// caller may pass null.
template <class... R>
void expectAll(std::tuple<R...>*) {
    (expectEveryByteIsAField<R>(), ...);
}

template <class R>
Bytes bytesOf(const R& record) {
    Bytes out;
    append(out, record);
    return out;
}

}  // namespace

TEST(DisplayListFormat, EveryLayoutByteBelongsToOneField) {
    expectAll(static_cast<AllRecords*>(nullptr));
}

TEST(DisplayListFormat, FieldsAreLittleEndianAtTheirOffsets) {
    IdlSetLineStyle style{0x33, 24, 3, 0xFFFF0000};
    EXPECT_EQ(bytesOf(style), (Bytes{0x33, 24, 3, 0, 0x00, 0x00, 0xFF, 0xFF}));

    // 4960 is 0x1360 and 7016 is 0x1B68, each four bytes wide; both 600s are 0x0258 in two bytes.
    IdlPageStart page{0x60, 0, {0, 0}, 4960, 7016, 600, 600};
    EXPECT_EQ(bytesOf(page),
              (Bytes{0x60, 0, 0, 0, 0x60, 0x13, 0, 0, 0x68, 0x1B, 0, 0, 0x58, 0x02, 0x58, 0x02}));

    IdlSetLineJoin join{0x36, kJoinMiter, {0, 0}, kDefaultMiterLimit};
    EXPECT_EQ(bytesOf(join), (Bytes{0x36, 2, 0, 0, 0x00, 0x0A, 0, 0}));

    // -2 is 0xFFFE in 16 bits, hence FE before FF.
    IdlGlyphEntry glyph{-2, 1, 0x0041};
    EXPECT_EQ(bytesOf(glyph), (Bytes{0xFE, 0xFF, 1, 0, 0x41, 0}));
}

TEST(DisplayListFormat, HeadsReadTheirFieldsFromTheGivenOffsets) {
    Bytes font(32, 0);
    font[0] = 0x56;
    font[4] = 0x40, font[5] = 0x40;    // flags 0x4040
    font[8] = 30;                      // escapement
    font[10] = 0x64;                   // em x 100
    font[12] = 0xC8;                   // em y 200
    font[14] = 44;                     // length
    font[20] = 0xFD, font[21] = 0xFF;  // internal leading -3
    font[22] = 0x1F;                   // default character
    const auto f = load<IdlDefineFontExHead>(font.data());
    EXPECT_EQ(f.flags, 0x4040);
    EXPECT_EQ(f.escapement, 30);
    EXPECT_EQ(f.emX, 100);
    EXPECT_EQ(f.emY, 200);
    EXPECT_EQ(f.length, 44);
    EXPECT_EQ(f.internalLeading, -3);
    EXPECT_EQ(f.defaultChar, 0x1F);

    Bytes blt(56, 0);
    blt[0] = 0x20, blt[2] = 0x24, blt[3] = 0x04;
    blt[32] = 7;                                                     // source width
    blt[36] = 9;                                                     // rows
    // Four FF bytes read as -1 only through a signed field, so this pins the signedness of
    // destHeight.
    blt[52] = 0xFF, blt[53] = 0xFF, blt[54] = 0xFF, blt[55] = 0xFF;  // destination height -1
    const auto b = load<IdlStretchBltHead>(blt.data());
    EXPECT_EQ(b.format, 0x24);
    EXPECT_EQ(b.flagsB, BltFlagsB::kRasterMode);
    EXPECT_EQ(b.srcWidth, 7u);
    EXPECT_EQ(b.rows, 9u);
    EXPECT_EQ(b.destHeight, -1);
}

TEST(DisplayListFormat, ImageSizes) {
    struct Case {
        uint8_t format;
        uint32_t width;
        uint32_t palette;
        uint64_t row;
    };
    // Rows are padded to a multiple of 4 bytes: 33 pixels at 1 bit need 5 bytes and give 8, 1001
    // pixels at 8 bits give 1004. Among these cases, formats 0x00 to 0x02 take 3 palette bytes per
    // colour (768 for 256 colours), 0x10 to 0x12 take one, and the rest have no palette.
    const Case cases[] = {
        {0x00, 1, 6, 4},       {0x20, 33, 0, 8},      {0x10, 8, 2, 4},   {0x01, 9, 48, 8},
        {0x11, 9, 16, 8},      {0x02, 5, 768, 8},     {0x12, 5, 256, 8}, {0x24, 3, 0, 12},
        {0x04, 1000, 0, 3000}, {0x32, 1001, 0, 1004},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bltPaletteBytes(c.format), c.palette) << int(c.format);
        EXPECT_EQ(bltRowBytes(c.width, bltBitsPerPixel(c.format)), c.row) << int(c.format);
    }
    EXPECT_EQ(bltBitsPerPixel(0x03), 0u);
}
