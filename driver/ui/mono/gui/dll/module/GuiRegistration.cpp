/*
 * Holds two tables and feeds them to a layout repository: one ties component type names to the
 * functions that create their agents, the other ties a type pattern and a command name to a
 * handler. registerGuiComponents walks both, and makeLayouts in PropertySheetEntry.cpp calls it
 * before the sheet's layout is loaded. The strings are the link to the layouts, so renaming one
 * here cuts off a layout that still uses the old name. The tables also depend on each other,
 * because command rows refer to component types by name.
 */
#include "driver/ui/mono/gui/dll/module/GuiRegistration.h"

#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/agents/AnimationAgents.h"
#include "driver/ui/mono/gui/dll/agents/BidiAgents.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/ChoiceAgents.h"
#include "driver/ui/mono/gui/dll/agents/DisplaySwitchAgents.h"
#include "driver/ui/mono/gui/dll/agents/EditBoxAgents.h"
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"
#include "driver/ui/mono/gui/dll/agents/ListAgents.h"
#include "driver/ui/mono/gui/dll/agents/PrinterAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/ShortcutAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/agents/TableAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityInputAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityTextAgents.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"
#include "driver/ui/mono/gui/dll/coordinators/TableCoordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutManager.h"

// The table is a function-local static: the first call builds it and later calls return the same
// vector, so callers may keep the reference while the module stays loaded. The rows hold bare
// pointers to the names, which works because these are string literals; a name put together at run
// time would need storage that lives as long. Building the table stores the create functions
// without calling them, so it makes no agent.
const std::vector<ComponentTypeRow>& guiComponentTypes() {
    // Rows may share a create function, as Screen::PropertyPage and Screen::SubScreen do. The
    // Screen::PropertySheet row must go on yielding a PropertySheetSpec, because sheetSpecOf in
    // PropertySheetEntry.cpp finds the component by that type name and casts it without a run-time
    // check.
    static const std::vector<ComponentTypeRow> rows = {
        {L"Gui::ComboBox::Feature", ComboBoxAgentFactory::createComponent},
        {L"Gui::ListBox::Feature", ListBoxAgentFactory::createComponent},
        {L"Gui::RadioButtons::Feature", RadioButtonAgentFactory::createComponent},
        {L"Gui::CheckBox::Feature", CheckBoxAgentFactory::createComponent},
        {L"Gui::EditBox::Feature", EditBoxAgentFactory::createComponent},
        {L"Gui::EditBox::Range::Feature", EditBoxAgentFactory::createRangeComponent},
        {L"Gui::EditBox::Confirm::Feature", ConfirmEditBoxAgentFactory::createComponent},
        {L"Gui::Table::Feature", TableAgentFactory::createComponent},
        {L"Gui::SpinBox::Feature", SpinBoxAgentFactory::createComponent},
        {L"Gui::Image", ImageAgentFactory::createComponent},
        {L"Gui::Image::Dynamic", ImageAgentFactory::createDynamicComponent},
        {L"Gui::Line", LineAgentFactory::createComponent},
        {L"Gui::StaticText", StaticTextAgentFactory::createComponent},
        {L"Gui::Text::CurrentValue", ValueTextAgentFactory::createComponent},
        {L"Gui::GroupBox", GroupBoxAgentFactory::createComponent},
        {L"Gui::MenuList::Icon", MenuListAgentFactory::createIconMenuList},
        {L"Gui::MenuList::Tab", MenuListAgentFactory::createTabMenuList},
        {L"Gui::Frame", FrameAgentFactory::createComponent},
        {L"Gui::Frame::DeviceSettings", DeviceFrameAgentFactory::createComponent},
        {L"Gui::ShortcutList", ShortcutAgentFactory::createComponent},
        {L"Gui::ShortcutList::Management", ShortcutManageAgentFactory::createComponent},
        {L"Gui::ConfigImage", ConfigImageAgentFactory::createComponent},
        {L"Gui::ConfigList::Tree", ConfigListAgentFactory::createTreeComponent},
        {L"Gui::ConfigList::Text", ConfigListAgentFactory::createTextComponent},
        {L"Gui::ConfigList::ListView", ConfigListAgentFactory::createListViewComponent},
        {L"Gui::MachineImage", MachineImageAgentFactory::createComponent},
        {L"Gui::About", AboutAgentFactory::createComponent},
        {L"Gui::Animation", AnimationAgentFactory::createComponent},
        {L"Gui::Meter", RangeMeterAgentFactory::createComponent},
        {L"Gui::ExtensionList", ExtensionListAgentFactory::createTreeComponent},
        {L"Screen::PropertyPage", PageAgentFactory::createComponent},
        {L"Screen::SubScreen", PageAgentFactory::createComponent},
        {L"Screen::Dialog", DialogAgentFactory::createComponent},
        {L"Screen::PropertySheet", PropertySheetSpecFactory::createComponent},
        {L"Gui::PushButton::Pure", PureButtonAgentFactory::createComponent},
        {L"Gui::PushButton::Ok", OkAgentFactory::createComponent},
        {L"Gui::PushButton::Cancel", CancelAgentFactory::createComponent},
        {L"Gui::PushButton::Help", HelpAgentFactory::createComponent},
        {L"Gui::PushButton::RestoreDefaults", RestoreDefaultsAgentFactory::createComponent},
        {L"Gui::PushButton::OpenDialog", OpenDialogAgentFactory::createComponent},
        {L"Gui::PushButton::RegisterShortcut", ShortcutRegisterAgentFactory::createComponent},
        {L"Gui::ListBox::Util", ListBoxConfigAgentFactory::createComponent},
        {L"Gui::ComboBox::Util", ComboBoxConfigAgentFactory::createComponent},
        {L"Gui::EditBox::Util", EditBoxConfigAgentFactory::createComponent},
        {L"Gui::Text::Util", TextConfigAgentFactory::createComponent},
        {L"Gui::Text::Util::Enumerate", EnumTextConfigAgentFactory::createComponent},
        {L"Control::DisplaySwitch", DisplaySwitchAgentFactory::createComponent},
        {L"Command::BidiCommunication", BidiAgentFactory::createComponent},
        {L"Command::NetPanelView", NPVAgentFactory::createComponent},
    };
    return rows;
}

