// Image band output: BitBlt images realigned and cut into strips that fit the image buffer,
// StretchBlt images cut to the band through the row table or by proportion, read back with the
// reference decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/BandingFixture.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/ImageRecords.h"
#include "driver/gr/mono/qivs/post/postprocessor/tests/decoder/QivsImageData.h"

using namespace BandingTesting;

namespace {

// Each test lays out a BitBlt or StretchBlt record as raw bytes, sets the band and the image
// memory on `dev`, and passes the record through `BANDINFO` to the output function. What was
// written comes back as decoded commands, which are filtered by opcode, checked for position and
// size, and often decoded to image bytes for comparison with the source. `image_memory` decides
// how many rows go into one strip and `band_top`/`band_bottom` which rows are drawn, so both must
// be set before the call. Later fixtures add a heap too small for the row table and a pair of
// dither tables. A few tests skip the records and call the row shift, the row table or the band
// clip directly.
constexpr uint8_t kFourPlanes = 0x10;

// A BitBlt record: format (1, 2, 4 or 8 bits, 0x10 four planes), position, size and data; its
// bounding box is the image.
Bytes bitblt(uint8_t format, int32_t x, int32_t y, int32_t w, int32_t h, const Bytes& data) {
    Bytes r = ImageTesting::bitbltHead(format, x, y, w, h);
    // Bytes 8 to 23 hold left, top, right and bottom. Right and bottom are exclusive: an image at
    // x 33 of width 100 gets right 133.
    IMG_SetField(r.data(), 8, x);
    IMG_SetField(r.data(), 12, y);
    IMG_SetField(r.data(), 16, x + w);
    IMG_SetField(r.data(), 20, y + h);
    r.insert(r.end(), data.begin(), data.end());
    // The length at byte 4 has to be written last, because the record reaches its final size only
    // once the data is appended.
    IMG_SetField(r.data(), 4, static_cast<int32_t>(r.size()));
    return r;
}

// A StretchBlt record with its bounding box the destination rectangle.
Bytes stretchblt(const ImageTesting::Stretch& s, const Bytes& palette, const Bytes& rows) {
    // Only the bounding box is overwritten here. A negative height passes straight through, so a
    // `dstH` of -5 at y 0 gives a bottom of -5, above the top.
    Bytes r = ImageTesting::stretchRecord(s, palette, rows);
    IMG_SetField(r.data(), 8, s.dstX);
    IMG_SetField(r.data(), 12, s.dstY);
    IMG_SetField(r.data(), 16, s.dstX + s.dstW);
    IMG_SetField(r.data(), 20, s.dstY + s.dstH);
    return r;
}

Bytes pattern(size_t n, unsigned seed) {
    // Bytes step by 7 modulo 251, so seed 3 gives 3, 10, 17 and so on. As 251 is prime, a value
    // returns only after 251 bytes, which makes a shifted, lost or repeated row of a small image
    // show up in a comparison.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
    return b;
}

// The commands of one opcode.
std::vector<Command> only(const std::vector<Command>& commands, uint8_t opcode) {
    // The kept commands stay in stream order, which the strip tests rely on when they add up rows
    // and y positions.
    std::vector<Command> kept;
    for (const Command& c : commands)
        if (c.opcode == opcode)
            kept.push_back(c);
    return kept;
}

// Gives each test a device at resolution 600 with roomy image memory and a band of rows 0 to 499.
// Tests of strips or band edges override these settings before they write.
class ImageBandTest : public BandingTest {
  protected:
    void SetUp() override {
        BandingTest::SetUp();
        dev->image_memory = 1024000;
        dev->resolution = 600;
        bandAt(0, 500);
    }
    void bandAt(int32_t top, int32_t bottom) {
        // `top` is the band's first row and `bottom` the row after its last: a band of 0 to 100
        // draws 50 rows of an image that starts at y 50.
        dev->band_top = top;
        dev->band_bottom = bottom;
    }
    int bitbltOut(Bytes& record) {
        // A fresh `BANDINFO` keeps results of an earlier record out of this call. It only borrows
        // the record's bytes, so the vector must stay alive and unresized until the call returns.
        // The result is 1 for success, also when nothing needs drawing, and 0 for failure.
        info_ = BANDINFO{};
        info_.record = record.data();
        return dl_out_bitblt(&ctx, dev.get(), &info_);
    }
    int stretchOut(Bytes& record) {
        info_ = BANDINFO{};
        info_.record = record.data();
        return dl_out_stretchblt(&ctx, dev.get(), &info_);
    }
    // The image commands written since the last call.
    std::vector<Command> images(uint8_t opcode) { return only(decoded(), opcode); }

