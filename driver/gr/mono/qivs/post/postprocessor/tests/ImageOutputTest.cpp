// Image output by depth: each writer's command read back with the reference decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BlockUnits.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ImageRecords.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsImageData.h"

namespace {

using CommandTesting::Bytes;
using CommandTesting::hexOf;
using ImageTesting::Stretch;

// The palette and rows are appended exactly as given, with no padding added, so each test supplies
// its rows at the full stride of a multiple of 4 bytes: 8 one-bit pixels take {0x0F, 0, 0, 0}.
Bytes record(const Stretch& s, const Bytes& palette, const Bytes& rows) {
    return ImageTesting::stretchRecord(s, palette, rows);
}

// The writers take the record and a separate working head, and bpp8_to_bitblt changes that head,
// so each test passes a copy and the record stays as built. The copy's length field still holds
// the length of the whole record. The record must be at least IMG_STRETCHBLT_HEAD bytes long.
Bytes headOf(const Bytes& rec) {
    return Bytes(rec.begin(), rec.begin() + IMG_STRETCHBLT_HEAD);
}

// The tests build a record, copy its head, call one writer and read the resulting command back
// through one(). A return of 1 means the command was written and 0 that the image was refused or
// the write failed. Tests that expect a refusal look at out() instead, because one() reports a
// failure when there is no command.
class ImageOutputTest : public CommandTesting::CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        dev->pending.rop = 0xCC;
        dev->resolution = 600;
    }
    // The single command written since the last call, decoded.
    QivsStream::Command one() {
        const auto cmds = decoded();
        EXPECT_EQ(cmds.size(), 1u);
        // The count check above does not stop the test, so an empty list yields a default command
        // here rather than an index past the end.
        return cmds.empty() ? QivsStream::Command{} : cmds[0];
    }
};

TEST_F(ImageOutputTest, AOneBitImageOfRedIsRefusedAndLogged) {
    POSTLOG_SetFlags(POSTLOG_FLAG_EXCEPTION | POSTLOG_FLAG_ERROR);
    // Palette entries are stored blue, green, red, so {0, 0, 0xFF} is red. Printing it takes two
    // inks, which the one-plane-of-ink form checked in the next tests has no place for.
    const Bytes rec =
        record({0x00, 0, 8, 1, 0, 0, 8, 1}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0x0F, 0, 0, 0});
    Bytes head = headOf(rec);
    EXPECT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 1, 1), 0);
    EXPECT_TRUE(out().empty());
    EXPECT_NE(log().find("bpp1_color_bitblt():invalid color"), std::string::npos) << log();
}

TEST_F(ImageOutputTest, ACyanImageFillsItsPlaneAndLeavesTheOthersEmpty) {
    // 64 pixels wide, 3 rows: 8-byte device rows, coded by rows
    Bytes rows(8 * 3, 0xFF);
    // Each row has 8 bytes, so index 9 is the second byte of row 1. The two changed bytes sit in
    // different rows, which would expose a row or byte offset error.
    rows[0] = 0x0F;  // ink where the source bit is 0
    rows[9] = 0x00;
    const Bytes rec =
        record({0x00, 0, 64, 3, 0, 0, 64, 3}, {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}, rows);
    Bytes head = headOf(rec);
    ASSERT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 3, 1), 1);
    const QivsStream::Command c = one();
    ASSERT_EQ(c.opcode, 0x50);
    EXPECT_EQ(c.args[0], 0x24) << "four planes, row code";
    // The second argument is the length of a device row in bytes, needed here because the planes
    // are decoded row by row.
    const QivsStream::ImageData d = QivsStream::decodeImageData(c, 8);
    ASSERT_TRUE(d.ok()) << d.error;
    // The decoded planes follow one another, 24 bytes each, and cyan is plane 1, so its bytes
    // start at 24. Ink is the inverse of the source: 0x0F becomes 0xF0 and 0x00 becomes 0xFF.
    Bytes expected(4 * 24, 0);
    expected[24 + 0] = 0xF0;
    expected[24 + 9] = 0xFF;
    EXPECT_EQ(d.bytes, expected);
    // the empty planes 0, 2 and 3 are 4 x 3 zero bytes each
    EXPECT_EQ(Bytes(c.data.begin(), c.data.begin() + 12), Bytes(12, 0));
    // Planes 2 and 3 follow the cyan plane, so their codes are the last 2 x 12 bytes of the data.
    EXPECT_EQ(Bytes(c.data.end() - 24, c.data.end()), Bytes(24, 0));
}

