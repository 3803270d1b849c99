#include "driver/ui/mono/gui/dll/coordinators/ValueCoordinator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/script/Command.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandInvoker.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandSwitcher.h"
#include "driver/ui/mono/gui/dll/coordinators/MemberCommand.h"
#include "driver/ui/mono/gui/dll/coordinators/NoValueItemCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"

using guitest::ScreenDouble;
using guitest::StandInDialog;

namespace {

class Probe : public GuiComponent {
  public:
    // Probes share one rectangle and the id 2001, so the tests tell them apart by object and never
    // look one up by id.
    Probe(const std::wstring& name, HWND parent)
        : GuiComponent(name, GeometryRecord{5, 5, 60, 12, 0}, 2001, parent, {}, nullptr, nullptr) {}
    HWND createWindow() override {
        return createChildWindow(L"Button", L"", WS_CHILD | WS_VISIBLE, 0);
    }
    std::wstring getTypeName() const override { return L"Probe"; }
};

// A value coordinator whose control reads the value the test puts there.
class ProbeCoordinator : public ValueCoordinator {
  public:
    static std::shared_ptr<ProbeCoordinator> create(const std::wstring& name,
                                                    const std::shared_ptr<Application>& model,
                                                    HWND window) {
        auto made = makeSharedChecked(new ProbeCoordinator(name, model, window));
        // Registered only once a shared_ptr owns the object; inside the constructor none exists
        // yet.
        made->registerFeature(false);
        return made;
    }
    std::wstring getTypeName() const override { return L"ProbeCoordinator"; }
    void setupComponent() override { ++setups; }
    // Answers Unchanged without writing when the text equals the saved value. Otherwise the model
    // decides, and its yes or no becomes Written or Refused for execute() to act on.
    int32_t checkInput() override {
        ++checks;
        if (entered == savedValue())
            return Unchanged;
        return model()->setValue(name(), entered, false) ? Written : Refused;
    }
    void showValue(const CDB_Item_S& item) override { shown = item.currentValue; }
    void revertInput() override { entered = savedValue(); }

    std::wstring entered;
    std::wstring shown;
    int setups = 0;
    int checks = 0;

  private:
    using ValueCoordinator::ValueCoordinator;
};

// Global because a window procedure is a plain function and can't see the fixture; SetUp empties
// it so that no test reads the messages of the one before.
std::vector<WPARAM> g_changed;
LRESULT CALLBACK sheetProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == 0x468)
        g_changed.push_back(wParam);
    return 0;
}

// The sample printer's settings model on a property page of a recording sheet.
class Coordinators : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // A fatal assertion only leaves the function it stands in, so without this check a failed
        // base set-up would run on into the code below.
        if (HasFatalFailure())
            return;
        sheet = CreateWindowExW(0, L"Static", L"sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        // Swapped in after creation because sheetProcedure answers 0 to every message, and a 0 for
        // WM_NCCREATE would make CreateWindowExW fail.
        SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sheetProcedure));
        page = std::make_unique<StandInDialog>(&screen, 200, 120, sheet);
        g_changed.clear();
    }
    void TearDown() override {
        // The page was made over the sheet, so it goes first; sheet is still null when SetUp left
        // early.
        page.reset();
        if (sheet)
            DestroyWindow(sheet);
        SampleModelMachine::TearDown();
    }
    // Registers the coordinator with the model first and gives it its control after. Tests bind
    // what they need and then call notifyObservers.
    std::shared_ptr<ProbeCoordinator> bound(const std::wstring& name) {
        auto coordinator = ProbeCoordinator::create(name, model, page->window());
        auto control = makeSharedChecked(new Probe(name, page->window()));
        coordinator->setGui(control);
        controls.push_back(control);
        return coordinator;
    }

    ScreenDouble screen;
    HWND sheet = nullptr;
    std::unique_ptr<StandInDialog> page;
    std::vector<std::shared_ptr<GuiComponent>> controls;
};

