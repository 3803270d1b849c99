// The image commands: their headers, the bilevel run code, the row run-length coders, the
// block codec's framing and the raw data writers, read back with the reference decoder.
#include <gtest/gtest.h>

#include <random>

#include "driver/gr/mono/qivs/post/postprocessor/img_comp.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BlockUnits.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/CommandFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ImageRecords.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsImageData.h"

namespace {

using CommandTesting::Bytes;
using CommandTesting::hexOf;
using ImageTesting::Stretch;

// Eight guard bytes of 0xEE lie behind the room handed to the coder, and each one is checked after
// the call. The result is cut to the returned length, so an empty vector means the code did not
// fit.
Bytes bilevel(const Bytes& in, uint32_t room) {
    Bytes out(room + 8, 0xEE);
    const uint32_t n =
        compress_bilevel(in.data(), static_cast<uint32_t>(in.size()), out.data(), room);
    for (size_t i = room; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written past the room at " << i << " for " << hexOf(in);
    out.resize(n);
    return out;
}

// Bytes whose bit string is the given runs, starting with 0 bits.
Bytes fromRuns(std::initializer_list<int> runs, size_t bytes) {
    // The buffer starts as zeros and only 1-runs are written, most significant bit first. Runs {9,
    // 7} in 2 bytes give 0x00 0x7F. The runs must not add up to more than bytes * 8, because
    // nothing stops pos from passing the end.
    Bytes b(bytes, 0);
    size_t pos = 0;
    int v = 0;
    for (int n : runs) {
        for (int i = 0; i < n; ++i, ++pos)
            if (v)
                b[pos >> 3] |= static_cast<uint8_t>(0x80 >> (pos & 7));
        // The colour flips after each run, even one of length 0, so a leading 0 would make the bit
        // string start with ones.
        v ^= 1;
    }
    return b;
}

// A run of 1 to 8 is a 0 followed by the length minus 1 in three bits, so 8 is 0111. A repeat is
// measured against the last run of the same colour, not the run just before: in F0 F0 the second
// run of 4 is written out although it follows another 4. The empty first run counts as a repeat
// because the remembered length starts at 0. The code is filled with zeros to a multiple of 4
// bytes.
TEST(BilevelCodeTest, RunsRepeatsAndGroupsAreCodedAsSpecified) {
    struct Case {
        const char* what;
        Bytes in, expected;
    };
    const Case cases[] = {
        {"runs 8 and 8", {0x00, 0xFF}, {0x77, 0x00, 0x00, 0x00}},
        // empty first run (one repeat), runs 4 4, then two repeats
        {"repeats", {0xF0, 0xF0}, {0xC6, 0x7B, 0x00, 0x00}},
        // 41 zero bits: 1110 1000; then 7 one bits 0110
        {"run 41", fromRuns({41, 7}, 6), {0xE8, 0x60, 0x00, 0x00}},
        // 50 zero bits: 1110 0001 1001; then 6 one bits: 0101
        {"run 50", fromRuns({50, 6}, 7), {0xE1, 0x95, 0x00, 0x00}},
        // 9 zero bits: 10 00000; 7 one bits: 0 110
        {"run 9", fromRuns({9, 7}, 2), {0x80, 0xC0, 0x00, 0x00}},
        // runs 1 1 then four repeats (1111 1001) then the last 1-run 2: 0001
        {"four repeats", fromRuns({1, 1, 1, 1, 1, 1, 2}, 1), {0x00, 0xF9, 0x10, 0x00}},
        // runs 1 1, five repeats (1111 1001 110), then a 1-run of 9 (10 00000)
        {"five repeats", fromRuns({1, 1, 1, 1, 1, 1, 1, 9}, 2), {0x00, 0xF9, 0xD0, 0x00}},
        // six repeats: 1111 1010
        {"six repeats", {0x55}, {0x00, 0xFA, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bilevel(c.in, 64), c.expected)
            << c.what << ": " << hexOf(c.in) << "gave " << hexOf(bilevel(c.in, 64));
}

TEST(BilevelCodeTest, TheOutputNeverPassesTheRoom) {
    std::mt19937 rng(7);
    Bytes in(96);
    for (auto& b : in)
        b = static_cast<uint8_t>(rng() & 0xC3);
    // The code made with ample room is the yardstick. Each smaller room must give nothing at all
    // rather than a truncated code, and the exact size must give the same bytes again.
    const Bytes full = bilevel(in, 4096);
    ASSERT_GT(full.size(), 8u);
    for (uint32_t room = 0; room < full.size(); ++room)
        EXPECT_TRUE(bilevel(in, room).empty()) << "room " << room;
    EXPECT_EQ(bilevel(in, static_cast<uint32_t>(full.size())), full);
}

TEST(BilevelCodeTest, RandomImagesDecodeBack) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        // The four kinds of input stress different codes: plain noise gives short runs, sparse
        // bytes give long white runs, whole black or white bytes give runs in steps of 8, and half
        // bytes give many repeats.
        Bytes in(1 + rng() % 200);
        const int kind = trial % 4;
        for (auto& b : in) {
            const uint32_t r = rng();
            b = kind == 0   ? static_cast<uint8_t>(r)
                : kind == 1 ? (r % 5 == 0 ? static_cast<uint8_t>(r >> 8) : 0)
                : kind == 2 ? (r % 3 ? 0xFF : 0x00)
                            : static_cast<uint8_t>((r & 1) ? 0xF0 : 0x0F);
        }
        // A run of one bit costs 4 code bits, so eight times the input plus 64 leaves plenty of
        // room, and an empty result here is a real failure.
        const Bytes coded = bilevel(in, static_cast<uint32_t>(in.size() * 8 + 64));
        ASSERT_FALSE(coded.empty()) << hexOf(in);
        EXPECT_EQ(coded.size() % 4, 0u);
        // The decoder has to be told the number of pixels. The code ends in zero padding, and 0000
        // is also the code of a run of 1, so the padding alone cannot mark the end.
        const QivsStream::ImageData back =
            QivsStream::decodeBilevel(coded.data(), coded.size(), in.size() * 8);
        ASSERT_TRUE(back.ok()) << back.error << " for " << hexOf(in);
        EXPECT_EQ(back.bytes, in) << "trial " << trial;
    }
}

class ImageCommandTest : public CommandTesting::CommandTest {};

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(ImageCommandTest, RowRunLengthGivesUpAtNinetyPercentEvenInTheFirstRow) {
    Bytes rows(2 * 20);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 37 + 1);  // no runs: each row codes longer
    Bytes out(rows.size() + 8);
    // The limit comes from the raw size argument: 90 % of 40 is 36 bytes for the two rows
    // together, and 90 % of 20 is 18 for the single row below.
    EXPECT_EQ(compress_rgkm9(&ctx, dev.get(), rows.data(), out.data(), 40, 20, 20, 2),
              IMG_CODER_GAVE_UP);
    EXPECT_EQ(compress_rgkm9(&ctx, dev.get(), rows.data(), out.data(), 20, 20, 20, 1),
              IMG_CODER_GAVE_UP)
        << "a single row past 90 % of its raw size";
    // 90 % of 100 is 90: rows of 4 + 1 + 1 bytes stop at the 15th
    Bytes same(100, 0x11);
    Bytes coded(200);
    EXPECT_EQ(compress_rgkm9(&ctx, dev.get(), same.data(), coded.data(), 100, 4, 4, 25),
              IMG_CODER_GAVE_UP);
    // Raw size and row count are separate arguments. The limit stays at 90 although only 14 rows
    // are passed, and 14 * 6 = 84 is below it, so the length is returned.
    EXPECT_EQ(compress_rgkm9(&ctx, dev.get(), same.data(), coded.data(), 100, 4, 4, 14), 14 * 6);
}

// Strips of busy rows give up whether the coder finds it out or the quick look at their bytes;
// strips that code within the limit come out as each row coded on its own.
TEST_F(ImageCommandTest, RowRunLengthAnswersAsEachRowCodedOnItsOwn) {
    std::mt19937 random(2026);
    for (int round = 0; round < 300; ++round) {
        // The stride exceeds the width by 0 to 4 bytes, so it need not be a multiple of 4, and a
        // strip without padding occurs as well.
        const uint32_t width = 1 + random() % 90, stride = width + random() % 5,
                       rows = 1 + random() % 12;
        const unsigned alphabet = 1 + random() % 12;
        Bytes strip(size_t(stride) * rows);
        // An alphabet of 1 makes the whole strip zero, while one of 12 gives busy rows. The
        // largest value is 11 * 0x17 = 253, so it fits a byte.
        for (auto& b : strip)
            b = static_cast<uint8_t>(random() % alphabet * 0x17);
        const uint32_t raw = width * rows;
        Bytes expected;
        bool gaveUp = false;
        for (uint32_t r = 0; r < rows && !gaveUp; ++r) {
            Bytes code(2 * width + 1);
            const int32_t n =
                compress_runlength(strip.data() + size_t(r) * stride, width, code.data());
            // Each row is preceded by the length of its code in four bytes, highest byte first.
            for (int shift = 24; shift >= 0; shift -= 8)
                expected.push_back(static_cast<uint8_t>(n >> shift));
            expected.insert(expected.end(), code.begin(), code.begin() + n);
            // Reaching the limit is enough to give up, and the limit is cut to a whole number: a
            // raw size of 7 gives 6.3, hence 6. The loop can stop at the first row that gets there
            // because further rows only add bytes. In tiny strips the 4-byte row length alone is
            // too much.
            gaveUp = expected.size() >= static_cast<uint64_t>(raw * 0.9);
        }
        Bytes out(block_codec_room(raw, rows));
        const int32_t n =
            compress_rgkm9(&ctx, dev.get(), strip.data(), out.data(), raw, width, stride, rows);
        if (gaveUp) {
            EXPECT_EQ(n, IMG_CODER_GAVE_UP) << "round " << round;
        } else {
            ASSERT_EQ(n, static_cast<int32_t>(expected.size())) << "round " << round;
            EXPECT_EQ(Bytes(out.begin(), out.begin() + n), expected) << "round " << round;
        }
    }
}

TEST_F(ImageCommandTest, RowRunLengthFramesEachRowAndStepsByTheStride) {
    // rows of 6 bytes in a stride of 8: the padding is not coded
    const Bytes rows = {0, 0, 0, 0, 0, 0, 0xAB, 0xAB, 5, 5, 5, 5, 5, 5, 0xCD, 0xCD};
    // A row of zeros codes to nothing, so only its length 0 remains. Six bytes of 5 become 0x84
    // 0x05. The padding values 0xAB and 0xCD would show up in the output if the coder read whole
    // strides.
    Bytes out(64, 0xEE);
    const int32_t n = compress_rgkm9(&ctx, dev.get(), rows.data(), out.data(), 48, 6, 8, 2);
    ASSERT_EQ(n, 4 + 0 + 4 + 2);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0x84, 0x05}))
        << hexOf(out);
}

