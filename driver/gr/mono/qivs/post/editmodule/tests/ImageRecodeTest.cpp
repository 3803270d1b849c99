// Image re-coding: the depth an image is written in (24-bit photos, indexed charts, gray and
// 1-bit mono), the shrink divisor on both sides of its thresholds, and when compression pays.
#include <random>
#include <set>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_recode.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/DeltaRowDecoder.h"
#include "driver/gr/mono/qivs/post/editmodule/tests/OptimiserFixture.h"

// The tests share one path: build an image record, feed it with a page end through recode(), and
// look at the one image record that comes out. Format is byte 2, attributes are byte 3, and pixels
// or an index start at byte 56.
class ImageRecode : public OptimiserFixture {
  protected:
    // The one image record written for a page of one image.
    Bytes recode(const Bytes& rec, const OPTIMIZESETUP& s) {
        init(s);
        VSTOR_ClearData(out);
        Bytes page = rec;
        append(page, pageEnd());
        // EXPECT_EQ and not ASSERT_EQ, because GoogleTest's ASSERT macros return without a value
        // and cannot be used in a function that returns one.
        EXPECT_EQ(feed(page), 1);
        const std::vector<Bytes> recs = records();
        for (const Bytes& r : recs)
            if (r[0] == 0x20)
                return r;
        // An empty result means that no image record was written, which is how a test sees that an
        // image was dropped. Tests that index the result rely on there being one.
        return {};
    }
    static OPTIMIZESETUP mono() {
        OPTIMIZESETUP s = colourSetup();
        s.color = 0;
        return s;
    }
    // An image of n colours, chosen by (x + y) mod n; gray ones when asked.
    static Bytes colours(Image im, uint32_t n, bool gray) {
        // The third byte is c itself, so up to 256 values of n give distinct colours; n must not
        // be 0. A colour occurs only if x + y reaches it, so width + height - 1 must be at least n
        // for all of them to appear.
        return image(im, [n, gray](uint32_t x, uint32_t y, uint8_t* p) {
            const uint32_t c = (x + y) % n;
            p[0] = static_cast<uint8_t>(gray ? c : c * 7);
            p[1] = static_cast<uint8_t>(gray ? c : 255 - c);
            p[2] = static_cast<uint8_t>(c);
        });
    }
};

TEST_F(ImageRecode, PhotoInColourStaysTwentyFourBit) {
    Image im;
    // The default 20 x 10 image has 200 pixels and so at most 200 colours, which an 8-bit index
    // could hold. With 400 pixels the photo can pass the 256 entries of such an index.
    im.width = 40;  // 400 colours
    const Bytes rec = photo(im, 5);
    const Bytes got = recode(rec, colourSetup());
    ASSERT_EQ(got.size(), rec.size());
    EXPECT_EQ(got[2], 0x04);
    EXPECT_EQ(got[3], 0x02) << "came in as 24 bit";
    EXPECT_TRUE(std::equal(got.begin() + 56, got.end(), rec.begin() + 56));
}

TEST_F(ImageRecode, FewColoursBecomeIndexed) {
    Image im;
    {
        // Twenty 4-bit pixels take 10 bytes, padded to 12 a row. The pixels follow head and index
        // at 56 + 48 = 104, so the record has 120 + 104 = 224 bytes.
        const Bytes got = recode(colours(im, 12, false), colourSetup());
        ASSERT_EQ(got.size(), 10u * 12 + 104) << "12 colours: 4 bit with a 48-byte index";
        EXPECT_EQ(got[2], 0x01);
        EXPECT_EQ(get32(got, 4), got.size());
        // Entry of pixel (x, y) is its colour; entries are in key order (blue first).
        for (uint32_t x = 0; x < 20; ++x) {
            // Two pixels share a byte, the even one in the high half. The value found is a slot in
            // the index, whose three-byte entries start at 56; its third byte identifies the
            // colour.
            const uint8_t nibble = x % 2 == 0 ? got[104 + x / 2] >> 4 : got[104 + x / 2] & 15;
            const uint8_t* entry = &got[56 + 3 * nibble];
            EXPECT_EQ(entry[2], x % 12) << "pixel " << x;
        }
    }
    {
        // Here x + y runs to 48, so 49 of the colours occur. That is more than the 16 a 4-bit
        // index can hold, and the image gets 8 bits a pixel and a full index.
        im.width = 40, im.height = 10;
        const Bytes got = recode(colours(im, 200, false), colourSetup());
        EXPECT_EQ(got.size(), 10u * 40 + 824) << "200 colours: 8 bit with a 768-byte index";
        EXPECT_EQ(got[2], 0x02);
    }
    {
        // At this width x + y passes 199, so all 200 grays occur. Gray pixels need no index, and
        // the rows follow the head directly.
        im.width = 200, im.height = 4;
        const Bytes got = recode(colours(im, 200, true), colourSetup());
        ASSERT_EQ(got.size(), 4u * 200 + 56) << "200 grays: 8 bit without index";
        EXPECT_EQ(got[2], 0x22);
        EXPECT_EQ(got[56 + 7], 7) << "the pixel is its gray level";
        EXPECT_EQ(got[56 + 200 + 7], 8);
    }
}

