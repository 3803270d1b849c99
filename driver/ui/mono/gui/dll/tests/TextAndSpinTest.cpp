/*
 * The tests build the edit, static and up-down components on the window that the fixture's base
 * class provides. They then read the result back from the window itself through its text, style
 * bits, control id and range. Text boxes are sized in layout units worked out from pixels, so that
 * a given text just fits or just fails to fit. Key presses and clicks go to the handles, and
 * shared counters show how often the command or the coordinator ran. A text box may replace its
 * window when its text changes, so handles are fetched again after each such step.
 */
#include "driver/ui/mono/gui/dll/controls/TextComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <commctrl.h>

#include "common/foundation/StringUtil.h"
#include "common/script/Command.h"
#include "driver/ui/mono/gui/dll/DialogUnits.h"
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"
#include "driver/ui/mono/gui/dll/controls/UpDownBoxComponent.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/CountingCoordinator.h"

using guitest::CountingCoordinator;
namespace pt = platform::testing;

namespace {

// The fewest layout units that reach the pixels.
int32_t unitsX(int32_t pixels) {
    // Counting up from zero gives the smallest unit count whose scaled size is at least the wanted
    // pixels. A pixel count of zero or less gives 0 units, provided that zero scales to zero.
    int32_t units = 0;
    while (DialogUnits::scaleX(units) < pixels)
        ++units;
    return units;
}
int32_t unitsY(int32_t pixels) {
    int32_t units = 0;
    while (DialogUnits::scaleY(units) < pixels)
        ++units;
    return units;
}

std::wstring textOf(HWND window) {
    // The zeroed buffer makes a failed read look like an empty text. A text longer than 255
    // characters would be cut.
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

DWORD styleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// Both counters are shared pointers, so a test can still read the run count after handing the
// object to a component.
class TextsAndSpins : public guitest::ControlMachine {
  protected:
    // Makes the box and hands it to the screen as root before showing it. The caption passed here
    // is a marker that must not turn up in the window.
    std::shared_ptr<TextComponent> text(const GeometryRecord& geometry) {
        auto made = TextComponent::create(L"note", geometry, window(), ids, &metaData, enter,
                                          nullptr, true, L"caption");
        EXPECT_NE(made, nullptr);
        screen.root = made;
        made->show();
        return made;
    }

    std::shared_ptr<guitest::CountingCommand> enter = std::make_shared<guitest::CountingCommand>();
    std::shared_ptr<CountingCoordinator> counter = CountingCoordinator::create();
};

TEST_F(TextsAndSpins, AutomaticBarsFollowTheTextOnANewWindow) {
    // Only the vertical style is set, so only the vertical bar comes and goes. The height takes
    // one line but not five.
    auto note = text(GeometryRecord{10, 10, 80, 30, static_cast<int32_t>(ES_AUTOVSCROLL)});
    EXPECT_EQ(textOf(note->getHandle()), L"");  // the caption is not shown
    note->setText(L"short");
    HWND first = note->getHandle();
    EXPECT_FALSE(note->verticalBarShown());
    EXPECT_EQ(first, note->getHandle());

    note->setText(L"one\r\ntwo\r\nthree\r\nfour\r\nfive");
    HWND grown = note->getHandle();
    // Getting the bar means a new window: the old handle is dead, while the text and the control
    // id are carried over. Code that keeps the handle across setText would talk to a destroyed
    // window.
    EXPECT_NE(grown, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(note->verticalBarShown());
    EXPECT_TRUE(styleOf(grown) & WS_VSCROLL);
    EXPECT_EQ(textOf(grown), L"one\r\ntwo\r\nthree\r\nfour\r\nfive");
    EXPECT_EQ(GetDlgCtrlID(grown), note->getId());

    // Enter still runs its command on the new window.
    SendMessageW(grown, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(enter->runs, 1);
    // Escape leaves the count at 1, so the command is tied to Enter and not to just any key.
    SendMessageW(grown, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(enter->runs, 1);

    note->setText(L"short again");
    EXPECT_FALSE(note->verticalBarShown());
    // The handle is asked for again here, because losing the bar can replace the window just as
    // gaining it did.
    EXPECT_FALSE(styleOf(note->getHandle()) & WS_VSCROLL);
}

TEST_F(TextsAndSpins, EachBarCanBeNeededOnlyForTheOthersRoom) {
    const std::wstring content = L"a wide enough line\r\nand a second one";
    // The probe is an edit control with the dialog's own font, so the measured extent is that of
    // the text as the component will draw it. It is needed for measuring only and goes before the
    // real box is made.
    HWND probe = CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 10, 10, window(), nullptr,
                                 nullptr, nullptr);
    SendMessageW(probe, WM_SETFONT, SendMessageW(window(), WM_GETFONT, 0, 0), FALSE);
    const SIZE extent = StringUtil::measureText(content, probe, true);
    DestroyWindow(probe);
    ASSERT_GT(extent.cx, 0);
    const int32_t both = static_cast<int32_t>(ES_AUTOVSCROLL | ES_AUTOHSCROLL);
    // Room for the text, not for the text and a bar.
    auto note = text(GeometryRecord{5, 5, unitsX(extent.cx), unitsY(extent.cy), both});
    // Rounding up to whole units can add a few pixels. If that slack reached 17, the text might
    // still fit beside a vertical bar and the last checks would prove nothing.
    ASSERT_LT(DialogUnits::scaleX(unitsX(extent.cx)), extent.cx + 17);
    note->setText(content);
    EXPECT_FALSE(note->horizontalBarShown());
    EXPECT_FALSE(note->verticalBarShown());
    // One line more than the height: the vertical bar takes the width the text had.
    note->setText(content + L"\r\nthird");
    EXPECT_TRUE(note->verticalBarShown());
    EXPECT_TRUE(note->horizontalBarShown());
    EXPECT_TRUE(styleOf(note->getHandle()) & WS_HSCROLL);
    EXPECT_TRUE(styleOf(note->getHandle()) & WS_VSCROLL);
}

TEST_F(TextsAndSpins, LinesAndFramesNeverShowText) {
    // Kind 0 shows its caption, or the component's name when the caption is empty. Kinds 1 and 2
    // drop the caption and carry a frame style instead. A style bit of 0 makes the style check
    // pass for the text rows.
    const struct {
        int32_t kind;
        const wchar_t* caption;
        const wchar_t* shown;
        DWORD styleBit;
    } cases[] = {{0, L"Hello", L"Hello", 0},
                 {0, L"", L"label", 0},
                 {1, L"Hello", L"", SS_SUNKEN},
                 {2, L"Hello", L"", SS_BLACKFRAME}};
    for (const auto& c : cases) {
        auto label = StaticComponent::create(L"label", GeometryRecord{5, 5, 60, 10, 0}, window(),
                                             ids, &metaData, c.kind, c.caption, false);
        ASSERT_NE(label, nullptr);
        label->show();
        EXPECT_EQ(textOf(label->getHandle()), c.shown) << c.kind;
        EXPECT_EQ(label->caption(), c.shown) << c.kind;
        EXPECT_EQ(styleOf(label->getHandle()) & c.styleBit, c.styleBit) << c.kind;
    }
    // Kind 3 still gives an object, but show creates no window for it, so its handle stays null.
    auto none = StaticComponent::create(L"none", GeometryRecord{5, 5, 60, 10, 0}, window(), ids,
                                        &metaData, 3, L"x", false);
    none->show();
    EXPECT_EQ(none->getHandle(), nullptr);
}

TEST_F(TextsAndSpins, AnUpDownBoxStepsItsValueBoxWithinItsRange) {
    auto spin = UpDownBoxComponent::create(L"copies", GeometryRecord{10, 10, 50, 14, 0}, window(),
                                           counter, ids, &metaData);
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(spin->buddy(), nullptr);
    screen.root = spin;
    spin->show();
    // The first argument comes back as the upper bound and the second as the lower one.
    spin->setRange(10, 0, 0);
    // Starting at -1, which is neither bound, makes an unanswered message fail the checks.
    int low = -1, high = -1;
    SendMessageW(spin->getHandle(), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
    EXPECT_EQ(GetWindowTextLengthW(spin->getHandle()), 0);

    spin->setPos(4);
    EXPECT_EQ(spin->buddy()->getText(), L"4");
    RECT r{};
    GetClientRect(spin->getHandle(), &r);
    // The top half of the arrows steps up and the bottom half steps down. From 4, one click up
    // gives 5 and two clicks down give 3.
    const POINT up{r.right / 2, 1}, down{r.right / 2, r.bottom - 2};
    pt::click(spin->getHandle(), up);
    EXPECT_EQ(spin->getIntValue(), 5);
    EXPECT_EQ(counter->runs, 1);
    pt::click(spin->getHandle(), down);
    pt::click(spin->getHandle(), down);
    EXPECT_EQ(spin->getIntValue(), 3);

    // Past the end the value box keeps the bound, and the coordinator still hears of it.
    spin->setPos(10);
    // The count is taken after setPos, so the difference of one comes from the click alone.
    const int before = counter->runs;
    pt::click(spin->getHandle(), up);
    EXPECT_EQ(spin->buddy()->getText(), L"10");
    EXPECT_EQ(counter->runs, before + 1);

    // The pair moves and hides together.
    spin->setHidden();
    EXPECT_FALSE(IsWindowVisible(spin->buddy()->getHandle()));
    // The value box has no name of its own here: its window answers with the name of the up-down
    // box.
    EXPECT_EQ(spin->findNameByWindow(spin->buddy()->getHandle()), L"copies");
}

}  // namespace
