// The bit-block entry points on a PDEV of their own: fills as Rect records with the state they
// need, the calls that write nothing, the engine's work in raster mode and the read-back of
// the device surface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"
#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"
#include "driver/gr/mono/qivs/pre/tests/TestBitmap.h"

namespace {

using namespace DisplayList;

// The width comes from digits and pads with zeros, so hex(0xFF, 4) gives "00FF". A value with more
// digits is not cut.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof(text), "%0*X", digits, value);
    return text;
}

// The records as short text: "SetRop FF", "SetColor 000000/FFFFFF", "Rect 1".
std::string describe(const DecodedRecord& r) {
    // Each as<>() gives null for a record of another type, so the first match decides the text.
    // Types without a branch here are described by their name alone.
    std::string out = recordName(static_cast<uint8_t>(r.id));
    if (const auto* rop = r.as<IdlSetRop>())
        return out + " " + hex(rop->rop, 2);
    if (const auto* mode = r.as<IdlSetBackgroundMode>())
        return out + " " + std::to_string(mode->mode);
    // The mask keeps just the paint kind, so other bits in the field don't show in the text the
    // tests compare.
    if (const auto* rect = r.as<RectRecord>())
        return out + " " + std::to_string(rect->head.kind & kPaintKindMask);
    if (const auto* brush = r.as<DefineBrushRecord>())
        return out + " " + hex(brush->head.flags, 2);
    if (const auto* colour = r.as<SetColorRecord>()) {
        // A space precedes the first colour and a slash each later one. The number of colours is
        // therefore visible: a transparent background gives one, an opaque one gives two.
        for (size_t i = 0; i < colour->colours.size(); ++i) {
            const auto& c = colour->colours[i];
            out += (i ? "/" : " ") + hex(unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2], 6);
        }
    }
    return out;
}

// Every test gets a fresh PDEV and a hand-made device surface that has no pixels, only a size and
// a way to the PDEV.
struct BitmapEntryPoints : ::testing::Test {
    PDEV* pdev = createPdev();
    SURFOBJ device{};
    RECTL rect{100, 200, 300, 400};

    void SetUp() override {
        device.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        device.iType = STYPE_DEVICE;
        device.sizlBitmap = SIZEL{4000, 6000};
    }
    void TearDown() override { destroyPdev(pdev); }

    // Flushes what the buffer holds into a sink of its own and describes it. The buffer is unbound
    // before the sink goes out of scope, so it never keeps a pointer to a dead object.
    std::vector<std::string> records() {
        PostProcessorSink sink;
        RecordBuffer& b = pdev->drawing->writer().buffer();
        sink.bindTo(b);
        b.flush();
        b.unbind();
        std::vector<std::string> out;
        for (const DecodedRecord& r : sink.records())
            out.push_back(describe(r));
        return out;
    }
    // A fill has no source, mask, clip or translation, so those arguments are null; only the
    // target rectangle, the brush and the operation matter.
    BOOL fill(SURFOBJ* s, BRUSHOBJ* brush, ROP4 rop4) {
        return DrvBitBlt(s, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush,
                         nullptr, rop4);
    }
};

