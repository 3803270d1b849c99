/*
 * Captures a dialog's picture and checks which pixels change and which do not. The fixture builds
 * a dialog from a template in memory and gives it a procedure whose owner-drawn button asks for
 * another paint each time it is drawn. The pixel tests capture the whole window, change something,
 * capture again and compare the two by position. The remaining test compares two encoded captures
 * byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <windows.h>

#include "platform/testing/TempRoot.h"
#include "platform/testing/WindowScript.h"
#include "platform/window/DialogTemplate.h"

using platform::window::DialogTemplateWriter;

namespace {

constexpr int kLabel = 201, kOther = 202, kDrawn = 203;

std::vector<BYTE> pictureTemplate() {
    DialogTemplateWriter::Header h;
    // DS_SETFONT is what makes the point size and face below part of the template.
    h.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
    h.exStyle = WS_EX_CONTEXTHELP;
    h.x = 10;
    h.y = 10;
    h.cx = 160;
    h.cy = 80;
    h.title = L"Picture";
    h.pointSize = 8;
    h.face = L"Tahoma";
    DialogTemplateWriter w(h);
    // Item rectangles are in dialog units, which scale with the font. That is why the tests ask
    // the windows for their positions and do not reuse these numbers.
    w.addItem(WS_CHILD | WS_VISIBLE, 0, RECT{7, 7, 120, 17}, kLabel, 0x82, L"&Paper size:");
    // The sunken style and the static edge give this control a border, so its client area is
    // smaller than its window. The clipping test depends on that difference.
    w.addItem(WS_CHILD | WS_VISIBLE | SS_SUNKEN, WS_EX_STATICEDGE, RECT{7, 25, 120, 35}, kOther,
              0x82, L"Unchanged");
    // BS_OWNERDRAW sends the drawing to the dialog as WM_DRAWITEM, which is where restlessProc
    // paints and counts.
    w.addItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, RECT{7, 45, 60, 60}, kDrawn,
              0x80, L"");
    w.addItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, RECT{100, 60, 150, 74},
              IDOK, 0x80, L"OK");
    return w.bytes();
}

// Global because the dialog procedure has no link to the fixture. SetUp sets it back to 0 for each
// test.
int g_drawItems = 0;

// Draws its button and asks for another paint every time: a capture must still end.
INT_PTR CALLBACK restlessProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        ++g_drawItems;
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Asks for a repaint while the paint is still going on. A capture that waited until
        // nothing was left to paint would never finish.
        InvalidateRect(dis->hwndItem, nullptr, FALSE);
        return TRUE;
    }
    // TRUE for WM_INITDIALOG lets the system set the first focus. FALSE for the other messages
    // leaves them to the default handling.
    return message == WM_INITDIALOG;
}

class WindowPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmpl_ = pictureTemplate();
        // Reset before the dialog is created, because a visible dialog may already draw its button
        // then.
        g_drawItems = 0;
        dialog_ = CreateDialogIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl_.data()), nullptr, restlessProc, 0);
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog_); }
    platform::testing::TempRoot root_;
    std::vector<BYTE> tmpl_;
    HWND dialog_ = nullptr;
};

TEST_F(WindowPictureTest, TwoCapturesGiveTheSameBytesAndTheRestlessButtonCannotHoldThemUp) {
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, first));
    // Read before the second capture adds to the counter. It also includes draws made since the
    // dialog was created.
    const int drawsOfOneCapture = g_drawItems;
    ASSERT_TRUE(platform::testing::captureWindow(dialog_, second));
    // Makes sure there are 8 bytes to copy for the signature check below.
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(first, second);
    // At least one draw shows that the button was painted at all, and the upper limit shows that
    // its repeated requests were cut off.
    EXPECT_GE(drawsOfOneCapture, 1);
    EXPECT_LE(drawsOfOneCapture, 8);
}

TEST_F(WindowPictureTest, SetWindowTextChangesOnlyThatControlsPixels) {
    LONG width = 0, height = 0, width2 = 0, height2 = 0;
    std::vector<uint32_t> before, after;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, before));
    HWND label = GetDlgItem(dialog_, kLabel);
    SetWindowTextW(label, L"&Media type:");
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width2, height2, after));
    ASSERT_EQ(width, width2);
    ASSERT_EQ(height, height2);
    RECT dialogRect{}, labelRect{};
    GetWindowRect(dialog_, &dialogRect);
    GetWindowRect(label, &labelRect);
    // Moves the label from screen positions to positions in the captured picture, whose 0, 0 is
    // the corner of the dialog's window, caption included.
    labelRect.left -= dialogRect.left;
    labelRect.right -= dialogRect.left;
    labelRect.top -= dialogRect.top;
    labelRect.bottom -= dialogRect.top;
    size_t changed = 0, outside = 0;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            // The pixels lie row by row from the top, so row y starts at y * width.
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (before[i] == after[i])
                continue;
            ++changed;
            // The right and bottom edges of a RECT lie just outside it, hence >= on those sides.
            if (x < labelRect.left || x >= labelRect.right || y < labelRect.top ||
                y >= labelRect.bottom)
                ++outside;
        }
    // Without this the test would also pass if the new text were never drawn.
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(outside, 0u);
}

TEST_F(WindowPictureTest, AChildsDcIsClippedToItsClientArea) {
    LONG width = 0, height = 0;
    std::vector<uint32_t> before, after;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, before));
    HWND other = GetDlgItem(dialog_, kOther);
    HDC hdc = GetDC(other);
    ASSERT_NE(hdc, nullptr);
    // Reaches beyond the control on all four sides, so only clipping can keep the red off its
    // border and the rest of the dialog.
    RECT huge{-1000, -1000, 1000, 1000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &huge, red);
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(255, 0, 0));
    ReleaseDC(other, hdc);
    DeleteObject(red);
    RECT dialogRect{}, client{};
    GetWindowRect(dialog_, &dialogRect);
    GetClientRect(other, &client);
    POINT origin{0, 0};
    ClientToScreen(other, &origin);
    // Taken from the client area's corner and not the window's, because the border in between has
    // to stay unpainted.
    const LONG left = origin.x - dialogRect.left, top = origin.y - dialogRect.top;
    // windowPixels paints nothing new: the static has no pending paint.
    LONG w2 = 0, h2 = 0;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, w2, h2, after));
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            // A client rectangle starts at 0, 0, so its right and bottom are also its width and
            // height.
            const bool inside =
                x >= left && x < left + client.right && y >= top && y < top + client.bottom;
            // Captured pixels read 0xRRGGBB, so red is 0xFF0000 here, while the COLORREF from
            // GetPixel above has red in its low byte.
            ASSERT_EQ(after[i], inside ? 0xFF0000u : before[i]) << x << "," << y;
        }
}

}  // namespace

namespace {

TEST_F(WindowPictureTest, ALockedWindowPaintsOnlyOnceUnlocked) {
    LONG width = 0, height = 0;
    std::vector<uint32_t> before, locked, unlocked;
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, before));
    ASSERT_TRUE(LockWindowUpdate(dialog_));
    EXPECT_FALSE(LockWindowUpdate(GetDlgItem(dialog_, kOther)));  // one window at a time
    // The text changes while the lock is held, yet the capture that follows must still match the
    // old picture.
    SetWindowTextW(GetDlgItem(dialog_, kLabel), L"&Media type:");
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, locked));
    EXPECT_EQ(locked, before);
    // A null window releases the lock, after which the held-back change has to appear in the next
    // capture.
    ASSERT_TRUE(LockWindowUpdate(nullptr));
    ASSERT_TRUE(platform::testing::windowPixels(dialog_, width, height, unlocked));
    EXPECT_NE(unlocked, before);
}

}  // namespace
