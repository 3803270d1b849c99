/*
 * Exercises EditBoxAccessor over a plain edit box, over a confirmation pair and over no box at
 * all. The fixture builds and shows a control, the test changes it through the accessor or by
 * simulated typing, and the result is read back from the control or the accessor. The controls of
 * one test share a CountingCoordinator, whose run count tells whether a change was reported as the
 * user's own.
 */
#include "driver/ui/mono/gui/dll/controls/EditBoxAccessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/controls/ConfirmationEditBoxComponent.h"
#include "driver/ui/mono/gui/dll/tests/ControlMachine.h"
#include "driver/ui/mono/gui/dll/tests/CountingCoordinator.h"
#include "platform/testing/WindowScript.h"

using guitest::CountingCoordinator;
namespace pt = platform::testing;

namespace {

const GeometryRecord kBox{10, 10, 120, 14, 0};
const GeometryRecord kSecondBox{10, 30, 120, 14, 0};

class EditBoxAccessors : public guitest::ControlMachine {
  protected:
    // Room for the texts the tests set; a box starts with a maximum of 0.
    std::shared_ptr<EditBoxComponent> editBox() {
        auto box = shown(
            EditBoxComponent::create(L"entry", kBox, window(), counter, ids, &metaData, false));
        box->setLengthLimits(0, 20);
        return box;
    }
    std::shared_ptr<ConfirmationEditBoxComponent> pair() {
        return shown(ConfirmationEditBoxComponent::create(L"pair", kBox, kSecondBox, window(),
                                                          counter, ids, &metaData, false));
    }

    std::shared_ptr<CountingCoordinator> counter = CountingCoordinator::create();
};

TEST_F(EditBoxAccessors, WithoutABoxEveryOperationIsHarmless) {
    EditBoxAccessor accessor(nullptr);
    accessor.setText(L"abc");
    accessor.setLengthLimits(1, 5);
    accessor.setCharacterClasses(L"numeric");
    accessor.setRequired(true);
    accessor.setRejectedWords({L"x"});
    EXPECT_EQ(accessor.getText(), L"");
}

TEST_F(EditBoxAccessors, TheTextReachesTheBoxWithoutRunningTheCoordinator) {
    auto box = editBox();
    EditBoxAccessor accessor(box);
    accessor.setText(L"abcd");
    box->setCaret(2);
    // The same text a second time must leave the caret at 2; writing it to the window again would
    // throw away the user's position.
    accessor.setText(L"abcd");
    EXPECT_EQ(box->getCaret(), 2);
    EXPECT_EQ(accessor.getText(), L"abcd");
    EXPECT_EQ(counter->runs, 0);
}

TEST_F(EditBoxAccessors, TheLengthLimitStopsTyping) {
    auto box = editBox();
    EditBoxAccessor accessor(box);
    accessor.setLengthLimits(0, 2048);
    // Two characters more than the new limit are typed, so the last two must be refused. The limit
    // also has to replace the 20 set by the fixture.
    pt::typeText(std::wstring(2050, L'a'));
    EXPECT_EQ(accessor.getText().size(), 2048u);
}

TEST_F(EditBoxAccessors, ClassesRequiredFlagAndRejectedWordsReachTheBox) {
    auto box = editBox();
    EditBoxAccessor accessor(box);
    // The list admits the digits and then takes out 0x30, the "0". Of "1a0b2" the letters fail the
    // class and the zero fails the exclusion, which leaves "12".
    accessor.setCharacterClasses(L"numeric;^0x30");
    pt::typeText(L"1a0b2");
    EXPECT_EQ(accessor.getText(), L"12");

    accessor.setText(L"");
    accessor.setLengthLimits(1, 10);
    // The text is empty and the minimum is 1, so the required flag alone decides between valid and
    // invalid here.
    accessor.setRequired(false);
    EXPECT_EQ(box->hasInvalidInput(), 0);
    accessor.setRequired(true);
    EXPECT_NE(box->hasInvalidInput(), 0);

    accessor.setText(L"12");
    // "12" fits the limits of 1 to 10, so only the rejected word can make the box invalid.
    accessor.setRejectedWords({L"12"});
    EXPECT_NE(box->hasInvalidInput(), 0);
}

TEST_F(EditBoxAccessors, OverAConfirmationPairTheTextAndWordsConcernTheFirstBoxOnly) {
    auto boxes = pair();
    const std::shared_ptr<EditBoxComponent>& second = boxes->confirmation();
    EditBoxAccessor accessor(boxes);
    // Lengths, character classes and the required flag go to both boxes of a pair, so they are
    // read back from the second one.
    accessor.setLengthLimits(2, 6);
    accessor.setCharacterClasses(L"numeric");
    accessor.setRequired(false);
    EXPECT_EQ(second->minLength(), 2u);
    EXPECT_EQ(second->maxLength(), 6u);
    EXPECT_EQ(second->hasInvalidInput(), 0);  // empty passes: not required

    // Typed text goes to the focused window, so the focus has to be moved to the second box first.
    SetFocus(second->getHandle());
    pt::typeText(L"1x2");
    EXPECT_EQ(second->getText(), L"12");

    accessor.setText(L"34");
    EXPECT_EQ(boxes->getText(), L"34");
    EXPECT_EQ(second->getText(), L"12");
    // Both boxes now hold "34". Without this the pair would be invalid for differing, and the
    // check of the rejected word below would prove nothing.
    second->setText(L"34");
    EXPECT_EQ(accessor.getText(), L"34");

    accessor.setRejectedWords({L"34"});
    EXPECT_NE(boxes->hasInvalidInput(), 0);
    EXPECT_EQ(second->hasInvalidInput(), 0);
}

TEST_F(EditBoxAccessors, TheBoxOutlivesTheAccessor) {
    std::weak_ptr<EditBoxComponent> watch;
    {
        auto accessor = std::make_shared<EditBoxAccessor>(editBox());
        // A weak pointer adds no owner, so a successful lock() after the block shows that the box
        // lives on without the accessor.
        watch = std::static_pointer_cast<EditBoxComponent>(screen.root);
        accessor->setText(L"kept");
    }
    auto box = watch.lock();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(), L"kept");
    box->setText(L"again");
    EXPECT_EQ(box->getText(), L"again");
}

}  // namespace