TEST_F(ImageCommandTest, LineOrderRowsAreCodedAsTheirFirstSecondAndThirdBytes) {
    std::mt19937 rng(3);
    const uint32_t w = 9, stride = 28, h = 6;  // ((3 w + 3) / 4) x 4
    Bytes rows(stride * h, 0);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t i = 0; i < 3 * w; ++i)
            rows[r * stride + i] = static_cast<uint8_t>(i % 3 == 0 ? 0x40 : rng() % 3);
    Bytes out(3 * w * h * 2);
    // Ten times the true raw size is passed, which lifts the limit far above any length that fits
    // out, so the coder does not give up on these small noisy rows.
    const int32_t n = compress_rgkm9_lineorder(&ctx, dev.get(), rows.data(), out.data(),
                                               10 * 3 * w * h, w, stride, h);
    ASSERT_GT(n, 0);
    // the first row's code starts with the nine blue bytes 0x40 as one run
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 7), (Bytes{0x87, 0x00, 0x40})) << hexOf(out);
    // The stream needs the command header first, then the length in four bytes, then the code,
    // because the reference decoder reads them in that order.
    const Bytes head = ImageTesting::stretchHead({0x24, 0, int32_t(w), int32_t(h), 0, 0, 9, 6});
    ASSERT_EQ(write_cdcheader_stretchblt(&ctx, dev.get(), head.data(), 4, IMG_COMP_RUNLENGTH, 1),
              1);
    // Only the low 16 bits of the length are sent. That is enough, since out holds 324 bytes.
    const uint8_t len[4] = {0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    ASSERT_EQ(dorwcwrite(&ctx, len, 4), 1);
    ASSERT_EQ(dorwcwrite(&ctx, out.data(), static_cast<uint64_t>(n)), 1);
    const auto cmds = decoded();
    ASSERT_EQ(cmds.size(), 1u);
    const QivsStream::ImageData back = QivsStream::decodeImageData(cmds[0]);
    ASSERT_TRUE(back.ok()) << back.error;
    // The decoder puts the bytes back into pixel order and returns rows without padding, so 27 of
    // each 28 bytes are compared.
    Bytes pixels;
    for (uint32_t r = 0; r < h; ++r)
        pixels.insert(pixels.end(), rows.begin() + r * stride, rows.begin() + r * stride + 3 * w);
    EXPECT_EQ(back.bytes, pixels);
}

