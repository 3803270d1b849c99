/*
 * Checks how a pick-one coordinator keeps a list in step with a model item and how a choice in the
 * list reaches the model. The fixture joins a choice model, the coordinator, a recorder in place
 * of the list and a page whose screen counts the drawing-lock calls. Options and value go to the
 * recorder through onModelUpdate and onValueChanged. The way back starts in execute, which takes
 * the text selected in the recorder and offers it to the model. The tests then compare the
 * recorder's contents, the model's writes, the lock counter and the sheet's changed pages.
 */
#include "driver/ui/mono/gui/dll/coordinators/PickOneCoordinator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ChoiceModel.h"
#include "driver/ui/mono/gui/dll/tests/RecordingSheet.h"

using guitest::ChoiceModel;

namespace {

using Texts = std::vector<std::wstring>;

// The list a coordinator builds: how often it was refilled, what is in it, what is selected.
class ListRecorder : public ValueAccessor {
  public:
    void clearItems() override {
        ++refills;
        items.clear();
    }
    void addItem(const std::wstring& value, bool disabled) override {
        // A disabled entry gets a trailing dash, so one comparison of texts covers both order and
        // state.
        items.push_back(value + (disabled ? L"-" : L""));
    }
    // Storing the text triggers nothing; a test can therefore also set the selection directly to
    // play the user.
    void setValue(const std::wstring& value) override { selected = value; }
    std::wstring getValue() override { return selected; }

    int refills = 0;
    Texts items;
    std::wstring selected;
};

// The page's screen with its drawing-lock counter in view.
class LockingPage : public guitest::ScreenDouble {
  public:
    uint16_t lockCount() const { return updateLockCount; }
    void lockWindowUpdate(bool locking) override {
        // Locking and releasing both count, so one complete write adds 2. The call goes on to the
        // base, or lockCount would not move.
        ++lockCalls;
        Screen::lockWindowUpdate(locking);
    }
    int lockCalls = 0;
};

class PickOnes : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = std::make_unique<guitest::RecordingSheet>(&screen, 200, 120);
        coordinator = PickOneCoordinator::create(L"tray", model, sheet->page());
        // A fatal failure here keeps the test body from running with a null coordinator.
        ASSERT_NE(coordinator, nullptr);
        group = GuiContainer::create(L"tray", sheet->page());
        coordinator->setGui(group);
        coordinator->setAccessor(list);
    }
    // The sheet goes first, while the screen it points to still exists.
    void TearDown() override { sheet.reset(); }
    // What the model does when the page opens or is rebuilt.
    void modelPass() {
        coordinator->onModelUpdate();
        coordinator->onValueChanged();
    }
    void choose(const std::wstring& value) {
        list->selected = value;
        coordinator->execute();
    }

    std::shared_ptr<ChoiceModel> model =
        std::make_shared<ChoiceModel>(L"tray", Texts{L"tray1", L"tray2", L"tray3"});
    std::shared_ptr<ListRecorder> list = std::make_shared<ListRecorder>();
    std::shared_ptr<PickOneCoordinator> coordinator;
    std::shared_ptr<GuiContainer> group;
    LockingPage screen;
    std::unique_ptr<guitest::RecordingSheet> sheet;
};

TEST_F(PickOnes, TheOptionsAreOfferedInTheModelsOrderWithTheirState) {
    // Options count from 0, so these are tray2 and tray3. Disabled and locked look the same in the
    // list.
    model->option(1).disabled = 1;
    model->option(2).locked = 1;
    modelPass();
    EXPECT_EQ(list->items, (Texts{L"tray1", L"tray2-", L"tray3-"}));
    EXPECT_EQ(list->selected, L"tray1");
    EXPECT_EQ(coordinator->getTypeName(), L"PickOneCoordinator");
    EXPECT_EQ(coordinator->getAccessor(), list);
}

