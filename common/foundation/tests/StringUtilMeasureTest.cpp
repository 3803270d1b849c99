// Texts measured and wrapped in a window's font. Widths are the font's own, measured here, so
// the cases hold for any font.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "common/foundation/StringUtil.h"

namespace {

// Gives each test its own hidden window, whose font is the one measured, and destroys it
// afterwards.
class WindowFont : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { DestroyWindow(window_); }
    // Single-line width, the yardstick that the expected values are built from.
    LONG width(const std::wstring& text) const {
        return StringUtil::measureText(text, window_, false).cx;
    }
    HWND window_ = nullptr;
};

TEST_F(WindowFont, LinesAreMeasuredApartAndEmptyOnesAddNoHeight) {
    const SIZE one = StringUtil::measureText(L"Tray", window_, true);
    // Guards the later comparisons, which would also hold if all sizes were zero.
    ASSERT_GT(one.cx, 0);
    ASSERT_GT(one.cy, 0);
    const SIZE two = StringUtil::measureText(L"Tray\n\nManual feed\n", window_, true);
    // The width is that of the widest line. Of the four parts between line feeds two are empty, so
    // the height is two lines.
    EXPECT_EQ(two.cx, width(L"Manual feed"));
    EXPECT_EQ(two.cy, 2 * one.cy);
    // As one line the line feeds are measured with the rest.
    EXPECT_EQ(StringUtil::measureText(L"Tray\nTray", window_, false).cy, one.cy);
    EXPECT_EQ(StringUtil::measureText(L"", window_, true).cy, 0);
}

TEST_F(WindowFont, WrappingBreaksAtTheLastSpaceElseBeforeTheCharacterThatDoesNotFit) {
    struct Case {
        std::wstring text;
        std::wstring limitText;  // the limit is the width of this text
        std::wstring expected;
    } cases[] = {
        {L"xxxxxxxx", L"xxxx", L"xxxx\nxxxx"},
        {L"xxxxxxxxxx", L"xxxx", L"xxxx\nxxxx\nxx"},
        {L"paper size", L"paper si", L"paper\nsize"},
        {L"a b c", L"a b c", L"a b c"},
        {L"one\ntwo\n", L"one two", L"one\ntwo"},
        {L"\r\rone\r", L"one two", L"one"},
        {L"", L"a", L""},
        {L"\n", L"a", L""},
    };
    for (const Case& c : cases) {
        // A text exactly as wide as the limit still fits, as "a b c" shows. "paper size" overflows
        // after "paper si", goes back to the space and drops it. Carriage returns and empty lines
        // vanish from the result.
        const auto limit = static_cast<uint32_t>(width(c.limitText));
        EXPECT_EQ(StringUtil::wrapText(c.text, limit, window_), c.expected) << c.text.c_str();
    }
}

TEST_F(WindowFont, ACharacterWiderThanTheLimitStaysOnItsLineWithoutAnEmptyOneBefore) {
    // One pixel is too narrow for a W, yet each line takes one character, so wrapping moves
    // forward and ends.
    EXPECT_EQ(StringUtil::wrapText(L"WW", 1, window_), L"W\nW");
}

TEST(StringUtilMeasure, WithoutADeviceContextNothingIsMeasured) {
    HWND gone = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    // The handle now names a destroyed window, so no device context can be had for it.
    DestroyWindow(gone);
    const SIZE size = StringUtil::measureText(L"text", gone, true);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    // With nothing to measure by, the text comes back unwrapped even for a limit of 1.
    EXPECT_EQ(StringUtil::wrapText(L"two words", 1, gone), L"two words");
}

}  // namespace