TEST_F(ImageCommandTest, RandomRowsRoundTripThroughTheRowCode) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        const uint32_t len = 5 + rng() % 60, stride = (len + 3) / 4 * 4, rows = 1 + rng() % 9;
        Bytes src(stride * rows);
        // About three bytes in four are zero, which mixes long zero runs with short literal
        // stretches.
        for (auto& b : src)
            b = rng() % 4 ? 0 : static_cast<uint8_t>(rng() % 3);
        Bytes out(stride * rows * 2 + 4 * rows);
        // The raw size is again ten times too large, to keep the 90 % limit out of this round
        // trip. The code goes straight to the row decoder without a command header.
        const int32_t n = compress_rgkm9(&ctx, dev.get(), src.data(), out.data(), 10 * len * rows,
                                         len, stride, rows);
        ASSERT_GT(n, 0);
        const QivsStream::ImageData back =
            QivsStream::decodeRowRuns(out.data(), static_cast<size_t>(n), rows, len);
        ASSERT_TRUE(back.ok()) << back.error;
        Bytes expected;
        for (uint32_t r = 0; r < rows; ++r)
            expected.insert(expected.end(), src.begin() + r * stride,
                            src.begin() + r * stride + len);
        EXPECT_EQ(back.bytes, expected) << "trial " << trial;
    }
}

