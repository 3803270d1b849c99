// Every description type with the create function of its agent, as the registration table will
// pair them (the 49 types): a sample item of each type, built in a dialog over the sample printer,
// stands for the object its type promises.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "common/foundation/LocalStorage.h"
#include "common/foundation/StringUtil.h"
#include "common/foundation/tests/support/SampleDriverData.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/InputValidator.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/SubDialog.h"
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
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuiComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"
#include "driver/ui/mono/gui/dll/shortcut/ShortcutModel.h"
#include "driver/ui/mono/gui/dll/tests/SampleModelMachine.h"
#include "driver/ui/mono/gui/dll/tests/ScreenDouble.h"

namespace {

// Control types build no component of their own.
enum class Made { Component, Command, SheetSpec, Nothing };

// One row of the table: the pair of type and create function under test, a sample item to build
// with it, and what the result has to be.
struct TypeCase {
    // Used both as the key for the factory and as the type in the layout text. A type that begins
    // with Screen:: is built as the whole layout and not inside a dialog.
    const wchar_t* type;
    const wchar_t* name;  // the item's name: the feature of a feature control
    // The functions of all rows share this signature, so one loop can register them.
    ComponentFactory create;
    // Has to begin with a brace, as layoutText cuts off the first character to join the text to
    // the common place. An item without parameters of its own has an empty object here.
    const char* params;  // the sample item's parameters, JSON
    // Chooses the check after the build. A sheet specification is only required to exist, while a
    // component is also shown and searched.
    Made made;
    const wchar_t* shows;  // a component type inside the item, or the command's type
};

// The table is made at the first call and lives until the program ends, so both loops of the test
// go over the same rows and may keep references to them.
const std::vector<TypeCase>& typeTable() {
    // Rows that edit a setting carry the name of a real item of the sample printer, such as copies
    // or documentsize; the others use probe_item. Some agents serve several types through
    // different create functions, so a mix-up between them shows in the expected component: the
    // three ConfigList rows share one item and expect a tree, a text and a list view.
    static const std::vector<TypeCase> table = {
        {L"Screen::PropertySheet", L"probe_item", PropertySheetSpecFactory::createComponent,
         R"({"page_names": ["basic"]})", Made::SheetSpec, L""},
        {L"Screen::PropertyPage", L"probe_item", PageAgentFactory::createComponent, "{}",
         Made::Component, L"GuiContainer"},
        {L"Screen::SubScreen", L"probe_item", PageAgentFactory::createComponent, "{}",
         Made::Component, L"GuiContainer"},
        {L"Screen::Dialog", L"probe_item", DialogAgentFactory::createComponent, "{}",
         Made::Component, L"GuiContainer"},
        {L"Gui::Frame", L"probe_item", FrameAgentFactory::createComponent,
         R"({"subscreen_name": "device_options_more"})", Made::Component, L""},
        {L"Gui::Frame::DeviceSettings", L"probe_item", DeviceFrameAgentFactory::createComponent,
         R"({"extended_subscreen": "device_options_more"})", Made::Component, L""},
        {L"Gui::MenuList::Icon", L"probe_item", MenuListAgentFactory::createIconMenuList,
         R"({"subscreen_names": ["device_options_more"]})", Made::Component, L""},
        {L"Gui::MenuList::Tab", L"probe_item", MenuListAgentFactory::createTabMenuList,
         R"({"subscreen_names": ["device_options_more"]})", Made::Component, L""},
        {L"Gui::GroupBox", L"probe_item", GroupBoxAgentFactory::createComponent, "{}",
         Made::Component, L"GuiContainer"},
        {L"Command::BidiCommunication", L"probe_item", BidiAgentFactory::createComponent, "{}",
         Made::Command, L"BidiCommunicator"},
        {L"Gui::EditBox::Feature", L"userid", EditBoxAgentFactory::createComponent, "{}",
         Made::Component, L"EditBoxComponent"},
        {L"Gui::EditBox::Range::Feature", L"copies", EditBoxAgentFactory::createRangeComponent,
         "{}", Made::Component, L"RangeEditBoxComponent"},
        {L"Gui::EditBox::Confirm::Feature", L"password",
         ConfirmEditBoxAgentFactory::createComponent, "{}", Made::Component,
         L"ConfirmationEditBoxComponent"},
        {L"Gui::SpinBox::Feature", L"copies", SpinBoxAgentFactory::createComponent, "{}",
         Made::Component, L"UpDownBoxComponent"},
        {L"Gui::ComboBox::Feature", L"documentsize", ComboBoxAgentFactory::createComponent, "{}",
         Made::Component, L"ComboBoxComponent"},
        {L"Gui::ListBox::Feature", L"resolution", ListBoxAgentFactory::createComponent, "{}",
         Made::Component, L"ListBoxComponent"},
        {L"Gui::CheckBox::Feature", L"tonersaving", CheckBoxAgentFactory::createComponent, "{}",
         Made::Component, L"TwoStateButtonComponent"},
        {L"Gui::RadioButtons::Feature", L"orientation", RadioButtonAgentFactory::createComponent,
         "{}", Made::Component, L"RadioButtonContainer"},
        {L"Gui::Table::Feature", L"probe_item", TableAgentFactory::createComponent,
         R"({"columns": ["page", "tray"]})", Made::Component, L"ListViewComponent"},
        {L"Gui::Meter", L"probe_item", RangeMeterAgentFactory::createComponent,
         R"({"image_name": "meter_background", "item_name": "applicationzoomvalue"})",
         Made::Component, L"ImageBoxComponent"},
        {L"Gui::Text::Util", L"probe_item", TextConfigAgentFactory::createComponent,
         R"({"resource_uri": "temp:.probe_text"})", Made::Component, L"TextComponent"},
        {L"Gui::Text::Util::Enumerate", L"probe_item", EnumTextConfigAgentFactory::createComponent,
         R"({"items": ["a", "b"]})", Made::Component, L"TextComponent"},
        {L"Gui::Text::CurrentValue", L"documentsize", ValueTextAgentFactory::createComponent, "{}",
         Made::Component, L"TextComponent"},
        {L"Gui::EditBox::Util", L"probe_item", EditBoxConfigAgentFactory::createComponent,
         R"({"resource_uri": "temp:.probe_text"})", Made::Component, L"EditBoxComponent"},
        {L"Gui::ComboBox::Util", L"probe_item", ComboBoxConfigAgentFactory::createComponent,
         R"({"items": ["a", "b"], "store_uri": "temp:.probe_choice"})", Made::Component,
         L"ComboBoxComponent"},
        {L"Gui::ListBox::Util", L"probe_item", ListBoxConfigAgentFactory::createComponent,
         R"({"items": ["a", "b"], "store_uri": "temp:.probe_choice"})", Made::Component,
         L"ListBoxComponent"},
        {L"Control::DisplaySwitch", L"probe_item", DisplaySwitchAgentFactory::createComponent,
         R"({"target": "duplex", "members": {}})", Made::Nothing, L""},
        {L"Gui::PushButton::OpenDialog", L"probe_item", OpenDialogAgentFactory::createComponent,
         R"({"dialog_name": "quality_details"})", Made::Component, L"PushButtonComponent"},
        {L"Gui::PushButton::Pure", L"probe_item", PureButtonAgentFactory::createComponent, "{}",
         Made::Component, L"PushButtonComponent"},
        {L"Gui::PushButton::Help", L"probe_item", HelpAgentFactory::createComponent, "{}",
         Made::Component, L"PushButtonComponent"},
        {L"Gui::PushButton::Ok", L"probe_item", OkAgentFactory::createComponent, "{}",
         Made::Component, L"PushButtonComponent"},
        {L"Gui::PushButton::Cancel", L"probe_item", CancelAgentFactory::createComponent, "{}",
         Made::Component, L"PushButtonComponent"},
        {L"Gui::PushButton::RestoreDefaults", L"probe_item",
         RestoreDefaultsAgentFactory::createComponent, "{}", Made::Component,
         L"PushButtonComponent"},
        {L"Gui::Line", L"probe_item", LineAgentFactory::createComponent, R"({"length": 50})",
         Made::Component, L"StaticComponent"},
        {L"Gui::StaticText", L"probe_item", StaticTextAgentFactory::createComponent,
         R"({"display_string": "text"})", Made::Component, L"StaticComponent"},
        {L"Gui::Image", L"probe_item", ImageAgentFactory::createComponent,
         R"({"image_name": "balloon"})", Made::Component, L"ImageBoxComponent"},
        {L"Gui::Image::Dynamic", L"probe_item", ImageAgentFactory::createDynamicComponent,
         R"({"item_name": "orientation"})", Made::Component, L"ImageBoxComponent"},
        {L"Gui::Animation", L"probe_item", AnimationAgentFactory::createComponent,
         R"({"movie_name": "welcome"})", Made::Component, L"AnimationComponent"},
        {L"Gui::ShortcutList", L"probe_item", ShortcutAgentFactory::createComponent,
         R"({"view_type": "list"})", Made::Component, L"ListViewComponent"},
        {L"Gui::ShortcutList::Management", L"probe_item",
         ShortcutManageAgentFactory::createComponent, "{}", Made::Component, L"ListViewComponent"},
        {L"Gui::PushButton::RegisterShortcut", L"probe_item",
         ShortcutRegisterAgentFactory::createComponent,
         R"({"dialog_name": "dialog_shortcut_register"})", Made::Component, L"PushButtonComponent"},
        {L"Gui::ExtensionList", L"probe_item", ExtensionListAgentFactory::createTreeComponent,
         R"({"infolist": ["version"]})", Made::Component, L"ListViewComponent"},
        {L"Gui::ConfigList::Tree", L"probe_item", ConfigListAgentFactory::createTreeComponent,
         R"({"item": "documentsize"})", Made::Component, L"TreeViewComponent"},
        {L"Gui::ConfigList::Text", L"probe_item", ConfigListAgentFactory::createTextComponent,
         R"({"item": "documentsize"})", Made::Component, L"TextComponent"},
        {L"Gui::ConfigList::ListView", L"probe_item",
         ConfigListAgentFactory::createListViewComponent, R"({"item": "documentsize"})",
         Made::Component, L"ListViewComponent"},
        {L"Gui::About", L"probe_item", AboutAgentFactory::createComponent, "{}", Made::Component,
         L"ListBoxComponent"},
        {L"Gui::ConfigImage", L"probe_item", ConfigImageAgentFactory::createComponent,
         R"({"config_file_uri": "local:gui/config/qcirender", "dll_name": "qcirender.dll"})",
         Made::Component, L"ImageBoxComponent"},
        {L"Gui::MachineImage", L"probe_item", MachineImageAgentFactory::createComponent, "{}",
         Made::Component, L"ImageBoxComponent"},
        {L"Command::NetPanelView", L"probe_item", NPVAgentFactory::createComponent, "{}",
         Made::Command, L"NetPanelView"},
    };
    return table;
}

// Stands for the screen that the items belong to. It is created but not opened, and it hands the
// container a Screen without a layout of its own.
class ProbeDialog : public SubDialog {
  public:
    explicit ProbeDialog(HWND owner) : SubDialog(L"probe", ScreenEnvironment(), owner) {}
    // Does nothing, so an item that asks for a dialog cannot start a modal loop in the test.
    void openDialog(const std::wstring&) override {}
};

class AgentTypes : public guitest::SampleModelMachine {
  protected:
    void SetUp() override {
        SampleModelMachine::SetUp();
        // The ASSERTs of the base class return from its own SetUp only; without this check the
        // code would go on with a missing model.
        if (HasFatalFailure())
            return;
        storage = openSampleStorage(L"QIVSTYPES.cfz");
        ASSERT_NE(storage, nullptr);
        // Set before the shortcut model and the layouts are given this storage.
        storage->setDefaultDocument(L"gui/main", L"documentproperties_defaults");
        shortcuts = ShortcutModel::create(model, storage, metaData.get());
        // The window comes before the validator, the context and the probe dialog, which take its
        // handle.
        owner = std::make_unique<guitest::StandInDialog>(&ownerScreen, 300, 200);
        validator = InputValidator::create(owner->window(), metaData.get(), model);
        context->window = owner->window();
        // The context gets a bare pointer here, so metaData stays with the base class and has to
        // outlive the agents' use of the context.
        context->metaData = metaData.get();
        context->controlIds = ids;
        context->localStorage = storage;
        context->settingsModel = model;
        context->inputValidator = validator;
        context->shortcutModel = shortcuts;
        dialog = std::make_shared<ProbeDialog>(owner->window());
    }
    // Takes things down roughly against the order of SetUp: the shown component and the dialog
    // before the owner window they refer to, and the base class with the model at the end.
    void TearDown() override {
        ownerScreen.root.reset();
        dialog.reset();
        owner.reset();
        validator.reset();
        shortcuts.reset();
        storage.reset();
        SampleModelMachine::TearDown();
    }
    // The layout of the case: the item alone for a screen type, else the item in a dialog.
    static std::string layoutText(const TypeCase& c) {
        const std::string type = StringUtil::wideToUtf8(c.type);
        // The object is left open on purpose: the closing brace comes from the parameters of the
        // case.
        std::string params = R"({"x": 7, "y": 20, "width": 120, "height": 40)";
        // Drops the opening brace, which the common part already has.
        const std::string own = std::string(c.params).substr(1);
        // For an empty object only the closing brace remains and is added without a comma, as a
        // comma before it would be invalid JSON. For the line type, "length": 50} remains and is
        // added after a comma, which gives x, y, width, height and length in one object.
        params += own == "}" ? own : ", " + own;
        // The type and the name go into the JSON as they are, so a table entry must not contain
        // quotes or backslashes. The last brace closes the item, not its parameters.
        const std::string item = R"({"type": ")" + type + R"(", "name": ")" +
                                 StringUtil::wideToUtf8(c.name) + R"(", "params": )" + params + "}";
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        if (type.rfind("Screen::", 0) == 0)
            return item;
        // The surrounding dialog has a name of its own, probe_root, so a lookup by the item's name
        // finds the item and not the dialog.
        return R"({"type": "Screen::Dialog", "name": "probe_root", "params": {}, "modules": [)" +
               item + "]}";
    }

    std::shared_ptr<LocalStorage> storage;
    std::shared_ptr<ShortcutModel> shortcuts;
    std::shared_ptr<InputValidator> validator;
    // One pool for the whole test, so the controls of successive items draw their ids from the
    // same place.
    std::shared_ptr<ControlIdPool> ids = std::make_shared<ControlIdPool>();
    std::shared_ptr<ScreenContext> context = std::make_shared<ScreenContext>();
    // Declared before owner, which points to it and is therefore destroyed first.
    guitest::ScreenDouble ownerScreen;
    std::unique_ptr<guitest::StandInDialog> owner;
    std::shared_ptr<ProbeDialog> dialog;
};