TEST_F(ImageRecode, MonoOutputTurnsImagesGrayOrOneBit) {
    Image im;
    im.width = 32;
    // Every third pixel is white, starting with pixel 0, so the first eight pixels are 1 0 0 1 0 0
    // 1 0, which is 0x92. A row of 32 such pixels takes 4 bytes.
    const Bytes bw = image(
        im, [](uint32_t x, uint32_t, uint8_t* p) { std::fill(p, p + 3, x % 3 == 0 ? 255 : 0); });
    const Bytes got = recode(bw, mono());
    ASSERT_EQ(got.size(), 10u * 4 + 56) << "black and white: 1 bit without index";
    EXPECT_EQ(got[2], 0x30);
    EXPECT_EQ(got[56], 0x92) << "white pixels are the 1 bits";

    const Bytes gray = recode(photo(Image(), 3), mono());
    ASSERT_EQ(gray.size(), 10u * 20 + 56) << "any other image: 8-bit gray";
    EXPECT_EQ(gray[2], 0x32);
    const Bytes rec = photo(Image(), 3);
    const uint8_t* p = &rec[56 + 3 * 5];
    // The weights add up to 601 + 306 + 117 = 1024, so the shift by 10 divides by their sum and
    // white stays 255. The pixel checked is number 5 of the first row.
    EXPECT_EQ(gray[56 + 5], (601 * p[1] + 306 * p[2] + 117 * p[0]) >> 10);
}

TEST_F(ImageRecode, EightBitColourImageOfFewValuesBecomesFourBit) {
    Image im;
    im.format = 2;
    im.index.assign(768, 0);
    // Entry i holds i, 0 and 9, so all 256 entries differ and an entry's first byte tells which
    // one it is. The pixels use entries 100 to 104, few enough for 4 bits.
    for (size_t i = 0; i < 256; ++i)
        im.index[3 * i] = static_cast<uint8_t>(i), im.index[3 * i + 2] = 9;
    const Bytes rec =
        image(im, [](uint32_t x, uint32_t, uint8_t* p) { *p = static_cast<uint8_t>(100 + x % 5); });
    const Bytes got = recode(rec, colourSetup());
    ASSERT_EQ(got.size(), 10u * 12 + 104);
    EXPECT_EQ(got[2], 0x01);
    // For an indexed source the new slots follow the order in which entries first appear, whereas
    // the 24-bit case above expects its colours in key order.
    EXPECT_EQ(got[56], 100) << "slot 0 is the first pixel's entry";
    EXPECT_EQ(got[104], 0x01) << "pixels 0 and 1 in slots 0 and 1";
}

TEST_F(ImageRecode, EmptyImageIsDroppedAndNarrowImageIsNotShrunk) {
    Image im;
    im.height = 0;
    // An image without rows leaves no image record at all, so recode() finds nothing to return.
    EXPECT_TRUE(recode(image(im, [](uint32_t, uint32_t, uint8_t*) {}), colourSetup()).empty());

    OPTIMIZESETUP s = colourSetup();
    s.shrink = 900;
    Image narrow;
    // Automatic shrinking is on, but a width of 64 keeps the image at full size in both
    // directions, despite its 1000 rows.
    narrow.width = 64, narrow.height = 1000;
    const Bytes got = recode(photo(narrow, 1), s);
    EXPECT_EQ(get32(got, 32), 64u);
    EXPECT_EQ(get32(got, 36), 1000u);
}