TEST_F(ImageOutputTest, NarrowColourPlanesGoRaw) {
    const Bytes rec = record({0x00, 0, 8, 2, 0, 0, 8, 2}, {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                             {0x00, 0, 0, 0, 0xFF, 0, 0, 0});
    Bytes head = headOf(rec);
    ASSERT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 2, 1), 1);
    const QivsStream::Command c = one();
    EXPECT_EQ(c.args[0], 0x04);
    // Four planes of 2 rows, each row 4 bytes, with no coding: 0x04 lacks the 0x20 bit that the
    // wider image above gets. Plane 2 therefore starts at byte 16.
    ASSERT_EQ(c.data.size(), 4u * 8);
    EXPECT_EQ(Bytes(c.data.begin() + 16, c.data.begin() + 24),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}))
        << "plane 2, magenta, inverted with its padding";
}

TEST_F(ImageOutputTest, MonoBitImagesPlaceTheRowsAtTheirOffsetAndCancelAnInkPalette) {
    struct Case {
        const char* what;
        Bytes palette;
        uint8_t format;
        int32_t x;
        Bytes expected;  // device rows of the decoded command
    };
    // Without a palette the row 0xF0 is inverted to 0x0F and its zero padding to 0xFF. The palette
    // {0x00, 0xFF} cancels that inversion, so the row stays as it was. At x 36 the row starts at
    // bit 36 - 32 = 4: it is inverted first and shifted afterwards, so 0F FF becomes 00 FF and the
    // bits before the image stay 0.
    const Case cases[] = {
        {"no palette at x 0", {}, 0x20, 0, {0x0F, 0xFF, 0xFF, 0xFF}},
        {"ink palette", {0x00, 0xFF}, 0x10, 0, {0xF0, 0x00, 0x00, 0x00}},
        {"offset 4", {}, 0x20, 36, {0x00, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        dev->mono = 1;
        const Bytes rec = record({c.format, 0, 8, 1, c.x, 0, 8, 1}, c.palette, {0xF0, 0, 0, 0});
        Bytes head = headOf(rec);
        ASSERT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 1, 1), 1) << c.what;
        const QivsStream::Command cmd = one();
        const QivsStream::ImageData d = QivsStream::decodeImageData(cmd, c.expected.size());
        ASSERT_TRUE(d.ok()) << c.what << ": " << d.error;
        EXPECT_EQ(d.bytes, c.expected) << c.what;
        EXPECT_EQ(cmd.args[0] & 0x40, 0x40) << c.what << ": bilevel coded";
    }
}

TEST_F(ImageOutputTest, DeviceRowsLieOnTheDevicesGrid) {
    struct Case {
        DWORD align, depth;
        int32_t x, width;
        uint32_t start, rowBytes;
    };
    // In these cases the start bit is x modulo 32 pixels, times the bits per pixel, and the row is
    // the start plus the width in bits, rounded up to 4 bytes. For x 33, depth 2: start 1 * 2 = 2,
    // and 2 + 200 = 202 bits take 28 bytes. A negative x wraps upwards: -5 gives pixel 27, so at
    // depth 4 the start is 108, and 108 + 12 = 120 bits take 16 bytes.
    const Case cases[] = {
        {1, 1, 33, 100, 1, 16}, {0, 1, 33, 100, 1, 16},  {1, 2, 33, 100, 2, 28},
        {0, 2, 33, 100, 2, 28}, {1, 1, -5, 100, 27, 16}, {0, 4, -5, 3, 108, 16},
        {1, 4, 7, 9, 28, 8},
    };
    for (const Case& c : cases) {
        dev->align_flag = c.align;
        dev->bits_per_dot = c.depth;
        // The source is 1 x 1 while the destination is c.width x 3, so the expected sizes can come
        // only from the destination fields.
        const Bytes head = ImageTesting::stretchHead({0x22, 0, 1, 1, c.x, 0, c.width, 3});
        IMGDEVICE g{};
        ASSERT_EQ(img_device_rows(dev.get(), head.data(), &g), 1);
        EXPECT_EQ(g.start_bit, c.start) << "x " << c.x << " align " << c.align << " D " << c.depth;
        EXPECT_EQ(g.row_bytes, c.rowBytes)
            << "x " << c.x << " align " << c.align << " D " << c.depth;
        EXPECT_EQ(g.size, 3u * c.rowBytes);
    }
}