    // Kept as a member so that a test can read the band range after the call.
    BANDINFO info_{};
};

// ---- BitBlt ----

TEST_F(ImageBandTest, AnUnalignedBitBltMovesOntoTheDevicesGrid) {
    struct Case {
        uint8_t format;
        uint32_t bits;
        int64_t width;  // on the grid
    };
    // x 33 moves left to 32, so the 100 pixels start one pixel into the row and need 101. The
    // expected widths are the next ones whose rows are a multiple of 4 bytes: 128 pixels are 16
    // bytes at 1 bit, and 104 pixels are 104 bytes at 8 bits.
    const Case cases[] = {{0x01, 1, 128}, {0x08, 8, 104}};
    for (const Case& c : cases) {
        // Bytes in a source row, rounded down: 12 for 1 bit per pixel and 100 for 8 bits.
        const uint32_t R = 100 * c.bits / 8;
        const Bytes data = pattern(R * 3, c.bits);
        Bytes rec = bitblt(c.format, 33, 10, 100, 3, data);
        ASSERT_EQ(bitbltOut(rec), 1) << c.bits;
        // In a bit block, `args[1]` is x, `args[2]` y, `args[3]` the width in pixels and `args[4]`
        // the number of rows.
        const auto cmds = images(QivsStream::Op::kBitBlock);
        ASSERT_EQ(cmds.size(), 1u) << c.bits;
        EXPECT_EQ(cmds[0].args[1], 32) << c.bits;
        EXPECT_EQ(cmds[0].args[3], c.width) << c.bits;
        const size_t newRow = static_cast<size_t>(c.width) * c.bits / 8;
        // The decoder is told the row length because the rows are now wider than those of the
        // record.
        const QivsStream::ImageData d = QivsStream::decodeImageData(cmds[0], newRow);
        ASSERT_TRUE(d.ok()) << d.error;
        // every source bit c.bits further right, in rows of the new width
        Bytes expected(newRow * 3, 0);
        for (size_t r = 0; r < 3; ++r)
            for (size_t bit = 0; bit < R * 8; ++bit)
                if (data[r * R + bit / 8] & (0x80 >> (bit % 8))) {
                    // One pixel is `c.bits` bits, so at 1 bit source bit 7 lands on bit 8, the top
                    // bit of the next byte. The highest target is bit 96 of 128, or 807 of 832, so
                    // no bit leaves its row.
                    const size_t to = bit + c.bits;
                    expected[r * newRow + to / 8] |= static_cast<uint8_t>(0x80 >> (to % 8));
                }
        EXPECT_EQ(d.bytes, expected) << c.bits;
        // The data starts after the 40-byte head. The shift must work on a copy, since the same
        // record is written again for the next band.
        EXPECT_EQ(Bytes(rec.begin() + 40, rec.end()), data) << "the record stays";
    }
}

TEST_F(ImageBandTest, TheSizeEstimateWrapsForAnUnalignedImageAndCutsItIntoStrips) {
    // room for 8 rows of 32 bytes: 1312 - 1024 = 288
    dev->image_memory = 1312;
    // Both records carry the same 10 rows and differ only in x, so the position alone decides
    // between one command and two.
    const Bytes data = pattern(4 * 10, 3);
    Bytes atZero = bitblt(0x01, 0, 0, 32, 10, data);
    ASSERT_EQ(bitbltOut(atZero), 1);
    auto cmds = images(QivsStream::Op::kBitBlock);
    ASSERT_EQ(cmds.size(), 1u) << "an estimate of 288 bytes fits";
    EXPECT_EQ(cmds[0].args[4], 10);

    Bytes at100 = bitblt(0x01, 100, 0, 32, 10, data);
    ASSERT_EQ(bitbltOut(at100), 1);
    cmds = images(QivsStream::Op::kBitBlock);
    // The strip height follows from the image memory: 288 / 32 = 9, less one is 8 rows. Ten rows
    // therefore split into 8 and 2, the second strip starting at y 8.
    ASSERT_EQ(cmds.size(), 2u) << "the wrapped estimate takes the strip path";
    EXPECT_EQ(cmds[0].args[2], 0);
    EXPECT_EQ(cmds[0].args[4], 8);
    EXPECT_EQ(cmds[1].args[2], 8);
    EXPECT_EQ(cmds[1].args[4], 2);
    // 96 is the multiple of 32 below 100.
    EXPECT_EQ(cmds[0].args[1], 96) << "x 100 on the grid";
}

TEST_F(ImageBandTest, ALargeBitBltGoesOutInStripsOfWholeRowsEachRowOnce) {
    const int32_t w = 2000, h = 1000;
    Bytes data(static_cast<size_t>(w) * h);
    // Stripes 50 bytes wide alternate between 0 and the low byte of the row number. The long runs
    // code well, while the row number reveals strips that are swapped or sent twice.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t i = 0; i < w; ++i)
            data[static_cast<size_t>(r) * w + i] = static_cast<uint8_t>(i / 50 % 2 ? r : 0);
    Bytes rec = bitblt(0x08, 0, 0, w, h, data);
    // The fixture's band ends at row 500 and would cut off the lower half of the image.
    bandAt(0, 1000);
    ASSERT_EQ(bitbltOut(rec), 1);
    const auto cmds = images(QivsStream::Op::kBitBlock);
    // (1024000 - 1024) / 2000 = 511; 510 rows at 8 bits per pixel: 510 >> 3 = 63 rows
    ASSERT_EQ(cmds.size(), 16u);
    // Collects the decoded strips end to end. Fifteen strips of 63 rows make 945 and the last
    // brings the remaining 55, so a match with `data` rules out gaps and overlaps.
    Bytes rows;
    for (size_t k = 0; k < cmds.size(); ++k) {
        EXPECT_EQ(cmds[k].args[2], static_cast<int64_t>(63 * k)) << k;
        EXPECT_EQ(cmds[k].args[4], k + 1 < cmds.size() ? 63 : 1000 - 63 * 15) << k;
        const QivsStream::ImageData d = QivsStream::decodeImageData(cmds[k], w);
        ASSERT_TRUE(d.ok()) << d.error << " in strip " << k;
        rows.insert(rows.end(), d.bytes.begin(), d.bytes.end());
    }
    EXPECT_TRUE(rows == data) << "every row once, in order";
}

TEST_F(ImageBandTest, BandsCutABitBltAtTheirEdges) {
    const Bytes data = pattern(4 * 250, 5);
    Bytes rec = bitblt(0x01, 0, 50, 32, 250, data);
    struct Case {
        int32_t top, bottom;
        int64_t y, rows;
    };
    // The image covers rows 50 to 299. The three bands meet without overlapping, and their shares
    // of 50, 100 and 100 rows add up to its 250. The same record serves all three calls.
    const Case cases[] = {{0, 100, 50, 50}, {100, 200, 100, 100}, {200, 300, 200, 100}};
    for (const Case& c : cases) {
        bandAt(c.top, c.bottom);
        ASSERT_EQ(bitbltOut(rec), 1);
        const auto cmds = images(QivsStream::Op::kBitBlock);
        ASSERT_EQ(cmds.size(), 1u) << c.top;
        EXPECT_EQ(cmds[0].args[2], c.y) << c.top;
        EXPECT_EQ(cmds[0].args[4], c.rows) << c.top;
        const QivsStream::ImageData d = QivsStream::decodeImageData(cmds[0], 4);
        ASSERT_TRUE(d.ok()) << d.error;
        // Offset of the band's first row in the source data: for the band at 100 it is (100 - 50)
        // x 4 = byte 200.
        const size_t from = static_cast<size_t>(c.y - 50) * 4;
        EXPECT_EQ(d.bytes, Bytes(data.begin() + from, data.begin() + from + c.rows * 4)) << c.top;
    }
}

TEST_F(ImageBandTest, FourPlanesOfShortRowsAreSentRawAndLongerOnesRowCoded) {
    // Four planes of 3 rows of 4 bytes, 48 bytes in all. S in the message below is the size of one
    // plane, 12 bytes.
    const Bytes narrow = pattern(4 * 3 * 4, 1);  // 32 pixels: rows of 4 bytes
    Bytes rec = bitblt(0x01 | kFourPlanes, 0, 0, 32, 3, narrow);
    ASSERT_EQ(bitbltOut(rec), 1);
    auto cmds = images(QivsStream::Op::kBitBlock);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].data.size(), 4u * 12) << "raw, length 4 x S";
    QivsStream::ImageData d = QivsStream::decodeImageData(cmds[0], 4);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.bytes, narrow);

    // 192 equal bytes. A data size below 192 shows that the rows were coded, and the decoding
    // below shows that nothing was lost.
    const Bytes wide(4 * 3 * 16, 0x0F);  // rows of 16 bytes that code
    Bytes coded = bitblt(0x01 | kFourPlanes, 0, 0, 128, 3, wide);
    ASSERT_EQ(bitbltOut(coded), 1);
    cmds = images(QivsStream::Op::kBitBlock);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_LT(cmds[0].data.size(), wide.size());
    d = QivsStream::decodeImageData(cmds[0], 16);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.bytes, wide);
}