TEST_F(ImageCommandTest, BitImageHeadersOfBitBltRecordsAndHalftonedStrips) {
    struct Case {
        uint8_t format, comp;
        bool wide;
        Bytes expected;
    };
    // The high half of the flag byte is the compression: raw 0, run-length 2, bilevel 4, so 0x27
    // is run-length and 0x41 bilevel. The wide case must come last, because it switches the fields
    // to four bytes and the setting outlives the loop.
    const Case cases[] = {
        {0x01, IMG_COMP_RAW, false, {0x50, 0x00, 0, 33, 0, 2, 0, 100, 0, 3}},
        {0x02, IMG_COMP_BILEVEL, false, {0x50, 0x41, 0, 33, 0, 2, 0, 100, 0, 3}},
        {0x04, IMG_COMP_RAW, false, {0x50, 0x02, 0, 33, 0, 2, 0, 100, 0, 3}},
        {0x18, IMG_COMP_RUNLENGTH, false, {0x50, 0x27, 0, 33, 0, 2, 0, 100, 0, 3}},
        {0x00, IMG_COMP_RAW, true, {0x50, 0x00, 0, 0, 0, 33, 0, 0, 0, 2, 0, 0, 0, 100, 0, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        if (c.wide)
            wide();
        const Bytes head = ImageTesting::bitbltHead(c.format, 33, 2, 100, 3);
        ASSERT_EQ(write_cdcheader_bitblt_for_IDLBitblt(&ctx, dev.get(), head.data(), c.comp), 1);
        EXPECT_EQ(out(), c.expected) << "format " << int(c.format);
    }
    // This brings back two-byte fields after the wide case.
    dev->coord_width = 2;
    // The header takes the last four values, the destination. -1 is written as 0xFFFF, and 70000,
    // which is 0x11170, keeps its low 16 bits 0x1170.
    const Bytes strip = ImageTesting::stretchHead({2, 0, 10, 10, -1, 70000, 20, 30});
    dev->bits_per_dot_v = 4;
    ASSERT_EQ(write_cdcheader_bitblt(&ctx, dev.get(), strip.data(), 1, IMG_COMP_BILEVEL), 1);
    EXPECT_EQ(out(), (Bytes{0x50, 0x46, 0xFF, 0xFF, 0x11, 0x70, 0, 20, 0, 30}))
        << "destination rectangle, low 16 bits";
    dev->bits_per_dot = 2;
    ASSERT_EQ(write_cdcheader_bitblt(&ctx, dev.get(), strip.data(), 0, IMG_COMP_RAW), 1);
    EXPECT_EQ(out()[1], 0x01);
}

TEST_F(ImageCommandTest, ScaledImageHeaderFlagsFollowTypePaletteAndPage) {
    struct Case {
        const char* what;
        uint8_t mono, format, type, comp, lineOrder;
        DWORD generated;
        uint8_t flags, palette;
    };
    // In the flag byte 0x80 marks text, the next bits the compression, 0x08 line order, 0x04
    // colour, and the lowest two the pixel type. Line-ordered run-length at 24 bits is thus 0x20 +
    // 0x08 + 0x04 + 0x03 = 0x2F, whereas the same request with raw data drops the 0x08. A
    // generated palette is announced only if the format lacks the gray bit 0x10, and type 4 gets
    // no palette whatever its format claims.
    const Case cases[] = {
        {"colour palette", 0, 0x00, 0, IMG_COMP_RAW, 0, 0, 0x04, 1},
        {"gray palette", 0, 0x11, 1, IMG_COMP_RUNLENGTH, 0, 0, 0x21, 1},
        {"no palette", 0, 0x22, 2, IMG_COMP_BLOCK, 0, 0, 0x62, 0},
        {"generated palette", 0, 0x22, 2, IMG_COMP_RAW, 0, 1, 0x06, 1},
        {"generated, gray head", 0, 0x32, 2, IMG_COMP_RAW, 0, 1, 0x02, 0},
        {"24 bits line order", 0, 0x24, 4, IMG_COMP_RUNLENGTH, 1, 0, 0x2F, 0},
        {"line order raw", 0, 0x24, 4, IMG_COMP_RAW, 1, 0, 0x07, 0},
        {"24 bits, the format claiming a palette", 0, 0x04, 4, IMG_COMP_RAW, 0, 0, 0x07, 0},
        {"24 bits, the same on a mono page", 1, 0x04, 4, IMG_COMP_RAW, 0, 0, 0x07, 0},
        {"mono gray", 1, 0x32, 2, IMG_COMP_RAW, 0, 1, 0x02, 0},
        {"mono colour palette", 1, 0x00, 0, IMG_COMP_RAW, 0, 0, 0x04, 1},
        {"mono ink palette", 1, 0x10, 0, IMG_COMP_RAW, 0, 0, 0x00, 1},
        {"as text", 0, 0xB2, 2, IMG_COMP_RAW, 0, 0, 0x82, 0},
    };
    for (const Case& c : cases) {
        dev->mono = c.mono;
        dev->palette_present = c.generated;
        const Bytes head = ImageTesting::stretchHead({c.format, 0, 300, 2, 5, 6, 600, 4});
        ASSERT_EQ(
            write_cdcheader_stretchblt(&ctx, dev.get(), head.data(), c.type, c.comp, c.lineOrder),
            1);
        // out() hands over what was written since the last call, so the bytes are kept here for
        // several checks.
        const Bytes b = out();
        ASSERT_EQ(b.size(), 15u) << c.what;
        EXPECT_EQ(b[1], c.flags) << c.what;
        EXPECT_EQ(b[2], c.palette) << c.what;
        // The six fields are big-endian pairs: 1, 44 is 300 and 2, 88 is 600. With the three
        // leading bytes that makes 15, and four-byte fields make 3 + 24 = 27 in the wide header
        // below.
        EXPECT_EQ(Bytes(b.begin() + 3, b.end()), (Bytes{1, 44, 0, 2, 0, 5, 0, 6, 2, 88, 0, 4}));
    }
    wide();
    const Bytes head = ImageTesting::stretchHead({0x24, 0, 300, 2, 5, 6, 600, 4});
    ASSERT_EQ(write_cdcheader_stretchblt(&ctx, dev.get(), head.data(), 4, 0, 0), 1);
    EXPECT_EQ(out().size(), 27u);
    // An unsupported type has to be refused before the first byte goes out, otherwise half a
    // header would spoil the stream.
    for (BYTE type : {3, 5, 7}) {
        EXPECT_EQ(write_cdcheader_stretchblt(&ctx, dev.get(), head.data(), type, 0, 0), 0);
        EXPECT_TRUE(out().empty()) << "type " << int(type);
    }
}

TEST_F(ImageCommandTest, BitStreamsDropTheRowPadding) {
    // two rows of 5 bits: one byte of 5 + 3 bits, then the last 2 bits
    const Bytes two = {0xF8, 0xAA, 0x50, 0xBB};
    // 0xF8 gives 11111 and 0x50 gives 01010. Joined they read 11111010 10, hence 0xFA and then
    // 0x80 with zeros behind the last two bits. 0xAA and 0xBB are stride padding.
    ASSERT_EQ(write_byte2bit(&ctx, dev.get(), two.data(), 5, 2, 1, 2), 1);
    EXPECT_EQ(out(), (Bytes{0xFA, 0x80}));
    // a 1-bit image 10 pixels wide and 3 rows high: 30 bits in 4 bytes
    const Bytes rows = {0xFF, 0xC0, 0, 0, 0x00, 0x00, 0, 0, 0xFF, 0xFF, 0, 0};
    ASSERT_EQ(write_byte2bit(&ctx, dev.get(), rows.data(), 10, 3, 2, 4), 1);
    EXPECT_EQ(out(), (Bytes{0xFF, 0xC0, 0x0F, 0xFC}));
    // The byte writer copies two whole bytes per row and skips the stride padding, so the six
    // unused bits of the last row stay in the output as 0xFF.
    ASSERT_EQ(write_byte_each(&ctx, rows.data(), 2, 3, 4), 1);
    EXPECT_EQ(out(), (Bytes{0xFF, 0xC0, 0, 0, 0xFF, 0xFF}));
    breakStream();
    EXPECT_EQ(write_byte2bit(&ctx, dev.get(), rows.data(), 10, 3, 2, 4), 0);
    EXPECT_EQ(write_byte_each(&ctx, rows.data(), 2, 3, 4), 0);
}

TEST_F(ImageCommandTest, RandomBitStreamsDecodeBackIntoRows) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 40; ++trial) {
        const uint32_t w = 1 + rng() % 70, h = 1 + rng() % 6, bits = trial % 2 ? 4 : 1;
        const uint32_t rowBytes = (w * bits + 7) / 8, stride = (rowBytes + 3) / 4 * 4;
        Bytes src(stride * h, 0);
        // The random fill also sets the unused low bits of a row's last byte, which shows whether
        // the bit writer really drops them.
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t i = 0; i < rowBytes; ++i)
                src[r * stride + i] = static_cast<uint8_t>(rng());
        const Bytes head = ImageTesting::stretchHead(
            {static_cast<uint8_t>(bits == 1 ? 0x20 : 0x21), 0, int32_t(w), int32_t(h), 0, 0, 1, 1});
        ASSERT_EQ(write_cdcheader_stretchblt(&ctx, dev.get(), head.data(), bits == 1 ? 0 : 1, 0, 0),
                  1);
        // Rounding to bytes happens once for the whole image, not per row: two rows of 5 bits take
        // 2 bytes and three rows of 10 bits take 4.
        const uint32_t raw = (w * bits * h + 7) / 8;
        const uint8_t len[4] = {0, 0, static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw)};
        ASSERT_EQ(dorwcwrite(&ctx, len, 4), 1);
        ASSERT_EQ(write_byte2bit(&ctx, dev.get(), src.data(), w * bits, h, rowBytes, stride), 1);
        const auto cmds = decoded();
        ASSERT_EQ(cmds.size(), 1u);
        const QivsStream::ImageData back = QivsStream::decodeImageData(cmds[0]);
        ASSERT_TRUE(back.ok()) << back.error;
        Bytes expected;
        for (uint32_t r = 0; r < h; ++r) {
            Bytes row(src.begin() + r * stride, src.begin() + r * stride + rowBytes);
            const uint32_t spare = rowBytes * 8 - w * bits;
            // The decoder returns each row padded with zero bits, so the random spare bits are
            // cleared before comparing. A 1-bit row of 5 pixels has 3 spare bits and the mask
            // 0xF8.
            row.back() &= static_cast<uint8_t>(0xFF << spare);
            expected.insert(expected.end(), row.begin(), row.end());
        }
        EXPECT_EQ(back.bytes, expected) << "trial " << trial << " width " << w;
    }
}