TEST_F(ImageRecode, ShrinkDivisorOnBothSidesOfItsThresholds) {
    struct Case {
        SHORT shrink, threshold;
        WORD resolution;
        uint32_t percent;  // destination size per source size
        DWORD d;
    };
    // The columns are shrink, threshold, resolution, percent and the expected divisor. With shrink
    // 3 and threshold 400 at 600 dpi, 199 % gives 3, 200 % gives 2 and 400 % gives 1. With 900,
    // the automatic setting, the limits move with the resolution: a divisor of 3 is expected at
    // 200 % for 300 dpi, 400 % for 600 dpi and 800 % for 1200 dpi.
    const std::vector<Case> cases = {
        {900, 0, 600, 100, 4},  {900, 0, 600, 101, 3},   {900, 0, 600, 350, 3},
        {900, 0, 600, 400, 3},  {900, 0, 600, 500, 2},   {900, 0, 600, 700, 1},
        {900, 0, 1200, 800, 3}, {900, 0, 1200, 1200, 2}, {900, 0, 1200, 1201, 1},
        {900, 0, 300, 200, 3},  {900, 0, 300, 301, 1},   {2, 300, 600, 299, 2},
        {2, 300, 600, 300, 1},  {2, 99, 600, 50, 1},     {2, 0, 600, 50, 1},
        {0, 300, 600, 150, 1},  {3, 400, 600, 199, 3},   {3, 400, 600, 200, 2},
        {3, 400, 600, 399, 2},  {3, 400, 600, 400, 1},   {3, 400, 1200, 349, 3},
        {3, 400, 1200, 350, 2},
    };
    for (const Case& c : cases) {
        // The state is filled by hand instead of by init(), so autoShrink has to be set to match a
        // shrink of 900. The raster operation is set too, since the divisor can depend on it.
        OPTIMIZESTATE w{};
        w.setup = colourSetup();
        w.setup.shrink = c.shrink;
        w.setup.threshold = c.threshold;
        w.setup.resolution = c.resolution;
        w.autoShrink = c.shrink == 900;
        w.rop = 0xCC;
        Image im;
        im.width = im.height = 100;
        // The source is 100 pixels wide and high, so the destination size in pixels equals the
        // percentage.
        im.dstW = im.dstH = c.percent;
        const Bytes head = photo(im, 1);
        EXPECT_EQ(opt_choose_divisor(&w, head.data()), c.d)
            << "shrink " << c.shrink << " threshold " << c.threshold << " at " << c.resolution
            << " dpi, drawn at " << c.percent << " %";
    }
}

TEST_F(ImageRecode, MonoOutputWithAColourThresholdShrinksOnlyUnderAnotherRasterOperation) {
    struct Case {
        BYTE rop;
        uint32_t percent;
        SHORT shrink;
        DWORD d;
    };
    // The first two rows differ in the raster operation alone, and 0xCC prevents the shrink. At
    // 200 % the divisor is 1 although 200 lies below the threshold of 300, so that threshold is
    // not what decides here. A shrink of 0 gives 1 in any case.
    const std::vector<Case> cases = {
        {0xCC, 150, 2, 1},
        {0x88, 150, 2, 2},
        {0x88, 200, 2, 1},
        {0x88, 150, 0, 1},
    };
    for (const Case& c : cases) {
        OPTIMIZESTATE w{};
        w.setup = mono();
        w.setup.compressMode = 1;
        w.setup.colorThreshold = 40;
        w.setup.shrink = c.shrink;
        w.setup.threshold = 300;
        w.rop = c.rop;
        Image im;
        im.width = im.height = 100;
        im.dstW = im.dstH = c.percent;
        const Bytes head = photo(im, 1);
        EXPECT_EQ(opt_choose_divisor(&w, head.data()), c.d)
            << "rop " << int(c.rop) << " at " << c.percent << " %, shrink " << c.shrink;
    }
}

TEST_F(ImageRecode, AutomaticShrinkOfAPhotoAndOfAnArtificialImage) {
    OPTIMIZESETUP s = colourSetup();
    s.shrink = 900;
    Image im;
    im.width = im.height = 120;
    im.dstW = im.dstH = 120;  // at 100 %: d = 4
    const Bytes shrunk = recode(photo(im, 1), s);
    EXPECT_EQ(get32(shrunk, 32), 30u);
    EXPECT_EQ(get32(shrunk, 36), 30u);

    // Long flat runs beside single pixels: artificial, so 4 becomes 3.
    s.artificial = 1;
    // The left half of a row is one run of 60 equal pixels, while on the right each pixel differs
    // from its neighbour. The divisor drops from 4 to 3, and the width becomes 120 / 3 = 40
    // instead of 30.
    const Bytes chart = image(im, [](uint32_t x, uint32_t y, uint8_t* p) {
        if (x < 60) {
            p[0] = p[1] = p[2] = 200;
        } else {
            p[0] = static_cast<uint8_t>(x * 7 + y), p[1] = static_cast<uint8_t>(x),
            p[2] = static_cast<uint8_t>(y);
        }
    });
    const Bytes got = recode(chart, s);
    EXPECT_EQ(got[3] & 0x01, 0x01) << "marked artificial";
    EXPECT_EQ(get32(got, 32), 40u);
}