TEST_F(ImageBandTest, ABitBltRecordShorterThanItsImageFailsUnwritten) {
    const Bytes data = pattern(4 * 10, 9);
    // The four planes need 4 x 4 x 10 = 160 bytes after the head, so the whole record is 200 bytes
    // long.
    const Bytes whole = bitblt(0x01 | kFourPlanes, 0, 0, 32, 10, Bytes(4 * 4 * 10, 1));
    for (size_t cut = IMG_BITBLT_HEAD; cut < whole.size(); cut += 13) {
        Bytes shorter(whole.begin(), whole.begin() + cut);
        // The length field is lowered along with the buffer, so the record agrees with itself and
        // only the size its image needs can reveal the shortage. The cuts run from the bare head,
        // 40 bytes, to 196.
        IMG_SetField(shorter.data(), 4, static_cast<int32_t>(cut));
        EXPECT_EQ(bitbltOut(shorter), 0) << "length " << cut;
        EXPECT_TRUE(out().empty()) << "length " << cut;
    }
    // A format without any depth bit gives no row size to work with and must fail.
    Bytes noDepth = bitblt(0x00, 0, 0, 32, 10, data);
    EXPECT_EQ(bitbltOut(noDepth), 0);
    // Width times height does not fit in 32 bits here, while the record holds only 40 data bytes,
    // so the call has to fail on the size itself.
    Bytes huge = bitblt(0x08, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, data);
    EXPECT_EQ(bitbltOut(huge), 0);
    // A width of zero is no error: the call succeeds and writes nothing.
    Bytes empty = bitblt(0x01, 0, 0, 0, 10, {});
    EXPECT_EQ(bitbltOut(empty), 1);
    EXPECT_TRUE(out().empty());
}

TEST(ShiftBitBltRowsTest, RowsAreShiftedWithinTheirOwnRow) {
    const Bytes source = {0xFF, 0x81, 0xC3, 0xFF};  // two rows of 2 bytes
    Bytes dest(2 * 3, 0);
    // A shift of 9 bits pushes 16 source bits to 25, one more than the 24 of a destination row. FF
    // 81 becomes 00 7F C0 and loses its last 1 bit; C3 FF becomes 00 61 FF.
    ASSERT_EQ(shiftBitBltRows(source.data(), dest.data(), 2, 2, 3, 9), 1);
    EXPECT_EQ(dest, (Bytes{0x00, 0x7F, 0xC0, 0x00, 0x61, 0xFF}))
        << "the last bit of each row falls off its row, never into the next";
    // A missing source or a zero count is refused with 0.
    EXPECT_EQ(shiftBitBltRows(nullptr, dest.data(), 2, 2, 3, 1), 0);
    EXPECT_EQ(shiftBitBltRows(source.data(), dest.data(), 0, 2, 3, 1), 0);
    EXPECT_EQ(shiftBitBltRows(source.data(), dest.data(), 2, 0, 3, 1), 0);
}

// ---- StretchBlt ----

TEST_F(ImageBandTest, AStretchBltOfNoSizeWritesNothingAndSucceeds) {
    // One case each for a zero source width, source height, destination width and destination
    // height, then a negative destination height.
    const ImageTesting::Stretch sizes[] = {{0x24, 0, 0, 2, 0, 0, 2, 2},
                                           {0x24, 0, 2, 0, 0, 0, 2, 2},
                                           {0x24, 0, 2, 2, 0, 0, 0, 2},
                                           {0x24, 0, 2, 2, 0, 0, 2, 0},
                                           {0x24, 0, 2, 2, 0, 0, 2, -5}};
    for (const ImageTesting::Stretch& s : sizes) {
        Bytes rec = stretchblt(s, {}, Bytes(16, 1));
        info_ = BANDINFO{};
        info_.record = rec.data();
        // Pass one still returns the full record length, because a return of 0 stands for a bad
        // record.
        EXPECT_EQ(mkbandinfo_stretchblt(&ctx, dev.get(), &info_), rec.size());
        EXPECT_EQ(stretchOut(rec), 1);
        EXPECT_TRUE(out().empty()) << s.srcW << "x" << s.srcH << " to " << s.dstW << "x" << s.dstH;
    }
}

