// The image recorder with surfaces of the stand-in engine and a PDEV of its own: formats and
// palettes, conversions, masked copies, reduction, and images it cannot take.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/ImageRecording.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"
#include "driver/gr/mono/qivs/pre/records/tests/TestPalettes.h"
#include "platform/testing/EngineTranslation.h"
#include "platform/testing/Faults.h"

namespace {

using namespace DisplayList;
using platform::testing::EngineTranslation;

// An engine bitmap whose bytes the test fills.
struct Bitmap {
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
    // With topDown false the bitmap is bottom-up and its lDelta negative; row() hides that
    // difference from the tests.
    Bitmap(LONG width, LONG height, ULONG format, bool topDown = true) {
        handle = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
        so = EngLockSurface(handle);
    }
    // The lock is given back before the surface is deleted, since the engine does not delete a
    // surface that is still locked.
    ~Bitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(handle);
    }
    // Row 0 is the top row for both orientations: pvScan0 points at the top scan line, and a
    // negative lDelta steps back through memory from there.
    uint8_t* row(LONG y) const { return static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta; }
    RECTL whole() const { return RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy}; }
    // Fills the padding at the end of a row too. Neighbouring rows and bytes differ, so a shifted
    // or swapped row is noticed: with seed 3, row 0 starts 3, 10, 17 and row 1 starts 34, 41, 48.
    // Values wrap at 256.
    void fill(uint8_t seed) {
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            for (LONG i = 0; i < std::abs(so->lDelta); ++i)
                row(y)[i] = static_cast<uint8_t>(seed + y * 31 + i * 7);
    }
};

// The product is masked to 24 bits, as multiplication binds tighter than &. Colour 0 is 0x102030,
// colour 14 is 0xF1E2D0, and colour 15 overflows to 0x020300. The three channels differ, so the
// colours do not pass for grays.
std::vector<ULONG> colours(uint32_t n) {
    std::vector<ULONG> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(0x102030 * (i + 1) & 0xFFFFFF);
    return out;
}

// Each test calls recordImage on a PDEV of its own and then flushes that PDEV's display list into
// a sink to see what was written. The raster operation is part of the list's state, so it stays in
// force from one image to the next until setRop changes it.
struct ImageRecording : ::testing::Test {
    PDEV* pdev = createPdev();

    // Starts from a colour device with plain source copy, 0xCC. The record this writes stays in
    // the buffer until the first flush, which is why records() can leave out leading SetRop
    // records.
    void SetUp() override {
        pdev->settings.resolution = 600;
        pdev->settings.colorMode = DMCOLOR_COLOR;
        pdev->colorDevice = TRUE;
        setRop(0xCC);
    }
    // Faults are disarmed first, so that a test that ended early with one armed does not disturb
    // the release of the PDEV or the next test.
    void TearDown() override {
        platform::faults::disarmAll();
        destroyPdev(pdev);
    }

    // Writes through the PDEV's own buffer and state, the ones recordImage works with, so that the
    // image that follows is recorded under this operation.
    void setRop(uint32_t rop) {
        DisplayListWriter& w = displayListOf(*pdev);
        ASSERT_TRUE(GraphicStateRecords(w.buffer(), w.state(), nullptr).writeRop(rop));
    }
    // The records sent by a flush, the state records before the first image left out.
    std::vector<DecodedRecord> records(bool withLeadingRop = false) {
        // The sink is bound just for this flush, so a call returns what was recorded since the
        // call before and leaves the buffer empty. Tests also call it for that effect alone.
        PostProcessorSink sink;
        RecordBuffer& b = pdev->drawing->writer().buffer();
        sink.bindTo(b);
        b.flush();
        b.unbind();
        std::vector<DecodedRecord> out;
        // SetRop records are skipped as long as nothing has been kept. SetRop, image, SetRop,
        // image thus gives image, SetRop, image; with withLeadingRop the first one stays as well.
        for (auto& r : sink.records())
            if (withLeadingRop || !out.empty() || r.id != RecordId::SetRop)
                out.push_back(r);
        return out;
    }
    // Flushes, so a second call without a new image finds nothing. Any other number of records is
    // a test failure and gives nullopt, which lets the caller stop before it reads the header.
    std::optional<StretchBltRecord> onlyImage() {
        auto r = records();
        EXPECT_EQ(r.size(), 1u);
        if (r.size() != 1 || !r[0].as<StretchBltRecord>())
            return std::nullopt;
        return *r[0].as<StretchBltRecord>();
    }
    // The call borrows the bitmap's surface and the translation, so both have to outlive it. Mask
    // and rop4 keep their defaults, and the whole bitmap is the source.
    static ImageCall call(const Bitmap& source, RECTL destination,
                          XLATEOBJ* translation = nullptr) {
        ImageCall c;
        c.source = source.so;
        c.translation = translation;
        c.destination = destination;
        c.sourceRect = source.whole();
        return c;
    }
};