TEST_F(ImageOutputTest, MultiBitDevicePixelsTakeTheLevelOfTheDensity) {
    dev->mono = 1;
    dev->bits_per_dot = 2;
    struct Case {
        BYTE flags;
        DWORD density;
        Bytes row;
    };
    // The source 0xF0 is inverted, so the last four pixels are ink, and each takes 2 bits: a full
    // level gives 0xFF. With flag 0x40 the density sets the level: 50 gives binary 10 per pixel,
    // hence 0xAA, and 0 gives none. Without the flag the density of 0 is ignored. The padding
    // bytes stay 0 here, unlike those of the 1-bit device rows.
    const Case cases[] = {{0x00, 0, {0x00, 0xFF, 0, 0}},
                          {0x40, 50, {0x00, 0xAA, 0, 0}},
                          {0x40, 0, {0x00, 0x00, 0, 0}}};
    for (const Case& c : cases) {
        dev->density = c.density;
        const Bytes rec = record({0x20, c.flags, 8, 1, 0, 0, 8, 1}, {}, {0xF0, 0, 0, 0});
        Bytes head = headOf(rec);
        ASSERT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 1, 1), 1);
        const QivsStream::Command cmd = one();
        EXPECT_EQ(cmd.args[0] & 0x03, 1) << "depth code of 2-bit device pixels";
        const QivsStream::ImageData d = QivsStream::decodeImageData(cmd, 4);
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.bytes, c.row) << "density " << c.density;
    }
}

TEST_F(ImageOutputTest, AOneBitScaledImageIsOneBitStream) {
    const Bytes rec = record({0x20, 0, 10, 3, 5, 6, 20, 6}, {},
                             {0xFF, 0xC0, 0, 0, 0x00, 0x00, 0, 0, 0xFF, 0xFF, 0, 0});
    Bytes head = headOf(rec);
    // A last argument of 0 asks for the scaled form, opcode 0x51, where 1 gave the device rows of
    // opcode 0x50 in the tests above.
    ASSERT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 3, 0), 1);
    const QivsStream::Command c = one();
    ASSERT_EQ(c.opcode, 0x51);
    EXPECT_EQ(c.args[0], 0x00) << "raw, type 0, no palette";
    // The rows are joined without padding: 10 ones, 10 zeros and 10 ones make 30 bits, FF C0 0F
    // FC, with two zero bits at the end. The source bits of the last row beyond pixel 10 are set
    // but do not reach the stream.
    EXPECT_EQ(c.data, (Bytes{0xFF, 0xC0, 0x0F, 0xFC}));
}

TEST_F(ImageOutputTest, OnAMonoPageAOneBitColourPaletteBecomesTwoInkBytes) {
    dev->mono = 1;
    const Bytes rec =
        record({0x00, 0, 8, 1, 0, 0, 8, 1}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0x0F, 0, 0, 0});
    Bytes head = headOf(rec);
    ASSERT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 1, 0), 1);
    const QivsStream::Command c = one();
    // Each colour becomes one byte, 255 minus its gray value. Red has gray 76 and so becomes 179,
    // and white becomes 0, no ink.
    EXPECT_EQ(c.palette, (Bytes{255 - 76, 0}));
    EXPECT_EQ(c.args[0], 0x00) << "gray entries";
    // The palette is converted outside the record, whose format byte must still describe its own
    // 3-byte entries if it is read again.
    EXPECT_EQ(rec[2], 0x00) << "the record is not changed";
}

TEST_F(ImageOutputTest, FourBitImagesAreRowCodedWithTheirPalette) {
    Bytes palette(48);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i);
    // 16 pixels of 4 bits fill 8 bytes exactly, so there is no padding to drop and the decoded
    // bytes can be compared with the rows directly.
    Bytes rows(8 * 4, 0x11);  // 16 pixels of entry 1 per row
    const Bytes rec = record({0x01, 0, 16, 4, 0, 0, 16, 4}, palette, rows);
    Bytes head = headOf(rec);
    ASSERT_EQ(do_bpp4(&ctx, dev.get(), rec.data(), head.data(), 0, 4), 1);
    const QivsStream::Command c = one();
    EXPECT_EQ(c.args[0], 0x25) << "type 1, colour entries, row code";
    EXPECT_EQ(c.palette, palette);
    const QivsStream::ImageData d = QivsStream::decodeImageData(c);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.bytes, rows);
}

