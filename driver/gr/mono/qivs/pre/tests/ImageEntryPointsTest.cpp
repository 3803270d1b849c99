// Bitmaps an application copies and stretches onto a printer DC, recorded as images after the
// state each call needs.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/pre/tests/CapturedJob.h"

namespace graphics_test {
namespace {

using namespace DisplayList;

// The page's drawing records as names, SetRop with its operation and SetBackgroundMode with
// its mode.
std::vector<std::string> drawing(const std::vector<DecodedRecord>& records) {
    // Page start and end are dropped, so the list compares only what the drawing call caused. An
    // IdlSetRop holding 204 becomes "SetRop 204"; other records give their bare name.
    std::vector<std::string> out;
    for (const DecodedRecord& r : records) {
        if (r.id == RecordId::PageStart || r.id == RecordId::PageEnd)
            continue;
        std::string name = recordName(static_cast<uint8_t>(r.id));
        if (const auto* rop = r.as<IdlSetRop>())
            name += " " + std::to_string(rop->rop);
        if (const auto* mode = r.as<IdlSetBackgroundMode>())
            name += " " + std::to_string(mode->mode);
        out.push_back(name);
    }
    return out;
}

// Each test starts with an open page and a memory DC holding a 16 by 8 bitmap. It draws from
// memory_ to dc_, and endJob then hands back the records to check.
class Images : public CapturedJob {
  protected:
    void SetUp() override {
        CapturedJob::SetUp();
        ASSERT_NE(startPage(), nullptr) << GetLastError();
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down. A row takes 16 * 3 = 48 bytes,
        // already a multiple of four, so there is no padding and the 384 bytes filled below are
        // the whole bitmap.
        info.bmiHeader =
            BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, -8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap_, nullptr);
        auto* bytes = static_cast<uint8_t*>(bits);
        // The cast wraps at 256, so byte 51 is 255 and byte 52 is 4; neighbouring pixels therefore
        // differ.
        for (int i = 0; i < 16 * 8 * 3; ++i)
            bytes[i] = static_cast<uint8_t>(i * 5);
        memory_ = CreateCompatibleDC(dc_);
        old_ = SelectObject(memory_, bitmap_);
    }
    void TearDown() override {
        // The bitmap has to be out of the DC before it can be deleted, and the base class closes
        // its side last.
        SelectObject(memory_, old_);
        DeleteDC(memory_);
        DeleteObject(bitmap_);
        CapturedJob::TearDown();
    }

    HBITMAP bitmap_ = nullptr;
    HDC memory_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST_F(Images, ACopiedBitmapIsRecordedAsAnImageAtItsPlace) {
    ASSERT_TRUE(BitBlt(dc_, 100, 200, 16, 8, memory_, 0, 0, SRCCOPY));
    const auto records = endJob();
    // 204 is 0xCC, the operation byte in bits 16 to 23 of SRCCOPY (0x00CC0020). A plain copy needs
    // no colour or background state.
    EXPECT_EQ(drawing(records), (std::vector<std::string>{"SetRop 204", "StretchBlt"}));
    const StretchBltRecord* image = lastOf<StretchBltRecord>(records);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->head.dest.left, 100);
    EXPECT_EQ(image->head.dest.top, 200);
    EXPECT_EQ(image->head.srcWidth, 16u);
    EXPECT_EQ(image->head.rows, 8u);
    EXPECT_EQ(image->head.format & BltFormat::kRopBlt, 0) << "a plain copy";
}

TEST_F(Images, AStretchedBitmapIsRecordedWithItsDestination) {
    // The 16 by 8 source is enlarged four times each way, to 64 by 32.
    ASSERT_TRUE(StretchBlt(dc_, 100, 200, 64, 32, memory_, 0, 0, 16, 8, SRCCOPY));
    const auto records = endJob();
    EXPECT_EQ(drawing(records), (std::vector<std::string>{"SetRop 204", "StretchBlt"}));
    const StretchBltRecord* image = lastOf<StretchBltRecord>(records);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->head.destWidth, 64);
    EXPECT_EQ(image->head.destHeight, 32);
}

// SRCAND through DrvStretchBltROP: no brush, so white on white, and the operation itself.
TEST_F(Images, AStretchWithAnOperationWritesItsStateFirst) {
    ASSERT_TRUE(StretchBlt(dc_, 100, 200, 32, 16, memory_, 0, 0, 16, 8, SRCAND));
    const auto records = endJob();
    // 136 is 0x88, the operation byte of SRCAND. The state records must stand before the image
    // they apply to, so the order is compared too.
    EXPECT_EQ(drawing(records), (std::vector<std::string>{"SetBackgroundMode 2", "SetColor",
                                                          "SetRop 136", "StretchBlt"}));
    for (const DecodedRecord& r : records) {
        // The list above has already shown that a SetColor is present, so this check cannot be
        // passed over silently.
        if (const auto* colour = r.as<SetColorRecord>()) {
            EXPECT_EQ(colour->colours,
                      (std::vector<std::array<uint8_t, 3>>{{255, 255, 255}, {255, 255, 255}}));
        }
    }
}

// MERGECOPY (source and pattern) through DrvBitBlt: the hatch goes before the image.
TEST_F(Images, ACopyMergedWithTheBrushCarriesTheBrush) {
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc_, hatch);
    ASSERT_TRUE(BitBlt(dc_, 100, 200, 16, 8, memory_, 0, 0, MERGECOPY));
    // A brush must be deselected before it is deleted; the job is ended only afterwards, and the
    // record must still carry the brush.
    SelectObject(dc_, old);
    DeleteObject(hatch);
    const auto records = endJob();
    // 192 is 0xC0, the operation byte of MERGECOPY. Its result depends on the pattern, hence the
    // DefineBrush that SRCAND does without.
    EXPECT_EQ(drawing(records), (std::vector<std::string>{"DefineBrush", "SetBackgroundMode 2",
                                                          "SetRop 192", "SetColor", "StretchBlt"}));
    ASSERT_NE(lastOf<StretchBltRecord>(records), nullptr);
    // The flag is set here, while the plain copy in the first test must leave it clear.
    EXPECT_NE(lastOf<StretchBltRecord>(records)->head.format & BltFormat::kRopBlt, 0);
}

}  // namespace
}  // namespace graphics_test