TEST(StretchedHeightRatioTest, EachEntryIsTheRowTheOtherSideShows) {
    DEVSTATE dev{};
    // A maximum size of 0 lets the heap grow as needed.
    dev.heap = HeapCreate(0, 4096, 0);
    struct Case {
        int32_t sh, dh;
        std::vector<uint32_t> entries;
    };
    // The table has one entry for each row of the taller side. When enlarging, it is indexed by
    // destination row and gives the source row; when reducing, the other way round, so 3 to 7 and
    // 7 to 3 share the same entries. For 3 to 7, entry 3 is ceil(4 x 3 / 7) - 1 = 1 and entry 4 is
    // ceil(5 x 3 / 7) - 1 = 2.
    const Case cases[] = {{3, 7, {0, 0, 1, 1, 2, 2, 2}},
                          {7, 3, {0, 0, 1, 1, 2, 2, 2}},
                          {4, 4, {0, 1, 2, 3}},
                          {1, 5, {0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        const Bytes head = ImageTesting::stretchHead({0x24, 0, 1, c.sh, 0, 0, 1, c.dh});
        uint32_t* table = nullptr;
        uint32_t bytes = 0;
        ASSERT_EQ(CreateStretchedHeightRatio(nullptr, &dev, &table, &bytes, head.data()), 1);
        EXPECT_EQ(bytes, 4 * c.entries.size());
        EXPECT_EQ(std::vector<uint32_t>(table, table + c.entries.size()), c.entries)
            << c.sh << " to " << c.dh;
        // The caller owns the table and returns it through `img_free` with the same device.
        img_free(&dev, reinterpret_cast<BYTE*>(table));
    }
    // Four bytes for each of 0x7FFFFFFF rows exceed a 32-bit byte count. The outputs start with
    // junk values so that the checks prove a failure clears them.
    const Bytes huge = ImageTesting::stretchHead({0x24, 0, 1, 0x7FFFFFFF, 0, 0, 1, 1});
    uint32_t* table = reinterpret_cast<uint32_t*>(1);
    uint32_t bytes = 7;
    EXPECT_EQ(CreateStretchedHeightRatio(nullptr, &dev, &table, &bytes, huge.data()), 0);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(bytes, 0u);
    HeapDestroy(dev.heap);
}

// Every entry of larger tables against its formula, ceil((k + 1) x small / big) - 1, for
// sizes with and without a common factor, either way round.
TEST(StretchedHeightRatioTest, EveryEntryOfLargerTablesFollowsItsFormula) {
    DEVSTATE dev{};
    dev.heap = HeapCreate(0, 0, 0);
    // The pairs include the extremes: a single row on either side, heights that differ by one, and
    // exact multiples.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},       {1, 7016},    {7016, 1},
                                                 {1600, 7016}, {7016, 1600}, {1000, 1001},
                                                 {999, 1000},  {3, 3000},    {4096, 8192}};
    for (const auto& [sh, dh] : sizes) {
        const Bytes head = ImageTesting::stretchHead({0x24, 0, 1, sh, 0, 0, 1, dh});
        uint32_t* table = nullptr;
        uint32_t bytes = 0;
        ASSERT_EQ(CreateStretchedHeightRatio(nullptr, &dev, &table, &bytes, head.data()), 1);
        // 64-bit values keep the products below from wrapping. Adding `big - 1` before the
        // division rounds up: for 1600 to 7016, entry 4 is ceil(8000 / 7016) - 1 = 1.
        const uint64_t big = std::max(sh, dh), small = std::min(sh, dh);
        ASSERT_EQ(bytes, 4 * big);
        // Stops after three wrong entries, so a broken formula does not flood the log with
        // thousands of failures.
        int wrong = 0;
        for (uint64_t k = 0; k < big && wrong < 3; ++k)
            if (table[k] != ((k + 1) * small + big - 1) / big - 1) {
                ++wrong;
                ADD_FAILURE() << sh << " to " << dh << ": entry " << k << " is " << table[k];
            }
        img_free(&dev, reinterpret_cast<BYTE*>(table));
    }
    HeapDestroy(dev.heap);
}

// The band clip of an image of 10 source rows, with the row table and without.
struct ClipCase {
    // `sh` and `dh` are the source and destination heights and `y` the destination top. `first`
    // and `end` give the kept source rows with `end` exclusive, and the `new` fields are what the
    // head must hold after the clip.
    const char* what;
    int32_t sh, dh, y, top, bottom;
    bool table;
    int kept;
    uint32_t first, end;
    int32_t newY, newSh, newDh;
};

TEST_F(ImageBandTest, TheBandClipKeepsTheSourceRowsThatReachTheBand) {
    // The clip keeps whole source rows. For the band at 100, row 4 begins at 86 + 4 x 3 = 98, so y
    // moves to 98 and 6 rows cover 18. When reducing 30 to 10, a destination row stands for 3
    // source rows, so a cut 5 rows down falls at source row 15. With 2 rows shown 500 high, row 0
    // covers 0 to 249 and row 1 covers 250 to 499; the band from 200 to 300 touches both and the
    // head stays as it was.
    const ClipCase cases[] = {
        // enlarged 3x at y 86: source row 4 covers rows 98, 99, 100
        {"upper band ends below its bottom", 10, 30, 86, 0, 100, true, 1, 0, 5, 86, 5, 15},
        {"lower band begins above its top", 10, 30, 86, 100, 200, true, 1, 4, 10, 98, 6, 18},
        {"a band inside one source row", 2, 500, 0, 200, 300, true, 1, 0, 2, 0, 2, 500},
        {"reduced, cut at 105", 30, 10, 100, 105, 200, true, 1, 15, 30, 105, 15, 5},
        {"reduced, upper part", 30, 10, 100, 0, 105, true, 1, 0, 15, 100, 15, 5},
        {"below the band", 10, 30, 300, 0, 100, true, 0, 0, 0, 0, 0, 0},
        {"by proportion, enlarged", 10, 30, 86, 100, 200, false, 1, 4, 10, 98, 6, 18},
        {"by proportion, upper", 10, 30, 86, 0, 100, false, 1, 0, 5, 86, 5, 15},
        {"by proportion, same size", 10, 10, 95, 100, 200, false, 1, 5, 10, 100, 5, 5},
    };
    for (const ClipCase& c : cases) {
        // The clip rewrites y and both heights in this head, so each case needs a fresh one.
        Bytes head = ImageTesting::stretchHead({0x24, 0, 4, c.sh, 0, c.y, 4, c.dh});
        uint32_t* table = nullptr;
        uint32_t bytes = 0;
        if (c.table) {
            ASSERT_EQ(CreateStretchedHeightRatio(&ctx, dev.get(), &table, &bytes, head.data()), 1);
        }
        uint32_t first = 0, end = 0;
        EXPECT_EQ(
            image_clip_to_band(dev.get(), table, bytes, head.data(), &first, &end, c.top, c.bottom),
            c.kept)
            << c.what;
        // Freed before the `continue`, so that cases with nothing to draw give the table back too.
        img_free(dev.get(), reinterpret_cast<BYTE*>(table));
        if (!c.kept)
            continue;
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_EQ(IMG_Field(head.data(), IMG_DST_Y), c.newY) << c.what;
        EXPECT_EQ(IMG_Field(head.data(), IMG_SRC_H), c.newSh) << c.what;
        EXPECT_EQ(IMG_Field(head.data(), IMG_DST_H), c.newDh) << c.what;
    }
}

TEST_F(ImageBandTest, NeighbouringBandsOfAnEnlargedImageLeaveNoGap) {
    // 4 x 10 gray rows enlarged 3x at y 86, through the band driver's bands of 100 rows
    const Bytes rows = pattern(4 * 10, 2);
    // The record is queued and goes through both passes of `dobanding`, not straight to the output
    // function, so the driver itself picks the bands.
    add(stretchblt({0x22 | 0x20, 0, 4, 10, 0, 86, 12, 30}, {}, rows));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_GE(b.bands.size(), 2u);
    // In a stretch command, `args[3]` is the number of source rows, `args[5]` the destination y
    // and `args[7]` the number of destination rows.
    const auto upper = only(b.bands[0], QivsStream::Op::kStretchImage);
    const auto lower = only(b.bands[1], QivsStream::Op::kStretchImage);
    ASSERT_EQ(upper.size(), 1u);
    ASSERT_EQ(lower.size(), 1u);
    // source rows 0..4 on rows 86..100, source rows 4..9 on rows 98..115
    EXPECT_EQ(upper[0].args[3], 5);
    EXPECT_EQ(upper[0].args[5], 86);
    EXPECT_EQ(upper[0].args[7], 15);
    EXPECT_EQ(lower[0].args[3], 6);
    EXPECT_EQ(lower[0].args[5], 98);
    EXPECT_EQ(lower[0].args[7], 18);
    // The upper part ends before row 101 and the lower begins at 98, so rows 98 to 100 belong to
    // both. Both bands take them from source row 4.
    EXPECT_GE(upper[0].args[5] + upper[0].args[7], lower[0].args[5]) << "no gap";
    // The image ends at row 115, so bands from row 200 on must not receive any of it.
    for (size_t k = 2; k < b.bands.size(); ++k)
        EXPECT_TRUE(only(b.bands[k], QivsStream::Op::kStretchImage).empty()) << k;
}

TEST_F(ImageBandTest, ABandWhollyInsideOneSourceRowStillGetsItsStrip) {
    // two gray rows of 4 pixels shown 250 rows high each; the band sees only the first
    Bytes rec = stretchblt({0x22, 0x80, 4, 2, 0, 0, 4, 500}, {}, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    // Source row 0 covers rows 0 to 249, so neither edge of this band falls on a boundary between
    // source rows.
    bandAt(100, 200);
    ASSERT_EQ(stretchOut(rec), 1);
    const auto cmds = images(QivsStream::Op::kStretchImage);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].args[3], 1) << "the one source row";
    EXPECT_EQ(cmds[0].args[5], 0) << "from its first destination row, above the band";
    EXPECT_EQ(cmds[0].args[7], 250);
}

