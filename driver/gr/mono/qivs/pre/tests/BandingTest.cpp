// Raster mode's bands: each band bitmap the engine rendered goes to the display list as an
// image at its place on the page, until the band that reaches the bottom ends the page.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/DdiFunctions.h"
#include "driver/gr/mono/qivs/pre/PdevDrawing.h"
#include "driver/gr/mono/qivs/pre/PdevLifetime.h"
#include "driver/gr/mono/qivs/pre/records/tests/RecordTestSupport.h"

namespace {

using namespace DisplayList;

// A PDEV in raster mode with a 1-bit band bitmap and a post-processor that keeps the stream.
class BandedPage {
  public:
    // Sets up a raster-mode page of pageHeight rows with a band bitmap of rows rows. pdev comes
    // from its member initializer, so it exists before this body fills in its settings.
    BandedPage(LONG width, LONG rows, LONG pageHeight, ULONG format = BMF_1BPP) {
        pdev->settings.rasterMode = TRUE;
        pdev->settings.resolution = 600;
        pdev->surfaceWidth = width;
        pdev->surfaceHeight = pageHeight;
        // Bound before a band is played, so whatever the banding calls flush lands in sink.bytes,
        // where records() decodes it.
        sink.bindTo(pdev->drawing->writer().buffer());
        // BMF_TOPDOWN puts the top row first in memory, so pvScan0 is the band's top row, which
        // play() counts on when it blackens a byte.
        band = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{width, rows}, 0, format, BMF_TOPDOWN, nullptr));
        so = EngLockSurface(band);
        // The banding calls get only a surface, so its dhpdev has to lead them to the PDEV.
        so->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    }
    // The surface is unlocked before it is deleted, and both go before the PDEV that its dhpdev
    // points at. The sink is a member and outlives this body, so the buffer's target is still
    // there while destroyPdev runs.
    ~BandedPage() {
        EngUnlockSurface(so);
        EngDeleteSurface(band);
        destroyPdev(pdev);
    }
    // A copy would delete the band and the PDEV twice, and the buffer would stay bound to the
    // first object's sink.
    BandedPage(const BandedPage&) = delete;
    BandedPage& operator=(const BandedPage&) = delete;

    // Plays the page as the engine does: the band origins it is given, black in the first
    // byte of each band's top row.
    std::vector<LONG> play(BOOL* ended) {
        std::vector<LONG> tops;
        POINTL origin{};
        EXPECT_EQ(DrvStartBanding(so, &origin), TRUE);
        // An origin.y of -1 ends the page. The guard stops the loop after 100 bands if that value
        // never comes, so the test fails instead of hanging.
        for (int guard = 0; guard < 100 && origin.y != -1; ++guard) {
            tops.push_back(origin.y);
            // One byte is eight pixels of a 1-bit band, but only the blue part of the first pixel
            // of a 24-bit one.
            static_cast<uint8_t*>(so->pvScan0)[0] = 0x00;
            *ended = DrvNextBand(so, &origin);
            // A refused band stops the loop at once, and the caller sees the failure in *ended.
            if (!*ended)
                break;
        }
        EXPECT_EQ(origin.x, -1);
        return tops;
    }
    std::vector<DecodedRecord> records() const { return sink.records(); }

    PDEV* pdev = createPdev();
    PostProcessorSink sink;
    HSURF band = nullptr;
    SURFOBJ* so = nullptr;
};