TEST_F(PickOnes, TheListIsRebuiltOnlyWhenOptionsOrTheLockChange) {
    modelPass();
    EXPECT_EQ(list->refills, 1);
    // Every model pass refills, also with the same options.
    modelPass();
    EXPECT_EQ(list->refills, 2);

    // A value change elsewhere that leaves the options alone only moves the selection.
    model->setCurrent(L"tray2");
    coordinator->onValueChanged();
    EXPECT_EQ(list->refills, 2);
    EXPECT_EQ(list->selected, L"tray2");

    // Each row builds on the state the rows before it left, so their order matters: unlocking the
    // item is a change only because the row above locked it.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"an option disabled", [&] { model->option(2).disabled = 1; }},
        {"an option locked", [&] { model->option(0).locked = 1; }},
        {"the item locked", [&] { model->item().locked = 1; }},
        {"the item unlocked", [&] { model->item().locked = 0; }},
        {"the item disabled", [&] { model->item().disabled = 1; }},
        {"an option less",
         [&] {
             model->setOptions({L"tray1", L"tray2"});
         }},
    };
    int refills = list->refills;
    for (const Change& change : changes) {
        change.apply();
        coordinator->onValueChanged();
        // The expected count rises by one per row, so a missing refill and a double one both fail.
        EXPECT_EQ(list->refills, ++refills) << change.what;
    }
    // tray1 was locked in the second row but has no dash here: setOptions brings fresh option
    // states. The item's own disabling does not mark its entries either.
    EXPECT_EQ(list->items, (Texts{L"tray1", L"tray2"}));
}

TEST_F(PickOnes, AChoiceIsWrittenUnderTheDrawingLockAndMarksThePage) {
    modelPass();
    choose(L"tray3");
    EXPECT_EQ(model->writes, Texts{L"tray=tray3"});
    // One call to lock and one to release.
    EXPECT_EQ(screen.lockCalls, 2);
    EXPECT_EQ(screen.lockCount(), 0);
    EXPECT_EQ(sheet->changed().size(), 1u);

    // The model's value again writes nothing.
    coordinator->onValueChanged();
    choose(L"tray3");
    EXPECT_EQ(model->writes.size(), 1u);
    EXPECT_EQ(sheet->changed().size(), 1u);
}

TEST_F(PickOnes, ARefusedChoicePutsThePreviousOneBack) {
    modelPass();
    model->answer = ChoiceModel::Refuse;
    choose(L"tray2");
    // The model records the attempt before it refuses, so a write is listed although tray1 stays
    // the value.
    EXPECT_EQ(model->writes, Texts{L"tray=tray2"});
    EXPECT_EQ(list->selected, L"tray1");
    EXPECT_EQ(screen.lockCount(), 0);
    EXPECT_TRUE(sheet->changed().empty());
}

TEST_F(PickOnes, AWriteThatFailsStillReleasesTheDrawingLock) {
    modelPass();
    model->answer = ChoiceModel::Throw;
    // The exception must end inside execute, or it would leave this call and fail the test.
    choose(L"tray2");
    EXPECT_EQ(model->writes.size(), 1u);
    EXPECT_EQ(screen.lockCalls, 2);
    EXPECT_EQ(screen.lockCount(), 0);
    EXPECT_TRUE(sheet->changed().empty());
    // The next write locks again rather than unlocking.
    model->answer = ChoiceModel::Take;
    choose(L"tray3");
    EXPECT_EQ(screen.lockCalls, 4);
    EXPECT_EQ(screen.lockCount(), 0);
}

TEST_F(PickOnes, WithoutAScreenBehindTheWindowTheWriteNeedsNoLock) {
    HWND bare = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    // This coordinator gets no container and sits on a plain window that belongs to no sheet; only
    // the accessor is needed for the write.
    auto loose = PickOneCoordinator::create(L"tray", model, bare);
    ASSERT_NE(loose, nullptr);
    auto recorder = std::make_shared<ListRecorder>();
    loose->setAccessor(recorder);
    loose->onModelUpdate();
    loose->onValueChanged();
    recorder->selected = L"tray2";
    loose->execute();
    EXPECT_EQ(model->writes, Texts{L"tray=tray2"});
    EXPECT_EQ(screen.lockCalls, 0);
    DestroyWindow(bare);
}

TEST_F(PickOnes, AnItemOfAnotherKindLeavesTheControlAlone) {
    // The kind changes after the coordinator was created, so it is the update that has to notice
    // it. Not even clearItems may be called.
    model->setKind(L"range");
    modelPass();
    EXPECT_EQ(list->refills, 0);
    EXPECT_TRUE(list->items.empty());
    EXPECT_EQ(list->selected, L"");
    EXPECT_TRUE(coordinator->optionEntries().empty());
}

}  // namespace