TEST_F(ImageBandTest, ATwentyFourBitImageOnAMonoPagePrintsAsGrayRows) {
    dev->mono = 1;
    // 2 x 2 pixels, blue-green-red: pure red, white; black, (10, 20, 30); rows of 8 bytes
    const Bytes rows = {0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 30, 20, 10, 0, 0};
    add(stretchblt({0x24, 0x80, 2, 2, 0, 120, 20, 20}, {}, rows));
    ASSERT_EQ(dobanding(&ctx, dev.get()), 1);
    const Banded b = band();
    ASSERT_GE(b.bands.size(), 2u);
    // The image covers rows 120 to 139, which lie in the second band alone.
    EXPECT_TRUE(only(b.bands[0], QivsStream::Op::kStretchImage).empty());
    const auto cmds = only(b.bands[1], QivsStream::Op::kStretchImage);
    ASSERT_EQ(cmds.size(), 1u);
    const QivsStream::ImageData d = QivsStream::decodeImageData(cmds[0]);
    ASSERT_TRUE(d.ok()) << d.error;
    // The values fit the usual luma weights 0.299, 0.587 and 0.114: red gives 76, and red 10,
    // green 20, blue 30 gives 2.99 + 11.74 + 3.42, so 18. The two padding bytes of each source row
    // are gone.
    EXPECT_EQ(d.bytes, (Bytes{76, 255, 0, 18})) << "one gray byte a pixel";
}

