/*
 * Follows images from a pixel buffer through the image record writer and the record buffer to a
 * sink, then decodes what arrived. The tests fix how flags, depth and job options choose the
 * format, how rows are padded, grayed or colour matched, and how a large image is split into
 * pieces behind a separate head. The failure tests hold the writer to one rule: a record either
 * leaves no trace or, once part of it has been sent, is completed to its announced length so that
 * the stream stays readable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"
#include "driver/gr/mono/qivs/pre/records/ImageRecordWriter.h"
#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"
#include "driver/gr/mono/qivs/pre/records/tests/TestProfiles.h"

namespace {

using namespace DisplayList;

// A top-down image of width x rows at bits a pixel, rows padded to 4 bytes, every byte a
// function of its place so that a row copied from the wrong place shows.
struct Pixels {
    uint32_t width, rows, bits;
    size_t stride;
    std::vector<uint8_t> bytes;
    // The stride rounds the bits of a row up to 32: 10 pixels of 24 bits are 240 bits, (240 + 31)
    // / 32 = 8 words, 32 bytes. The width is widened first so that the product cannot overflow.
    // bytes uses stride and so must stay declared after it.
    Pixels(uint32_t w, uint32_t h, uint32_t b)
        : width(w), rows(h), bits(b), stride((size_t(w) * b + 31) / 32 * 4), bytes(stride * h) {
        // i * 7 repeats after 256 bytes, so rows of 4096 bytes would all look alike; adding the
        // row number tells them apart.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / stride);
    }
    // The view points into bytes, so this object has to outlive it.
    ImageRows view() const { return ImageRows(bytes.data(), ptrdiff_t(stride), width, rows, bits); }
    const uint8_t* row(uint32_t y) const { return bytes.data() + y * stride; }
};

// Places an image with its source origin at 0, 0.
ImagePlacement at(int64_t left, int64_t top, int64_t width, int64_t height) {
    return ImagePlacement{left, top, width, height, 0, 0};
}

struct ImageRecordWriterTest : ::testing::Test {
    TestRecordHost host;
    RecordBuffer buffer{host};
    PostProcessorSink sink;
    // Without colour matching the pixels and palettes pass unmatched; the matching test builds a
    // writer of its own.
    ImageRecordWriter writer{buffer, nullptr};
    // The sink has to be bound before the first flush, since a large image can flush on its own in
    // the middle of a write.
    void SetUp() override { sink.bindTo(buffer); }

    // The drawing records of everything sent so far and of a last flush.
    std::vector<DecodedRecord> sent() {
        // The sink keeps what earlier flushes delivered, so a test that calls this repeatedly has
        // to clear it in between.
        EXPECT_TRUE(buffer.flush());
        return sink.records();
    }
    // Body lengths of the drawing-data items sent, empty ones left out.
    std::vector<uint32_t> itemLengths() const {
        std::vector<uint32_t> out;
        // An item is 8 bytes of head with the body length in its second half, so the next one
        // starts 8 + n further on. The length is copied out because the position need not be
        // aligned.
        for (size_t at = 0; at + 8 <= sink.bytes.size();) {
            uint32_t n = 0;
            std::memcpy(&n, &sink.bytes[at + 4], 4);
            if (n)
                out.push_back(n);
            at += 8 + n;
        }
        return out;
    }
};

TEST_F(ImageRecordWriterTest, TheHeadSaysFormatPaletteAndJob) {
    const ULONG colours[16] = {0x102030, 0x405060};
    const ImagePalette palette(colours, 16);
    // A 24-bit image turns gray, format 0x32, on a monochrome job unless something stands against
    // it: a preview, a raster-operation blt (0x80), the reduced flag (0x020000) or matching by the
    // application (0x0800). Each of these has a case below that stays at three bytes a pixel.
    ImageRecordOptions colourJob, monoJob, monoPreview, raster;
    monoJob.monochrome = monoPreview.monochrome = monoPreview.preview = true;
    raster.rasterMode = true;
    struct Case {
        const char* what;
        ULONG flags;
        uint32_t bits;
        bool palette;
        ImageRecordOptions options;
        uint8_t flagsA, format, flagsB;
        uint32_t paletteBytes, rowBytes;
    } cases[] = {
        {"1 bit without palette", 0x00, 1, false, colourJob, 0, 0x20, 0, 0, 4},
        {"4 bits with palette", 0x01, 4, true, colourJob, 0, 0x01, 0, 48, 8},
        {"8 bits of a raster-operation blt", 0x82, 8, true, colourJob, 0, 0x82, 0, 768, 12},
        {"24 bits in colour", 0x04, 24, false, colourJob, 0, 0x24, 0, 0, 32},
        {"24 bits on a monochrome job", 0x04, 24, false, monoJob, 0, 0x32, 0, 0, 12},
        {"24 bits with preview", 0x04, 24, false, monoPreview, 0, 0x24, 0, 0, 32},
        {"24 bits of a raster-operation blt", 0x84, 24, false, monoJob, 0, 0xA4, 0, 0, 32},
        {"24 bits reduced", 0x020004, 24, false, monoJob, 2, 0x24, 0, 0, 32},
        {"24 bits matched by the application", 0x0804, 24, false, monoJob, 0, 0x24, 8, 0, 32},
        {"in raster mode", 0x00, 1, false, raster, 0, 0x20, 4, 0, 4},
    };
    for (const Case& c : cases) {
        Pixels px(10, 3, c.bits);
        ImagePlacement where{100, 200, 40, 30, 5, 6};
        ASSERT_EQ(
            writer.write(c.flags, where, px.view(), c.palette ? &palette : nullptr, c.options),
            ImageWriteResult::Written)
            << c.what;
        auto r = sent();
        ASSERT_EQ(r.size(), 1u) << c.what;
        const auto* blt = r.back().as<StretchBltRecord>();
        ASSERT_NE(blt, nullptr) << c.what;
        const IdlStretchBltHead& h = blt->head;
        EXPECT_EQ(h.flagsA, c.flagsA) << c.what;
        EXPECT_EQ(h.format, c.format) << c.what;
        EXPECT_EQ(h.flagsB, c.flagsB) << c.what;
        EXPECT_EQ(blt->palette.size(), c.paletteBytes) << c.what;
        EXPECT_EQ(blt->rowBytes, c.rowBytes) << c.what;
        // The head takes 56 bytes, followed by palette and padded rows. For the 4-bit case that is
        // 56 + 48 + 3 * 8 = 128.
        EXPECT_EQ(h.length, 56 + c.paletteBytes + 3 * c.rowBytes) << c.what;
        EXPECT_EQ(h.dest.left, 100) << c.what;
        EXPECT_EQ(h.dest.right, 140) << c.what;
        EXPECT_EQ(h.dest.bottom, 230) << c.what;
        EXPECT_EQ(h.srcX, 5) << c.what;
        EXPECT_EQ(h.srcY, 6) << c.what;
        EXPECT_EQ(h.srcWidth, 10u) << c.what;
        EXPECT_EQ(h.rows, 3u) << c.what;
        EXPECT_EQ(h.destWidth, 40) << c.what;
        // Emptied so that the next case finds its single record and none of the earlier ones.
        sink.bytes.clear();
    }
}

TEST_F(ImageRecordWriterTest, RowsAreCopiedAndTurnedGray) {
    Pixels colour(3, 2, 24);
    // Overwrites the first row alone; the second keeps the generated bytes for the comparison in
    // colour.
    const uint8_t top[] = {255, 255, 255, 0, 0, 255, 0, 255, 0};  // white, red, green
    std::memcpy(colour.bytes.data(), top, sizeof(top));
    ImageRecordOptions mono;
    mono.monochrome = true;
    ASSERT_EQ(writer.write(0x04, at(0, 0, 3, 2), colour.view(), nullptr, mono),
              ImageWriteResult::Written);
    ImageRecordOptions colourJob;
    ASSERT_EQ(writer.write(0x04, at(0, 0, 3, 2), colour.view(), nullptr, colourJob),
              ImageWriteResult::Written);
    auto r = sent();
    ASSERT_EQ(r.size(), 2u);
    const auto& gray = r[0].as<StretchBltRecord>()->pixels;
    // Gray rows of 3 pixels are padded to 4 bytes, so two rows take 8. The colour rows need 9
    // bytes and are padded to 12, 24 in all.
    ASSERT_EQ(gray.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(gray.begin(), gray.begin() + 4),
              (std::vector<uint8_t>{255, 76, 149, 0}));
    const auto& bgr = r[1].as<StretchBltRecord>()->pixels;
    ASSERT_EQ(bgr.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(bgr.begin() + 12, bgr.begin() + 21),
              std::vector<uint8_t>(colour.row(1), colour.row(1) + 9));
    // The source has nonzero bytes in its padding here, so zeros in the record prove that the
    // writer pads by itself.
    EXPECT_EQ(std::vector<uint8_t>(bgr.begin() + 21, bgr.end()), std::vector<uint8_t>(3, 0))
        << "the row's padding is zero";
}

TEST_F(ImageRecordWriterTest, ALargeColourImageTravelsInPiecesOf174Rows) {
    // A piece holds as many whole rows as fit in 1 MiB: 1048576 / 6000 gives 174, which is 1044000
    // bytes. Five of them cover 870 rows and leave 130.
    Pixels px(2000, 1000, 24);
    ASSERT_EQ(writer.write(0x04, at(10, 20, 2000, 1000), px.view(), nullptr, {}),
              ImageWriteResult::Written);
    auto r = sent();
    // The head, five pieces of 174 rows of 6000 bytes and the last 130 rows.
    EXPECT_EQ(itemLengths(),
              (std::vector<uint32_t>{56, 1044000, 1044000, 1044000, 1044000, 1044000, 780000}));
    ASSERT_EQ(r.size(), 1u);
    const auto* blt = r[0].as<StretchBltRecord>();
    EXPECT_EQ(blt->head.length, 56u + 6000000u);
    // Rows of 6000 bytes are already a multiple of 4, so the record must equal the source byte for
    // byte.
    EXPECT_EQ(blt->pixels, px.bytes);
}

TEST_F(ImageRecordWriterTest, RowsOfExactlyAMegabyteTravelInPieces) {
    // 4096 bytes by 256 rows is exactly 0x100000. This pins the boundary: at the limit the head
    // already travels as an item of its own, with the pixels in one piece behind it.
    Pixels px(1365, 256, 24);  // rows of 4095 bytes and one of padding
    for (uint32_t y = 0; y < px.rows; ++y)
        px.bytes[y * px.stride + px.stride - 1] = 0;  // as the record pads
    ASSERT_EQ(writer.write(0x04, at(0, 0, 1365, 256), px.view(), nullptr, {}),
              ImageWriteResult::Written);
    auto r = sent();
    EXPECT_EQ(itemLengths(), (std::vector<uint32_t>{56, 0x100000}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].as<StretchBltRecord>()->pixels, px.bytes);
}

TEST_F(ImageRecordWriterTest, AMegabyteOfGrayGoesInOneAllocation) {
    // The source is 3000000 bytes but its gray form 1000000, below the limit of 1048576. The
    // choice between one allocation and pieces must go by the bytes written, not by those read.
    Pixels px(1000, 1000, 24);
    ImageRecordOptions mono;
    mono.monochrome = true;
    ASSERT_EQ(writer.write(0x04, at(0, 0, 1000, 1000), px.view(), nullptr, mono),
              ImageWriteResult::Written);
    EXPECT_EQ(buffer.recordCount(), 1u);
    auto r = sent();
    EXPECT_EQ(itemLengths(), (std::vector<uint32_t>{56 + 1000000}));
    ASSERT_EQ(r.size(), 1u);
    const auto* blt = r[0].as<StretchBltRecord>();
    EXPECT_EQ(blt->head.format, 0x32);
    EXPECT_EQ(blt->rowBytes, 1000u);
    EXPECT_EQ(blt->head.rows, 1000u);
    // Pixel 5 of the last row comes from source bytes 15 to 17, which catches a wrong step in
    // either direction.
    EXPECT_EQ(blt->pixels[1000 * 999 + 5],
              ImageRows::gray(px.row(999)[15], px.row(999)[16], px.row(999)[17]));
}

TEST_F(ImageRecordWriterTest, SizesThatDoNotFitARecordAreRefusedBeforeAllocating) {
    // Four bytes stand behind images that claim gigabytes, so the writer has to refuse them by
    // arithmetic before it reads a row.
    const uint8_t pixel[4] = {};
    struct Case {
        const char* what;
        uint32_t width, rows, bits;
        // In the first case a row is 0xC0000000 bytes and eight of them 0x600000000, whose low 32
        // bits are zero; a 32-bit product would take the image for an empty one. The edge case
        // adds 10 to the largest 32-bit coordinate.
        ImagePlacement where;
    } cases[] = {
        {"4 GiB of rows", 0x40000000, 8, 24, at(0, 0, 10, 10)},
        {"rows of 3 GiB", 0xFFFFFFFF, 1, 24, at(0, 0, 10, 10)},
        {"a right edge past 2^31", 1, 1, 1, at(std::numeric_limits<int32_t>::max(), 0, 10, 10)},
        {"a negative width", 1, 1, 1, at(0, 0, -1, 10)},
    };
    for (const Case& c : cases) {
        ImageRows rows(pixel, 0, c.width, c.rows, c.bits);
        EXPECT_EQ(writer.write(c.bits == 24 ? 0x04 : 0x00, c.where, rows, nullptr, {}),
                  ImageWriteResult::Dropped)
            << c.what;
        EXPECT_EQ(buffer.reservedBytes(), 0u) << c.what;
        EXPECT_EQ(host.blocks, 0) << c.what;
    }
    // An image without pixels is reported as Empty, not Dropped, so a caller can tell nothing to
    // draw from a failure.
    EXPECT_EQ(writer.write(0, at(0, 0, 1, 1), ImageRows(pixel, 4, 0, 1, 1), nullptr, {}),
              ImageWriteResult::Empty);
    EXPECT_EQ(buffer.reservedBytes(), 0u) << "zero width writes nothing";
}

TEST_F(ImageRecordWriterTest, AnImageTheBufferCannotTakeLeavesNoRecordBehind) {
    // An earlier record shares the buffer and has to survive when the image after it is taken
    // back.
    ASSERT_TRUE(putRecord(buffer, IdlSetRop{idOf(RecordId::SetRop), 0xCC, {0, 0}}));
    Pixels big(2000, 1000, 24);
    host.failAllocations = true;
    EXPECT_EQ(writer.write(0x04, at(0, 0, 2000, 1000), big.view(), nullptr, {}),
              ImageWriteResult::Dropped)
        << "the first piece has no room";
    host.failAllocations = false;
    // One heap block lets the first piece in, so the head and that piece are already in the buffer
    // when the second fails.
    host.allocationsLeft = 1;
    EXPECT_EQ(writer.write(0x04, at(0, 0, 2000, 1000), big.view(), nullptr, {}),
              ImageWriteResult::Dropped)
        << "the second piece has no room";
    // -1 lifts the limit again.
    host.allocationsLeft = -1;
    EXPECT_EQ(host.blocks, 0) << "the first piece's chunk went back to the heap";
    EXPECT_EQ(idsOf(sent()), std::vector<RecordId>{RecordId::SetRop});
    // Nothing of the image had been sent, so undoing it is enough and the job goes on.
    EXPECT_FALSE(host.writeFailure);
}

TEST_F(ImageRecordWriterTest, AnImageCutAfterPiecesWereSentIsCompletedWithWhiteAndFailsTheJob) {
    Pixels big(2000, 1000, 24);
    // Two pieces fit; the third flushes the head and both pieces, then finds no room.
    host.allocationsLeft = 2;
    EXPECT_EQ(writer.write(0x04, at(0, 0, 2000, 1000), big.view(), nullptr, {}),
              ImageWriteResult::Dropped);
    host.allocationsLeft = -1;
    // The pixels are lost for good once the head has gone out, so the job is marked as failed even
    // though the stream can still be read.
    EXPECT_TRUE(host.writeFailure);
    // A record right behind the image shows that the filler has the exact length; a byte too many
    // or too few would garble this one.
    ASSERT_TRUE(putRecord(buffer, IdlPageEnd{idOf(RecordId::PageEnd), {0, 0, 0}}));
    auto r = sent();
    ASSERT_EQ(idsOf(r), (std::vector<RecordId>{RecordId::StretchBlt, RecordId::PageEnd}))
        << "the record is whole and what follows it is read as it should be";
    const auto& pixels = r[0].as<StretchBltRecord>()->pixels;
    ASSERT_EQ(pixels.size(), 6000000u);
    // Two pieces of 174 rows are 2088000 bytes of real pixels; the other 3912000 must be 0xFF.
    const size_t kept = 2 * 174 * 6000;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + kept, big.bytes.begin()));
    EXPECT_EQ(std::count(pixels.begin() + kept, pixels.end(), 0xFF), long(pixels.size() - kept));
}

TEST_F(ImageRecordWriterTest, TheDriversMatchingTranslatesPalettesAndColourRows) {
    std::vector<BYTE> wide = wideRgbProfile();
    ColourMatching matching;
    // Matching takes effect once a transform exists, here from sRGB to a profile with a wider
    // gamut, where full red needs a smaller red value.
    ASSERT_NE(matching.createTransform(srgb(), wide.data(), ULONG(wide.size()), 4, true), nullptr);
    ImageRecordWriter matched(buffer, &matching);
    const ULONG red[2] = {0xFF0000, 0xFF0000};
    const ImagePalette palette(red, 2);
    Pixels one(8, 1, 1), colour(2, 1, 24);
    // Two red pixels in blue, green, red order and 2 bytes of padding, which fills the 8-byte row.
    colour.bytes.assign({0, 0, 255, 0, 0, 255, 0, 0});
    ASSERT_EQ(matched.write(0x00, at(0, 0, 8, 1), one.view(), &palette, {}),
              ImageWriteResult::Written);
    // 0x0800 marks colours the application has matched; matching them a second time would shift
    // them again.
    ASSERT_EQ(matched.write(0x0800, at(0, 0, 8, 1), one.view(), &palette, {}),
              ImageWriteResult::Written);
    ASSERT_EQ(matched.write(0x04, at(0, 0, 2, 1), colour.view(), nullptr, {}),
              ImageWriteResult::Written);
    auto r = sent();
    ASSERT_EQ(r.size(), 3u);
    const auto* first = r[0].as<StretchBltRecord>();
    // The same bit is set whether the driver or the application did the matching.
    EXPECT_EQ(first->head.flagsB, 0x08);
    ASSERT_EQ(first->palette.size(), 6u);
    // Byte 2 is the red of the first entry, since the palette is stored blue first; unmatched it
    // would be 255.
    EXPECT_LT(first->palette[2], 250) << "red matched into the wider gamut";
    const auto* already = r[1].as<StretchBltRecord>();
    EXPECT_EQ(already->palette, (std::vector<uint8_t>{0, 0, 255, 0, 0, 255}))
        << "colours the application matched stay";
    const auto* rows = r[2].as<StretchBltRecord>();
    EXPECT_EQ(rows->head.flagsB, 0x08);
    EXPECT_LT(rows->pixels[2], 250);
    // Equal source pixels must stay equal after the transform, at byte 2 and byte 5.
    EXPECT_EQ(rows->pixels[2], rows->pixels[5]);
}

}  // namespace