TEST_F(ImageOutputTest, EightBitImagesOnAMonoPageAreGrayRows) {
    dev->mono = 1;
    Bytes palette(768, 0);
    // Entry 1 starts at byte 3 and red is the third byte of an entry.
    palette[3 + 2] = 255;                   // entry 1 red
    Bytes rows = {1, 0, 1, 0, 0, 1, 0, 0};  // 3 pixels in a stride of 4
    const Bytes rec = record({0x02, 0, 3, 2, 0, 0, 3, 2}, palette, rows);
    Bytes head = headOf(rec);
    ASSERT_EQ(bpp8_to_stretchblt(&ctx, dev.get(), rec.data(), head.data(), 0, 2), 1);
    const QivsStream::Command c = one();
    EXPECT_EQ(c.args[0], 0x02);
    EXPECT_EQ(c.args[1], 0) << "no palette";
    // The palette is applied before sending, which is why none goes along: index 1 becomes gray 76
    // and index 0 stays 0. The fourth byte of each row is padding and is dropped, leaving 2 x 3
    // bytes.
    EXPECT_EQ(c.data, (Bytes{76, 0, 76, 0, 76, 0}));
}

TEST_F(ImageOutputTest, EightBitImagesWithoutPaletteSendTheGeneratedOneOnAColourPage) {
    dev->palette_present = 1;
    // Dividing by 3 gives the three bytes of an entry the same value, so entry n is gray n.
    for (int i = 0; i < 768; ++i)
        dev->palette[i] = static_cast<BYTE>(i / 3);
    Bytes rows(8 * 2);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 13);
    // Format 0x22 carries the no-palette bit 0x20, so the palette has to come from the device.
    const Bytes rec = record({0x22, 0, 8, 2, 0, 0, 8, 2}, {}, rows);
    Bytes head = headOf(rec);
    ASSERT_EQ(bpp8_to_stretchblt(&ctx, dev.get(), rec.data(), head.data(), 0, 2), 1);
    const QivsStream::Command c = one();
    EXPECT_EQ(c.args[1], 1);
    EXPECT_EQ(c.palette, Bytes(dev->palette, dev->palette + 768));
    const QivsStream::ImageData d = QivsStream::decodeImageData(c);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.bytes, rows);
}

TEST_F(ImageOutputTest, AnEightBitImageHalftonedAtTwiceItsSizeRepeatsEachLevel) {
    // level patterns of 1 row of 1 byte: all ink from level 128 on
    Bytes patterns(256, 0);
    for (int v = 128; v < 256; ++v)
        patterns[v] = 0xFF;
    // gray 0 (ink), 255 (paper), 0, 255 in two rows
    const Bytes rec = record({0x22, 0, 2, 2, 0, 0, 4, 4}, {}, {0, 255, 0, 0, 255, 0, 0, 0});
    Bytes head = headOf(rec);
    ASSERT_EQ(bpp8_to_bitblt(&ctx, dev.get(), 0, 100, rec.data(), head.data(), 0, 2, nullptr,
                             patterns.data(), 1, 1),
              1);
    const QivsStream::Command c = one();
    ASSERT_EQ(c.opcode, 0x50);
    const QivsStream::ImageData d = QivsStream::decodeImageData(c, 4);
    ASSERT_TRUE(d.ok()) << d.error;
    // Each source pixel covers 2 x 2 device pixels. The first row, ink then paper, becomes 1100,
    // or 0xC0, twice, and the second becomes 0011, or 0x30, twice. Each row is filled up to 4
    // bytes.
    EXPECT_EQ(d.bytes, (Bytes{0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0x30, 0, 0, 0, 0x30, 0, 0, 0}));
    // The head went in with 0x22, so the writer has changed the caller's copy. A further call for
    // the same image needs a fresh copy if it relies on the original format.
    EXPECT_EQ(head[2] & 0x30, 0x30) << "the working head is gray without palette";
}