TEST_F(ImageCommandTest, BlockCodecIsTriedOnlyWhereEveryConditionHolds) {
    struct Case {
        const char* what;
        BYTE method, grayEnable, force, rop, flags;
        int32_t srcW, srcH, dstW, dstH;
        WORD resolution;
        int expected;
    };
    // Most refusals differ from an accepted record in one point. Width 256 fails even with an area
    // of 2048, and 300 x 3 = 900 fails where 300 x 4 = 1200 passes. The scale is compared without
    // truncation: 13 / 4 and 1801 / 300 would become 3 and 6 as integers and wrongly pass the
    // limits of 3 and 6.
    const Case cases[] = {
        {"colour method", 3, 0, 0, 0xCC, 0, 300, 4, 900, 12, 600, 1},
        {"no method", 0, 0, 0, 0xCC, 0, 300, 4, 300, 4, 600, 0},
        {"gray method without enable", 12, 0, 0, 0xCC, 0, 300, 4, 300, 4, 600, 0},
        {"gray method", 12, 1, 0, 0xCC, 0, 300, 4, 300, 4, 600, 1},
        {"method 5", 5, 1, 0, 0xCC, 0, 300, 4, 300, 4, 600, 0},
        {"narrow", 1, 0, 0, 0xCC, 0, 256, 8, 256, 8, 600, 0},
        {"small area", 1, 0, 0, 0xCC, 0, 300, 3, 300, 3, 600, 0},
        {"no-codec flag", 1, 0, 0, 0xCC, 1, 300, 4, 300, 4, 600, 0},
        {"force gray 4", 1, 0, 4, 0xCC, 0, 300, 4, 300, 4, 600, 0},
        {"raster operation", 1, 0, 0, 0x88, 0, 300, 4, 300, 4, 600, 0},
        {"enlarged past 3", 1, 0, 0, 0xCC, 0, 300, 4, 300, 13, 600, 0},
        {"enlarged 6 at 1200", 1, 0, 0, 0xCC, 0, 300, 4, 1800, 4, 1200, 1},
        {"enlarged past 6 at 1200", 1, 0, 0, 0xCC, 0, 300, 4, 1801, 4, 1200, 0},
    };
    // The device state is shared by all cases, so each field the decision depends on is set again
    // every time.
    for (const Case& c : cases) {
        dev->codec_method = c.method;
        dev->gray_codec_enable = c.grayEnable;
        dev->force_gray[CMM_IMAGE] = c.force;
        dev->pending.rop = c.rop;
        dev->resolution = c.resolution;
        const Bytes head =
            ImageTesting::stretchHead({4, c.flags, c.srcW, c.srcH, 0, 0, c.dstW, c.dstH});
        EXPECT_EQ(can_use_block_codec(dev.get(), head.data()), c.expected) << c.what;
    }
}

