// Images of an application's job through the stand-in engine into the captured stream: a DIB
// drawn on a vector page, and a raster-mode page that reaches the stream as band images.
#include <algorithm>
#include <vector>

#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"

namespace graphics_test {
namespace {

using namespace DisplayList;

// The page and job helpers come from CapturedJob; this fixture adds the raster-mode way of
// starting a page, while the DIB test uses the plain startPage.
class ImageJob : public CapturedJob {
  protected:
    // The two settings have to be in the DEVMODE bytes before startPageWith gets them, because the
    // page is started from those bytes. A null result means the page did not start, which the test
    // asserts before it draws.
    HDC startRasterPage() {
        std::vector<BYTE> bytes = sampleDevmode(9, DMORIENT_PORTRAIT, 600);
        // One bit a pixel: the sample printer is monochrome.
        setSettings(bytes, {{L"graphicsmode", L"raster"}, {L"changedataprocessing", L"on"}});
        return startPageWith(bytes);
    }
};

TEST_F(ImageJob, ThePageReachesTheStreamAsBandImagesTopToBottom) {
    HDC dc = startRasterPage();
    ASSERT_NE(dc, nullptr) << GetLastError();
    const int height = GetDeviceCaps(dc, VERTRES);
    const int width = GetDeviceCaps(dc, HORZRES);
    ASSERT_GT(height, 0);
    // A black bar across the page, a little below its middle.
    const int barTop = height / 2 + 3;
    // The bar is 8 rows high and as wide as the printable area, so the first byte of its top row
    // lies wholly inside it and can be tested as a full byte of black.
    ASSERT_TRUE(PatBlt(dc, 0, barTop, width, 8, BLACKNESS));
    const std::vector<DecodedRecord> records = endJob();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().id, RecordId::PageStart);
    EXPECT_EQ(records.back().id, RecordId::PageEnd);

    // Carries the bottom of one band to the next: a band has to start exactly where the one before
    // ended, so both a gap and an overlap fail. The first band has to start at row 0.
    int32_t nextTop = 0;
    bool barSeen = false;
    for (const DecodedRecord& r : records) {
        const auto* band = r.as<StretchBltRecord>();
        if (!band)
            continue;
        EXPECT_EQ(band->head.format, 0x20) << "1 bit, black and white";
        EXPECT_EQ(band->head.flagsB, 0x04) << "raster mode";
        EXPECT_EQ(band->head.dest.top, nextTop);
        EXPECT_EQ(band->head.dest.left, 0);
        EXPECT_EQ(band->head.srcWidth, uint32_t(width));
        nextTop = band->head.dest.bottom;
        if (barTop >= band->head.dest.top && barTop < band->head.dest.bottom) {
            // Turns a page row into a byte offset within the band. With a band top of 400, a bar
            // top of 403 and 100 bytes a row, the bar starts at byte 300 and the row above it at
            // byte 200.
            const size_t row = size_t(barTop - band->head.dest.top) * band->rowBytes;
            EXPECT_EQ(band->pixels[row], 0x00) << "the bar is black in its band";
            EXPECT_EQ(band->pixels[row - band->rowBytes], 0xFF) << "the row above is white";
            barSeen = true;
        }
    }
    // The last band may reach below the page, so its bottom is compared with "at least" and not
    // with equality.
    EXPECT_GE(nextTop, height) << "the bands cover the page";
    EXPECT_TRUE(barSeen);
}

TEST_F(ImageJob, ADibInColoursIsRecordedWithItsPaletteTopRowFirst) {
    HDC dc = startPage();
    ASSERT_NE(dc, nullptr) << GetLastError();
    struct {
        BITMAPINFOHEADER head;
        RGBQUAD colours[16];
    } info{};
    // A positive height of 2 makes the DIB bottom-up. Eight pixels of 4 bits fill 4 bytes, which
    // is already a DWORD multiple, so the rows carry no padding.
    info.head = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 2, 1, 4, BI_RGB, 0, 0, 0, 16, 0};
    // The three channels get different values for colour 1, namely blue 16, green 254 and red 3,
    // so a swapped byte order shows.
    for (BYTE i = 0; i < 16; ++i)
        info.colours[i] = RGBQUAD{BYTE(i * 16), BYTE(255 - i), BYTE(i * 3), 0};
    // Bottom-up: the first stored row is the bottom one.
    const BYTE bits[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // StretchDIBits returns the number of scan lines it took, hence 2 for this image and not the
    // 20 rows of the destination.
    ASSERT_EQ(StretchDIBits(dc, 100, 100, 80, 20, 0, 0, 8, 2, bits,
                            reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              2);
    const std::vector<DecodedRecord> records = endJob();
    const StretchBltRecord* image = nullptr;
    for (const DecodedRecord& r : records)
        if (r.as<StretchBltRecord>())
            image = r.as<StretchBltRecord>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->head.format, 0x01) << "4 bits with a palette";
    // Sixteen colours of three bytes each; the reserved fourth byte of RGBQUAD is not recorded.
    ASSERT_EQ(image->palette.size(), 48u);
    EXPECT_EQ(std::vector<uint8_t>(image->palette.begin() + 3, image->palette.begin() + 6),
              (std::vector<uint8_t>{16, 254, 3}))
        << "blue, green, red of colour 1";
    EXPECT_EQ(image->head.dest.left, 100);
    EXPECT_EQ(image->head.destWidth, 80);
    EXPECT_EQ(image->head.srcWidth, 8u);
    ASSERT_EQ(image->pixels.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels.begin(), image->pixels.begin() + 4),
              (std::vector<uint8_t>{0x89, 0xAB, 0xCD, 0xEF}))
        << "the top row first";
}

}  // namespace
}  // namespace graphics_test
