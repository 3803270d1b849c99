/*
 * Checks image boxes, the range meter and the image list cache by what they paint and which
 * indexes they return. Images come from the storage, where some tests write a bitmap part way
 * through to see whether a miss was remembered. Painted results are judged by counting pixels of
 * one colour of the balloon picture, or by its top-left pixel where opaque and transparent drawing
 * differ. Coordinators such as the meter draw through the box, so box and coordinator are linked
 * after both exist.
 */
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Bitmap.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ImageListCache.h"
#include "driver/ui/mono/gui/dll/coordinators/RangeMeter.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"

using guitest::RangeModel;

namespace {

// Stands as the sign that the balloon was drawn: none of these pixels means no image, at least one
// means it is there.
constexpr uint32_t kBalloonEdge = 0x202060;

// A COLORREF keeps red in its lowest byte, so the bytes are reordered to 0xRRGGBB. For example,
// the COLORREF 0x602020 becomes 0x202060.
uint32_t rgb(COLORREF colour) {
    return uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

size_t count(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

class ImageBoxes : public guitest::ControlMachine {
  protected:
    // The box is made the screen's root before it is shown, and a second call replaces the earlier
    // root.
    std::shared_ptr<ImageBoxComponent> fixed(const std::wstring& image) {
        auto box =
            ImageBoxComponent::createWithImage(L"picture", GeometryRecord{10, 10, 40, 20}, window(),
                                               ids, &metaData, storage, image, false);
        screen.root = box;
        box->show();
        return box;
    }
    // Pixels of the box after a paint into a fresh white bitmap of its size.
    std::vector<uint32_t> drawnInto(ImageBoxComponent& box) {
        HDC screenDC = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screenDC);
        // Made from the screen's context, because a new memory context holds a monochrome bitmap
        // and a target compatible with it would lose the colours.
        HBITMAP target = CreateCompatibleBitmap(screenDC, 40, 20);
        HGDIOBJ old = SelectObject(memory, target);
        RECT all{0, 0, 40, 20};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        box.onDrawItem(memory);
        // Filled row by row, so the first element is the top-left pixel.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                pixels.push_back(rgb(GetPixel(memory, x, y)));
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(target);
        DeleteDC(memory);
        ReleaseDC(nullptr, screenDC);
        return pixels;
    }
};

TEST_F(ImageBoxes, AFixedImageIsDrawnFromTheArchive) {
    auto box = fixed(L"balloon");
    LONG width = 0;
    const auto pixels = controlPixels(box->getHandle(), width);
    // Opaque: the top-left colour is drawn too.
    EXPECT_EQ(pixels[0], 0xFF00FFu);
    EXPECT_GT(count(pixels, kBalloonEdge), 0u);
}

// The miss belongs to the box and not to the storage: the same box stays empty after the file
// appears, while a new one draws it.
TEST_F(ImageBoxes, AMissingBitmapIsRememberedAndNotReadAgain) {
    auto box = fixed(L"nothing");
    LONG width = 0;
    EXPECT_EQ(count(controlPixels(box->getHandle(), width), kBalloonEdge), 0u);
    // The bitmap turns up later: the box keeps drawing nothing.
    const std::string bmp = testsupport::SampleDriverData().entry("gui/img/balloon.bmp");
    ASSERT_TRUE(storage->writeFile(LocalStorage::Bytes(bmp.begin(), bmp.end()), L"gui/img",
                                   L"nothing.bmp"));
    // Forces a new paint, so the empty result below is not just the old picture.
    InvalidateRect(box->getHandle(), nullptr, TRUE);
    EXPECT_EQ(count(controlPixels(box->getHandle(), width), kBalloonEdge), 0u);
    // A fresh box reads it.
    auto fresh = fixed(L"nothing");
    EXPECT_GT(count(controlPixels(fresh->getHandle(), width), kBalloonEdge), 0u);
}

TEST_F(ImageBoxes, ALocalAddressIsReadWhereItPoints) {
    const std::string bmp = testsupport::SampleDriverData().entry("gui/img/balloon.bmp");
    ASSERT_TRUE(
        storage->writeFile(LocalStorage::Bytes(bmp.begin(), bmp.end()), L"pictures", L"mine.bmp"));
    auto box = fixed(L"local:pictures/mine.bmp");
    LONG width = 0;
    EXPECT_GT(count(controlPixels(box->getHandle(), width), kBalloonEdge), 0u);
}

// The first count proves that the balloon reaches this bitmap at all, so the zero after hiding
// means something.
TEST_F(ImageBoxes, AHiddenBoxDrawsNothing) {
    auto box = fixed(L"balloon");
    EXPECT_GT(count(drawnInto(*box), kBalloonEdge), 0u);
    box->setHidden();
    EXPECT_EQ(count(drawnInto(*box), kBalloonEdge), 0u);
}

// Draws once opaquely through drawImage with the transparent choice, then the named image.
class TwoStepDrawer : public Coordinator {
  public:
    TwoStepDrawer() : Coordinator(L"drawer", nullptr, nullptr, nullptr) {}
    void onModelUpdate() override {}
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"TwoStepDrawer"; }
    void execute() override {
        // The new context has no image selected, so this first draw matters only for its
        // transparent flag. The paint context is asked for here because execute() runs while the
        // box is drawing.
        HDC source = CreateCompatibleDC(box->getPaintDC());
        box->drawImage(source, 0, 0, true);
        DeleteDC(source);
        // This call takes no transparency argument, so the box must have kept the choice from the
        // draw before.
        box->drawNamedImage(L"balloon", L"");
    }
    // A plain pointer set after the box is created, as the box needs the drawer first; a shared
    // pointer here could make the two keep each other alive.
    ImageBoxComponent* box = nullptr;
};

TEST_F(ImageBoxes, ATransparentDrawImageMakesLaterDrawsTransparent) {
    auto drawer = makeSharedChecked(new TwoStepDrawer());
    auto box = ImageBoxComponent::create(L"picture", GeometryRecord{10, 10, 40, 20}, window(),
                                         drawer, ids, &metaData, storage, false);
    drawer->box = box.get();
    box->show();
    const auto pixels = drawnInto(*box);
    EXPECT_EQ(pixels[0], 0xFFFFFFu);  // the balloon's corner colour let the white through
    EXPECT_GT(count(pixels, kBalloonEdge), 0u);
}

TEST_F(ImageBoxes, CreateFunctionsNeedMetadata) {
    EXPECT_EQ(ImageBoxComponent::createWithImage(L"p", GeometryRecord{}, window(), ids, nullptr,
                                                 storage, L"balloon", false),
              nullptr);
    EXPECT_EQ(ImageBoxComponent::create(L"p", GeometryRecord{}, window(), {}, ids, nullptr, storage,
                                        false),
              nullptr);
    EXPECT_EQ(GuiContainer::createGroupBox(L"g", GeometryRecord{}, window(), ids, nullptr, 2, L""),
              nullptr);
    // The first id is still free, so the metadata must be checked before an id is allocated.
    EXPECT_EQ(ids->allocate(), 1000);  // no id was taken
}

// The indicator has 110 - 8 - 2 = 100 pixels to move in, one pixel being left free at each end. A
// value of 1000000000 is three quarters of the way through its range and gives 75. Values outside
// the range stop at 0 or 100, and an empty range or a background too narrow gives 0.
TEST(MeterOffsets, ProportionalInsideTheRangeAndKeptOnTheBackgroundOutside) {
    const struct {
        int32_t value, minimum, maximum, background, indicator, offset;
    } cases[] = {
        {50, 0, 100, 110, 8, 50},                           // x = 51
        {0, 0, 100, 110, 8, 0},                             // x = 1
        {100, 0, 100, 110, 8, 100},                         // right edge 1 pixel in
        {250, 0, 100, 110, 8, 100},                         // above the range
        {-20, 0, 100, 110, 8, 0},                           // below it
        {7, -1, -1, 110, 8, 0},                             // range not known yet
        {1000000000, -2000000000, 2000000000, 110, 8, 75},  // 32 bits would overflow
        {5, 0, 10, 6, 8, 0},  // an indicator wider than the background
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            RangeMeter::indicatorOffset(c.value, c.minimum, c.maximum, c.background, c.indicator),
            c.offset)
            << c.value << " in " << c.minimum << ".." << c.maximum;
}

TEST_F(ImageBoxes, TheMeterRepaintsOnlyWhenTheWholeNumberChanges) {
    auto model = std::make_shared<RangeModel>(0, 100);
    auto meter = RangeMeter::create(L"density", model, window(), storage, L"meter_background");
    ASSERT_NE(meter, nullptr);
    auto box = ImageBoxComponent::create(L"density", GeometryRecord{10, 10, 112, 8}, window(),
                                         meter, ids, &metaData, storage, false);
    meter->setGui(box);
    box->show();
    // Keeps the queued repaints from all steps, so the expected counts are running totals.
    screen.keepRepaintLists = true;
    const struct {
        const wchar_t* value;
        size_t repaints;
    } steps[] = {{L"50", 1}, {L"50", 1}, {L"50.4", 1}, {L"51", 2}};
    // The first 50 queues one repaint. The repeated 50 and the 50.4, still 50 as a whole number,
    // add none, and 51 adds the second.
    for (const auto& step : steps) {
        model->setCurrent(step.value);
        model->notifyObservers();
        EXPECT_EQ(screen.queuedWithoutErase().size(), step.repaints) << step.value;
    }
}

TEST_F(ImageBoxes, TheImageListTakesMissingDisabledImagesFromTheNormalOnes) {
    ImageListCache cache;
    cache.setStorage(storage);
    cache.setDeviceContext(GetDC(window()), window());
    const int32_t portrait = cache.getIndex(L"orientation", L"portrait", false);
    EXPECT_EQ(portrait, 0);
    EXPECT_EQ(cache.getIndex(L"orientation", L"portrait", true), 1);
    EXPECT_EQ(cache.getIndex(L"orientation", L"landscape", true), 2);
    // The missing disabled landscape image is read again, and again stands in with the normal.
    const std::string bmp = testsupport::SampleDriverData().entry("gui/img/balloon.bmp");
    ASSERT_TRUE(storage->writeFile(LocalStorage::Bytes(bmp.begin(), bmp.end()), L"gui/img",
                                   L"orientation_landscape_disabled.bmp"));
    EXPECT_EQ(cache.getIndex(L"orientation", L"landscape", true), 3);
    EXPECT_EQ(cache.getIndex(L"orientation", L"none", false), -1);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(cache.imageList(), &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
}

// A bitmap file starts with a 14-byte file header and a 40-byte info header, 54 bytes in all. The
// cases are far too short, long enough but without the "BM" mark, and one byte short at 2 + 51 =
// 53.
TEST_F(ImageBoxes, AnImageListIsMadeOnlyFromACompleteHeader) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"ten bytes", std::string("BM") + std::string(8, '\x01')},
        {"no BM", std::string(60, 'x')},
        {"53 bytes", std::string("BM") + std::string(51, '\0')},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(storage->writeFile(LocalStorage::Bytes(c.bytes.begin(), c.bytes.end()),
                                       L"gui/img", L"bad_one.bmp"));
        // A new cache for each case, as the same image name is overwritten and an earlier miss
        // must not decide the result.
        ImageListCache cache;
        cache.setStorage(storage);
        EXPECT_EQ(cache.getIndex(L"bad", L"one", false), -1) << c.what;
        // A rejected first image must not leave an empty list behind.
        EXPECT_EQ(cache.imageList(), nullptr) << c.what;
    }
}

}  // namespace