// The image is drawn at 200 %, below the threshold of 300, so the divisor would be 2 and the width
// 50. Noise keeps its 100 columns unless forceShrink is set, while the smooth image is shrunk
// without it.
TEST_F(ImageRecode, BusyMonoImageKeepsItsSizeUnlessShrinkIsForced) {
    OPTIMIZESETUP s = mono();
    s.shrink = 2;
    s.threshold = 300;
    Image im;
    im.width = im.height = 100;
    im.dstW = im.dstH = 200;
    const Bytes noise = image(im, [](uint32_t x, uint32_t y, uint8_t* p) {
        // Unsigned products wrap around, which scatters the values so that neighbouring pixels
        // have little in common.
        const uint32_t v = (x * 2654435761u) ^ (y * 40503u * (x + 1));
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8),
        p[2] = static_cast<uint8_t>(v >> 16);
    });
    EXPECT_EQ(get32(recode(noise, s), 32), 100u) << "busy: full size";
    s.forceShrink = 1;
    EXPECT_EQ(get32(recode(noise, s), 32), 50u) << "forced";
    s.forceShrink = 0;
    const Bytes smooth = image(im, [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y),
        p[2] = static_cast<uint8_t>(x + y);
    });
    EXPECT_EQ(get32(recode(smooth, s), 32), 50u) << "smooth: shrunk";
}

// Compression needs three things, and each is taken away in turn: enough rows (40 rows of 256
// bytes are tried, 39 are not), a mode that allows it, and pixels that really get smaller.
TEST_F(ImageRecode, CompressionOnlyWhereAllowedAndWhereItPays) {
    OPTIMIZESETUP s = colourSetup();
    s.mode = 15;
    Image im;
    im.width = 85;   // 256 row bytes
    im.height = 40;  // 10240 bytes of rows
    auto gradient = [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0;
    };
    const Bytes got = recode(image(im, gradient), s);
    ASSERT_GE(got.size(), 60u);
    EXPECT_EQ(got[1] & 1, 1) << "compressed";
    const uint32_t total = get32(got, 56);
    // A four-byte count precedes the compressed data, and the sum is rounded up to a multiple of
    // four. A total of 5 would give (5 + 7) & ~3 = 12 bytes behind the head.
    EXPECT_EQ(got.size(), 56 + ((total + 7) & ~3u));
    // The result has to save at least a fifth: 10240 * 4 / 5 = 8192 bytes is the most that still
    // counts as worthwhile.
    EXPECT_LE(got.size() - 56, (10240u * 4 / 5 + 3) & ~3u);

    im.height = 39;  // 9984 bytes: not tried
    EXPECT_EQ(recode(image(im, gradient), s)[1] & 1, 0);
    im.height = 40;
    s.mode = 14;  // not allowed
    EXPECT_EQ(recode(image(im, gradient), s)[1] & 1, 0);
    s.mode = 15;
    const Bytes noise = recode(photo(im, 9), s);
    EXPECT_EQ(noise[1] & 1, 0) << "does not pay";
    EXPECT_EQ(noise.size(), 56u + 10240);
}

namespace {

// A dull 24-bit photograph, which gets a tone table.
OptimiserFixture::Bytes dullPhoto(OptimiserFixture::Image im) {
    // Each byte is 100 plus a remainder below 50, so the channels stay within 100 to 149 and leave
    // most of the range unused.
    return OptimiserFixture::image(im, [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(100 + ((x * 7 + y * 13) ^ (x * y)) % 50);
        p[1] = static_cast<uint8_t>(100 + ((y * 7 + x * 13) ^ (x * y)) % 50);
        p[2] = static_cast<uint8_t>(100 + ((x * 5 + y * 3) ^ (x + y)) % 50);
    });
}

}  // namespace