TEST_F(ImageRecording, ImagesOfTheRecordFormatsAreRecordedAsTheyAre) {
    // These live for the whole test because the cases hold pointers to them.
    const EngineTranslation blackWhite({0x000000, 0xFFFFFF}), sixteen(colours(16)),
        gray256(grays(256)), twenty(colours(20)),
        bgr = EngineTranslation::fromColours(),
        matched = EngineTranslation::fromColours(XO_HOST_ICM);
    // A palette is recorded where the colours are not black and white or a gray ramp: 16 x 3 = 48
    // bytes for 4 bits, and 256 x 3 = 768 bytes for 8 bits, even if the translation has just 20
    // colours.
    struct Case {
        const char* what;
        ULONG format;
        const EngineTranslation* translation;
        bool monochrome;
        uint8_t recordFormat, flagsB;
        uint32_t paletteBytes;
    } cases[] = {
        {"1 bit black and white", BMF_1BPP, &blackWhite, false, 0x20, 0, 0},
        {"1 bit without a translation", BMF_1BPP, nullptr, false, 0x20, 0, 0},
        {"4 bits in colours", BMF_4BPP, &sixteen, false, 0x01, 0, 48},
        {"8 bits of grays", BMF_8BPP, &gray256, false, 0x22, 0, 0},
        {"8 bits in 20 colours", BMF_8BPP, &twenty, false, 0x02, 0, 768},
        {"24 bits", BMF_24BPP, &bgr, false, 0x24, 0, 0},
        {"24 bits matched by the application", BMF_24BPP, &matched, false, 0x24, 0x08, 0},
        {"24 bits on a monochrome job", BMF_24BPP, &bgr, true, 0x32, 0, 0},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since the last one switches the device to monochrome.
        pdev->colorDevice = !c.monochrome;
        Bitmap source(16, 4, c.format);
        source.fill(3);
        // The destination is 32 x 8 for a source of 16 x 4. The record has to keep both sizes,
        // which shows that the enlargement is not carried out on the pixels here.
        ImageCall image =
            call(source, RECTL{100, 200, 132, 208}, c.translation ? c.translation->get() : nullptr);
        ASSERT_EQ(recordImage(*pdev, image), TRUE) << c.what;
        auto blt = onlyImage();
        ASSERT_TRUE(blt) << c.what;
        EXPECT_EQ(blt->head.format, c.recordFormat) << c.what;
        EXPECT_EQ(blt->head.flagsB, c.flagsB) << c.what;
        EXPECT_EQ(blt->palette.size(), c.paletteBytes) << c.what;
        EXPECT_EQ(blt->head.srcWidth, 16u) << c.what;
        EXPECT_EQ(blt->head.rows, 4u) << c.what;
        EXPECT_EQ(blt->head.dest.right, 132) << c.what;
        EXPECT_EQ(blt->head.destHeight, 8) << c.what;
        if (!c.monochrome) {
            // Bytes of a row that hold pixels, rounded up: 2 for 1 bit, 8 for 4 bits and 48 for 24
            // bits. The padding after them is not compared. Row 3 is the last one, so a wrong row
            // length would show there.
            const size_t pixelBytes = (16 * bltBitsPerPixel(blt->head.format) + 7) / 8;
            EXPECT_EQ(
                0, std::memcmp(blt->pixels.data() + blt->rowBytes * 3, source.row(3), pixelBytes))
                << c.what;
        }
        if (c.paletteBytes == 768) {
            // Colour 0 is 0x102030 and its low byte comes first. Twenty colours take 60 bytes, so
            // the check of the unused entries starts at byte 60.
            EXPECT_EQ(blt->palette[0], 0x30) << c.what << ": blue first";
            EXPECT_EQ(std::vector<uint8_t>(blt->palette.begin() + 60, blt->palette.end()),
                      std::vector<uint8_t>(768 - 60, 0))
                << c.what << ": entries beyond the translation's are zero";
        }
    }
}

