/*
 * Drives the edit-box controls through their windows: the plain box, the page-range box, the
 * confirmation pair and the value box. Text arrives by simulated typing, by paste or by setText,
 * and the tests compare the window text, the caret, the beeps, the validity and the coordinator's
 * run count. Typing goes to the focused window, so most tests rely on the fixture's shown()
 * leaving the focus on the new control. Beeps add up over a test and are therefore compared with a
 * count taken just before the input.
 */
#include "driver/ui/mono/gui/dll/controls/EditBoxComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/ConfirmationEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/RangeEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ValueEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/CountingCoordinator.h"
#include "platform/testing/Machine.h"

using guitest::CountingCoordinator;
namespace pt = platform::testing;

namespace {

const GeometryRecord kBox{10, 10, 120, 14, 0};
const GeometryRecord kSecondBox{10, 30, 120, 14, 0};

class EditBoxes : public guitest::ControlMachine {
  protected:
    std::shared_ptr<EditBoxComponent> editBox(const std::wstring& classes, uint32_t maxLength) {
        auto box = shown(
            EditBoxComponent::create(L"entry", kBox, window(), counter, ids, &metaData, false));
        // Limits and classes are set while the box is still empty, so they apply from the first
        // character on.
        box->setLengthLimits(0, maxLength);
        box->setCharacterClass(classes);
        return box;
    }
    std::shared_ptr<ValueEditBoxComponent> valueBox(int32_t decimals, int32_t min, int32_t max) {
        auto box =
            shown(ValueEditBoxComponent::create(L"value", kBox, window(), counter, ids, &metaData));
        // The range is given as whole numbers counted in the last decimal place: with 2 decimals a
        // maximum of 1000 means 10.00.
        box->setRange(min, max, decimals);
        return box;
    }
    static std::wstring textOf(HWND window) {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
    static void paste(HWND window, const std::wstring& text) {
        // EM_REPLACESEL brings the whole text in one message, while typing brings it character by
        // character. The filter has to handle both ways.
        SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    size_t beepsSince(size_t before) const { return pt::recordedBeeps().size() - before; }

    std::shared_ptr<CountingCoordinator> counter = CountingCoordinator::create();
};

TEST_F(EditBoxes, TypedAndPastedTextIsFilteredByClassListsAndLength) {
    // Each refused character gives one beep: "-102" without zeros becomes "-12" with one. The
    // maximum counts bytes in the ANSI code page, so under 932 five kana fill 10 and a sixth is
    // refused. In the last case "ZZ" takes 2 of 8 bytes. The two "A"s are dropped with two beeps,
    // the four kana left need 8 bytes where 6 are free, and the last is cut with a third beep.
    const struct {
        const char* label;
        const wchar_t* codePage;
        const wchar_t* classes;
        uint32_t maxLength;
        const wchar_t* before;  // typed first, the caret then put at its start
        const wchar_t* typed;
        bool pasted;
        const wchar_t* text;
        size_t beeps;
        int32_t caret;
    } cases[] = {
        {"numeric", L"1252", L"numeric", 10, L"", L"12a3", false, L"123", 1, 3},
        {"extra minus, no zero", L"1252", L"numeric;0x2D,^0x30", 10, L"", L"-102", false, L"-12", 1,
         3},
        {"printable ascii", L"1252", L"printableascii", 10, L"", L"a\tb\xE9", true, L"ab", 2, 2},
        {"valid pjl", L"1252", L"validpjl", 20, L"", L"\xE9\t\"x\r\ny", true, L"\xE9\txy", 3, 4},
        {"no class", L"1252", L"", 10, L"", L"a\x01 b", true, L"a\x01 b", 0, 4},
        {"five double-byte characters fit", L"932", L"", 10, L"", L"\x3042\x3044\x3046\x3048\x304A",
         false, L"\x3042\x3044\x3046\x3048\x304A", 0, 5},
        {"a sixth does not", L"932", L"", 10, L"", L"\x3042\x3044\x3046\x3048\x304A\x304B", false,
         L"\x3042\x3044\x3046\x3048\x304A", 1, 5},
        {"refused characters first, then the pasted tail", L"932", L";^0x41", 8, L"ZZ",
         L"\x3042"
         L"A\x3044"
         L"A\x3046\x3048",
         true, L"\x3042\x3044\x3046ZZ", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The code page is set before the box exists, so the box measures all its text by it.
        platform::setMachineSetting(L"AnsiCodePage", c.codePage);
        auto box = editBox(c.classes, c.maxLength);
        pt::typeText(c.before);
        // With the caret at the start, the new text goes in front of what was typed first, and the
        // expected caret equals the number of characters accepted.
        box->setCaret(0);
        const size_t beeps = pt::recordedBeeps().size();
        if (c.pasted)
            paste(box->getHandle(), c.typed);
        else
            pt::typeText(c.typed);
        EXPECT_EQ(textOf(box->getHandle()), c.text);
        // The component's own caption has to follow the window when the user edits, not only when
        // the program sets the text.
        EXPECT_EQ(box->caption(), c.text);
        EXPECT_EQ(beepsSince(beeps), c.beeps);
        EXPECT_EQ(box->getCaret(), c.caret);
        // Gives up the screen's hold on this box, so that the next case starts with a control of
        // its own.
        screen.root.reset();
    }
}

TEST_F(EditBoxes, OnlyTheUsersChangesReachTheCoordinator) {
    auto box = editBox(L"alphanumeric", 10);
    box->setText(L"abc");
    box->setText(L"abc");
    EXPECT_EQ(counter->runs, 0);
    EXPECT_EQ(textOf(box->getHandle()), L"abc");
    // Three keys give three runs, while the two setText calls above gave none.
    pt::typeText(L"d!e");
    // The caret stayed where setText found it. The refused "!" is a change too.
    EXPECT_EQ(textOf(box->getHandle()), L"deabc");
    EXPECT_EQ(counter->runs, 3);
}

TEST_F(EditBoxes, InvalidInputFollowsLengthsRejectedValuesAndTheEmptyRule) {
    auto box = editBox(L"", 5);
    box->setLengthLimits(2, 5);
    EXPECT_EQ(box->hasInvalidInput(), 1);  // empty counts while checked
    // With this off an empty box passes although the minimum is 2. Text that is present is still
    // measured, so "a" fails below.
    box->setCheckEmpty(false);
    EXPECT_EQ(box->hasInvalidInput(), 0);
    box->setText(L"a");
    EXPECT_EQ(box->hasInvalidInput(), 1);
    box->setText(L"abc");
    EXPECT_EQ(box->hasInvalidInput(), 0);
    // "abc" fits the lengths 2 to 5, so the list of rejected values alone makes it invalid.
    box->setRejectedValues({L"abc"});
    EXPECT_EQ(box->hasInvalidInput(), 1);
    box->setRejectedValues({});
    box->setText(L"a");
    box->setDisabled(false);
    EXPECT_EQ(box->hasInvalidInput(), 0);  // a disabled box's length does not count
}

TEST_F(EditBoxes, APageRangeIsTidiedWhenTheFocusLeaves) {
    auto box = shown(
        RangeEditBoxComponent::create(L"pages", kBox, window(), counter, ids, &metaData, 1, 10));
    box->setLengthLimits(0, 30);
    // The page limits are 1 to 10. On leaving, "10-3" is put in order as "3-10" and the 5
    // disappears because that range already contains it.
    pt::typeText(L"10-3, 5");
    // Typing has run the coordinator too, so the count is kept here to show that the tidying adds
    // exactly one run.
    const int typed = counter->runs;
    SetFocus(window());
    EXPECT_EQ(textOf(box->getHandle()), L"3-10");
    EXPECT_EQ(counter->runs, typed + 1);
    // With tidying off the 12 stays in the text, although it lies beyond the highest page, 10.
    box->setNormalizeOnLeave(false);
    pt::click(box->getHandle());
    pt::typeText(L",12");
    SetFocus(window());
    EXPECT_EQ(textOf(box->getHandle()), L"3-10,12");
}

TEST_F(EditBoxes, AConfirmationPairMustMatch) {
    auto pair = shown(ConfirmationEditBoxComponent::create(L"password", kBox, kSecondBox, window(),
                                                           counter, ids, &metaData, true));
    ASSERT_NE(pair->confirmation(), nullptr);
    EXPECT_EQ(pair->confirmation()->getName(), L"password_confirmation");
    EXPECT_NE(pair->confirmation()->getId(), pair->getId());
    pair->setLengthLimits(4, 8);
    pair->setText(L"secret1");
    pair->confirmation()->setText(L"secret2");
    // On a pair this call does more than ask: differing texts return 2 and empty the second box,
    // so the confirmation has to be entered again. A length fault returns 1, as the two equal but
    // short "abc" show below.
    EXPECT_EQ(pair->hasInvalidInput(), 2);
    EXPECT_EQ(pair->confirmation()->getText(), L"");
    pair->confirmation()->setText(L"secret1");
    EXPECT_EQ(pair->hasInvalidInput(), 0);
    pair->setText(L"abc");
    pair->confirmation()->setText(L"abc");
    EXPECT_EQ(pair->hasInvalidInput(), 1);
    EXPECT_EQ(SendMessageW(pair->getHandle(), EM_GETPASSWORDCHAR, 0, 0), L'*');
    // Typing in the second box reports to the shared coordinator.
    SetFocus(pair->confirmation()->getHandle());
    // The setText calls do not count as the user's changes, so one typed letter must add exactly
    // one run.
    const int before = counter->runs;
    pt::typeText(L"d");
    EXPECT_EQ(counter->runs, before + 1);
    // The focus goes to the box that still needs input.
    pair->setFocus();
    EXPECT_EQ(GetFocus(), pair->getHandle());
    // The first box held three characters and was below the minimum of 4. With four it no longer
    // holds the focus back, and setFocus() goes on to the second box.
    pair->setText(L"abcd");
    pair->setFocus();
    EXPECT_EQ(GetFocus(), pair->confirmation()->getHandle());
}

TEST_F(EditBoxes, AValueBoxCommitsCompleteNumbersInRange) {
    // "1.2" with two decimals reads as 120 but is not complete, so it is not committed. "5" in 10
    // to 50 could still become 50, so the text stays and the value reads as the limit 10; once the
    // focus leaves, the 10 is written. "150" in 0 to 100 is already too large and becomes 100 at
    // once.
    const struct {
        int32_t decimals, min, max;
        const wchar_t* typed;
        const wchar_t* text;
        // Committed means both that the input is valid and that the coordinator has run.
        // Uncommitted input must not run it at all.
        bool committed;
        // The value counts in the last decimal place: "12.34" is 1234, and "-.5" with one decimal
        // is -5.
        int32_t value;
        size_t beeps;
        bool leave;  // the focus leaves afterwards
    } cases[] = {
        {2, 0, 1000, L"1.2", L"1.2", false, 120, 0, false},
        {2, 0, 1000, L"1.25", L"1.25", true, 125, 0, false},
        {2, 0, 100000, L"12.345", L"12.34", true, 1234, 1, false},
        {2, 0, 1000, L"12.34", L"10.00", true, 1000, 0, false},
        {1, -100, 100, L"-.5", L"-0.5", true, -5, 0, false},
        {0, 10, 50, L"5", L"5", false, 10, 0, false},
        {0, 10, 50, L"5", L"10", true, 10, 0, true},
        {0, 0, 100, L"007", L"7", true, 7, 2, false},
        {0, 0, 100, L"150", L"100", true, 100, 0, false},
        {0, -50, -10, L"-5", L"-5", false, -10, 0, false},
        {0, -50, -10, L"-60", L"-50", true, -50, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decimals << " " << c.min << " " << c.max << " "
                                        << std::string(c.typed, c.typed + wcslen(c.typed)));
        auto box = valueBox(c.decimals, c.min, c.max);
        // Clears whatever the set-up of the box may have counted, so that only the typing is
        // measured.
        counter->runs = 0;
        const size_t beeps = pt::recordedBeeps().size();
        pt::typeText(c.typed);
        if (c.leave)
            SetFocus(window());
        EXPECT_EQ(textOf(box->getHandle()), c.text);
        EXPECT_EQ(box->hasInvalidInput() == 0, c.committed);
        EXPECT_EQ(box->getIntValue(), c.value);
        EXPECT_EQ(beepsSince(beeps), c.beeps);
        EXPECT_EQ(counter->runs > 0, c.committed);
        screen.root.reset();
    }
}

TEST_F(EditBoxes, AValueBoxSetsItsLengthLimitsFromItsRange) {
    // The shortest number in 0 to 100 has one digit and the longest has three.
    auto box = valueBox(0, 0, 100);
    EXPECT_EQ(box->minLength(), 1u);
    EXPECT_EQ(box->maxLength(), 3u);
    // These limits mean -1.00 to 10.00. The shortest text in between is one like "0.00" with 4
    // characters, and both ends need 5.
    box->setRange(-100, 1000, 2);  // "-1.00" and "10.00"
    EXPECT_EQ(box->minLength(), 4u);
    EXPECT_EQ(box->maxLength(), 5u);
    // The window's own text limit has to change together with the component's.
    EXPECT_EQ(SendMessageW(box->getHandle(), EM_GETLIMITTEXT, 0, 0), 5);
    // Limits given the wrong way round act as 10 to 50, so 70 is brought down to 50 and 3 is
    // raised to 10.
    box->setRange(50, 10, 0);  // taken in order
    box->setIntValue(70);
    EXPECT_EQ(box->getText(), L"50");
    box->setIntValue(3);
    EXPECT_EQ(box->getText(), L"10");
}

TEST_F(EditBoxes, AQuietValueBoxStillCommitsButRunsNoCoordinator) {
    auto box = valueBox(0, 0, 100);
    box->setQuiet(true);
    pt::typeText(L"42");
    // Quiet suppresses only the report: "42" still counts as complete and in range.
    EXPECT_EQ(box->hasInvalidInput(), 0);
    EXPECT_EQ(counter->runs, 0);
}

}  // namespace