TEST_F(ImageRecode, PhotoCarriesItsToneTableAndContinuationPiecesShareIt) {
    OPTIMIZESETUP s = colourSetup();
    s.accentPhoto = 1;
    init(s);
    Image first, second;
    first.width = second.width = 100;
    first.height = 100;
    // The first image ends at row 99. The gap keeps the two from being merged, so the second is
    // written as a record of its own that can show which table it got.
    second.y = 200;  // apart from the first
    second.attr = 0x20;
    Bytes page = dullPhoto(first);
    // The second piece alone would give no table: a single green level.
    append(page, image(second, [](uint32_t x, uint32_t y, uint8_t* p) {
               p[0] = static_cast<uint8_t>(x), p[1] = 77,
               p[2] = static_cast<uint8_t>(3 * x + 50 * y);
           }));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    std::vector<Bytes> images;
    for (const Bytes& r : records())
        if (r[0] == 0x20)
            images.push_back(r);
    ASSERT_EQ(images.size(), 2u);
    const size_t rb = 300;
    ASSERT_EQ(images[0].size(), 56 + 100 * rb + 256);
    EXPECT_EQ(images[0][3] & 0x10, 0x10) << "a tone table follows";
    EXPECT_EQ(get32(images[0], 4), images[0].size());
    // The table is the last 256 bytes of the record, behind the rows, and the record's length
    // includes it.
    const Bytes table(images[0].end() - 256, images[0].end());
    // The darkest level of the photo gets darker and the brightest gets brighter, so the table
    // widens the narrow range of 100 to 149.
    EXPECT_LT(table[100], 100);
    EXPECT_GT(table[149], 149);
    ASSERT_EQ(images[1].size(), 56 + 10 * rb + 256);
    EXPECT_EQ(Bytes(images[1].end() - 256, images[1].end()), table) << "the first piece's table";

    // An image that asks for none gets none.
    init(s);
    VSTOR_ClearData(out);
    first.attr = 0x04;
    const Bytes plain = recode(dullPhoto(first), s);
    EXPECT_EQ(plain.size(), 56 + 100 * rb);
}

// The gray decision depends on what went before. A piece whose index is all gray turns into gray
// by itself, but as the continuation of a colour piece it must keep its format and index, or one
// picture would be printed in two ways.
TEST_F(ImageRecode, ContinuationOfAColourPieceStaysColour) {
    Image im;
    im.format = 2;
    im.width = 40;
    im.index.assign(768, 0);
    for (size_t i = 0; i < 256; ++i)
        im.index[3 * i] = im.index[3 * i + 1] = im.index[3 * i + 2] = static_cast<uint8_t>(i);
    auto values = [](uint32_t x, uint32_t y, uint8_t* p) { *p = static_cast<uint8_t>(x + y); };
    const Bytes grayPiece = image(im, values);
    EXPECT_EQ(recode(grayPiece, colourSetup())[2], 0x32) << "a gray index alone turns gray";

    Image colour = im;
    colour.index[0] = 9;  // entry 0 not gray
    Image next = im;
    // Row 100 is far from the first piece, so the two are not merged and the continuation
    // attribute alone links them.
    next.y = 100;
    next.attr = 0x20;
    init(colourSetup());
    VSTOR_ClearData(out);
    Bytes page = image(colour, values);
    append(page, image(next, values));
    append(page, pageEnd());
    ASSERT_EQ(feed(page), 1);
    const std::vector<Bytes> recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0][2], 0x02);
    EXPECT_EQ(recs[1][2], 0x02) << "continuation of a colour piece";
    EXPECT_EQ(recs[1].size(), 56u + 768 + 10 * 40);
}

TEST_F(ImageRecode, EveryWrittenRecordReadsBackWithTheDisplayListDecoder) {
    struct Case {
        const char* name;
        OPTIMIZESETUP setup;
        Bytes record;
    };
    OPTIMIZESETUP compress = colourSetup();
    compress.mode = 15;
    // The copy keeps mode 15, so this setup allows compression and a tone table together.
    OPTIMIZESETUP accent = compress;
    accent.accentPhoto = 1;
    Image wide;
    wide.width = 85, wide.height = 40;
    Image small;
    Image oneBit;
    oneBit.format = 0, oneBit.width = 200, oneBit.height = 80;
    oneBit.index = {0, 0, 255, 255, 0, 0};
    Image fourBit;
    fourBit.format = 1, fourBit.width = 30;
    // Sixteen equal entries of three bytes, all the same gray.
    fourBit.index.assign(48, 0x80);
    auto gradient = [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0;
    };
    auto pattern = [](uint32_t x, uint32_t y, uint8_t* p) { *p = static_cast<uint8_t>(x * 3 + y); };
    const std::vector<Case> cases = {
        {"compressed 24 bit", compress, image(wide, gradient)},
        {"24 bit with a tone table", accent, image(wide, gradient)},
        {"4 bit from 12 colours", colourSetup(), colours(small, 12, false)},
        {"8 bit from 200 colours", compress, colours(wide, 200, false)},
        {"mono gray", mono(), photo(wide, 3)},
        {"mono 1 bit", mono(), colours(small, 2, true)},
        {"1 bit with an index", compress, image(oneBit, pattern)},
        {"4 bit gray index", mono(), image(fourBit, pattern)},
    };
    for (const Case& c : cases) {
        const Bytes got = recode(c.record, c.setup);
        ASSERT_FALSE(got.empty()) << c.name;
        const DisplayList::DecodedRecords decoded =
            DisplayList::DisplayListDecoder::decodeRecords(got);
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error;
        ASSERT_EQ(decoded.records.size(), 1u) << c.name;
        const auto* blt = decoded.records[0].as<DisplayList::StretchBltRecord>();
        ASSERT_NE(blt, nullptr) << c.name;
        // Bit 0 marks compressed rows. They are unpacked as a further check that the stream is
        // well formed; the pixel values themselves are compared in the next test.
        if (blt->head.flagsA & 1) {
            Bytes rows;
            std::string why;
            EXPECT_TRUE(decodeDeltaRows(blt->pixels, blt->rowBytes, blt->head.rows, rows, why))
                << c.name << ": " << why;
        }
    }
}