// Builds the rows one after the other. The type name is added to the messages, as a failure in the
// loop would otherwise not tell which row it belongs to.
TEST_F(AgentTypes, EachTypeBuildsItsSampleItem) {
    // A row added or lost is reported, but the rows that are there are still tested.
    EXPECT_EQ(typeTable().size(), 49u);
    for (const TypeCase& c : typeTable()) {
        // A new repository for each row, because the layouts are all loaded under the name probe
        // and must not meet the one before.
        auto layouts = std::make_shared<LayoutRepository>(storage, L"gui/layout");
        // The types of the whole table are registered and not just that of the row: a Gui item
        // sits in a Screen::Dialog, which needs its own factory.
        for (const TypeCase& entry : typeTable())
            layouts->registerFactory(entry.type, entry.create);
        std::shared_ptr<Layout> layout = layouts->loadFromText(L"probe", layoutText(c), L"");
        // The container is taken from the layout next, so a text that cannot be loaded ends the
        // test here.
        ASSERT_NE(layout, nullptr) << c.type;
        const std::shared_ptr<DIContainer>& container = layout->getContainer();
        // The dialog is cast to Screen before its type is lost in the container, because the
        // address of a base class part can differ from that of the whole object. Both instances
        // have to be in place before the build starts.
        container->addInstance(
            {L"screen", L"Screen::Dialog", std::static_pointer_cast<Screen>(dialog)});
        // The same key and type name that the agent tests use for the context in their parameters.
        container->addInstance({L"context", L"ScreenContext", context});
        container->startBuild();
        // For a screen type this is the layout's own item, for the others the module inside
        // probe_root.
        const std::shared_ptr<void> made = layout->getComponent(c.name);
        // A control type works on other items, so a null component is the right result here and
        // not a failed build.
        if (c.made == Made::Nothing) {
            EXPECT_EQ(made, nullptr) << c.type;
            // The build is closed here as well, since continue skips the call at the end of the
            // loop.
            container->finishBuild();
            continue;
        }
        ASSERT_NE(made, nullptr) << c.type;
        if (c.made == Made::Command) {
            // The cast relies on the table: only rows marked as Command hold a Coordinator. The
            // type name has to be the one in the row, such as BidiCommunicator.
            EXPECT_EQ(std::static_pointer_cast<Coordinator>(made)->getTypeName(), c.shows)
                << c.type;
        } else if (c.made == Made::Component) {
            // The pointer comes back without a type, so the mark in the table decides what it may
            // be cast to.
            auto component = std::static_pointer_cast<GuiComponent>(made);
            // Made the root before it is shown, so that the owner's screen knows the component
            // while its window is in use.
            ownerScreen.root = component;
            component->show();
            // The search covers the item and what it contains, and goes by type with no name
            // given. A page or group box is found as a GuiContainer, and a feature control by the
            // control it shows.
            EXPECT_NE(component->findComponent(c.shows, L""), nullptr) << c.type;
            // Lets go of the component before the build is finished and the next item takes its
            // place in the same window.
            ownerScreen.root.reset();
        }
        // Ends the build for components, commands and the sheet specification alike, after their
        // checks are done.
        container->finishBuild();
    }
}

}  // namespace
