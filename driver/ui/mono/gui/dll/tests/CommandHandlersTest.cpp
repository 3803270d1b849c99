/*
 * Runs the handlers that turn a free function, a method or a coordinator's method into commands.
 * One handler makes many commands: makeCommand binds a target, arguments are added through the
 * command's call, and execute reports whether the call went through, which decides whether an
 * appended command runs. The targets journal or count their calls, so the tests compare the answer
 * of execute with what really ran. They also drop the shared pointers to their targets to show
 * that a command does not own what it calls.
 */
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"

using guitest::Journal;

namespace {

// What the plain functions were called with.
struct CallTarget {
    Journal calls;
};

void twoTexts(CallTarget& target, const std::wstring& first, const std::wstring& second) {
    target.calls.push_back(first + L"=" + second);
}

void oneText(CallTarget& target, const std::wstring& text) {
    target.calls.push_back(text);
}

using Arguments = std::vector<MemberCall::Argument>;

// Fills the command in place and returns the same pointer, so that making, filling and executing
// fit in one expression.
std::shared_ptr<Command> withArguments(const std::shared_ptr<Command>& command,
                                       const Arguments& arguments) {
    // The generic lambda hands over the alternative with its own type, so an int32_t arrives as an
    // integer and not as text. The order of the list is the order of the parameters.
    for (const MemberCall::Argument& argument : arguments)
        std::visit([&](const auto& value) { command->call()->addArgument(value); }, argument);
    return command;
}

// A rejected case pairs reported false with an empty journal; an accepted one pairs true with the
// exact entry the function writes.
struct ArgumentCase {
    const char* label;
    Arguments arguments;
    bool reported;
    Journal calls;
};

TEST(FunctionCalls, RunOnlyWithTextsWhereTheFunctionTakesThem) {
    // A missing argument or one of another type makes the command fail without a call: the integer
    // 2 after "copies" is not converted to text. Surplus arguments do no harm, whatever their
    // type, so a, b and 3 still give a=b.
    const std::vector<ArgumentCase> twoCases = {
        {"none", {}, false, {}},
        {"one text", {std::wstring(L"tonersaving")}, false, {}},
        {"integer second", {std::wstring(L"copies"), int32_t(2)}, false, {}},
        {"boolean first", {true, std::wstring(L"on")}, false, {}},
        {"two texts",
         {std::wstring(L"tonersaving"), std::wstring(L"on")},
         true,
         {L"tonersaving=on"}},
        {"a third ignored", {std::wstring(L"a"), std::wstring(L"b"), int32_t(3)}, true, {L"a=b"}},
    };
    FunctionCall2Handler<CallTarget> two(&twoTexts);
    for (const ArgumentCase& c : twoCases) {
        // A fresh target for each case keeps the journal free of entries from the cases before.
        auto target = std::make_shared<CallTarget>();
        EXPECT_EQ(withArguments(two.makeCommand(target), c.arguments)->execute(), c.reported)
            << c.label;
        EXPECT_EQ(target->calls, c.calls) << c.label;
    }

    const std::vector<ArgumentCase> oneCases = {
        {"none", {}, false, {}},
        {"integer", {int32_t(1)}, false, {}},
        {"text", {std::wstring(L"local:run.lua")}, true, {L"local:run.lua"}},
        {"text and more", {std::wstring(L"x"), std::wstring(L"y")}, true, {L"x"}},
    };
    FunctionCall1Handler<CallTarget> one(&oneText);
    for (const ArgumentCase& c : oneCases) {
        auto target = std::make_shared<CallTarget>();
        EXPECT_EQ(withArguments(one.makeCommand(target), c.arguments)->execute(), c.reported)
            << c.label;
        EXPECT_EQ(target->calls, c.calls) << c.label;
    }
}

TEST(FunctionCalls, EachCommandHasItsOwnArgumentsAndAFailedCallEndsTheChain) {
    FunctionCall2Handler<CallTarget> handler(&twoTexts);
    auto target = std::make_shared<CallTarget>();
    auto first = withArguments(handler.makeCommand(target), {std::wstring(L"only one")});
    auto second =
        withArguments(handler.makeCommand(target), {std::wstring(L"a"), std::wstring(L"b")});
    // The first link lacks its second text and fails, so the complete second link is not reached
    // and the journal stays empty.
    first->append(second);
    EXPECT_FALSE(first->execute());
    EXPECT_TRUE(target->calls.empty());
    // Run by itself, the second command succeeds with its own two texts; the argument given to the
    // first has not leaked into it.
    EXPECT_TRUE(second->execute());
    EXPECT_EQ(target->calls, (Journal{L"a=b"}));
}

TEST(FunctionCalls, ACommandWhoseTargetIsGoneDoesNothing) {
    FunctionCall1Handler<CallTarget> handler(&oneText);
    auto target = std::make_shared<CallTarget>();
    auto command = withArguments(handler.makeCommand(target), {std::wstring(L"x")});
    std::weak_ptr<CallTarget> watched = target;
    target.reset();
    EXPECT_TRUE(watched.expired());  // the command does not keep it
    EXPECT_FALSE(command->execute());
    // The temporary target lives until the end of this whole expression, so the failure comes from
    // the null function and not from a dead target.
    EXPECT_FALSE(withArguments(FunctionCall1Handler<CallTarget>(nullptr).makeCommand(
                                   std::make_shared<CallTarget>()),
                               {std::wstring(L"x")})
                     ->execute());
}

TEST(MethodCalls, RunTheOverrideOfTheTargetsOwnClass) {
    Journal journal;
    auto screen =
        std::make_shared<guitest::TestScreen>(L"page", ScreenEnvironment(), journal, false);
    // The pointer names the method of Screen, but the journal entry comes from TestScreen, because
    // a call through a pointer to a virtual member goes by the object's real class.
    MethodCallHandler<Screen> handler(&Screen::restoreDefaults);
    auto command = handler.makeCommand(std::shared_ptr<Screen>(screen));
    EXPECT_TRUE(command->execute());
    EXPECT_EQ(journal, (Journal{L"restoreDefaults page"}));
    // This was the last owner, as the converted pointer passed to makeCommand was a temporary. The
    // journal belongs to the test and can still be read afterwards.
    screen.reset();
    EXPECT_FALSE(command->execute());
    EXPECT_EQ(journal.size(), 1u);
}

// A coordinator whose check answers as told and counts its calls.
class Gate : public Coordinator {
  public:
    explicit Gate(bool answer) : Coordinator(L"gate", nullptr, nullptr, nullptr), answer_(answer) {}
    void onModelUpdate() override {}
    void execute() override { ++runs; }
    void onValueChanged() override {}
    std::wstring getTypeName() const override { return L"Gate"; }
    bool check() {
        ++checks;
        return answer_;
    }
    int runs = 0;
    int checks = 0;

