/*
 * Tests the coordinator behind the button that registers the current settings as a new set. The
 * name and comment are read from the temp document; execute() makes the set, selects it, stores it
 * and clears both entries. The button is enabled while the settings match no set, and its state is
 * refreshed through the observers of the screen settings.
 */
#include "driver/ui/mono/gui/dll/shortcut/ShortcutRegister.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/controls/PushButtonComponent.h"
#include "driver/ui/mono/gui/dll/tests/ShortcutMachine.h"

namespace {

using Ids = std::vector<std::wstring>;

// Works with two settings objects: the model follows "settings", while the coordinator is created
// on "screenSettings". A test that expects the button to follow a change therefore changes the
// first and then notifies through the second.
class ShortcutRegisters : public guitest::ShortcutMachine {
  protected:
    void SetUp() override {
        ShortcutMachine::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(open(), nullptr);
        coordinator = ShortcutRegister::create(L"register", screenSettings, model);
        ASSERT_NE(coordinator, nullptr);
        button = PushButtonComponent::create(L"register", GeometryRecord{5, 5, 60, 14, 0}, window(),
                                             coordinator, ids, &wordingData, 0xFFFF);
        ASSERT_NE(button, nullptr);
        screen.root = button;
        button->show();
        coordinator->addControl(L"register", button);
        // A missing control must be accepted without harm, so each test runs with one added.
        coordinator->addControl(L"register", nullptr);
        // The first notification gives the button its starting state, before a test has changed
        // anything.
        screenSettings->notifyObservers();
    }
    void TearDown() override {
        coordinator.reset();
        ShortcutMachine::TearDown();
    }
    // Stands in for the entry boxes by writing to the two places in the temp document that
    // execute() reads.
    void typeNew(const std::wstring& setName, const std::wstring& comment) {
        JsonPath::setString(storage->getTempDocument(), L".shortcut_new_name", {}, setName);
        JsonPath::setString(storage->getTempDocument(), L".shortcut_new_comment", {}, comment);
    }
    bool buttonEnabled() { return IsWindowEnabled(button->getHandle()); }

    std::shared_ptr<guitest::SetSettings> screenSettings = std::make_shared<guitest::SetSettings>();
    std::shared_ptr<ShortcutRegister> coordinator;
    std::shared_ptr<PushButtonComponent> button;
};

TEST_F(ShortcutRegisters, TheButtonIsEnabledOnlyWhileTheSettingsMatchNoSet) {
    EXPECT_EQ(model->getCurrentName(), L"standard");
    EXPECT_FALSE(buttonEnabled());
    settings->change(L"copies", L"4");
    // Lets the coordinator look at the model again, which by now has gone from "standard" to
    // "untitled".
    screenSettings->notifyChanged();
    EXPECT_TRUE(buttonEnabled());
}

TEST_F(ShortcutRegisters, AnEmptyNameRegistersNothing) {
    settings->change(L"copies", L"4");
    typeNew(L"", L"kept");
    // Without a name the call has to end before it touches anything: no set is added, and the
    // comment typed so far is kept for another try.
    coordinator->execute();
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving"}));
    EXPECT_EQ(temp(L".shortcut_new_comment"), L"kept");
    EXPECT_EQ(model->getCurrentName(), L"untitled");
}

TEST_F(ShortcutRegisters, RegisteringMakesTheSetCurrentAndStoresIt) {
    settings->change(L"copies", L"4");
    screenSettings->notifyChanged();
    const int32_t page = model->subscribe();
    typeNew(L"Four", L"four copies");
    coordinator->execute();
    const std::wstring id = model->getCurrentName();
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving", id}));
    EXPECT_EQ(name(id), L"Four");
    EXPECT_EQ(model->getSettingValue(id, L"copies"), L"4");
    // The test has not called store(), so the file shows that registering stores by itself.
    EXPECT_TRUE(userFile(id));
    EXPECT_EQ(temp(L".shortcut_new_name"), L"");
    EXPECT_EQ(temp(L".shortcut_new_comment"), L"");
    EXPECT_EQ(temp(L".shortcut_current_name"), L"Four");
    // The button goes off without a further notification from the test, since the settings now
    // match the new set.
    EXPECT_FALSE(buttonEnabled());
    // Masked because registering may raise other flags besides the list change.
    EXPECT_EQ(model->takeChanges(page) & ShortcutModel::ListChanged, ShortcutModel::ListChanged);

    ASSERT_NE(reopen(), nullptr);
    EXPECT_EQ(model->getNames(true), (Ids{L"standard", L"papersaving", id}));
}

TEST_F(ShortcutRegisters, ASetOfDefaultsStoresNoValues) {
    typeNew(L"Plain", L"");
    coordinator->execute();
    const std::wstring id = model->getCurrentName();
    ASSERT_EQ(name(id), L"Plain");
    EXPECT_FALSE(set(id).isMember("settings"));
    // Moves layout away from its default first, so that going back to 1pagepersheet shows that a
    // set without values still resets the features.
    settings->change(L"layout", L"4pagespersheet");
    model->setCurrent(id);
    EXPECT_EQ(settings->getValue(L"layout").value, L"1pagepersheet");
}

}  // namespace
