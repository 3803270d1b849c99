/*
 * Checks component factories looked up by type name, command handlers looked up by command and
 * type, function values that turn into commands, and action lists that become command chains. The
 * doubles used here write each build and run into a journal, so a test learns which object
 * answered by comparing texts. Handlers, calls and commands hold that journal by reference, so it
 * must outlive them. The action list tests extend the registry fixture to reuse its journal, but
 * run whole chains instead of single lookups.
 */
#include "common/script/ComponentRegistry.h"

#include <gtest/gtest.h>
#include <boost/xpressive/regex_error.hpp>

#include <memory>
#include <string>
#include <vector>

#include "common/script/tests/ContainerDoubles.h"

using namespace descriptiontest;

namespace {

class Registry : public ::testing::Test {
  protected:
    std::shared_ptr<CommandHandler> handler(const char* label) {
        return std::make_shared<RecordingHandler>(journal, label);
    }
    // The label of the handler found, by the command it makes.
    std::string found(const wchar_t* command, const wchar_t* type) {
        auto handler = registry.findCommand(command, type);
        if (!handler)
            return "none";
        // Lines left by an earlier lookup would otherwise stay in front and name the wrong
        // handler.
        journal.clear();
        handler->makeCommand(nullptr)->execute();
        // A run writes "page() on none" here, the null target giving "none", and the cut at the
        // parenthesis leaves "page". The "?" marks a handler that was found but whose command
        // wrote nothing.
        return journal.empty() ? "?" : journal.front().substr(0, journal.front().find('('));
    }