TEST_F(BitmapEntryPoints, FillsBecomeRectsWithTheBrushColourAndOperationTheyNeed) {
    // The low byte of a ROP4 is the operation for the foreground, the high byte the one for the
    // background. 0xAAF0 thus paints the foreground with the brush and keeps the destination under
    // the background.
    struct Case {
        ROP4 rop4;
        bool brush;  // a solid red brush
        std::vector<std::string> written;
    };
    // The recorded operation differs from the ROP4's own byte: F0 is written as CC, 5A as 66, and
    // 00 and FF change places, while 55 stays. For 0xFFFF the red brush is ignored and white is
    // written.
    const Case cases[] = {
        // BLACKNESS: a black solid brush and the device's operation 0xFF.
        {0x0000,
         false,
         {"DefineBrush 00", "SetColor 000000/FFFFFF", "SetBackgroundMode 2", "SetRop FF",
          "Rect 1"}},
        {0xFFFF,
         true,
         {"DefineBrush 00", "SetColor FFFFFF/FFFFFF", "SetBackgroundMode 2", "SetRop 00",
          "Rect 1"}},
        // DSTINVERT without a brush paints with white.
        {0x5555,
         false,
         {"DefineBrush 00", "SetColor FFFFFF/FFFFFF", "SetBackgroundMode 2", "SetRop 55",
          "Rect 1"}},
        {0xF0F0,
         true,
         {"DefineBrush 00", "SetColor FF0000/FFFFFF", "SetBackgroundMode 2", "SetRop CC",
          "Rect 1"}},
        // A background that leaves the destination alone is transparent.
        {0xAAF0,
         true,
         {"DefineBrush 00", "SetColor FF0000", "SetBackgroundMode 1", "SetRop CC", "Rect 1"}},
        {0x5A5A,
         true,
         {"DefineBrush 00", "SetColor FF0000/FFFFFF", "SetBackgroundMode 2", "SetRop 66",
          "Rect 1"}},
    };
    for (const Case& c : cases) {
        // Several cases need the same state as the one before, yet each expects its full list of
        // state records. Starting a page makes the writer send them again.
        pdev->drawing->writer().startPage();
        BRUSHOBJ red{0xFF0000, nullptr, 0};
        ASSERT_EQ(fill(&device, c.brush ? &red : nullptr, c.rop4), TRUE) << hex(c.rop4, 4);
        EXPECT_EQ(records(), c.written) << "ROP4 " << hex(c.rop4, 4);
    }
}

TEST_F(BitmapEntryPoints, AFillNeedsABrushItCanUse) {
    // A pattern brush the engine cannot realize: it reads its own fields behind the record.
    struct {
        // A solid colour of 0xFFFFFFFF marks a brush that is not solid and has to be realized.
        BRUSHOBJ bo{0xFFFFFFFF, nullptr, 0};
        uint8_t engineFields[64]{};
    } unrealizable;
    EXPECT_EQ(fill(&device, &unrealizable.bo, 0xF0F0), FALSE);
    // 0xF0F0 paints with the brush, so a missing one is an error here, unlike for 0x0000 and
    // 0x5555 in the test above.
    EXPECT_EQ(fill(&device, nullptr, 0xF0F0), FALSE);
}

TEST_F(BitmapEntryPoints, ADestinationLeftAloneWritesNothing) {
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    // Both bytes are AA, which keeps the destination. The call succeeds without a record although
    // it was given a usable brush.
    EXPECT_EQ(fill(&device, &red, 0xAAAA), TRUE);
    EXPECT_TRUE(records().empty());
}

