/*
 * The tests cover single check boxes and named groups of radio buttons, both driven through
 * accessors that turn a string value into check states and back. A check box knows the values "on"
 * and "off", while a group's value is the name of its checked option. Clicks and selectNext run
 * the coordinator, which reads the new value through the accessor it was given, whereas setting a
 * value from code doesn't. A group also records a state for each option, and these records decide
 * what is visible and usable once the group itself is enabled. The buttons must be shown before
 * their windows can be checked.
 */
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/RadioButtonAccessor.h"
#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ListMachine.h"

namespace {

// Counts the check messages a button window receives on their way to its own procedure.
struct CheckCounter {
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == BM_SETCHECK)
            ++sent;
        // Each message is passed on, so the button behaves as before and the counting is a side
        // effect.
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    // The counter and the old procedure are static, so only one window can be watched at a time.
    // Attaching again starts the count from zero.
    static void attach(HWND window) {
        sent = 0;
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&proc)));
    }
    static inline WNDPROC original = nullptr;
    static inline int sent = 0;
};

std::wstring windowText(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

bool checked(const std::shared_ptr<TwoStateButtonComponent>& button) {
    // A button without a window gives false, since the message then has no one to answer it.
    return SendMessageW(button->getHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class CheckBoxes : public guitest::ListMachine {
  protected:
    std::shared_ptr<TwoStateButtonComponent> box(const wchar_t* name, int32_t style = 0) {
        return TwoStateButtonComponent::create(name, GeometryRecord{10, 10, 80, 14, style},
                                               window(), reader, ids, &wordingData);
    }
};

// The low four bits of the window style hold the button type. Style 0 gives a check box, which
// starts a group unasked. Styles 9 and 1 both give a radio button, which starts a group only when
// the word has the WS_GROUP bit: 0x20009 is 0x20000 for the group plus 9 for the type. A tab stop
// is set in every row.
TEST_F(CheckBoxes, TheStyleWordChoosesCheckBoxOrRadioButton) {
    const struct {
        int32_t style;
        LONG_PTR type;
        bool group;
    } cases[] = {
        {0, BS_AUTOCHECKBOX, true},
        {9, BS_AUTORADIOBUTTON, false},
        {0x20009, BS_AUTORADIOBUTTON, true},
        {0x1, BS_AUTORADIOBUTTON, false},
    };
    for (const auto& c : cases) {
        auto button = box(L"staple", c.style);
        button->show();
        const LONG_PTR style = GetWindowLongPtrW(button->getHandle(), GWL_STYLE);
        EXPECT_EQ(style & 0xF, c.type) << c.style;
        EXPECT_EQ((style & WS_GROUP) != 0, c.group) << c.style;
        EXPECT_TRUE(style & WS_TABSTOP) << c.style;
    }
}

TEST_F(CheckBoxes, TheCaptionIsTheLabelWordingElseTheName) {
    // For a single button the wording key is its bare name. An option in a group has the group's
    // name in front.
    wordingData.wordings.texts[L"staple"] = L"Staple";
    auto worded = box(L"staple");
    auto plain = box(L"punch");
    worded->show();
    plain->show();
    EXPECT_EQ(windowText(worded->getHandle()), L"Staple");
    EXPECT_EQ(windowText(plain->getHandle()), L"punch");
}

TEST_F(CheckBoxes, OnlyExactOnAndOffChangeTheBox) {
    auto button = box(L"staple");
    button->show();
    TwoStateButtonAccessor accessor(button);
    // The match is exact in case and length, so none of these checks the box, not even "1" or
    // "ON".
    for (const wchar_t* ignored : {L"ON", L"", L"Off", L"1"}) {
        accessor.setValue(ignored);
        EXPECT_FALSE(checked(button)) << ignored;
    }
    accessor.setValue(L"on");
    EXPECT_TRUE(checked(button));
    EXPECT_EQ(accessor.getValue(), L"on");

    // Already checked: no message and no repaint.
    CheckCounter::attach(button->getHandle());
    screen.keepRepaintLists = true;
    // The repaint empties the queue, so whatever is found in it afterwards was put there by
    // setValue. The lists have to be kept from before this point.
    screen.repaint(window());
    accessor.setValue(L"on");
    EXPECT_EQ(CheckCounter::sent, 0);
    EXPECT_TRUE(screen.queuedWithErase().empty());
    accessor.setValue(L"off");
    // A real change costs one check message and queues a repaint with erase, in contrast to the
    // repeated "on" above.
    EXPECT_EQ(CheckCounter::sent, 1);
    EXPECT_FALSE(screen.queuedWithErase().empty());
    EXPECT_EQ(accessor.getValue(), L"off");
    screen.keepRepaintLists = false;
}

TEST_F(CheckBoxes, WithoutComponentOrWindowTheValueIsOff) {
    EXPECT_EQ(TwoStateButtonAccessor(nullptr).getValue(), L"off");
    // These two calls pass if they simply return: an accessor without a component ignores them.
    TwoStateButtonAccessor(nullptr).setValue(L"on");
    TwoStateButtonAccessor(nullptr).selectNext();
    auto unshown = box(L"staple");
    TwoStateButtonAccessor accessor(unshown);
    // The box has no window yet, so there is nothing to check and the value still reads "off".
    accessor.setValue(L"on");
    EXPECT_EQ(accessor.getValue(), L"off");
}

TEST_F(CheckBoxes, AClickFlipsTheBoxBeforeTheCoordinatorReadsIt) {
    auto button = box(L"staple");
    reader->accessor = std::make_shared<TwoStateButtonAccessor>(button);
    screen.root = button;
    button->show();
    platform::testing::click(button->getHandle());
    platform::testing::click(button->getHandle());
    // An automatic check box changes its own mark before it tells its parent, so the first run
    // reads "on" and the second "off".
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"on", L"off"}));
}

