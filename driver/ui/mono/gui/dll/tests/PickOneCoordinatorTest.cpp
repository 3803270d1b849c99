#include "driver/ui/mono/gui/dll/coordinators/PickOneCoordinator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"

namespace {

using Texts = std::vector<std::wstring>;

// One pick-one item "tray" with the options the test sets; writes are taken, refused or
// thrown as the test says.
class ChoiceModel : public Application {
  public:
    enum Answer { Take, Refuse, Throw };

    ChoiceModel() : Application(nullptr, nullptr, nullptr) {
        item_.kind = kind_.data();
        setOptions({L"tray1", L"tray2", L"tray3"});
        setCurrent(L"tray1");
    }
    std::vector<std::wstring> getFeatureNames() override { return {L"tray"}; }
    std::vector<std::wstring> getOptionNames() override { return {}; }
    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        return name == L"tray" ? &item_ : nullptr;
    }
    bool setValue(const std::wstring& name, const std::wstring& value, bool) override {
        writes.push_back(name + L"=" + value);
        if (answer == Throw)
            throw std::runtime_error("write failed");
        if (answer == Refuse)
            return false;
        setCurrent(value);
        return true;
    }
    void setOptions(const Texts& names) {
        names_ = names;
        options_.assign(names.size(), CDB_PickOne_S{});
        for (size_t i = 0; i < names.size(); ++i) {
            options_[i].name = names_[i].data();
            options_[i].next = i + 1 < names.size() ? &options_[i + 1] : nullptr;
        }
        item_.kindRecord = options_.empty() ? nullptr : options_.data();
    }
    void setCurrent(const std::wstring& value) {
        current_ = value;
        item_.currentValue = current_.data();
    }
    CDB_PickOne_S& option(size_t i) { return options_[i]; }
    CDB_Item_S& item() { return item_; }

    Answer answer = Take;
    Texts writes;

  private:
    std::wstring kind_ = L"pickone";
    std::wstring current_;
    Texts names_;
    std::vector<CDB_PickOne_S> options_;
    CDB_Item_S item_{};
};

// The list a coordinator builds: how often it was refilled, what is in it, what is selected.
class ListRecorder : public ValueAccessor {
  public:
    void clearItems() override {
        ++refills;
        items.clear();
    }
    void addItem(const std::wstring& value, bool disabled) override {
        items.push_back(value + (disabled ? L"-" : L""));
    }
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
        ++lockCalls;
        Screen::lockWindowUpdate(locking);
    }
    int lockCalls = 0;
};

std::vector<WPARAM> g_changed;
LRESULT CALLBACK sheetProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == 0x468)  // PSM_CHANGED
        g_changed.push_back(wParam);
    return 0;
}

class PickOnes : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetProcedure));
        page = std::make_unique<guitest::StandInDialog>(&screen, 200, 120, sheet);
        g_changed.clear();
        coordinator = PickOneCoordinator::create(L"tray", model, page->window());
        ASSERT_NE(coordinator, nullptr);
        group = GuiContainer::create(L"tray", page->window());
        coordinator->setGui(group);
        coordinator->setAccessor(list);
    }
    void TearDown() override {
        page.reset();
        DestroyWindow(sheet);
    }
    // What the model does when the page opens or is rebuilt.
    void modelPass() {
        coordinator->onModelUpdate();
        coordinator->onValueChanged();
    }
    void choose(const std::wstring& value) {
        list->selected = value;
        coordinator->execute();
    }

    std::shared_ptr<ChoiceModel> model = std::make_shared<ChoiceModel>();
    std::shared_ptr<ListRecorder> list = std::make_shared<ListRecorder>();
    std::shared_ptr<PickOneCoordinator> coordinator;
    std::shared_ptr<GuiContainer> group;
    LockingPage screen;
    HWND sheet = nullptr;
    std::unique_ptr<guitest::StandInDialog> page;
};

TEST_F(PickOnes, TheOptionsAreOfferedInTheModelsOrderWithTheirState) {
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
        EXPECT_EQ(list->refills, ++refills) << change.what;
    }
    EXPECT_EQ(list->items, (Texts{L"tray1", L"tray2"}));
}

TEST_F(PickOnes, AChoiceIsWrittenUnderTheDrawingLockAndMarksThePage) {
    modelPass();
    choose(L"tray3");
    EXPECT_EQ(model->writes, Texts{L"tray=tray3"});
    EXPECT_EQ(screen.lockCalls, 2);
    EXPECT_EQ(screen.lockCount(), 0);
    EXPECT_EQ(g_changed.size(), 1u);

    // The model's value again writes nothing.
    coordinator->onValueChanged();
    choose(L"tray3");
    EXPECT_EQ(model->writes.size(), 1u);
    EXPECT_EQ(g_changed.size(), 1u);
}

TEST_F(PickOnes, ARefusedChoicePutsThePreviousOneBack) {
    modelPass();
    model->answer = ChoiceModel::Refuse;
    choose(L"tray2");
    EXPECT_EQ(model->writes, Texts{L"tray=tray2"});
    EXPECT_EQ(list->selected, L"tray1");
    EXPECT_EQ(screen.lockCount(), 0);
    EXPECT_TRUE(g_changed.empty());
}

TEST_F(PickOnes, AWriteThatFailsStillReleasesTheDrawingLock) {
    modelPass();
    model->answer = ChoiceModel::Throw;
    choose(L"tray2");
    EXPECT_EQ(model->writes.size(), 1u);
    EXPECT_EQ(screen.lockCalls, 2);
    EXPECT_EQ(screen.lockCount(), 0);
    EXPECT_TRUE(g_changed.empty());
    // The next write locks again rather than unlocking.
    model->answer = ChoiceModel::Take;
    choose(L"tray3");
    EXPECT_EQ(screen.lockCalls, 4);
    EXPECT_EQ(screen.lockCount(), 0);
}

TEST_F(PickOnes, WithoutAScreenBehindTheWindowTheWriteNeedsNoLock) {
    HWND bare = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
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
    std::wstring range = L"range";
    model->item().kind = range.data();
    modelPass();
    EXPECT_EQ(list->refills, 0);
    EXPECT_TRUE(list->items.empty());
    EXPECT_EQ(list->selected, L"");
    EXPECT_TRUE(coordinator->optionEntries().empty());
}

}  // namespace