TEST_F(BitmapEntryPoints, EveryEntryPointChecksThePdevAndTheJobsState) {
    TestBitmap source(8, 8, BMF_24BPP);
    RECTL from{0, 0, 8, 8};
    POINTL origin{0, 0};
    BRUSHOBJ black{0, nullptr, 0};
    // Makes the six calls in a fixed order and collects their answers, so one comparison covers
    // them all and a mismatch shows by its position which call differs.
    const auto calls = [&](SURFOBJ* s) {
        return std::vector<BOOL>{
            fill(s, &black, 0x0000),
            DrvBitBlt(s, source.so, nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr,
                      nullptr, 0xCCCC),
            DrvStretchBlt(s, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &rect, &from,
                          nullptr, COLORONCOLOR),
            DrvStretchBltROP(s, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                             &from, nullptr, COLORONCOLOR, nullptr, 0xCCCC),
            DrvCopyBits(s, source.so, nullptr, nullptr, &rect, &origin),
            DrvRealizeBrush(&black, s, source.so, nullptr, nullptr, 0),
        };
    };
    // This PDEV is only zeroed and was not made by createPdev, so the pointer is not null and the
    // entry points have to look inside to refuse it.
    PDEV other{};
    SURFOBJ bad{};
    bad.dhpdev = reinterpret_cast<DHPDEV>(&other);
    for (SURFOBJ* s : {static_cast<SURFOBJ*>(nullptr), &bad}) {
        // Clears the error first, so a code left from the previous round can't satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(calls(s), std::vector<BOOL>(6, FALSE));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    pdev->flags |= PdevFlags::kJobSuppressed;
    EXPECT_EQ(calls(&device), std::vector<BOOL>(6, TRUE)) << "a suppressed job draws nothing";
    EXPECT_TRUE(records().empty());
    // Assigned rather than or-ed: this drops the suppressed flag, so the write failure alone
    // decides the answers.
    pdev->flags = PdevFlags::kWriteFailure;
    EXPECT_EQ(calls(&device), std::vector<BOOL>(6, FALSE));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(DrvDitherColor(nullptr, DM_DEFAULT, 0x123456, nullptr), DCR_HALFTONE);
}

TEST_F(BitmapEntryPoints, ImagesNeedAPlainBitmapSource) {
    // The two refused sources are a device surface, which has no bits to read, and none at all,
    // although 0xCCCC copies from one.
    RECTL from{0, 0, 8, 8};
    EXPECT_EQ(DrvStretchBlt(&device, &device, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                            &from, nullptr, COLORONCOLOR),
              FALSE);
    EXPECT_EQ(DrvStretchBltROP(&device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rect,
                               &from, nullptr, COLORONCOLOR, nullptr, 0xCCCC),
              FALSE);
    TestBitmap source(8, 8, BMF_24BPP), other(8, 8, BMF_24BPP);
    POINTL origin{0, 0};
    EXPECT_EQ(DrvCopyBits(other.so, source.so, nullptr, nullptr, &rect, &origin), FALSE)
        << "a copy between bitmaps is not the module's";
    EXPECT_TRUE(records().empty());
}

// The module keeps no pixels of its pages: reading the device surface back gives white.
TEST_F(BitmapEntryPoints, ReadingTheDeviceSurfaceBackGivesWhitePaper) {
    TestBitmap window(8, 4, BMF_24BPP);
    // The window starts black, 24 bytes for eight 24-bit pixels, so any pixel the copy turns white
    // stands out.
    for (LONG y = 0; y < 4; ++y)
        std::memset(window.row(y), 0, 24);
    // Right and bottom are exclusive, so exactly 4 x 2 pixels may change: columns 2 to 5 of rows 1
    // and 2.
    RECTL part{2, 1, 6, 3};
    // This point lies on the 4000 x 6000 device, far outside the small window, so it can only be
    // meant as a place on the source.
    POINTL at{1000, 1000};
    ASSERT_EQ(DrvCopyBits(window.so, &device, nullptr, nullptr, &part, &at), TRUE);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            // Looks at the first byte of each pixel, both inside and outside the rectangle, so a
            // copy that spills over its edge fails too.
            EXPECT_EQ(window.row(y)[x * 3], inside ? 0xFF : 0) << x << "," << y;
        }
    EXPECT_TRUE(records().empty());
}

TEST_F(BitmapEntryPoints, InRasterModeTheEngineDrawsIntoTheBand) {
    pdev->settings.rasterMode = TRUE;
    TestBitmap band(16, 4, BMF_24BPP);
    for (LONG y = 0; y < 4; ++y)
        std::memset(band.row(y), 0xFF, 48);
    // Raster mode is a setting of the PDEV, so the band bitmap has to lead to it through dhpdev.
    band.so->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    RECTL left{0, 0, 8, 4};
    ASSERT_EQ(DrvBitBlt(band.so, nullptr, nullptr, nullptr, nullptr, &left, nullptr, nullptr,
                        nullptr, nullptr, 0x0000),
              TRUE);
    // The right edge of 8 is exclusive: column 7 is the last one blackened and column 8 the first
    // left white. Row 3 is the band's last, so the fill is seen to reach the bottom.
    EXPECT_EQ(band.row(3)[7 * 3], 0) << "inside the blackened part";
    EXPECT_EQ(band.row(3)[8 * 3], 0xFF) << "beside it";
    EXPECT_TRUE(records().empty()) << "raster mode records nothing of its own";
}

}  // namespace