TEST_F(CheckBoxes, ToggleActsOnlyOnAnEnabledBoxWithCoordinator) {
    auto button = box(L"staple");
    auto other = box(L"punch");
    reader->accessor = std::make_shared<TwoStateButtonAccessor>(button);
    button->show();
    other->show();
    // The focus starts on the other box, so the later check proves that the toggle moved it.
    SetFocus(other->getHandle());

    button->setDisabled(false);
    // On a disabled box selectNext leaves the mark alone and doesn't run the coordinator.
    reader->accessor->selectNext();
    EXPECT_FALSE(checked(button));
    EXPECT_EQ(reader->runs, 0);

    button->setEnabled();
    reader->accessor->selectNext();
    EXPECT_TRUE(checked(button));
    EXPECT_EQ(GetFocus(), button->getHandle());
    reader->accessor->selectNext();
    // Each toggle ran the coordinator once, after the flip, just as a click does.
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"on", L"off"}));

    // This box gets an empty coordinator pointer. Toggling it must do nothing at all, not even
    // change the mark.
    auto alone = TwoStateButtonComponent::create(L"alone", GeometryRecord{10, 30, 80, 14}, window(),
                                                 {}, ids, &wordingData);
    alone->show();
    alone->toggle();
    EXPECT_FALSE(checked(alone));
}

class RadioGroups : public guitest::ListMachine {
  protected:
    // Buttons in a column, in the order named.
    std::shared_ptr<RadioButtonContainer> group(const std::vector<std::wstring>& names) {
        // The buttons are added before the group is shown, and the group becomes the screen's root
        // in between.
        auto made = RadioButtonContainer::create(L"orientation", GeometryRecord{5, 5, 100, 60},
                                                 window(), reader, ids, &wordingData);
        int32_t y = 5;
        for (const std::wstring& name : names) {
            made->addButton(name, GeometryRecord{5, y, 90, 14});
            // A step of 16 leaves 2 units between buttons 14 high. Three buttons start at 5, 21
            // and 37 and end at 51, inside the group's lower edge at 65.
            y += 16;
        }
        screen.root = made;
        made->show();
        return made;
    }
    // The index is the position in which the button was added. Repeated names keep separate
    // entries.
    static HWND handle(const std::shared_ptr<RadioButtonContainer>& group, size_t index) {
        return group->buttons()[index].button->getHandle();
    }
    // Windows counts a child as visible only if its parents are visible too, so this needs the
    // dialog window to be shown.
    static bool visible(const std::shared_ptr<RadioButtonContainer>& group, size_t index) {
        return IsWindowVisible(handle(group, index)) != FALSE;
    }
    static bool enabled(const std::shared_ptr<RadioButtonContainer>& group, size_t index) {
        return IsWindowEnabled(handle(group, index)) != FALSE;
    }
};