    // Declared before the registry and so destroyed after it, since the registered handlers refer
    // to it.
    Journal journal;
    ComponentRegistry registry;
};

TEST_F(Registry, FirstFactoryOfATypeStays) {
    Journal first, second;
    registry.addFactory(L"Gui::Line", recordingFactory(first));
    registry.addFactory(L"Gui::Line", recordingFactory(second));
    ComponentFactory factory = registry.findFactory(L"Gui::Line");
    ASSERT_TRUE(factory);
    factory(L"line", nullptr);
    EXPECT_EQ(first, Journal{"build line"});
    EXPECT_TRUE(second.empty());
    // Type names are compared with case, and a pattern given as the name is not matched against
    // the registered types.
    EXPECT_FALSE(registry.findFactory(L"gui::line"));
    EXPECT_FALSE(registry.findFactory(L"Gui::.*"));
}

TEST_F(Registry, CommandsAreFoundExactlyFirstThenByTheFirstWholeMatchingPattern) {
    // This pattern also matches Screen::PropertyPage and is registered first, yet the exact entry
    // below wins for that type.
    registry.addCommand(L"Screen::.*", L"help", handler("screens"));
    registry.addCommand(L"Screen::PropertyPage", L"help", handler("page"));
    registry.addCommand(L"Screen::PropertyPage", L"help", handler("second page"));
    // The exact type has only help entries, so restoreDefaults on Screen::PropertyPage falls
    // through to this pattern.
    registry.addCommand(L"Screen::.*", L"restoreDefaults", handler("restore"));
    // Registered ahead of the general pattern, but registration order does not decide which
    // matching pattern is used.
    registry.addCommand(L"Gui::T.*", L"add", handler("tables"));
    registry.addCommand(L"Gui::.*", L"add", handler("controls"));
    // A pattern has to cover the whole type name: this one matches the start of
    // Gui::Table::Feature and still yields nothing for it.
    registry.addCommand(L"Gui::Table", L"delete", handler("prefix"));
    registry.addCommand(L"#Undefined#", L"probe", handler("undefined"));
    struct Case {
        const wchar_t* command;
        const wchar_t* type;
        const char* handler;
    } cases[] = {
        {L"help", L"Screen::PropertyPage", "page"},
        {L"help", L"Screen::Dialog", "screens"},
        {L"restoreDefaults", L"Screen::PropertyPage", "restore"},
        {L"help", L"Gui::Line", "none"},
        {L"Help", L"Screen::Dialog", "none"},
        {L"nothing", L"Screen::Dialog", "none"},
        // "." sorts before the letters: the general pattern shadows the narrower one.
        {L"add", L"Gui::Table::Feature", "controls"},
        {L"delete", L"Gui::Table::Feature", "none"},
        {L"delete", L"Gui::Table", "prefix"},
        {L"probe", L"#Undefined#", "undefined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(found(c.command, c.type), c.handler)
            << StringUtil::wideToUtf8(c.command) << " " << StringUtil::wideToUtf8(c.type);
    }
}

TEST_F(Registry, APatternThatDoesNotCompileRaisesWhenReached) {
    // The unclosed group is accepted at registration. The exact entry for Gui::Line is returned
    // before patterns are tried, while Gui::Image has no exact entry, so its lookup reaches this
    // pattern and throws.
    registry.addCommand(L"Gui::(", L"add", handler("broken"));
    registry.addCommand(L"Gui::Line", L"add", handler("line"));
    EXPECT_EQ(found(L"add", L"Gui::Line"), "line");
    EXPECT_THROW(registry.findCommand(L"add", L"Gui::Image"), boost::xpressive::regex_error);
}

TEST_F(Registry, FunctionValuesGiveANewCommandOnlyWhileResolved) {
    DI::Function function(L"main", L"ok");
    EXPECT_EQ(function.getTypeName(), L"DI::Function");
    EXPECT_EQ(function.getValue(), nullptr);
    auto target = std::make_shared<Component>(Component{L"main", 0});
    function.resolve(target, nullptr);
    EXPECT_EQ(function.getValue(), nullptr);
    function.resolve(target, handler("ok"));
    auto first = function.getValue();
    auto second = function.getValue();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    journal.clear();
    // The static cast checks nothing and relies on the value being a Command, which is what
    // makeCommand returns.
    std::static_pointer_cast<Command>(first)->execute();
    EXPECT_EQ(journal, Journal{"ok() on main"});
    function.dropTarget();
    EXPECT_EQ(function.getValue(), nullptr);
}

TEST(CommandChain, RunsInAppendOrderUntilAStepFails) {
    struct Case {
        std::vector<bool> answers;
        Journal ran;
        bool result;
    } cases[] = {
        {{true, true, true}, {"c0", "c1", "c2"}, true},
        {{true, false, true}, {"c0", "c1"}, false},
        {{false, true}, {"c0"}, false},
    };
    for (const auto& c : cases) {
        Journal journal;
        std::shared_ptr<Command> head;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            auto command =
                std::make_shared<PlainCommand>(journal, "c" + std::to_string(i), c.answers[i]);
            // Later commands all go through the head, so append has to reach the end of the chain:
            // placing them right behind the head would run c0, c2, c1 in the first case.
            if (head)
                head->append(command);
            else
                head = command;
        }
        head->append(nullptr);
        // A failing step ends the run and makes the whole result false: with true, false, true the
        // journal holds c0 and c1, and c2 does not run.
        EXPECT_EQ(head->execute(), c.result);
        EXPECT_EQ(journal, c.ran);
    }
}

// An action list as a layout writes it, its function values resolved on the targets.
class Actions : public Registry {
  protected:
    // An unresolved value yields no command, and a plain one yields a command without a call
    // object to take arguments.
    std::shared_ptr<DI::Value> function(const wchar_t* target, const wchar_t* command,
                                        bool resolved = true, bool plain = false) {
        auto value = std::make_shared<DI::Function>(target, command);
        if (resolved) {
            value->resolve(std::make_shared<Component>(Component{target, 0}),
                           std::make_shared<RecordingHandler>(
                               journal, StringUtil::wideToUtf8(command), plain));
        }
        return value;
    }
    static std::shared_ptr<DI::Set::Array> array(std::vector<std::shared_ptr<DI::Value>> members) {
        auto set = std::make_shared<DI::Set::Array>();
        for (const auto& member : members)
            set->add(member, L"");
        return set;
    }
    static std::shared_ptr<DI::Value> number(int32_t value) {
        return std::make_shared<DI::Integer>(value);
    }
    static std::shared_ptr<DI::Value> text(const wchar_t* value) {
        return std::make_shared<DI::String>(value);
    }
    Journal run(const std::shared_ptr<DI::Set::Array>& actions) {
        // Cleared before the build as well as the run, so a command that ran while the chain was
        // being built would show up in the comparison.
        journal.clear();
        std::shared_ptr<Command> head = ActionList::build(actions);
        if (!head)
            return {"no chain"};
        head->execute();
        return journal;
    }
};

TEST_F(Actions, PlainValuesBecomeArgumentsOfTheCommandBeforeThem) {
    // Its 9 must not appear among the arguments: nested arrays are flattened, hashes are not.
    auto hash = std::make_shared<DI::Set::Hash>();
    hash->add(number(9), L"n");
    struct Case {
        const char* what;
        std::shared_ptr<DI::Set::Array> actions;
        Journal ran;
    } cases[] = {
        {"two commands with flattened arrays",
         array({function(L"F1", L"one"), number(5), std::make_shared<DI::Boolean>(true), text(L"a"),
                array({number(2), array({number(3)})}), function(L"F2", L"two"), text(L"b")}),
         {"one(5, true, \"a\", 2, 3) on F1", "two(\"b\") on F2"}},
        {"a leading plain value",
         array({text(L"lost"), function(L"F1", L"one"), number(1)}),
         {"one(1) on F1"}},
        {"no function value", array({number(1), text(L"x")}), {"no chain"}},
        {"an empty array", array({}), {"no chain"}},
        {"an unresolved function drops what follows it",
         array({function(L"F1", L"one"), number(1), function(L"F0", L"gone", false), number(2),
                function(L"F2", L"two"), number(3)}),
         {"one(1) on F1", "two(3) on F2"}},
        {"hashes and items add nothing",
         array({function(L"F1", L"one"), hash, std::make_shared<DI::ComponentItem>(L"item"),
                number(4)}),
         {"one(4) on F1"}},
        {"a command without a call drops its arguments",
         array({function(L"F1", L"plain", true, true), number(1), function(L"F2", L"two"),
                number(2)}),
         {"plain", "two(2) on F2"}},
    };
    // Arguments belong to the function value before them. When that one is unresolved or has no
    // call, they are dropped and not given to an earlier command: in the fifth case the 2 is
    // missing from both one(1) and two(3).
    for (const auto& c : cases)
        EXPECT_EQ(run(c.actions), c.ran) << c.what;
    EXPECT_EQ(ActionList::build(nullptr), nullptr);
}

}  // namespace