TEST_F(ImageBandTest, ALargeTwentyFourBitImageGoesOutInStripsEachRowOnce) {
    const int32_t w = 2000, h = 1000;
    Bytes rows(static_cast<size_t>(w) * 3 * h);
    // Rows are 6000 bytes long and alternate between a constant 200 and a short repeating pattern,
    // so both kinds of row pass through the coding.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i / 6000 % 2 ? i % 7 : 200);
    Bytes rec = stretchblt({0x24, 0x80, w, h, 0, 0, w, h}, {}, rows);
    bandAt(0, 1000);
    ASSERT_EQ(stretchOut(rec), 1);
    const auto cmds = images(QivsStream::Op::kStretchImage);
    // (1024000 - 256) / 2000 / 4 = 127 - 0.5: strips of 126 source rows
    ASSERT_EQ(cmds.size(), 8u);
    Bytes back;
    int64_t y = 0;
    for (size_t k = 0; k < cmds.size(); ++k) {
        // Seven strips of 126 make 882 rows, which leaves 118 for the last. Source and destination
        // heights are equal, so one count serves for both.
        const int64_t n = k + 1 < cmds.size() ? 126 : 1000 - 126 * 7;
        EXPECT_EQ(cmds[k].args[3], n) << k;
        EXPECT_EQ(cmds[k].args[5], y) << "destination rows meet, strip " << k;
        EXPECT_EQ(cmds[k].args[7], n) << k;
        y += n;
        const QivsStream::ImageData d = QivsStream::decodeImageData(cmds[k]);
        ASSERT_TRUE(d.ok()) << d.error << " in strip " << k;
        back.insert(back.end(), d.bytes.begin(), d.bytes.end());
    }
    EXPECT_TRUE(back == rows) << "every row once, in order";
}

TEST_F(ImageBandTest, StripsOfAnEnlargedImageFollowTheRowTable) {
    // 4 x 9 gray rows shown at 4 x 27; strips of 2 source rows (6 destination rows)
    const Bytes rows = pattern(4 * 9, 4);
    Bytes rec = stretchblt({0x22 | 0x20, 0x80, 4, 9, 0, 10, 4, 27}, {}, rows);
    dev->mono = 1;
    dev->image_memory = 256 + 12;  // floor(12 / 4 - 0.5) = 2 source rows a strip
    bandAt(0, 100);
    ASSERT_EQ(stretchOut(rec), 1);
    const auto cmds = images(QivsStream::Op::kStretchImage);
    ASSERT_EQ(cmds.size(), 5u);
    int64_t y = 10;
    for (size_t k = 0; k < cmds.size(); ++k) {
        // Nine rows in pairs leave a single row at the end. The strips start at y 10, 16, 22, 28
        // and 34, and the last ends at 37, the bottom of the image.
        const int64_t n = k + 1 < cmds.size() ? 2 : 1;
        EXPECT_EQ(cmds[k].args[3], n) << k;
        EXPECT_EQ(cmds[k].args[5], y) << k;
        EXPECT_EQ(cmds[k].args[7], 3 * n) << k;
        y += 3 * n;
    }
}

// The row table kept from one image's bands serves the next image only if its heights match:
// each image's strips meet and cover its destination, an enlarged one's as its own table says.
TEST_F(ImageBandTest, EachImageIsStrippedByTheRowTableOfItsOwnHeights) {
    dev->mono = 1;
    dev->image_memory = 256 + 12;  // 2 source rows a strip
    bandAt(0, 100);
    using Strip = std::array<int64_t, 3>;
    const auto strips = [&](const ImageTesting::Stretch& s) {
        Bytes rec = stretchblt(s, {}, pattern(4 * static_cast<size_t>(s.srcH), 4));
        EXPECT_EQ(stretchOut(rec), 1);
        std::vector<Strip> out;
        // Starting from `dstY` makes the first strip prove that it begins at the top of the image.
        // Each later one must begin where its predecessor ended.
        int64_t rows = 0, y = s.dstY;
        for (const Command& c : images(QivsStream::Op::kStretchImage)) {
            out.push_back({c.args[3], c.args[5], c.args[7]});
            EXPECT_EQ(c.args[5], y) << "strip " << out.size() << " meets the one before";
            rows += c.args[3];
            y = c.args[5] + c.args[7];
        }
        // The source rows are added up only for images that are not reduced. The check of the
        // final y below holds for both kinds.
        if (s.srcH <= s.dstH) {
            EXPECT_EQ(rows, s.srcH);
        }
        EXPECT_EQ(y, s.dstY + s.dstH);
        return out;
    };
    const ImageTesting::Stretch enlarged{0x22 | 0x20, 0x80, 4, 9, 0, 10, 4, 27};
    const std::vector<Strip> expected{{2, 10, 6}, {2, 16, 6}, {2, 22, 6}, {2, 28, 6}, {1, 34, 3}};
    // The taller image has the same 9 source rows but a table of 80 entries, against 27 for
    // `enlarged`. Neither the source height nor a large enough table is therefore reason to use it
    // again.
    strips({0x22 | 0x20, 0x80, 4, 9, 0, 10, 4, 80});
    EXPECT_EQ(strips(enlarged), expected) << "after a taller image";
    EXPECT_EQ(strips(enlarged), expected) << "the kept table again";
    // A reduced image leaves a table of 40 entries indexed by source row, the opposite direction
    // to the one `enlarged` needs.
    strips({0x22 | 0x20, 0x80, 4, 40, 0, 0, 4, 7});
    EXPECT_EQ(strips(enlarged), expected) << "after a reduced image";
}