TEST_F(RadioGroups, ButtonsAreCaptionedByTheGroupsOptionWordings) {
    // The key is the group's name, an underscore and the option's name. Without an entry the
    // caption is the option's bare name.
    wordingData.wordings.texts[L"orientation_landscape"] = L"Landscape";
    auto radios = group({L"portrait", L"landscape"});
    EXPECT_EQ(windowText(handle(radios, 0)), L"portrait");
    EXPECT_EQ(windowText(handle(radios, 1)), L"Landscape");
    // Only the first button starts a group, so the dialog keys treat the whole column as one set
    // of radio buttons.
    EXPECT_TRUE(GetWindowLongPtrW(handle(radios, 0), GWL_STYLE) & WS_GROUP);
    EXPECT_FALSE(GetWindowLongPtrW(handle(radios, 1), GWL_STYLE) & WS_GROUP);
    // The lookup gives the combined name of group and option, not the caption, and a null window
    // gives an empty string.
    EXPECT_EQ(radios->findNameByWindow(handle(radios, 1)), L"orientation_landscape");
    EXPECT_EQ(radios->findNameByWindow(nullptr), L"");
    // The group has no control id of its own.
    EXPECT_EQ(radios->getId(), GuiComponent::kNoId);
}

TEST_F(RadioGroups, SelectChecksByNameAndAnUnknownValueChecksNone) {
    // The name "portrait" appears twice on purpose: selecting it must check both buttons, although
    // radio buttons normally allow one.
    auto radios = group({L"portrait", L"landscape", L"portrait"});
    RadioButtonAccessor accessor(radios);
    accessor.setValue(L"portrait");
    EXPECT_TRUE(checked(radios->buttons()[0].button));
    EXPECT_FALSE(checked(radios->buttons()[1].button));
    EXPECT_TRUE(checked(radios->buttons()[2].button));
    EXPECT_EQ(accessor.getValue(), L"portrait");
    accessor.setValue(L"landscape");
    EXPECT_EQ(accessor.getValue(), L"landscape");
    // The trailing space makes this an unknown value. That unchecks every button instead of
    // keeping the last choice, and the group's value becomes empty.
    accessor.setValue(L"landscape ");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(checked(radios->buttons()[i].button)) << i;
    EXPECT_EQ(accessor.getValue(), L"");
    EXPECT_EQ(RadioButtonAccessor(nullptr).getValue(), L"");
}

TEST_F(RadioGroups, OptionsOfOneNameChangeTogether) {
    auto radios = group({L"portrait", L"landscape", L"portrait"});
    RadioButtonAccessor accessor(radios);
    // The group has to be enabled first, because option changes made while it is disabled aren't
    // recorded.
    radios->setEnabled();
    // Adding an item creates no button here. It changes the existing buttons of that name: false
    // enables them, true shows them greyed, and the text passed in the second call doesn't become
    // the caption.
    accessor.addItem(L"portrait", false);
    accessor.addItemByValue(L"landscape", L"ignored", true);
    EXPECT_TRUE(enabled(radios, 0) && enabled(radios, 2));
    EXPECT_TRUE(visible(radios, 1));
    EXPECT_FALSE(enabled(radios, 1));
    // One call reaches both buttons of the name, and setOptionText below does the same with the
    // caption.
    radios->disableOption(L"portrait");
    EXPECT_FALSE(enabled(radios, 0) || enabled(radios, 2));
    radios->setOptionText(L"portrait", L"Upright");
    EXPECT_EQ(windowText(handle(radios, 0)), L"Upright");
    EXPECT_EQ(windowText(handle(radios, 2)), L"Upright");
    EXPECT_EQ(windowText(handle(radios, 1)), L"landscape");
}