TEST_F(ImageRecode, CompressedRowsDecodeToTheImage) {
    OPTIMIZESETUP s = colourSetup();
    s.mode = 15;
    Image im;
    im.width = 85, im.height = 40;
    // From one row to the next just the second byte of a pixel changes, and every eighth row the
    // third as well, so a row has much in common with the one above.
    const Bytes rec = image(im, [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y),
        p[2] = static_cast<uint8_t>(y / 8);
    });
    const Bytes got = recode(rec, s);
    ASSERT_EQ(got[1] & 1, 1);
    const uint32_t total = get32(got, 56);
    // The compressed bytes start behind the 56-byte head and the four-byte count. The padding that
    // rounds up the record is left out.
    const Bytes body(got.begin() + 60, got.begin() + 60 + total);
    Bytes rows;
    std::string why;
    ASSERT_TRUE(decodeDeltaRows(body, 256, 40, rows, why)) << why;
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), rec.begin() + 56));
}

// An 8-bit gray image without index on mono output, not shrunk: a smooth one is written as
// gray with its own rows and zero row padding, a busy one goes on as it came.
TEST_F(ImageRecode, UnshrunkGrayImageKeepsItsRowsAndGetsZeroPadding) {
    OPTIMIZESETUP s = mono();
    s.shrink = 0;
    Image im;
    im.format = 0x22;  // 8 bit, no index
    im.width = 70;     // rows of 72 bytes: two bytes of padding
    im.height = 80;
    struct Case {
        const char* name;
        uint8_t padding;
        bool busy;
    };
    for (const Case c : {Case{"smooth", 0, false}, Case{"smooth, padding set", 0xAB, false},
                         Case{"busy", 0, true}}) {
        const Bytes rec = image(im, [&](uint32_t x, uint32_t y, uint8_t* p) {
            // The callback also runs for the padding columns 70 and 71, which lets a case put
            // non-zero bytes there.
            if (x >= im.width)
                *p = c.padding;
            else
                *p = static_cast<uint8_t>(c.busy ? (x * 2654435761u) ^ (y * 40503u * (x + 1))
                                                 : x + 2 * y);
        });
        // Both smooth cases expect format 0x32 and zeros in bytes 70 and 71 of each row, whatever
        // the padding was. The busy case expects the input record unchanged, format 0x22 included.
        Bytes expected = rec;
        if (!c.busy) {
            expected[2] = 0x32;
            for (uint32_t y = 0; y < im.height; ++y)
                expected[56 + y * 72 + 70] = expected[56 + y * 72 + 71] = 0;
        }
        EXPECT_EQ(recode(rec, s), expected) << c.name;
    }
}

namespace {

// A view of pixel rows under a head of the given depth.
OPTIMAGEVIEW pixelView(BYTE* head, const std::vector<BYTE>& pixels, uint64_t rowBytes, DWORD width,
                       DWORD height, BYTE depth) {
    head[BLT_FORMAT] = depth;
    // The view holds pointers to the caller's head and pixels and copies neither, so both must
    // outlive it.
    OPTIMAGEVIEW v{};
    v.head = head;
    v.pixels = pixels.data();
    v.rowBytes = rowBytes;
    v.width = width;
    v.height = height;
    v.depth = depth;
    return v;
}

}  // namespace

