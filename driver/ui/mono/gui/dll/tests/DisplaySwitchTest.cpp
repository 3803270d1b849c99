/*
 * Checks that a display switch shows the one group that belongs to an item's current value and
 * hides the others. A test creates its groups, wraps them as members and hands them to the agent
 * factory, which ties the switch to the settings model. From then on a value pass, started by a
 * write or by notifyObservers, makes the switch activate and deactivate the groups, and shown()
 * reads the outcome in the order the groups were created. A member with a table also causes a
 * second pass, which PassCounter makes visible.
 */
#include "driver/ui/mono/gui/dll/coordinators/DisplaySwitcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/DISet.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/agents/DisplaySwitchAgents.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"
#include "driver/ui/mono/gui/dll/tests/TableMachine.h"

namespace {

using Params = std::shared_ptr<DI::Set::Hash>;

// Counts the value passes of the model it observes.
class PassCounter : public Coordinator {
  public:
    static std::shared_ptr<PassCounter> create(const std::shared_ptr<Application>& model) {
        auto made = makeSharedChecked(new PassCounter(model));
        // Attached after a shared_ptr owns the object, not in the constructor, where none exists
        // yet.
        made->attach();
        return made;
    }
    void onModelUpdate() override {}
    void execute() override {}
    void onValueChanged() override { ++passes; }
    std::wstring getTypeName() const override { return L"PassCounter"; }

    int passes = 0;

  private:
    explicit PassCounter(const std::shared_ptr<Application>& model)
        : Coordinator(L"counter", model, nullptr, nullptr) {}
};

// Groups of a page switched by the pick-one item "jobtype" through the layout item's agent.
class DisplaySwitchTest : public guitest::TableMachine {
  protected:
    // Fills the context that stands for the page; the settings model is added in build(), because
    // a test may still add items before the model is made.
    void SetUp() override {
        TableMachine::SetUp();
        caps.addItem(L"jobtype", L"pickone", L"normal");
        context->window = window();
        context->metaData = &metaData;
        context->controlIds = ids;
        context->localStorage = storage;
    }
    std::shared_ptr<GuiContainer> group(const std::wstring& name) {
        auto made = GuiContainer::create(name, window());
        // The position in groups is the position in the result of shown(), so the order of the
        // group() calls fixes how the expected lists read.
        groups.push_back(made);
        return made;
    }
    static std::shared_ptr<DI::Value> component(const std::shared_ptr<GuiComponent>& target) {
        return std::make_shared<DI::InstanceValue>(target, L"Gui::GroupBox");
    }
    // The agent over the members, each a value of the "members" hash.
    void build(const std::wstring& name,
               const std::vector<std::pair<std::wstring, std::shared_ptr<DI::Value>>>& members,
               const wchar_t* target = nullptr) {
        // A model made by the test is kept, and so is the one of an earlier build; a second build
        // in a test therefore works on the same values.
        if (!model)
            makeModel();
        context->settingsModel = model;
        Params params = std::make_shared<DI::Set::Hash>();
        params->add(std::make_shared<DI::InstanceValue>(context, L"ScreenContext"), L"context");
        // Left out when null, and the switch then follows the item that has its own name.
        if (target)
            params->add(std::make_shared<DI::String>(target), L"target");
        auto hash = std::make_shared<DI::Set::Hash>();
        for (const auto& member : members)
            hash->add(member.second, member.first);
        params->add(hash, L"members");
        agent = DisplaySwitchAgentFactory::createComponent(name, params);
        ASSERT_NE(agent, nullptr);
        // The agent has nothing to place on the page; it only controls groups that exist already.
        EXPECT_EQ(agent->getComponent(), nullptr);
    }
    // The write runs a value pass by itself, so the groups have switched when this returns.
    void choose(const std::wstring& value) { model->setValue(L"jobtype", value, false); }
    // Which of the groups are shown.
    std::vector<bool> shown() {
        std::vector<bool> states;
        for (const auto& g : groups)
            states.push_back(g->isActive());
        return states;
    }

    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    std::vector<std::shared_ptr<GuiContainer>> groups;
    std::shared_ptr<AgentFactory> agent;
};

TEST_F(DisplaySwitchTest, ShowsTheGroupOfTheValueOrOtherwise) {
    auto locked = group(L"password");
    auto other = group(L"userid");
    auto plain = group(L"plain");
    // Only the key with the at sign is the fallback. The plain "otherwise" is there to show that
    // it is matched as a value.
    build(L"jobtype", {{L"lockedprint", component(locked)},
                       {L"@otherwise", component(other)},
                       {L"otherwise", component(plain)}});
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));  // before the first pass
    model->notifyObservers();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    // The second round shows that a group can come back after it was hidden, and the fallback
    // likewise.
    for (int round = 0; round < 2; ++round) {
        choose(L"lockedprint");
        EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
        choose(L"normal");
        EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    }
    // Without the at sign it is a value like any other.
    choose(L"otherwise");
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
}