TEST_F(ImageRecording, ABottomUpImageIsRecordedTopRowFirst) {
    Bitmap source(4, 3, BMF_8BPP, false);
    // Makes sure that the bitmap really is bottom-up; with a positive lDelta the test would prove
    // nothing about the row order.
    ASSERT_LT(source.so->lDelta, 0);
    // Written through row(), so the values 10, 20 and 30 go from top to bottom in the image
    // although they lie in the opposite order in memory. Four pixels of 8 bits need no padding, so
    // the record can be compared as a whole.
    for (LONG y = 0; y < 3; ++y)
        std::memset(source.row(y), 10 * (y + 1), 4);
    const EngineTranslation gray(grays(256));
    ASSERT_EQ(recordImage(*pdev, call(source, RECTL{0, 0, 4, 3}, gray.get())), TRUE);
    auto blt = onlyImage();
    ASSERT_TRUE(blt);
    EXPECT_EQ(blt->pixels, (std::vector<uint8_t>{10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30}));
}

TEST_F(ImageRecording, ConvertedSourcesAreRecordedFromTheirNewBitmap) {
    Bitmap deep(4, 2, BMF_32BPP), part(8, 4, BMF_24BPP), line(4, 1, BMF_24BPP);
    deep.fill(1);
    part.fill(2);
    const uint8_t pixels[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    std::memcpy(line.row(0), pixels, sizeof(pixels));
    const EngineTranslation bgr = EngineTranslation::fromColours();
    // Columns 2 to 5 and rows 1 and 2 of the 8 x 4 bitmap. In the 24-bit source the first recorded
    // row is therefore bytes 6 to 17 of row 1.
    ImageCall middle = call(part, RECTL{0, 0, 4, 2});
    middle.sourceRect = RECTL{2, 1, 6, 3};
    // The first three bytes of each of the first two pixels in row 1; the fourth byte of a 32-bit
    // pixel is dropped on the way to 24 bits.
    const std::vector<uint8_t> deepRow = {deep.row(1)[0], deep.row(1)[1], deep.row(1)[2],
                                          deep.row(1)[4], deep.row(1)[5], deep.row(1)[6]};
    struct Case {
        const char* what;
        ImageCall image;
        // Here row is the index of the record row whose first bytes are compared with start.
        uint32_t width, rows, row;
        std::vector<uint8_t> start;  // first bytes of that record row
    } cases[] = {
        {"32 bits become 24", call(deep, RECTL{0, 0, 4, 2}, bgr.get()), 4, 2, 1, deepRow},
        {"a part of the source", middle, 4, 2, 0,
         std::vector<uint8_t>(part.row(1) + 6, part.row(1) + 18)},
        {"a mirrored destination",
         call(line, RECTL{14, 0, 10, 1}),
         4,
         1,
         0,
         {4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(recordImage(*pdev, c.image), TRUE) << c.what;
        auto blt = onlyImage();
        ASSERT_TRUE(blt) << c.what;
        EXPECT_EQ(blt->head.format, 0x24) << c.what;
        // The source position is 0 even for the part that began at column 2, row 1: the new bitmap
        // holds just that part, so keeping the old offset would point past the wanted pixels.
        EXPECT_EQ(blt->head.srcX, 0) << c.what;
        EXPECT_EQ(blt->head.srcY, 0) << c.what;
        EXPECT_EQ(blt->head.srcWidth, c.width) << c.what;
        EXPECT_EQ(blt->head.rows, c.rows) << c.what;
        EXPECT_EQ(blt->head.flagsA, 0) << c.what;
        // Rows are found by the record's own rowBytes, which may include padding.
        const uint8_t* at = blt->pixels.data() + c.row * blt->rowBytes;
        EXPECT_EQ(std::vector<uint8_t>(at, at + c.start.size()), c.start) << c.what;
    }
    // The mirrored case has left 14 and right 10. Its pixels were checked in the loop to be
    // reversed; it is recorded once more here because the flush in onlyImage has already taken the
    // earlier record.
    auto mirroredAt = [&] {
        recordImage(*pdev, cases[2].image);
        return onlyImage()->head.dest;
    }();
    EXPECT_EQ(mirroredAt.left, 10) << "the destination is normalised";
    EXPECT_EQ(mirroredAt.right, 14);
}

TEST_F(ImageRecording, AMaskedCopyWritesTheMaskThenTheImageOntoIt) {
    Bitmap source(4, 1, BMF_24BPP), mask(4, 1, BMF_1BPP);
    const uint8_t pixels[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    std::memcpy(source.row(0), pixels, sizeof(pixels));
    // The mask's first pixel is the highest bit of the byte: 0xA0 is 1010 in the top four bits.
    mask.row(0)[0] = 0xA0;  // pixels 0 and 2
    const std::vector<uint8_t> white(3, 0xFF);
    // Empties the buffer of the SetRop that SetUp wrote; otherwise it would be counted among the
    // four records of the first copy, which are read with their leading SetRop.
    records();
    // The low byte of a ROP4 applies where the mask is 1, the high byte where it is 0. 0xAACC
    // therefore copies the source at pixels 0 and 2 and leaves the rest alone. 0xCCAA does the
    // reverse, so its mask is recorded inverted: 1010 becomes 0101, or 0x50.
    struct Case {
        ROP4 rop4;
        uint8_t maskBits;          // the top four bits of the mask record
        std::vector<bool> source;  // pixels that show the source
    } cases[] = {
        {0xAACC, 0xA0, {true, false, true, false}},
        {0xCCAA, 0x50, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        ImageCall image = call(source, RECTL{50, 60, 54, 61});
        image.mask = mask.so;
        image.rop4 = c.rop4;
        ASSERT_EQ(recordImage(*pdev, image), TRUE) << std::hex << c.rop4;
        auto r = records(true);
        ASSERT_EQ(r.size(), 4u) << std::hex << c.rop4;
        ASSERT_TRUE(r[0].as<IdlSetRop>() && r[2].as<IdlSetRop>());
        // 0xEE ORs the mask onto the page and 0x88 ANDs the image onto the result. Where the mask
        // record has a 1 the page turns white, and white AND source gives the source. Where it has
        // a 0 the page stays, and page AND white leaves it. This works only in that order.
        EXPECT_EQ(r[0].as<IdlSetRop>()->rop, 0xEE);
        EXPECT_EQ(r[2].as<IdlSetRop>()->rop, 0x88);
        const auto* m = r[1].as<StretchBltRecord>();
        const auto* i = r[3].as<StretchBltRecord>();
        ASSERT_TRUE(m && i);
        EXPECT_EQ(m->head.format, 0x20) << "a 1-bit mask without palette";
        // Four pixels use the upper half of the byte; the lower half is padding and is ignored.
        EXPECT_EQ(m->pixels[0] & 0xF0, c.maskBits) << std::hex << c.rop4;
        EXPECT_EQ(m->head.dest.left, 50);
        EXPECT_EQ(i->head.format, 0x24);
        EXPECT_EQ(i->head.dest.left, 50);
        // Pixel p of the source holds p + 1 in its three bytes, so pixel 2 has to read 3, 3, 3
        // where it shows and white where it is masked out.
        for (int p = 0; p < 4; ++p) {
            const std::vector<uint8_t> got(i->pixels.begin() + 3 * p,
                                           i->pixels.begin() + 3 * p + 3);
            EXPECT_EQ(got, c.source[p] ? std::vector<uint8_t>(3, p + 1) : white)
                << std::hex << c.rop4 << " pixel " << p;
        }
        // The copy leaves the operation at 0x88. Going back to 0xCC and emptying the buffer gives
        // the next case the same start, with nothing of this one in its records.
        setRop(0xCC);
        records();
    }
}

TEST_F(ImageRecording, OnePagePerSheetRecordsOnlyTheReducedColourImage) {
    const EngineTranslation gray(grays(256));
    // The first case is reduced by a whole factor, 300 / 100 = 3, and marked 0x02. The second has
    // a ratio of 300 / 210, about 1.4 and below 2, so it gets the destination's size without the
    // mark. The other cases each break one condition and keep all 300 pixels.
    struct Case {
        const char* what;
        ULONG format;
        bool onePerSheet;
        uint32_t rop;
        RECTL destination;
        uint32_t width;
        uint8_t flagsA;
    } cases[] = {
        {"reduced by 3", BMF_24BPP, true, 0xCC, {0, 0, 100, 100}, 100, 0x02},
        {"smaller by 1.4: the destination's size", BMF_24BPP, true, 0xCC, {0, 0, 210, 210}, 210, 0},
        {"several pages a sheet", BMF_24BPP, false, 0xCC, {0, 0, 100, 100}, 300, 0},
        {"another raster operation", BMF_24BPP, true, 0x88, {0, 0, 100, 100}, 300, 0},
        {"an indexed image", BMF_8BPP, true, 0xCC, {0, 0, 100, 100}, 300, 0},
        {"smaller one way only", BMF_24BPP, true, 0xCC, {0, 0, 100, 300}, 300, 0},
    };
    for (const Case& c : cases) {
        pdev->settings.onePagePerSheet = c.onePerSheet;
        // The operation comes from the list's state and not from the ImageCall, so it is set
        // before the image is recorded.
        setRop(c.rop);
        Bitmap source(300, 300, c.format);
        ImageCall image = call(source, c.destination, c.format == BMF_8BPP ? gray.get() : nullptr);
        ASSERT_EQ(recordImage(*pdev, image), TRUE) << c.what;
        auto blt = onlyImage();
        ASSERT_TRUE(blt) << c.what;
        EXPECT_EQ(blt->head.srcWidth, c.width) << c.what;
        // Sources and expected results are square, so one number serves for the width and the
        // rows.
        EXPECT_EQ(blt->head.rows, c.width) << c.what;
        EXPECT_EQ(blt->head.flagsA, c.flagsA) << c.what;
    }
}

TEST_F(ImageRecording, A3000PixelSquareIntoA1000PixelSquareIsReducedByThree) {
    pdev->settings.onePagePerSheet = TRUE;
    Bitmap source(3000, 3000, BMF_24BPP);
    // A row is 3000 x 3 = 9000 bytes. The change from 0x40 to 0xC0 at row 1500 falls on a multiple
    // of 3, so no block of 3 x 3 pixels mixes the two values.
    for (LONG y = 0; y < 3000; ++y)
        std::memset(source.row(y), y < 1500 ? 0x40 : 0xC0, 9000);
    ASSERT_EQ(recordImage(*pdev, call(source, RECTL{10, 10, 1010, 1010})), TRUE);
    auto blt = onlyImage();
    ASSERT_TRUE(blt);
    EXPECT_EQ(blt->head.flagsA, 0x02);
    EXPECT_EQ(blt->head.srcWidth, 1000u);
    EXPECT_EQ(blt->head.rows, 1000u);
    EXPECT_EQ(blt->head.destWidth, 1000);
    EXPECT_EQ(blt->pixels[0], 0x40);
    // The low four bits are masked off, so the last byte may differ a little from 0xC0 after the
    // reduction.
    EXPECT_EQ(blt->pixels.back() & 0xF0, 0xC0) << "the lower half stays light";
}

TEST_F(ImageRecording, ImagesItCannotTakeAreReportedAsFailures) {
    Bitmap small(8, 8, BMF_24BPP), large(200, 200, BMF_24BPP);
    ImageCall none;
    none.destination = RECTL{0, 0, 8, 8};
    EXPECT_EQ(recordImage(*pdev, none), FALSE) << "no source";
    // A copy of the surface header is changed, so the bitmap keeps its bits and can still be
    // unlocked and deleted normally.
    SURFOBJ noBits = *small.so;
    noBits.pvScan0 = nullptr;
    ImageCall withoutBits = call(small, RECTL{0, 0, 8, 8});
    withoutBits.source = &noBits;
    EXPECT_EQ(recordImage(*pdev, withoutBits), FALSE) << "a source without bits";
    ImageCall emptyPart = call(small, RECTL{0, 0, 8, 8});
    // Left equals right, so the part is 4 rows high but has no width.
    emptyPart.sourceRect = RECTL{4, 4, 4, 8};
    EXPECT_EQ(recordImage(*pdev, emptyPart), FALSE) << "an empty part of the source";

    // 70000 x 70000 pixels of 24 bits: far beyond what a record holds; never read.
    uint8_t pixel[4] = {};
    SURFOBJ huge = *small.so;
    huge.sizlBitmap = SIZEL{70000, 70000};
    huge.pvScan0 = pixel;
    // 70000 pixels of 3 bytes are 210000 bytes a row, and 70000 such rows are 14,700,000,000
    // bytes, which no longer fits in 32 bits. The size has to be rejected before a wrapped value
    // could pass for a small one.
    huge.lDelta = 210000;
    ImageCall tooLarge = call(small, RECTL{0, 0, 100, 100});
    tooLarge.source = &huge;
    tooLarge.sourceRect = RECTL{0, 0, 70000, 70000};
    EXPECT_EQ(recordImage(*pdev, tooLarge), FALSE) << "an image too large for a record";

    // The image needs 200 x 200 x 3 = 120000 bytes of pixels. It is valid in itself, so what makes
    // it fail is the allocation.
    platform::faults::arm("HeapAlloc", platform::faults::Fault{31, -1, L"", 0, 0});
    EXPECT_EQ(recordImage(*pdev, call(large, RECTL{0, 0, 200, 200})), FALSE)
        << "an image the record buffer has no room for";
    // Shows that the armed fault was really reached and that the FALSE above does not come from
    // some earlier check.
    EXPECT_GT(platform::faults::firedCount("HeapAlloc"), 0u);
    platform::faults::disarmAll();
    // Read after the faults are disarmed, so the flush runs under normal conditions. A failed
    // image must leave no half-written record behind for the post-processor.
    EXPECT_TRUE(records().empty()) << "nothing of the failed images was recorded";
}

}  // namespace