TEST_F(ImageOutputTest, WithoutLevelPatternsAnEightBitImageIsSentScaled) {
    const Bytes rec = record({0x22, 0x40, 2, 1, 0, 0, 4, 2}, {}, {7, 8, 0, 0});
    Bytes head = headOf(rec);
    ASSERT_EQ(bpp8_to_bitblt(&ctx, dev.get(), 0, 100, rec.data(), head.data(), 0, 1, nullptr,
                             nullptr, 0, 0),
              1);
    const QivsStream::Command c = one();
    EXPECT_EQ(c.opcode, 0x51);
    // The two pixels go out at source size although the destination is 4 x 2, and the row's
    // padding is dropped.
    EXPECT_EQ(c.data, (Bytes{7, 8}));
}

TEST_F(ImageOutputTest, ATwentyFourBitImageOnAMonoPageIsAnEightBitGrayImage) {
    dev->mono = 1;
    // 2 pixels per row (stride 8): red and white
    const Bytes rec = record({0x24, 0, 2, 2, 0, 0, 2, 2}, {},
                             {0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0});
    Bytes head = headOf(rec);
    ASSERT_EQ(do_bpp24(&ctx, dev.get(), rec.data(), head.data(), 0, 2), 1);
    const QivsStream::Command c = one();
    EXPECT_EQ(c.args[0] & 0x07, 2) << "type 2";
    EXPECT_EQ(c.args[0] & 0x04, 0) << "gray";
    EXPECT_EQ(c.data, (Bytes{76, 255, 76, 255}));
}

// With or without the format's no-palette bit, a 24-bit image goes without a palette and its
// header says so.
TEST_F(ImageOutputTest, TwentyFourBitColourRowsRoundTripInLineOrder) {
    // The fixed seed makes every run use the same rows. With only the values 0 and 9, repeated
    // bytes are common, and the test accepts whichever coding the writer picks by comparing
    // decoded bytes.
    std::mt19937 rng(21);
    const uint32_t w = 7, h = 5, stride = 24;
    Bytes rows(stride * h, 0);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t i = 0; i < 3 * w; ++i)
            rows[r * stride + i] = static_cast<uint8_t>(rng() % 2 ? 0 : 9);
    for (uint8_t format : {0x24, 0x04}) {
        const Bytes rec =
            record({format, 0, int32_t(w), int32_t(h), 0, 0, int32_t(w), int32_t(h)}, {}, rows);
        Bytes head = headOf(rec);
        ASSERT_EQ(do_bpp24(&ctx, dev.get(), rec.data(), head.data(), 0, h), 1);
        const QivsStream::Command c = one();
        ASSERT_GE(c.args.size(), 2u) << "format " << int(format);
        EXPECT_EQ(c.args[1], 0u) << "the palette flag, format " << int(format);
        const QivsStream::ImageData d = QivsStream::decodeImageData(c);
        ASSERT_TRUE(d.ok()) << d.error;
        // The command carries 3 * 7 = 21 bytes a row, without the 3 that fill the stride of 24, so
        // the expected bytes are gathered row by row.
        Bytes expected;
        for (uint32_t r = 0; r < h; ++r)
            expected.insert(expected.end(), rows.begin() + r * stride,
                            rows.begin() + r * stride + 3 * w);
        EXPECT_EQ(d.bytes, expected) << "flags " << c.args[0];
    }
}

