/*
 * Exercises the common controls' image lists: adding bitmaps with a transparent colour, drawing
 * them, reading sizes back and refusing bad arguments. Source bitmaps come from makeBitmap, which
 * asks a function for each pixel, so the colour expected at a point can be worked out from the
 * test itself. Drawn results are read with GetPixel from a bitmap selected into a memory device
 * context. A list is destroyed by the test that created it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <commctrl.h>
#include <windows.h>

#include "platform/window/tests/TestBitmaps.h"

namespace {

using platform::window::testing::makeBitmap;

constexpr COLORREF kKey = RGB(255, 0, 255), kInk = RGB(0, 0, 200), kPaper = RGB(255, 255, 255);

// The top-left pixel's colour, as an image-list user reads it before ImageList_AddMasked.
COLORREF topLeft(HBITMAP b) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    const COLORREF c = GetPixel(dc, 0, 0);
    // The bitmap has to leave the device context before the caller hands it to
    // ImageList_AddMasked, as a bitmap still selected elsewhere may not be usable there.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(ImageListTest, TheTopLeftColourBecomesTransparentWhenDrawn) {
    // A 4 x 4 icon: a frame of the key colour around a 2 x 2 square of ink.
    HBITMAP icon = makeBitmap(
        4, 4, [](int x, int y) { return (x == 0 || y == 0 || x == 3 || y == 3) ? kKey : kInk; });
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
    ASSERT_NE(list, nullptr);
    // The result is the index of the first image added, so adding the same icon twice gives 0 and
    // then 1.
    EXPECT_EQ(ImageList_AddMasked(list, icon, topLeft(icon)), 0);
    EXPECT_EQ(ImageList_AddMasked(list, icon, topLeft(icon)), 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    DeleteObject(icon);  // the list keeps its own copy

    HBITMAP target = makeBitmap(8, 8, [](int, int) { return kPaper; });
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // Image 1 is drawn at 2, 2, so target pixel (x, y) shows image pixel (x - 2, y - 2). Pixel 3,
    // 3 is the ink at 1, 1, and 5, 5 is the frame's far corner at 3, 3.
    ASSERT_TRUE(ImageList_Draw(list, 1, dc, 2, 2, ILD_NORMAL));
    EXPECT_EQ(GetPixel(dc, 2, 2), kPaper);  // the key colour let the paper through
    EXPECT_EQ(GetPixel(dc, 3, 3), kInk);
    EXPECT_EQ(GetPixel(dc, 4, 4), kInk);
    EXPECT_EQ(GetPixel(dc, 5, 5), kPaper);
    EXPECT_EQ(GetPixel(dc, 6, 6), kPaper);  // nothing drawn outside the image
    // With two images the valid indexes are 0 and 1.
    EXPECT_FALSE(ImageList_Draw(list, 2, dc, 0, 0, ILD_NORMAL));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(ImageListTest, AStripGivesOneImagePerWidthAndTheSizeReadsBack) {
    HBITMAP strip = makeBitmap(6, 3, [](int x, int) { return x < 3 ? kInk : kKey; });
    HIMAGELIST list = ImageList_Create(3, 3, ILC_COLOR24 | ILC_MASK, 2, 2);
    // The strip is 6 wide and an image 3, so one call adds two images and still returns only the
    // first index, 0.
    EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 3);
    EXPECT_EQ(cy, 3);
    DeleteObject(strip);
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(ImageListTest, BadArgumentsAreRefused) {
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 2, 2), nullptr);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 2);
    // Failure is -1 because 0 is a valid index.
    EXPECT_EQ(ImageList_AddMasked(list, nullptr, 0), -1);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));  // a handle is destroyed once
    EXPECT_FALSE(ImageList_GetIconSize(list, &cx, &cy));
    HBITMAP b = makeBitmap(16, 16, [](int, int) { return kInk; });
    // The bitmap is good here; the destroyed list is the reason for the refusal.
    EXPECT_EQ(ImageList_AddMasked(list, b, kKey), -1);
    DeleteObject(b);

    // Both records ask for the same classes and differ only in the stated size, so the refusal of
    // the second comes from its 4.
    INITCOMMONCONTROLSEX good{sizeof good, 0x21B}, bad{4, 0x21B};
    EXPECT_TRUE(InitCommonControlsEx(&good));
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

}  // namespace