  private:
    bool answer_;
};

// The smallest component that can carry a coordinator: it has no parent, no id pool and no window.
class Carrier : public GuiComponent {
  public:
    Carrier(const std::wstring& name, const std::shared_ptr<Coordinator>& coordinator)
        : GuiComponent(name, GeometryRecord{}, kNoId, nullptr, coordinator, nullptr, nullptr) {}
    HWND createWindow() override { return nullptr; }
    std::wstring getTypeName() const override { return L"Carrier"; }
};

// The pointer becomes one to GuiComponent before its type is erased. A void pointer may only be
// cast back to the type it was made from, so erasing a Carrier pointer directly would break code
// that casts back to GuiComponent.
std::shared_ptr<void> carrying(const std::shared_ptr<Coordinator>& coordinator) {
    return std::shared_ptr<GuiComponent>(makeSharedChecked(new Carrier(L"any name", coordinator)));
}

TEST(CoordinatorCalls, ReachTheComponentsCoordinatorOfThatTypeWhateverItsName) {
    auto gate = std::make_shared<Gate>(true);
    auto component = carrying(gate);
    // The text is compared with getTypeName, which answers "Gate"; the coordinator's own name is
    // "gate" and the component's is "any name".
    CoordinatorCallHandler<Gate> run(&Gate::execute, L"Gate");
    EXPECT_TRUE(run.makeCommand(component)->execute());
    EXPECT_EQ(gate->runs, 1);

    // Another type name: the command is made and does nothing.
    CoordinatorCallHandler<Gate> other(&Gate::execute, L"CommandInvoker");
    auto idle = other.makeCommand(component);
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->execute());
    auto bare = run.makeCommand(carrying(nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->execute());
    EXPECT_EQ(gate->runs, 1);

    // The coordinator is held weakly.
    auto later = run.makeCommand(component);
    // The component is still alive here, so the failure also shows that it does not keep its
    // coordinator alive.
    gate.reset();
    EXPECT_FALSE(later->execute());
}

TEST(CoordinatorCalls, AReportingCallThatAnswersFalseStopsItsChain) {
    auto closed = std::make_shared<Gate>(false);
    auto open = std::make_shared<Gate>(true);
    auto after = std::make_shared<Gate>(true);
    ReportingCoordinatorCallHandler<Gate> check(&Gate::check, L"Gate");
    CoordinatorCallHandler<Gate> run(&Gate::execute, L"Gate");

    // The component made by carrying is gone after this statement, yet the check still runs. The
    // command is bound to the coordinator when it is made, and the local pointer keeps that one
    // alive.
    auto chain = check.makeCommand(carrying(closed));
    chain->append(run.makeCommand(carrying(after)));
    EXPECT_FALSE(chain->execute());
    EXPECT_EQ(closed->checks, 1);
    EXPECT_EQ(after->runs, 0);

    auto passing = check.makeCommand(carrying(open));
    passing->append(run.makeCommand(carrying(after)));
    EXPECT_TRUE(passing->execute());
    // The single run comes from the passing chain; the closed gate had stopped the earlier one
    // before it got here.
    EXPECT_EQ(after->runs, 1);
}

}  // namespace