TEST_F(ImageCommandTest, BlockCodecCodesRowPairsWithOddWidthsPadded) {
    using BlockUnits::coded;
    dev->codec_method = 12;
    // three gray rows of 31 pixels in a stride of 40, each padded with its last pixel
    const uint32_t w = 31, stride = 40;
    Bytes rows(stride * 3, 0);
    Bytes padded[3];
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t i = 0; i < w; ++i)
            rows[r * stride + i] = static_cast<uint8_t>(40 + 2 * i + r);
        padded[r].assign(rows.begin() + r * stride, rows.begin() + r * stride + w);
        // An odd width is made even by repeating the row's last pixel, so 31 pixels become 32 and
        // the first row ends in 100, 100.
        padded[r].push_back(padded[r].back());
    }
    const Bytes pair = coded(12, joined({padded[0], padded[1]}), 32, 1, 32);
    const Bytes last = coded(12, padded[2], 32, 1, 32);
    ASSERT_FALSE(pair.empty());
    ASSERT_FALSE(last.empty());
    // The strip is one method byte followed by the units. Three rows make one unit of two rows and
    // a final unit of a single row.
    const Bytes expected = joined({{12}, pair, last});
    Bytes out(static_cast<size_t>(block_codec_room(w * 3, 3)), 0xEE);
    ASSERT_EQ(compress_mwacs(&ctx, dev.get(), rows.data(), out.data(), w, stride, 3),
              static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + expected.size()), expected);

    dev->codec_method = 2;
    // two colour rows of 2 pixels: even, not padded
    const Bytes colour = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const Bytes unit = coded(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 6, 0, 2);
    ASSERT_FALSE(unit.empty());
    const int32_t n = compress_cwacs(&ctx, dev.get(), colour.data(), out.data(), 6, 8, 2);
    ASSERT_EQ(n, static_cast<int32_t>(1 + unit.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), joined({{2}, unit}));
}