TEST(Banding, EachBandIsAnImageAtItsPlaceUntilTheBottom) {
    // The page ends with the first band whose bottom reaches pageHeight: with 25 rows on a page of
    // 90, the band at 75 reaches 100 and is the last.
    struct Case {
        const char* what;
        LONG rows, pageHeight;
        std::vector<LONG> tops;
    } cases[] = {
        {"bands that end at the bottom", 25, 100, {0, 25, 50, 75}},
        {"a last band past the bottom", 25, 90, {0, 25, 50, 75}},
        {"one band", 40, 40, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BandedPage page(64, c.rows, c.pageHeight);
        BOOL ended = FALSE;
        EXPECT_EQ(page.play(&ended), c.tops);
        EXPECT_EQ(ended, TRUE) << "the last band ends the page";
        EXPECT_EQ(page.pdev->bandCount, LONG(c.tops.size()));
        auto r = page.records();
        ASSERT_FALSE(r.empty());
        // A first record of another type gives 0 here, so the test fails on the comparison instead
        // of reading through a null pointer.
        EXPECT_EQ(r.front().as<IdlSetRop>() ? r.front().as<IdlSetRop>()->rop : 0, 0xCC);
        EXPECT_EQ(r.back().id, RecordId::PageEnd);
        std::vector<LONG> recorded;
        for (const auto& record : r) {
            const auto* blt = record.as<StretchBltRecord>();
            if (!blt)
                continue;
            recorded.push_back(blt->head.dest.top);
            EXPECT_EQ(blt->head.format, 0x20) << "1 bit, black and white";
            EXPECT_EQ(blt->head.flagsB, 0x04) << "raster mode";
            // The last band keeps its full height even when it runs past the page: in the 90-row
            // case it is recorded from 75 to 100.
            EXPECT_EQ(blt->head.dest.bottom - blt->head.dest.top, c.rows);
            EXPECT_EQ(blt->head.dest.right, 64);
            EXPECT_EQ(blt->pixels[0], 0x00) << "what the engine drew";
            // play() writes only byte 0 of the row, so this byte shows what the banding calls
            // themselves left in the rest of it.
            EXPECT_EQ(blt->pixels[1], 0xFF) << "the rest of the band is white";
        }
        EXPECT_EQ(recorded, c.tops);
    }
}

TEST(Banding, ASuppressedJobOrPassThroughSendsNoBand) {
    BandedPage page(64, 25, 100);
    // The first pass suppresses the job with pass-through off, the second clears the flags and
    // turns pass-through on, so each condition is tested without the other.
    for (DWORD suppressed : {PdevFlags::kJobSuppressed, DWORD{0}}) {
        page.pdev->flags = suppressed;
        page.pdev->settings.passThrough = suppressed == 0;
        page.pdev->pageCount = 2;
        BOOL ended = FALSE;
        // The page is 100 rows high and would take four bands of 25, yet it ends successfully
        // after the first one.
        EXPECT_EQ(page.play(&ended), std::vector<LONG>{0}) << suppressed;
        EXPECT_EQ(ended, TRUE) << suppressed;
    }
    // The sink collects over both passes, so this one check covers them both.
    for (const auto& record : page.records())
        EXPECT_NE(record.id, RecordId::StretchBlt);
}

TEST(Banding, ABandThatCannotBeSentFailsThePage) {
    BandedPage page(64, 25, 100);
    POINTL origin{};
    ASSERT_EQ(DrvStartBanding(page.so, &origin), TRUE);
    // Set only after the page has started, so that DrvNextBand is the call that meets the failure.
    page.pdev->flags |= PdevFlags::kWriteFailure;
    EXPECT_EQ(DrvNextBand(page.so, &origin), FALSE);
    // A failed band also sets the origin to -1, the same end mark that a finished page gives.
    EXPECT_EQ(origin.y, -1);
    EXPECT_EQ(DrvStartBanding(page.so, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DrvNextBand(nullptr, &origin), FALSE);
}

TEST(Banding, WithEmfSpoolingTheFirstBandStartsThePageOnce) {
    BandedPage page(64, 25, 100);
    PDEV& pdev = *page.pdev;
    pdev.settings.emfSpooling = TRUE;
    pdev.devmodeValid = TRUE;
    pdev.pageCount = 1;  // a later page of the job
    // The page's texts come from the application: no job controller is needed.
    pdev.settings.passThrough = TRUE;
    POINTL origin{};
    ASSERT_EQ(DrvStartBanding(page.so, &origin), TRUE);
    EXPECT_EQ(pdev.pageCount, 2) << "the page was started";
    EXPECT_FALSE(pdev.pageStartedForBanding);
    EXPECT_TRUE(pdev.flags & PdevFlags::kPageOpen);

    // With the flag already set, DrvStartBanding must leave the page count at 2, where the call
    // above brought it from 1.
    pdev.pageStartedForBanding = TRUE;  // the engine started the next page itself
    ASSERT_EQ(DrvStartBanding(page.so, &origin), TRUE);
    EXPECT_EQ(pdev.pageCount, 2) << "a page the engine started is not started again";
}

// The page is as high as its band, so one band ends it. The job asks for colour in both passes,
// and colorDevice alone decides the format that is recorded.
TEST(Banding, AColourBandIsGrayOnAMonochromeJob) {
    for (BOOL colour : {TRUE, FALSE}) {
        BandedPage page(64, 25, 25, BMF_24BPP);
        page.pdev->colorDevice = colour;
        page.pdev->settings.colorMode = DMCOLOR_COLOR;
        BOOL ended = FALSE;
        EXPECT_EQ(page.play(&ended), std::vector<LONG>{0});
        const std::vector<DecodedRecord> records = page.records();
        const StretchBltRecord* band = nullptr;
        // Keeps the last image record. The pointer refers into records, which is why that vector
        // is a named local and not a temporary.
        for (const auto& r : records)
            band = r.as<StretchBltRecord>() ? r.as<StretchBltRecord>() : band;
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->head.format, colour ? 0x24 : 0x32) << colour;
        // The first pixel is white without its blue. In colour its first byte stays 0x00; in gray
        // it becomes 0xE1, or 225, so the missing blue costs 30 of 255.
        EXPECT_EQ(band->pixels[0], colour ? 0x00 : 0xE1)
            << colour << ": blue off, green and red on";
        // rowBytes is the offset of the second row, which play() never touches.
        EXPECT_EQ(band->pixels[band->rowBytes], 0xFF) << colour << ": white below";
    }
}

}  // namespace