TEST_F(RadioGroups, RecordedStatesComeBackWhenTheGroupIsEnabled) {
    auto radios = group({L"portrait", L"landscape", L"seascape"});
    radios->setEnabled();
    // Never offered: recorded hidden.
    EXPECT_FALSE(visible(radios, 0) || visible(radios, 1) || visible(radios, 2));
    // This leaves three different records: portrait enabled, landscape disabled and seascape still
    // hidden.
    radios->enableOption(L"portrait");
    radios->disableOption(L"landscape");

    // A disabled group shows every button greyed, the hidden one too.
    radios->setDisabled(true);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(visible(radios, i)) << i;
        EXPECT_FALSE(enabled(radios, i)) << i;
    }
    // Enabling an option of a disabled group records nothing.
    radios->enableOption(L"seascape");
    radios->enableOption(L"landscape");
    radios->setEnabled();
    EXPECT_TRUE(visible(radios, 0) && enabled(radios, 0));
    EXPECT_TRUE(visible(radios, 1));
    EXPECT_FALSE(enabled(radios, 1));
    EXPECT_FALSE(visible(radios, 2));

    radios->setHidden();
    EXPECT_FALSE(visible(radios, 0));
    // Hiding the group takes the windows away but leaves the option's record as it was, so
    // enabling the group later can restore it.
    EXPECT_EQ(radios->buttons()[0].state, GuiComponent::Enabled);
}

TEST_F(RadioGroups, SelectNextMovesAlongTheEnabledOptionsAndWraps) {
    auto radios = group({L"portrait", L"landscape", L"seascape"});
    reader->accessor = std::make_shared<RadioButtonAccessor>(radios);
    radios->setEnabled();
    for (const wchar_t* name : {L"portrait", L"landscape", L"seascape"})
        radios->enableOption(name);
    // With the middle option disabled, a step from portrait has to skip to seascape.
    radios->disableOption(L"landscape");

    // None checked: the first enabled one; toggle and group each run the coordinator.
    reader->accessor->selectNext();
    EXPECT_EQ(reader->accessor->getValue(), L"portrait");
    // One move counts as two runs, so three moves give the 6 expected below.
    EXPECT_EQ(reader->runs, 2);
    reader->accessor->selectNext();
    EXPECT_EQ(reader->accessor->getValue(), L"seascape");
    EXPECT_EQ(GetFocus(), handle(radios, 2));
    // After the last enabled option the search starts again at the top, which gives portrait.
    reader->accessor->selectNext();
    EXPECT_EQ(reader->accessor->getValue(), L"portrait");
    EXPECT_EQ(reader->runs, 6);

    radios->disableOption(L"portrait");
    radios->disableOption(L"seascape");
    // With no enabled option there is nowhere to go. The mark stays on portrait though that option
    // is now disabled, and the count stays at 6.
    reader->accessor->selectNext();
    EXPECT_EQ(reader->accessor->getValue(), L"portrait");
    EXPECT_EQ(reader->runs, 6);
}

TEST_F(RadioGroups, ASingleEnabledOptionStaysChecked) {
    auto radios = group({L"portrait", L"landscape"});
    radios->setEnabled();
    radios->enableOption(L"landscape");
    radios->disableOption(L"portrait");
    radios->select(L"landscape");
    // The search wraps round to landscape itself. The step must not end with the only choice
    // unchecked.
    radios->selectNext();
    EXPECT_EQ(radios->getSelected(), L"landscape");
}

TEST_F(RadioGroups, AClickChecksOneButtonAndUnchecksTheOthers) {
    auto radios = group({L"portrait", L"landscape"});
    reader->accessor = std::make_shared<RadioButtonAccessor>(radios);
    radios->setEnabled();
    radios->enableOption(L"portrait");
    radios->enableOption(L"landscape");
    radios->select(L"portrait");
    platform::testing::click(handle(radios, 1));
    // Only the click is recorded. The earlier select call set the mark without running the
    // coordinator.
    EXPECT_EQ(reader->values, (std::vector<std::wstring>{L"landscape"}));
    EXPECT_FALSE(checked(radios->buttons()[0].button));

    // A disabled group's buttons take no clicks.
    radios->setDisabled(false);
    platform::testing::click(handle(radios, 0));
    // The count is still 1 from the first click, although portrait had been an enabled option
    // before the group was disabled.
    EXPECT_EQ(reader->runs, 1);
}

}  // namespace