TEST_F(Coordinators, ControlsFollowTheItemsOfTheSampleModel) {
    auto unknown = bound(L"nosuchfeature");
    auto staple = bound(L"staple");
    auto usercode = bound(L"usercode");
    auto duplex = bound(L"duplex");
    model->notifyObservers();

    EXPECT_FALSE(unknown->isAvailable());
    EXPECT_TRUE(unknown->component()->isHidden());
    EXPECT_FALSE(unknown->component()->isActive());
    EXPECT_EQ(unknown->setups, 1);
    // An item the model doesn't have ends execute() before checkInput, so the count stays 0.
    unknown->execute();
    EXPECT_EQ(unknown->checks, 0);

    // Disabled by the missing finisher, locked by the customisation: shown disabled, with the
    // model's value. (A locked pickone feature locks its other choices, not the item.)
    const struct {
        std::shared_ptr<ProbeCoordinator> coordinator;
        const wchar_t* value;
        bool disabled;
    } shown[] = {{staple, L"off", true},
                 {usercode, nullptr, true},  // the login name
                 {duplex, L"longedgeleftortop", false}};
    for (const auto& s : shown) {
        const auto& control = s.coordinator->component();
        EXPECT_EQ(control->isDisabled(), s.disabled) << s.coordinator->name();
        EXPECT_EQ(control->isEnabled(), !s.disabled) << s.coordinator->name();
        EXPECT_TRUE(IsWindowVisible(control->getHandle())) << s.coordinator->name();
        // The login name differs between machines, so a null entry takes its expected value from
        // the model; the check below keeps two empty strings from passing as equal.
        const std::wstring value = s.value ? s.value : model->getValue(s.coordinator->name()).value;
        EXPECT_FALSE(value.empty());
        EXPECT_EQ(s.coordinator->shown, value) << s.coordinator->name();
        EXPECT_EQ(s.coordinator->savedValue(), value) << s.coordinator->name();
    }
}

TEST_F(Coordinators, OnlyAWrittenValueMarksThePageChanged) {
    auto duplex = bound(L"duplex");
    model->notifyObservers();

    // The customisation's preset.
    const std::wstring saved = duplex->savedValue();
    ASSERT_EQ(saved, L"longedgeleftortop");
    duplex->entered = saved;
    duplex->execute();
    duplex->entered = L"sideways";  // refused: the control shows the saved value again
    duplex->execute();
    EXPECT_EQ(duplex->entered, saved);
    EXPECT_TRUE(g_changed.empty());
    EXPECT_EQ(duplex->checks, 2);

    duplex->entered = L"shortedgetoporleft";
    duplex->execute();
    // The test calls no notifyObservers after this write, so the new value came to showValue as a
    // result of execute() alone.
    EXPECT_EQ(duplex->shown, L"shortedgetoporleft");
    EXPECT_EQ(g_changed, std::vector<WPARAM>{reinterpret_cast<WPARAM>(page->window())});
}

TEST_F(Coordinators, TheFirstComponentStaysAndNoValueItemsNeverWrite) {
    auto duplex = bound(L"duplex");
    auto first = duplex->component();
    duplex->setGui(makeSharedChecked(new Probe(L"other", page->window())));
    duplex->setGui(nullptr);
    EXPECT_EQ(duplex->component(), first);

    auto button = NoValueItemCoordinator::create(L"staple", model, page->window());
    auto control = makeSharedChecked(new Probe(L"staple", page->window()));
    button->setGui(control);
    model->notifyObservers();
    EXPECT_TRUE(control->isDisabled());
    button->execute();
    EXPECT_TRUE(g_changed.empty());
    EXPECT_EQ(model->getValue(L"staple").value, L"off");
}

// Steps that record their runs and answer as told.
struct Step {
    bool run(const MemberArguments&) {
        journal->push_back(label);
        return result;
    }
    // Step{&journal, label, result} fills these by position, so the order of the three members
    // matters.
    std::vector<std::string>* journal;
    std::string label;
    bool result;
};

TEST_F(Coordinators, CommandChainsStopAtTheFirstFalseStep) {
    std::vector<std::string> journal;
    std::vector<std::shared_ptr<Step>> steps;
    auto command = [&](const char* label, bool result) {
        steps.push_back(std::make_shared<Step>(Step{&journal, label, result}));
        return makeReportingMemberCommand(steps.back(), &Step::run);
    };
    auto invoker = CommandInvoker::create(L"buttons", model, nullptr);
    invoker->setCommand(command("one", true));
    invoker->setCommand(command("two", false));
    invoker->setCommand(command("three", true));
    // The null goes in behind the step that stops the chain, so the run ends before its place:
    // "one" answers true, "two" answers false and "three" isn't reached.
    invoker->setCommand(nullptr);
    invoker->execute();
    EXPECT_EQ(journal, (std::vector<std::string>{"one", "two"}));

    // The switcher runs the chain of the current value, else "otherwise", else nothing.
    journal.clear();
    auto switcher = CommandSwitcher::create(L"duplex", model);
    switcher->setCommand(L"shortedgetoporleft", command("short", true));
    // duplex holds longedgeleftortop, which has no chain, and no "otherwise" chain is set yet, so
    // nothing runs.
    switcher->execute();
    EXPECT_TRUE(journal.empty());
    switcher->setCommand(L"otherwise", command("other", true));
    // A second command under the same key joins the chain and doesn't replace the first.
    switcher->setCommand(L"otherwise", command("other again", true));
    switcher->execute();
    ASSERT_TRUE(model->setValue(L"duplex", L"shortedgetoporleft", false));
    switcher->execute();
    // Collected over three runs: nothing, then both "otherwise" steps, then "short" alone once the
    // value has a chain of its own.
    EXPECT_EQ(journal, (std::vector<std::string>{"other", "other again", "short"}));
}

}  // namespace