// Runs are of whole pixels: beside a flat half, pixels that differ in one byte are runs of one
// (artificial: the run lengths spread), while runs of equal length are not; 8-bit rows count
// bytes.
TEST(ArtificialImage, RunsAreCountedInWholePixels) {
    struct Case {
        const char* name;
        BYTE depth;
        BYTE (*pixel)(DWORD x, DWORD byte);
        BOOL artificial;
    };
    // A flat half beside single pixels gives one run of 60 and 60 runs of 1. The mean is 120 / 61
    // = 1.97, the mean square 3660 / 61 = 60, and the variance about 56. Two runs of 60, or runs
    // that are all 1, have variance 0. Counting bytes instead of pixels would break up the runs of
    // the first two cases.
    const Case cases[] = {
        {"24 bit, flat half beside pixels differing in their last byte", BLT_DEPTH_24,
         [](DWORD x, DWORD byte) {
             return static_cast<BYTE>(x < 60 ? 200 : byte == 2 ? x % 2 : 9);
         },
         TRUE},
        {"24 bit, flat half beside pixels differing in their first byte", BLT_DEPTH_24,
         [](DWORD x, DWORD byte) {
             return static_cast<BYTE>(x < 60 ? 200 : byte == 0 ? x % 2 : 9);
         },
         TRUE},
        {"24 bit, two flat halves", BLT_DEPTH_24,
         [](DWORD x, DWORD) { return static_cast<BYTE>(x < 60 ? 200 : 9); }, FALSE},
        {"24 bit, flat half beside single pixels", BLT_DEPTH_24,
         [](DWORD x, DWORD byte) { return static_cast<BYTE>(x < 60 ? 200 : x * 3 + byte); }, TRUE},
        {"8 bit, flat half beside single pixels", BLT_DEPTH_8,
         [](DWORD x, DWORD) { return static_cast<BYTE>(x < 60 ? 200 : x); }, TRUE},
        {"8 bit, alternating", BLT_DEPTH_8, [](DWORD x, DWORD) { return static_cast<BYTE>(x % 2); },
         FALSE},
    };
    for (const Case& c : cases) {
        const DWORD width = 120, height = 41, size = c.depth == BLT_DEPTH_24 ? 3 : 1;
        const uint64_t rowBytes = opt_row_bytes(c.depth, width);
        std::vector<BYTE> pixels(rowBytes * height, 0);
        for (DWORD y = 0; y < height; ++y)
            for (DWORD x = 0; x < width; ++x)
                for (DWORD b = 0; b < size; ++b)
                    pixels[y * rowBytes + x * size + b] = c.pixel(x, b);
        BYTE head[BLT_HEAD_SIZE] = {};
        const OPTIMAGEVIEW v = pixelView(head, pixels, rowBytes, width, height, c.depth);
        EXPECT_EQ(isArtificialImage(&v), c.artificial) << c.name;
    }
}

namespace {

// The artificial-image rule run by run over every 20th row of bytes, stopping once the sum of
// squares passes its stop, as the rule is written.
BOOL artificialByRuns(const OPTIMAGEVIEW& v, uint64_t units) {
    double sum = 0, squares = 0, runs = 0;
    // The stop is tested before each run, so the run that passes it is still counted and nothing
    // after it is.
    for (DWORD y = 0; y < v.height && squares <= 0xEFFFFFFF; y += 20) {
        const BYTE* row = v.pixels + y * v.rowBytes;
        for (uint64_t x = 0; x < units && squares <= 0xEFFFFFFF;) {
            uint64_t n = 1;
            while (x + n < units && row[x + n] == row[x])
                ++n;
            sum += n;
            squares += static_cast<double>(n) * n;
            runs += 1;
            x += n;
        }
    }
    // A width of 0 gives no runs, and the division below would have no meaning.
    if (runs == 0)
        return FALSE;
    const double mean = sum / runs;
    // This is the variance of the run lengths. Runs of 1, 1, 1 and 9 have mean 3 and mean square
    // 84 / 4 = 21, so the spread is 21 - 9 = 12 and the image counts as artificial.
    return squares / runs - mean * mean >= 5.0 ? TRUE : FALSE;
}

}  // namespace