// Without a row table (a heap too small for it) the whole record is divided by proportion.
class ImageWithoutRowTableTest : public ImageBandTest {
  protected:
    void SetUp() override {
        ImageBandTest::SetUp();
        dev->mono = 1;
        // A heap capped at 64 KB cannot hold the tables of these tests: 30000 destination rows
        // need 120000 bytes and 27001 need 108004.
        small_ = HeapCreate(0, 0, 64 * 1024);
        ASSERT_NE(small_, nullptr);
    }
    void TearDown() override {
        HeapDestroy(small_);
        ImageBandTest::TearDown();
    }
    // The strips of the band as (source rows, destination y, destination rows).
    std::vector<std::array<int64_t, 3>> strips(Bytes& record) {
        // The small heap is in place only during the call. The device's own heap has to return
        // afterwards, as the fixture's teardown and later calls work with it.
        HANDLE own = dev->heap;
        dev->heap = small_;
        EXPECT_EQ(stretchOut(record), 1);
        dev->heap = own;
        std::vector<std::array<int64_t, 3>> s;
        for (const Command& c : images(QivsStream::Op::kStretchImage))
            s.push_back({c.args[3], c.args[5], c.args[7]});
        return s;
    }
    HANDLE small_ = nullptr;
};

TEST_F(ImageWithoutRowTableTest, StripsOfEqualCountsTakeTheirShareOfTheDestination) {
    // 10 rows shown 30000 high, 2 rows a strip: 5 strips of 6000 destination rows
    Bytes rec = stretchblt({0x22, 0x80, 4, 10, 0, 0, 4, 30000}, {}, pattern(40, 1));
    // 12 / 4 - 0.5 rounds down to 2 source rows a strip; the 8 bytes used further down give 1.
    dev->image_memory = 256 + 12;
    bandAt(0, 30000);
    using Strip = std::array<int64_t, 3>;
    EXPECT_EQ(
        strips(rec),
        (std::vector<Strip>{
            {2, 0, 6000}, {2, 6000, 6000}, {2, 12000, 6000}, {2, 18000, 6000}, {2, 24000, 6000}}));
    // 1 row a strip: strips above the band are skipped, the walk ends below it
    dev->image_memory = 256 + 8;
    // Each source row now covers 3000 destination rows. The band from 7000 to 13000 touches those
    // starting at 6000, 9000 and 12000, and the outer two are sent whole although they reach past
    // its edges.
    bandAt(7000, 13000);
    EXPECT_EQ(strips(rec),
              (std::vector<Strip>{{1, 6000, 3000}, {1, 9000, 3000}, {1, 12000, 3000}}));
}

TEST_F(ImageWithoutRowTableTest, StripsOfUnequalCountsMeetAndDrawEveryRowOnce) {
    // 9 rows shown 27001 high: 1 source row a strip, its destination rows by proportion
    Bytes rec = stretchblt({0x22, 0x80, 4, 9, 0, 0, 4, 27001}, {}, pattern(36, 2));
    // This memory would hold 2 rows, as in the test above, but 9 rows do not divide into equal
    // pairs and the strips are expected to have 1 row each.
    dev->image_memory = 256 + 12;
    bandAt(0, 30000);
    const auto s = strips(rec);
    ASSERT_EQ(s.size(), 9u);
    int64_t y = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        EXPECT_EQ(s[k][0], 1) << k;
        EXPECT_EQ(s[k][1], y) << "strip " << k << " meets the one before";
        // 27001 is not a multiple of 9: nine shares of 3000 leave one row over. The checks leave
        // open which strip takes it, but the strips must meet and end exactly at 27001.
        y += s[k][2];
    }
    EXPECT_EQ(y, 27001);
}

// ---- halftoning here ----

class ImageHalftoneTest : public ImageBandTest {
  protected:
    void SetUp() override {
        ImageBandTest::SetUp();
        // Table 0 matches the device in kind and resolution but has another `dither_type`, so a
        // search that ignores the type would stop at the wrong entry.
        tables_[0] = DITHERTABLE{};
        tables_[0].kind = 1;
        tables_[0].selector1 = 600;
        tables_[0].selector2 = 600;
        tables_[0].dither_type = 2;
        tables_[1] = tables_[0];
        tables_[1].dither_type = 0;
        tables_[1].params = params_;
        tables_[1].patterns = patterns_;
        // 4 bytes by 8 rows make 32 bytes a level, the size by which `patterns_` is laid out for
        // 256 levels.
        tables_[1].row_bytes = 4;
        tables_[1].height = 8;
        dev->dither_tables = tables_;
        dev->dither_count = 2;
        // No table is remembered yet, so the first selection has to search.
        dev->dither_index = -1;
        dev->bits_per_dot = 1;
        dev->bits_per_dot_v = 1;
    }
    int select(const Bytes& record) {
        // Clearing both pointers keeps a failed selection from showing the result of the one
        // before.
        tone_ = patterns = nullptr;
        return image_select_halftone(&ctx, dev.get(), record.data(), &tone_, &patterns, &rowBytes,
                                     &rows);
    }
    DITHERTABLE tables_[2];
    BYTE params_[256] = {};
    BYTE patterns_[256 * 32] = {};
    const BYTE* tone_ = nullptr;
    const BYTE* patterns = nullptr;
    uint32_t rowBytes = 0, rows = 0;
};

