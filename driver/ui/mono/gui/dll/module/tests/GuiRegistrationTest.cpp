/*
 * Checks the tables that tie layout type names to agent factories and command names to handlers.
 * The fixture registers everything into a fresh repository, and the tests compare the registry's
 * answers with the rows the tables return. Factories are compared by the plain function they hold,
 * handlers by their dynamic type. One test goes further and executes a command on a screen, to see
 * that the registered handler reaches the screen's own method. Both expected lists are in table
 * order, so adding, removing or moving a row means changing the list here too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"
#include "driver/ui/mono/gui/dll/module/GuiRegistration.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutManager.h"
#include "driver/ui/mono/gui/dll/tests/ScreenTestSupport.h"

namespace {

using FactoryFunction = std::shared_ptr<AgentFactory> (*)(const std::wstring&,
                                                          const std::shared_ptr<DI::Set::Hash>&);

// Two std::function objects cannot be compared with each other, so the function pointer inside is
// taken out instead. target() answers null unless the stored type is exactly FactoryFunction; a
// factory registered as a lambda or with another signature therefore gives nullptr here.
FactoryFunction functionOf(const ComponentFactory& factory) {
    const FactoryFunction* function = factory.target<FactoryFunction>();
    return function ? *function : nullptr;
}

class Registration : public ::testing::Test {
  protected:
    void SetUp() override {
        layouts = std::make_shared<LayoutRepository>(nullptr, L"gui/layout");
        registerGuiComponents(layouts);
        // The tests dereference the registry without checking it, so a repository left without one
        // has to stop them here.
        ASSERT_NE(layouts->getRegistry(), nullptr);
    }
    // The lookup takes the command name first and the screen or control type second, the reverse
    // of the order in a command row. The type is a concrete name, which the registry matches
    // against the rows' patterns.
    std::shared_ptr<CommandHandler> command(const wchar_t* name, const wchar_t* type) const {
        return layouts->getRegistry()->findCommand(name, type);
    }
    std::shared_ptr<LayoutRepository> layouts;
};

TEST_F(Registration, EveryTypeNameInItsOrderWithItsAgent) {
    // Order is part of what is checked: the vectors are compared element by element, so a swapped,
    // repeated or absent row fails just as a misspelt one does.
    const std::vector<std::wstring> expected = {L"Gui::ComboBox::Feature",
                                                L"Gui::ListBox::Feature",
                                                L"Gui::RadioButtons::Feature",
                                                L"Gui::CheckBox::Feature",
                                                L"Gui::EditBox::Feature",
                                                L"Gui::EditBox::Range::Feature",
                                                L"Gui::EditBox::Confirm::Feature",
                                                L"Gui::Table::Feature",
                                                L"Gui::SpinBox::Feature",
                                                L"Gui::Image",
                                                L"Gui::Image::Dynamic",
                                                L"Gui::Line",
                                                L"Gui::StaticText",
                                                L"Gui::Text::CurrentValue",
                                                L"Gui::GroupBox",
                                                L"Gui::MenuList::Icon",
                                                L"Gui::MenuList::Tab",
                                                L"Gui::Frame",
                                                L"Gui::Frame::DeviceSettings",
                                                L"Gui::ShortcutList",
                                                L"Gui::ShortcutList::Management",
                                                L"Gui::ConfigImage",
                                                L"Gui::ConfigList::Tree",
                                                L"Gui::ConfigList::Text",
                                                L"Gui::ConfigList::ListView",
                                                L"Gui::MachineImage",
                                                L"Gui::About",
                                                L"Gui::Animation",
                                                L"Gui::Meter",
                                                L"Gui::ExtensionList",
                                                L"Screen::PropertyPage",
                                                L"Screen::SubScreen",
                                                L"Screen::Dialog",
                                                L"Screen::PropertySheet",
                                                L"Gui::PushButton::Pure",
                                                L"Gui::PushButton::Ok",
                                                L"Gui::PushButton::Cancel",
                                                L"Gui::PushButton::Help",
                                                L"Gui::PushButton::RestoreDefaults",
                                                L"Gui::PushButton::OpenDialog",
                                                L"Gui::PushButton::RegisterShortcut",
                                                L"Gui::ListBox::Util",
                                                L"Gui::ComboBox::Util",
                                                L"Gui::EditBox::Util",
                                                L"Gui::Text::Util",
                                                L"Gui::Text::Util::Enumerate",
                                                L"Control::DisplaySwitch",
                                                L"Command::BidiCommunication",
                                                L"Command::NetPanelView"};
    std::vector<std::wstring> names;
    for (const ComponentTypeRow& row : guiComponentTypes()) {
        names.push_back(row.typeName);
        // Without this check, two factories that both hold something other than a plain function
        // would compare equal as null below.
        EXPECT_NE(functionOf(row.create), nullptr) << row.typeName;
        // Looks the type up by name as well, which shows that the row went into the registry and
        // that no other row of the same name took its place.
        EXPECT_EQ(functionOf(layouts->getRegistry()->findFactory(row.typeName)),
                  functionOf(row.create))
            << row.typeName;
    }
    EXPECT_EQ(names, expected);
}

TEST_F(Registration, PagesAndSubScreensShareTheirCreateFunctionAndTheBrowserHasNone) {
    const auto& registry = *layouts->getRegistry();
    // A page and a sub-screen are both built by PageAgentFactory, so a change to its create
    // function affects both types.
    EXPECT_EQ(functionOf(registry.findFactory(L"Screen::SubScreen")),
              &PageAgentFactory::createComponent);
    EXPECT_EQ(functionOf(registry.findFactory(L"Screen::PropertyPage")),
              &PageAgentFactory::createComponent);
    // An empty factory is the answer for a type without a row. The browser type has a name
    // constant but is not among the registered types.
    EXPECT_FALSE(registry.findFactory(kWebBrowserTypeName));
}

TEST_F(Registration, EveryCommandInItsOrderWithItsHandlerKind) {
    struct Expected {
        const wchar_t* pattern;
        const wchar_t* name;
    };
    // The handler check further down goes by position in this list, so a row inserted here also
    // shifts the index limits there.
    const std::vector<Expected> expected = {{L"Application", L"setValue"},
                                            {L"Application", L"invoke"},
                                            {L"Application", L"doLua"},
                                            {L"Screen::.*", L"help"},
                                            {L"Screen::.*", L"restoreDefaults"},
                                            {L"Gui::ShortcutList::Management", L"store"},
                                            {L"Gui::ShortcutList::Management", L"rollBack"},
                                            {L"Gui::ShortcutList::Management", L"up"},
                                            {L"Gui::ShortcutList::Management", L"down"},
                                            {L"Gui::ShortcutList::Management", L"delete"},
                                            {L"Gui::ShortcutList::Management", L"import"},
                                            {L"Gui::ShortcutList::Management", L"export"},
                                            {L"Gui::Table::Feature", L"add"},
                                            {L"Gui::Table::Feature", L"modify"},
                                            {L"Gui::Table::Feature", L"delete"},
                                            {L"Gui::Table::Feature", L"deleteAll"}};
    const std::vector<CommandRow> rows = guiCommands();
    // Has to stop the test on a mismatch, because the loop indexes both vectors by the same
    // number.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Wrapping in wstring compares the characters; two wchar_t pointers would be compared by
        // address.
        EXPECT_EQ(std::wstring(rows[i].typePattern), expected[i].pattern);
        EXPECT_EQ(std::wstring(rows[i].commandName), expected[i].name);
        const CommandHandler* handler = rows[i].handler.get();
        ASSERT_NE(handler, nullptr);
        // The position decides the expected handler type: 0 is setValue, 1 and 2 are invoke and
        // doLua, 3 and 4 the screen commands, 5 to 11 the settings sets' commands, and 12 to 15
        // the table's. For example, row 14 is the table's delete and must report through the
        // TableCoordinator handler. A dynamic_cast to the wrong type gives null, which turns into
        // false.
        bool kindMatches = false;
        if (i == 0)
            kindMatches =
                dynamic_cast<const FunctionCall2Handler<ApplicationCommandTarget>*>(handler);
        else if (i < 3)
            kindMatches =
                dynamic_cast<const FunctionCall1Handler<ApplicationCommandTarget>*>(handler);
        else if (i < 5)
            kindMatches = dynamic_cast<const MethodCallHandler<Screen>*>(handler);
        else if (i < 12)
            kindMatches = dynamic_cast<const CoordinatorCallHandler<ShortcutManager>*>(handler);
        else
            kindMatches =
                dynamic_cast<const ReportingCoordinatorCallHandler<TableCoordinator>*>(handler);
        EXPECT_TRUE(kindMatches);
    }
    // Every screen type finds the screen commands; a table's delete is not the sets' delete.
    EXPECT_NE(command(L"help", L"Screen::Dialog"), nullptr);
    // Both types have a command called "delete", so the name alone does not identify a handler;
    // the type must take part in the lookup.
    EXPECT_NE(command(L"delete", L"Gui::Table::Feature"),
              command(L"delete", L"Gui::ShortcutList::Management"));
    // "add" is registered for tables only, and a name that exists for another type must not be
    // found.
    EXPECT_EQ(command(L"add", L"Gui::ShortcutList::Management"), nullptr);
}

TEST_F(Registration, RestoreDefaultsRunsTheScreensOwnOverride) {
    // Declared before the screen, which writes to it, so that it outlives the screen.
    guitest::Journal journal;
    auto screen =
        std::make_shared<guitest::TestScreen>(L"page", ScreenEnvironment(), journal, false);
    auto handler = command(L"restoreDefaults", L"Screen::PropertyPage");
    ASSERT_NE(handler, nullptr);
    // The handler is registered for Screen, so the test screen is passed as a pointer to that
    // base. The journal entry can only come from TestScreen's override, which shows that the call
    // is dispatched virtually.
    EXPECT_TRUE(handler->makeCommand(std::shared_ptr<Screen>(screen))->execute());
    EXPECT_EQ(journal, (guitest::Journal{L"restoreDefaults page"}));
}

// There is nothing to compare: the test passes if the call returns without touching the null
// repository.
TEST(RegistrationOfNothing, AnEmptyRepositoryIsLeftAlone) {
    registerGuiComponents(nullptr);
}

}  // namespace
