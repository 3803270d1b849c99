/*
 * Drives a scroll box through the messages that a scroll bar, a mouse wheel and a keyboard cause,
 * and compares the box's value with what the bar reports and with how often the coordinator ran.
 * The fixture gives the bar a range of 0 to 400 and a page window of 100 by 100 pixels, from which
 * page size and step follow. Scroll codes go to the parent window with the bar's handle, as a real
 * bar control sends them.
 */
#include "driver/ui/mono/gui/dll/controls/ScrollBoxComponent.h"

#include <gtest/gtest.h>

#include <memory>

#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/CountingCoordinator.h"

using guitest::CountingCoordinator;
namespace pt = platform::testing;

namespace {

class ScrollBoxes : public guitest::ControlMachine {
  protected:
    void SetUp() override {
        ControlMachine::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before the window is used.
        if (HasFatalFailure())
            return;
        // A page of 100 pixels.
        page = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 150, 10, 100, 100,
                               window(), nullptr, nullptr, nullptr);
        box = ScrollBoxComponent::create(L"scroll", GeometryRecord{2, 2, 8, 80, SBS_VERT},
                                         GeometryRecord{20, 2, 40, 14, 0}, window(), counter, ids,
                                         &metaData);
        ASSERT_NE(box, nullptr);
        screen.root = box;
        box->show();
        box->setRange(0, 400, 0, 0);
        box->setPageWindow(page);
    }
    void scroll(WORD code) {
        SendMessageW(window(), WM_VSCROLL, MAKEWPARAM(code, 0),
                     reinterpret_cast<LPARAM>(box->getHandle()));
    }
    // The message carries position 0, so the wanted position can reach the box only through the
    // bar, where it is set first.
    void thumbTo(int position) {
        SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, position, 0};
        SetScrollInfo(box->getHandle(), SB_CTL, &info, FALSE);
        scroll(SB_THUMBTRACK);
    }
    SCROLLINFO bar() {
        SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(box->getHandle(), SB_CTL, &info);
        return info;
    }
    // The message goes to the parent whatever window is meant; the target is told by the point
    // alone, the middle of the window in screen coordinates.
    void wheelOver(HWND over, int delta) {
        RECT r{};
        GetWindowRect(over, &r);
        SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(delta))),
                     MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    HWND page = nullptr;
    std::shared_ptr<CountingCoordinator> counter = CountingCoordinator::create();
    std::shared_ptr<ScrollBoxComponent> box;
};

TEST_F(ScrollBoxes, StepsStopAtTheLastPage) {
    EXPECT_EQ(bar().nPage, 100u);
    scroll(SB_LINEDOWN);
    EXPECT_EQ(box->step(), 15);  // (400 - 100 + 1) / 20
    EXPECT_EQ(box->getIntValue(), 15);
    scroll(SB_BOTTOM);
    // The furthest position is 400 - 100 + 1 = 301, where the last page ends at the range's end. A
    // page down from 295 is held there too.
    EXPECT_EQ(box->getIntValue(), 301);
    EXPECT_EQ(bar().nPos, 301);
    box->setPosition(295);
    scroll(SB_PAGEDOWN);
    EXPECT_EQ(box->getIntValue(), 301);
    scroll(SB_TOP);
    EXPECT_EQ(box->getIntValue(), 0);
    scroll(SB_LINEUP);
    EXPECT_EQ(box->getIntValue(), 0);
    EXPECT_EQ(box->buddy()->getText(), L"0");
}

TEST_F(ScrollBoxes, OnlyRealMovesReachTheCoordinator) {
    // The distance counts from the last reported position, not from the previous one: 20 is only
    // 10 past the stop before it but 20 past the start, so it runs; 30 is 10 past the reported 20,
    // so it does not.
    const struct {
        int to;
        int runs;
    } moves[] = {{10, 0}, {20, 1}, {30, 1}, {301, 2}, {295, 2}, {0, 3}, {5, 3}};
    for (const auto& m : moves) {
        thumbTo(m.to);
        EXPECT_EQ(box->getIntValue(), m.to);
        EXPECT_EQ(counter->runs, m.runs) << m.to;
    }
}

TEST_F(ScrollBoxes, TheWheelScrollsOverTheBarAndThePage) {
    wheelOver(page, -120);
    EXPECT_EQ(box->getIntValue(), 15);
    wheelOver(box->getHandle(), -120);
    EXPECT_EQ(box->getIntValue(), 30);
    wheelOver(box->getHandle(), 120);
    EXPECT_EQ(box->getIntValue(), 15);
    // Elsewhere: nothing.
    RECT r{};
    GetWindowRect(window(), &r);
    SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))),
                 MAKELPARAM(r.right - 5, r.bottom - 5));
    EXPECT_EQ(box->getIntValue(), 15);
}

TEST_F(ScrollBoxes, TypingMovesTheBarButTellsNoOne) {
    pt::click(box->buddy()->getHandle());
    pt::typeText(L"200");
    EXPECT_EQ(bar().nPos, 200);
    EXPECT_EQ(counter->runs, 0);
    EXPECT_FALSE(box->setFocus());
}

TEST_F(ScrollBoxes, ADisabledBoxIgnoresScrollsWhileItsValueBoxListens) {
    // The argument is not the new state: after this call with false, the scroll to the bottom and
    // the wheel leave the value at 0.
    box->setDisabled(false);
    scroll(SB_BOTTOM);
    wheelOver(page, -120);
    EXPECT_EQ(box->getIntValue(), 0);
    EXPECT_EQ(counter->runs, 0);
    // The value box is enabled on its own here, and typing in it moves the bar although the bar
    // ignores scrolls.
    box->buddy()->setEnabled();
    pt::click(box->buddy()->getHandle());
    pt::typeText(L"50");
    EXPECT_EQ(bar().nPos, 50);
}

TEST_F(ScrollBoxes, TheBarSortsItsRangeAndTheValueBoxGetsItAsGiven) {
    box->setRange(100, 0, 10, 0);
    const SCROLLINFO info = bar();
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 100);
    // The third argument of setRange comes back as the step; with 0 there, as in the fixture, the
    // step is derived from range and page.
    EXPECT_EQ(box->step(), 10);
    box->buddy()->setIntValue(150);
    EXPECT_EQ(box->buddy()->getText(), L"100");
}

}  // namespace