TEST_F(ImageOutputTest, TheBlockCodecIsUsedWhereItMayBeAndItsFailureSendsRaw) {
    dev->codec_method = 4;
    const uint32_t w = 300, h = 4, stride = 900;
    const Bytes rows(stride * h, 0x20);
    const Bytes rec =
        record({0x24, 0, int32_t(w), int32_t(h), 0, 0, int32_t(w), int32_t(h)}, {}, rows);
    Bytes head = headOf(rec);
    ASSERT_EQ(do_bpp24(&ctx, dev.get(), rec.data(), head.data(), 0, h), 1);
    QivsStream::Command c = one();
    EXPECT_EQ(c.args[0], 0x67) << "block-coded 24 bits";
    // A unit covers two rows, so the 4 rows need two units. All rows are alike, so one coded unit
    // serves as the expected value for both.
    const Bytes unit = BlockUnits::coded(4, Bytes(2 * stride, 0x20), stride, 0, w);
    ASSERT_FALSE(unit.empty());
    // The data starts with one byte naming the codec method, ahead of the units.
    Bytes expected = {4};
    for (int pair = 0; pair < 2; ++pair)
        expected.insert(expected.end(), unit.begin(), unit.end());
    EXPECT_EQ(c.data, expected);

    // noise codes longer than the codec's room: the rows go raw, not through another coder
    const Bytes busy = BlockUnits::noise(stride * h, 5);
    const Bytes noisy =
        record({0x24, 0, int32_t(w), int32_t(h), 0, 0, int32_t(w), int32_t(h)}, {}, busy);
    // The head is copied anew because the earlier call had the first one as its working head.
    head = headOf(noisy);
    ASSERT_EQ(do_bpp24(&ctx, dev.get(), noisy.data(), head.data(), 0, h), 1);
    c = one();
    EXPECT_EQ(c.args[0], 0x07) << "raw after a failed unit, no other coder";
    EXPECT_EQ(c.data, busy);
}

TEST_F(ImageOutputTest, ARecordTooShortForItsStripIsRefusedUnwritten) {
    const Bytes full = record({0x24, 0, 3, 4, 0, 0, 3, 4}, {}, Bytes(12 * 4, 1));
    // The full record is 56 + 4 * 12 = 104 bytes, and every shorter length down to the bare head
    // is tried. The last 3 bytes are only padding of the last row, yet a record that lacks them is
    // refused too.
    for (size_t cut = IMG_STRETCHBLT_HEAD; cut < full.size(); ++cut) {
        Bytes rec(full.begin(), full.begin() + cut);
        // The length field is set to match the shortened buffer, so the refusal rests on the rows
        // not fitting and not on a field that disagrees with the bytes.
        IMG_SetField(rec.data(), 4, static_cast<int32_t>(cut));
        Bytes head = headOf(rec);
        EXPECT_EQ(do_bpp24(&ctx, dev.get(), rec.data(), head.data(), 0, 4), 0) << "length " << cut;
        EXPECT_TRUE(out().empty()) << "length " << cut;
    }
    // a strip further down the image must lie inside it as well
    Bytes head = headOf(full);
    // The head now describes a strip of 2 rows, while the record holds 4. Starting at row 2 it
    // ends at 2 + 2 = 4 and fits; starting at row 3 it would end at 5.
    IMG_SetField(head.data(), IMG_SRC_H, 2);
    EXPECT_EQ(do_bpp24(&ctx, dev.get(), full.data(), head.data(), 2, 4), 1);
    // The accepted strip's output is taken away here, so that the last check sees just what the
    // refused calls wrote.
    out();
    EXPECT_EQ(do_bpp24(&ctx, dev.get(), full.data(), head.data(), 3, 4), 0);
    // sizes that wrap in 32 bits
    Bytes huge = headOf(full);
    // A row of 0x40000000 pixels has 0xC0000000 bytes at 24 bits, and 16 such rows come to 0 in 32
    // bits. At 8 bits the product wraps to 0 as well, so a 32-bit size check would let both
    // through.
    IMG_SetField(huge.data(), IMG_SRC_W, 0x40000000);
    IMG_SetField(huge.data(), IMG_SRC_H, 0x10);
    EXPECT_EQ(do_bpp24(&ctx, dev.get(), full.data(), huge.data(), 0, 16), 0);
    EXPECT_EQ(bpp8_to_stretchblt(&ctx, dev.get(), full.data(), huge.data(), 0, 16), 0);
    EXPECT_TRUE(out().empty());
}

TEST_F(ImageOutputTest, AFailedWriteFailsTheWriter) {
    const Bytes rec = record({0x24, 0, 2, 1, 0, 0, 2, 1}, {}, Bytes(8, 1));
    Bytes head = headOf(rec);
    // The stream is broken after the record and head are ready, so the arguments are the same kind
    // that succeed elsewhere.
    breakStream();
    EXPECT_EQ(do_bpp24(&ctx, dev.get(), rec.data(), head.data(), 0, 1), 0);
    // The 24-bit record serves here too: a 1-bit row of 2 pixels needs 4 bytes and the record has
    // 8.
    EXPECT_EQ(do_bpp1(&ctx, dev.get(), rec.data(), head.data(), 0, 1, 0), 0);
}

}  // namespace