namespace {

// Both constants repeat a type name from the table above. If one side changed alone, the commands
// would be registered for a type that no row creates.
constexpr const wchar_t* kShortcutManagement = L"Gui::ShortcutList::Management";
constexpr const wchar_t* kTableFeature = L"Gui::Table::Feature";

// The member's type is deduced, so one helper serves methods of different signatures as long as
// the handler's constructor takes them. The handler gets the method and the coordinator's name,
// not an object, so no ShortcutManager has to exist when the commands are registered.
template <class Member>
CommandRow shortcutCommand(const wchar_t* name, Member member) {
    return {kShortcutManagement, name,
            std::make_shared<CoordinatorCallHandler<ShortcutManager>>(member, L"ShortcutManager")};
}

// The table's own answer reaches the command chain: a refused change stops it.
template <class Member>
CommandRow tableCommand(const wchar_t* name, Member member) {
    return {kTableFeature, name,
            std::make_shared<ReportingCoordinatorCallHandler<TableCoordinator>>(
                member, L"TableCoordinator")};
}

}  // namespace

std::vector<CommandRow> guiCommands() {
    using Target = ApplicationCommandTarget;
    // A row is told apart by its pattern and command name together: "delete" stands here twice,
    // once for the shortcut management list and once for the table, with different handlers.
    // "Screen::.*" is written as a pattern to cover the four Screen:: types of the component table
    // in one row, while "Application" names no type of that table.
    return {
        {L"Application", L"setValue",
         std::make_shared<FunctionCall2Handler<Target>>(&setValueHandler)},
        {L"Application", L"invoke", std::make_shared<FunctionCall1Handler<Target>>(&invokeHandler)},
        {L"Application", L"doLua", std::make_shared<FunctionCall1Handler<Target>>(&doLuaHandler)},
        {L"Screen::.*", L"help", std::make_shared<MethodCallHandler<Screen>>(&Screen::showHelp)},
        {L"Screen::.*", L"restoreDefaults",
         std::make_shared<MethodCallHandler<Screen>>(&Screen::restoreDefaults)},
        shortcutCommand(L"store", &ShortcutManager::store),
        shortcutCommand(L"rollBack", &ShortcutManager::rollBack),
        shortcutCommand(L"up", &ShortcutManager::up),
        shortcutCommand(L"down", &ShortcutManager::down),
        shortcutCommand(L"delete", &ShortcutManager::deleteSelected),
        shortcutCommand(L"import", &ShortcutManager::importSet),
        shortcutCommand(L"export", &ShortcutManager::exportSet),
        tableCommand(L"add", &TableCoordinator::onAdd),
        tableCommand(L"modify", &TableCoordinator::onModify),
        tableCommand(L"delete", &TableCoordinator::onDelete),
        tableCommand(L"deleteAll", &TableCoordinator::onDeleteAll),
    };
}

void registerGuiComponents(const std::shared_ptr<LayoutRepository>& layouts) {
    if (!layouts)
        return;
    for (const ComponentTypeRow& row : guiComponentTypes())
        layouts->registerFactory(row.typeName, row.create);
    // guiCommands returns a temporary vector that the loop keeps alive only until it ends. A
    // handler that is to run later must therefore be held by the repository through a shared_ptr
    // of its own.
    for (const CommandRow& row : guiCommands())
        layouts->registerCommand(row.typePattern, row.commandName, row.handler);
}