TEST_F(DisplaySwitchTest, AValueWithoutAGroupHidesAll) {
    auto locked = group(L"password");
    build(L"jobtype", {{L"lockedprint", component(locked)}});
    choose(L"lockedprint");
    EXPECT_EQ(shown(), (std::vector<bool>{true}));
    choose(L"normal");
    EXPECT_EQ(shown(), (std::vector<bool>{false}));
}

TEST_F(DisplaySwitchTest, AHiddenOrMissingTargetHidesAll) {
    auto locked = group(L"password");
    auto other = group(L"userid");
    build(L"switch", {{L"lockedprint", component(locked)}, {L"@otherwise", component(other)}},
          L"jobtype");
    model->notifyObservers();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true}));
    // The value chosen next has a group, and there is a fallback too, yet a hidden item shows
    // neither.
    caps.hidden.insert(L"jobtype");
    choose(L"lockedprint");
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));

    // Without a target the switch follows the item of its own name, which no model has.
    build(L"nothing", {{L"@otherwise", component(other)}});
    // The steps above left the group hidden, so it is shown by hand first; otherwise the check
    // couldn't tell hiding from doing nothing.
    other->activate();
    model->notifyObservers();
    EXPECT_FALSE(other->isActive());
}

// A member given as {display: group} is that group; one that is neither hides every group
// while its value holds.
TEST_F(DisplaySwitchTest, MembersInAHashAndMembersThatAreNone) {
    auto locked = group(L"password");
    auto other = group(L"userid");
    auto wrapped = std::make_shared<DI::Set::Hash>();
    wrapped->add(component(locked), L"display");
    auto broken = std::make_shared<DI::Set::Hash>();
    // The right key with the wrong kind of value: a string that names a group isn't that group.
    broken->add(std::make_shared<DI::String>(L"userid"), L"display");
    build(L"jobtype", {{L"lockedprint", wrapped},
                       {L"secure", broken},
                       {L"hold", std::make_shared<DI::Integer>(3)},
                       {L"@otherwise", component(other)}});
    choose(L"lockedprint");
    EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
    // Both values have an entry of their own, so the fallback isn't used although the entry holds
    // no group.
    for (const wchar_t* none : {L"secure", L"hold"}) {
        choose(none);
        EXPECT_EQ(shown(), (std::vector<bool>{false, false})) << none;
    }
    choose(L"normal");
    EXPECT_EQ(shown(), (std::vector<bool>{false, true}));
}

// A member holding a table makes each switch refresh the model once, so the table fills.
TEST_F(DisplaySwitchTest, AMemberWithATableRefreshesOncePerSwitch) {
    caps.addTable(L"chapters", L"pages", 0, -1);
    caps.addItem(L"pages", L"string");
    // Made here and not in build(), because the table coordinator needs the model first; the
    // table's items have to be in caps by then.
    makeModel();
    auto table = TableCoordinator::create(L"chapters", model, window(), &metaData, 0, L"", storage);
    auto withTable = group(L"chapterpages");
    withTable->addChild(ListViewComponent::create(L"chapters", {}, window(), table, ids, &metaData,
                                                  storage, ListViewComponent::ReportView, {}));
    build(L"jobtype", {{L"lockedprint", component(withTable)}});
    // Created after the agent and just before the first choice, so the count starts at 0.
    auto counter = PassCounter::create(model);
    choose(L"lockedprint");
    // The pass of the refresh finds the value already switched, so it starts no further one and
    // the count stops at 2.
    EXPECT_EQ(counter->passes, 2);  // the write's pass and the switch's
    model->refresh(false, false);
    EXPECT_EQ(counter->passes, 3);  // no switch, no second pass
    choose(L"normal");
    // Leaving the table's group is a switch as well, although "normal" has no member: 3 + 2 = 5.
    EXPECT_EQ(counter->passes, 5);
}

// A repeated value answers false, which tells a real switch from a value pass that brings nothing
// new.
TEST(DisplaySwitcherTest, SetCurrentTellsAChange) {
    auto switcher = DisplaySwitcher::create(L"jobtype", nullptr, nullptr);
    ASSERT_NE(switcher, nullptr);
    EXPECT_FALSE(switcher->setCurrent(L""));
    EXPECT_TRUE(switcher->setCurrent(L"a"));
    EXPECT_FALSE(switcher->setCurrent(L"a"));
    // A value keeps its first group; without a model nothing is shown or hidden.
    switcher->addTarget(L"a", nullptr);
    switcher->onValueChanged();
}

}  // namespace