TEST_F(ImageCommandTest, BlockCodecGivesUpOnAFailingUnitAWrongMethodOrTheRoom) {
    using BlockUnits::coded;
    using BlockUnits::noise;
    Bytes rows(8 * 4, 9);
    Bytes out(static_cast<size_t>(block_codec_room(8 * 4, 4)) + 64, 0xEE);
    // The method has to suit the kind of rows: 3 is refused for gray rows and 11 for colour rows,
    // although the same data is passed.
    dev->codec_method = 3;
    EXPECT_EQ(compress_mwacs(&ctx, dev.get(), rows.data(), out.data(), 8, 8, 4), IMG_CODER_GAVE_UP)
        << "a colour method for gray rows";
    dev->codec_method = 11;
    EXPECT_EQ(compress_cwacs(&ctx, dev.get(), rows.data(), out.data(), 6, 8, 4), IMG_CODER_GAVE_UP);

    // gray: a first pair of flat rows codes, a second pair of noise is as long as its rows
    const Bytes gray = joined({Bytes(2 * 64, 9), noise(2 * 64, 1)});
    // These two checks secure the premise: the first pair codes and the second does not. One
    // failing unit therefore discards the whole strip, including the unit already coded.
    ASSERT_FALSE(coded(11, Bytes(gray.begin(), gray.begin() + 128), 64, 0, 64).empty());
    ASSERT_TRUE(coded(11, Bytes(gray.begin() + 128, gray.end()), 64, 0, 64).empty());
    Bytes grayOut(static_cast<size_t>(block_codec_room(gray.size(), 4)), 0xEE);
    EXPECT_EQ(compress_mwacs(&ctx, dev.get(), gray.data(), grayOut.data(), 64, 64, 4),
              IMG_CODER_GAVE_UP);

    // colour: a pair of rows of noise whose unit cannot be reported in 16 bits
    dev->codec_method = 3;
    // A row of 65532 bytes still fits a WORD, and 21844 pixels is an even width, so no padding
    // comes into play.
    const WORD wide = 3 * 21844;
    const Bytes big = noise(2u * wide, 2);
    ASSERT_TRUE(coded(3, big, wide, 0, 21844).empty());
    Bytes bigOut(static_cast<size_t>(block_codec_room(big.size(), 2)), 0xEE);
    EXPECT_EQ(compress_cwacs(&ctx, dev.get(), big.data(), bigOut.data(), wide, wide, 2),
              IMG_CODER_GAVE_UP);

    // colour noise that codes longer than the room: nothing is written past it
    dev->codec_method = 4;
    const Bytes busy = noise(4 * 192, 3);
    const size_t room = static_cast<size_t>(block_codec_room(busy.size(), 4));
    const Bytes first = coded(4, Bytes(busy.begin(), busy.begin() + 384), 192, 0, 64);
    const Bytes second = coded(4, Bytes(busy.begin() + 384, busy.end()), 192, 0, 64);
    // The 1 is the method byte. This makes sure that the units really exceed the room, as the test
    // would otherwise pass for another reason.
    ASSERT_GT(1 + first.size() + second.size(), room);
    Bytes busyOut(room + 64, 0xEE);
    EXPECT_EQ(compress_cwacs(&ctx, dev.get(), busy.data(), busyOut.data(), 192, 192, 4),
              IMG_CODER_GAVE_UP);
    // Giving up is not enough: the 64 guard bytes behind the room must still be 0xEE.
    for (size_t i = room; i < busyOut.size(); ++i)
        ASSERT_EQ(busyOut[i], 0xEE) << "written past the room at " << i;
}

}  // namespace