TEST_F(ImageHalftoneTest, TheDitherTableOfTheDeviceIsFoundAndRemembered) {
    const Bytes rec = stretchblt({0x22 | 0x20, 0, 4, 4, 0, 0, 8, 8}, {}, Bytes(16, 1));
    ASSERT_EQ(select(rec), 1);
    EXPECT_EQ(tone_, params_);
    EXPECT_EQ(patterns, patterns_);
    EXPECT_EQ(rowBytes, 4u);
    EXPECT_EQ(rows, 8u);
    EXPECT_EQ(dev->dither_index, 1);
    tables_[1].kind = 2;  // no longer found, but remembered for the same device
    EXPECT_EQ(select(rec), 1);
    dev->resolution = 1200;
    EXPECT_EQ(select(rec), 0) << "another resolution searches again";
}

TEST_F(ImageHalftoneTest, OnlyImagesThePrinterNeedNotScaleDownAreHalftonedHere) {
    struct Case {
        const char* what;
        ImageTesting::Stretch s;
        BYTE rop;
        BYTE disable;
        int expected;
    };
    // The first case is the one that qualifies, and the next three each change a single condition.
    // The last sets both the other raster operation and the disable flag, yet is accepted because
    // of 0x40 in its second field.
    const Case cases[] = {
        {"enlarged", {0x22 | 0x20, 0, 4, 4, 0, 0, 8, 8}, 0xCC, 0, 1},
        {"reduced", {0x22 | 0x20, 0, 8, 8, 0, 0, 4, 4}, 0xCC, 0, 0},
        {"another raster operation", {0x22 | 0x20, 0, 4, 4, 0, 0, 8, 8}, 0x66, 0, 0},
        {"halftoning disabled", {0x22 | 0x20, 0, 4, 4, 0, 0, 8, 8}, 0xCC, 1, 0},
        {"fixed density needs no table", {0x22 | 0x20, 0x40, 4, 4, 0, 0, 8, 8}, 0x66, 1, 1},
    };
    for (const Case& c : cases) {
        dev->pending.rop = c.rop;
        dev->halftone_disable = c.disable;
        const Bytes rec = stretchblt(c.s, {}, Bytes(64, 1));
        EXPECT_EQ(select(rec), c.expected) << c.what;
    }
    // The loop ends with the values of its last case, either of which would have an ordinary image
    // refused.
    dev->pending.rop = 0xCC;
    dev->halftone_disable = 0;
    dev->mono = 1;
    const Bytes bits =
        stretchblt({0x00, 0, 32, 2, 0, 0, 32, 2}, {0xFF, 0x00, 0, 0, 0, 0}, Bytes(8));
    EXPECT_EQ(select(bits), 1) << "a black-and-white 1-bit image at its own size";
    const Bytes scaled = stretchblt({0x00, 0, 32, 2, 0, 0, 64, 4}, {}, Bytes(8));
    EXPECT_EQ(select(scaled), 0) << "a 1-bit image on a mono page is not enlarged here";
}

TEST_F(ImageHalftoneTest, AHalftonedImageGoesOutAsABitImageOfDevicePixels) {
    dev->mono = 1;
    // An identity tone curve, so the level of a pixel picks the pattern of the same number.
    for (int level = 0; level < 256; ++level)
        params_[level] = static_cast<BYTE>(level);
    // level patterns: ink everywhere for level 0, nowhere above
    std::memset(patterns_, 0xFF, 8 * 4);
    Bytes rec = stretchblt({0x22, 0, 4, 4, 0, 0, 8, 8}, {}, Bytes(16, 0));
    ASSERT_EQ(stretchOut(rec), 1);
    // Decoded once and filtered twice, since a second call would return only what was written
    // after this one.
    const auto all = decoded();
    EXPECT_TRUE(only(all, QivsStream::Op::kStretchImage).empty());
    const auto bits = only(all, QivsStream::Op::kBitBlock);
    ASSERT_EQ(bits.size(), 1u);
    // The 4 x 4 source comes out at its destination size of 8 x 8, so the enlargement happened
    // here and not in the printer.
    EXPECT_EQ(bits[0].args[3], 8);
    EXPECT_EQ(bits[0].args[4], 8);
}

TEST_F(ImageBandTest, AnUnknownDepthFailsTheWrite) {
    Bytes rec = stretchblt({0x03, 0, 4, 4, 0, 0, 4, 4}, {}, Bytes(16, 1));
    // The head is passed separately from the record because the band clip rewrites it while the
    // record has to stay unchanged.
    Bytes head(rec.begin(), rec.begin() + IMG_STRETCHBLT_HEAD);
    EXPECT_EQ(do_image_write(&ctx, dev.get(), 0, 100, 0, rec.data(), head.data(), 0, 4, nullptr,
                             nullptr, 0, 0),
              0);
    // The failure must also leave the function's name in the log.
    EXPECT_NE(log().find("do_image_write"), std::string::npos);
}

TEST_F(ImageBandTest, PassOneGivesBothRecordsTheirBandRange) {
    Bytes bit = bitblt(0x01, 0, 150, 32, 100, Bytes(4 * 100, 0));
    info_ = BANDINFO{};
    info_.record = bit.data();
    EXPECT_EQ(mkbandinfo_bitblt(&ctx, dev.get(), &info_), bit.size());
    // With bands of 100 rows, an image on rows 150 to 249 touches band 1 (100 to 199) and band 2
    // (200 to 299).
    EXPECT_EQ(info_.first_band, 1);
    EXPECT_EQ(info_.band_count, 2);
    Bytes cut = bit;
    // Only the length field drops to 39, one below the 40-byte head; the buffer keeps its full
    // size, so the refusal comes from the stated length.
    IMG_SetField(cut.data(), 4, 39);
    info_.record = cut.data();
    EXPECT_EQ(mkbandinfo_bitblt(&ctx, dev.get(), &info_), 0u) << "shorter than its head";
}

}  // namespace