// Rows of bytes counted a whole row at a time decide as the run-by-run rule does: random rows
// of few or many values and run lengths, on both sides of the spread's threshold, and rows
// long enough that the sum of squares reaches its stop within a row.
TEST(ArtificialImage, WholeRowCountsDecideAsRunByRun) {
    std::mt19937 random(20261228);
    int artificial = 0, natural = 0;
    const auto check = [&](BYTE depth, DWORD width, DWORD height, unsigned alphabet,
                           unsigned longest) {
        const uint64_t rowBytes = opt_row_bytes(depth, width);
        // Rows of 4-bit pixels are counted in bytes, two pixels each, with an odd last pixel
        // taking a byte of its own: 7 pixels give 4 units.
        const uint64_t units = depth == BLT_DEPTH_8 ? width : (width + 1) / 2;
        std::vector<BYTE> pixels(rowBytes * height, 0);
        for (DWORD y = 0; y < height; ++y)
            for (uint64_t x = 0; x < units;) {
                const BYTE value = static_cast<BYTE>(random() % alphabet);
                // Runs are cut at the end of the row. Two draws in a row may give the same value,
                // so real runs can be longer than longest.
                for (unsigned n = 1 + random() % longest; n > 0 && x < units; --n)
                    pixels[y * rowBytes + x++] = value;
            }
        BYTE head[BLT_HEAD_SIZE] = {};
        const OPTIMAGEVIEW v = pixelView(head, pixels, rowBytes, width, height, depth);
        const BOOL expected = artificialByRuns(v, units);
        (expected ? artificial : natural) += 1;
        ASSERT_EQ(isArtificialImage(&v), expected)
            << "depth " << int(depth) << ", " << width << " x " << height << ", alphabet "
            << alphabet << ", runs up to " << longest;
    };
    for (int round = 0; round < 600; ++round)
        check(round % 3 == 0 ? BLT_DEPTH_4 : BLT_DEPTH_8, random() % 300, 1 + random() % 50,
              1 + random() % 256, 1 + random() % 12);
    // Both answers must come up often, or a function that returned one constant could pass most of
    // the rounds.
    EXPECT_GT(artificial, 50);
    EXPECT_GT(natural, 50);
    // One value a row: each row's square alone is 900 M, the stop is passed in the fifth.
    check(BLT_DEPTH_8, 30000, 200, 1, 1);
    check(BLT_DEPTH_8, 30000, 200, 2, 40000);
    // A row whose square passes the stop by itself; rows longer than counted whole.
    check(BLT_DEPTH_8, 70000, 41, 3, 70000);
    check(BLT_DEPTH_8, (1u << 20) + 7, 21, 200, 3);
    // Two equal runs pass the stop; the single bytes after them would make the row artificial.
    std::vector<BYTE> row(120016, 0);
    // Each run of 60000 adds 3.6 thousand million to the sum of squares. The first stays below the
    // stop of 4,026,531,839 and the second passes it, so counting ends with two equal runs and a
    // variance of 0.
    std::fill(row.begin(), row.begin() + 60000, BYTE{1});
    std::fill(row.begin() + 60000, row.begin() + 120000, BYTE{2});
    // These 16 bytes alternate between 3 and 4 and make 16 runs of 1. Had they been counted, the
    // variance would be far above 5.
    for (size_t x = 120000; x < row.size(); ++x)
        row[x] = static_cast<BYTE>(3 + x % 2);
    BYTE head[BLT_HEAD_SIZE] = {};
    const OPTIMAGEVIEW v =
        pixelView(head, row, row.size(), static_cast<DWORD>(row.size()), 1, BLT_DEPTH_8);
    EXPECT_EQ(isArtificialImage(&v), FALSE);
}

// Each activity kernel the processor has sums the neighbour differences of rows of every short
// length and of long rows, extreme differences included, as one byte at a time does.
TEST(RowActivity, EveryKernelSumsTheNeighbourDifferences) {
    std::mt19937 random(29122026);
    const auto byBytes = [](const std::vector<BYTE>& row) {
        // Starting at 1 means that rows of no byte or one byte, which have no neighbours, sum to
        // 0.
        uint64_t sum = 0;
        for (size_t x = 1; x < row.size(); ++x)
            sum += row[x] > row[x - 1] ? row[x] - row[x - 1] : row[x - 1] - row[x];
        return sum;
    };
    for (const auto kernel : {OptActivityKernel::Baseline, OptActivityKernel::Wide}) {
        if (!opt_has_activity_kernel(kernel))
            continue;
        SCOPED_TRACE(kernel == OptActivityKernel::Wide ? "wide kernel" : "baseline kernel");
        // Widths from 0 to 100 leave a remainder of every size behind blocks of 16, 32 or 64
        // bytes, where a kernel working in blocks has to finish the row differently.
        for (size_t width = 0; width <= 100; ++width) {
            std::vector<BYTE> row(width);
            for (auto& b : row)
                b = static_cast<BYTE>(random());
            ASSERT_EQ(opt_row_activity(kernel, row.data(), static_cast<DWORD>(width)), byBytes(row))
                << "width " << width;
        }
        // Alternating 0 and 255 gives the largest difference at every step. Over 1,048,576 bytes
        // the sum is 255 * 1,048,575 = 267,386,625, so partial sums kept in 16 bits would
        // overflow.
        std::vector<BYTE> extremes(1 << 20);
        for (size_t x = 0; x < extremes.size(); ++x)
            extremes[x] = x % 2 ? 255 : 0;
        EXPECT_EQ(opt_row_activity(kernel, extremes.data(), static_cast<DWORD>(extremes.size())),
                  255u * (extremes.size() - 1));
    }
}
