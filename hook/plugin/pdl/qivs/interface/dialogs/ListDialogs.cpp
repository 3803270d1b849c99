/*
 * Runs the four list dialogs and registers the component types their layouts may name.
 * createListDialog picks a dialog by name and gives it the store of its kind. Its run prepares a
 * layout repository, loads the layout, puts the store into the layout's container and calls
 * runScreen, where KindListDialog shows the modal screen. The container and the screen get the
 * same store object, so the list, the buttons and the OK handling all work on one set of entries.
 */
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogs.h"

#include <new>
#include <string>
#include <utility>

#include "common/foundation/DriverInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/script/DIContainer.h"
#include "common/script/LayoutRepository.h"
#include "driver/ui/mono/gui/dll/ApplicationCommands.h"
#include "driver/ui/mono/gui/dll/ApplicationRegistry.h"
#include "driver/ui/mono/gui/dll/MetaDataAdapter.h"
#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/ChoiceAgents.h"
#include "driver/ui/mono/gui/dll/agents/DisplaySwitchAgents.h"
#include "driver/ui/mono/gui/dll/agents/EditBoxAgents.h"
#include "driver/ui/mono/gui/dll/agents/FrameAgents.h"
#include "driver/ui/mono/gui/dll/agents/PrinterAgents.h"
#include "driver/ui/mono/gui/dll/agents/ScreenAgents.h"
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"
#include "driver/ui/mono/gui/dll/agents/UtilityTextAgents.h"
#include "driver/ui/mono/gui/dll/coordinators/CommandHandlers.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/EntryListScreen.h"
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogFactories.h"

namespace {

// Ties a type name used in layouts to the function that makes its agent. The name is a string
// literal, so nothing has to free it.
struct Registration {
    const wchar_t* typeName;
    ComponentFactory factory;
};

// The framework's types of a list dialog, in their order: the utility texts and the
// configuration image only where the kind has them.
std::vector<Registration> frameworkTypes(const ListDialogKind& kind) {
    std::vector<Registration> types = {
        {L"Gui::ComboBox::Feature", ComboBoxAgentFactory::createComponent},
        {L"Gui::CheckBox::Feature", CheckBoxAgentFactory::createComponent},
        {L"Gui::EditBox::Feature", EditBoxAgentFactory::createComponent},
        {L"Gui::SpinBox::Feature", SpinBoxAgentFactory::createComponent},
        {L"Gui::Image", ImageAgentFactory::createComponent},
        {L"Gui::Line", LineAgentFactory::createComponent},
        {L"Gui::GroupBox", GroupBoxAgentFactory::createComponent},
        {L"Screen::Dialog", DialogAgentFactory::createComponent},
        {L"Gui::PushButton::Pure", PureButtonAgentFactory::createComponent},
        {L"Gui::PushButton::Ok", OkAgentFactory::createComponent},
        {L"Gui::PushButton::Cancel", CancelAgentFactory::createComponent},
        {L"Gui::PushButton::Help", HelpAgentFactory::createComponent},
    };
    // The flag is tested twice because the display switch belongs between the utility texts and
    // the configuration image. With it a kind gets 12 + 2 + 1 + 1 = 16 types (text and image
    // watermarks), without it 12 + 1 = 13 (overlays and colour profiles).
    if (kind.utilityItems) {
        types.push_back({L"Gui::Text::Util", TextConfigAgentFactory::createComponent});
        types.push_back(
            {L"Gui::Text::Util::Enumerate", EnumTextConfigAgentFactory::createComponent});
    }
    types.push_back({L"Control::DisplaySwitch", DisplaySwitchAgentFactory::createComponent});
    if (kind.utilityItems)
        types.push_back({L"Gui::ConfigImage", ConfigImageAgentFactory::createComponent});
    return types;
}

// The dialog's own types: name list, Add, Delete, Update.
template <const ListDialogKind& Kind>
std::vector<Registration> entryTypes(const wchar_t* list, const wchar_t* add, const wchar_t* del,
                                     const wchar_t* update) {
    // All four names have the same C++ type, so swapped arguments would still compile and tie a
    // button to the wrong coordinator. Note that Delete comes before Update here.
    return {{list, NameListAgentFactory<Kind>::createComponent},
            {add, AddButtonAgentFactory<Kind>::createComponent},
            {del, DeleteButtonAgentFactory<Kind>::createComponent},
            {update, UpdateButtonAgentFactory<Kind>::createComponent}};
}

// Turns a kind known only at run time into the template argument the agents need. Kinds are told
// apart by address, not content, which works because each inline constant has one address in the
// whole program; a copy of a kind would match none of the tests.
std::vector<Registration> entryTypesOf(const ListDialogKind& kind) {
    if (&kind == &kTextWatermarkList)
        return entryTypes<kTextWatermarkList>(L"Gui::NameList::Feature", L"Gui::PushButton::Add",
                                              L"Gui::PushButton::Delete",
                                              L"Gui::PushButton::Update");
    if (&kind == &kImageWatermarkList)
        return entryTypes<kImageWatermarkList>(
            L"Gui::ImgWmkNameList::Feature", L"Gui::PushButton::ImgWmkAdd",
            L"Gui::PushButton::ImgWmkDelete", L"Gui::PushButton::ImgWmkUpdate");
    if (&kind == &kOverlayWatermarkList)
        return entryTypes<kOverlayWatermarkList>(
            L"Gui::OvlWmkNameList::Feature", L"Gui::PushButton::OvlWmkAdd",
            L"Gui::PushButton::OvlWmkDelete", L"Gui::PushButton::OvlWmkUpdate");
    // This is also the fallback: a kind that matched nothing above is given the colour profile
    // types, so a further kind needs its own test before this line.
    return entryTypes<kColorProfileList>(L"Gui::McpNameList::Feature", L"Gui::PushButton::McpAdd",
                                         L"Gui::PushButton::McpDelete",
                                         L"Gui::PushButton::McpUpdate");
}

}  // namespace

ListDialog::ListDialog(const ListDialogKind& kind, ListDialogHost host,
                       std::shared_ptr<EntryStore> store)
    : kind_(kind), host_(std::move(host)), store_(std::move(store)) {}

// Releases the driver information, the storage and then the layouts explicitly, rather than
// leaving the order to the declaration of the members.
ListDialog::~ListDialog() {
    host_.driverInfo.reset();
    host_.storage.reset();
    layouts_.reset();
}

// Does nothing without a repository. No name occurs in both the framework's and the dialog's own
// list, so neither set displaces a type of the other; a new type should keep to that.
void ListDialog::registerComponents(const ListDialogKind& kind,
                                    const std::shared_ptr<LayoutRepository>& layouts) {
    if (!layouts)
        return;
    for (const Registration& type : frameworkTypes(kind))
        layouts->registerFactory(type.typeName, type.factory);
    for (const Registration& type : entryTypesOf(kind))
        layouts->registerFactory(type.typeName, type.factory);
    // The text watermark dialog is the one kind that goes without this command.
    if (kind.luaCommand)
        layouts->registerCommand(
            L"Application", L"doLua",
            std::make_shared<FunctionCall1Handler<ApplicationCommandTarget>>(doLuaHandler));
}

void ListDialog::run() {
    layouts_ = std::make_shared<LayoutRepository>(host_.storage, kind_.layoutFolder);
    // The types are registered before the load, so that the repository knows them by the time it
    // deals with the layout.
    registerComponents(kind_, layouts_);
    const std::shared_ptr<EntryStore> store = store_;
    // The store travels as an untyped pointer. storeOf looks it up by the same name and type
    // string of the kind and casts it back, so both sides have to use the same kind.
    const DI::InstanceItem storeItem{kind_.storeItem, kind_.storeType,
                                     std::shared_ptr<void>(store)};
    std::shared_ptr<Layout> layout = layouts_->load(kind_.dialogName);
    // A layout that fails to load ends the run silently: no window appears and the store is left
    // as it was.
    if (!layout)
        return;
    // The container belongs to the layout, so the store can be added only after the load. It has
    // to be there before the screen runs, because the name list and the entry buttons build
    // nothing without it.
    if (const std::shared_ptr<DIContainer>& container = layout->getContainer())
        container->addInstance(storeItem);
    runScreen(store);
}

// The base shows no screen; a dialog that does not override this ends once its layout is loaded.
void ListDialog::runScreen(const std::shared_ptr<EntryStore>&) {}

template <const ListDialogKind& Kind>
std::shared_ptr<KindListDialog<Kind>> KindListDialog<Kind>::create(
    const ListDialogHost& host, const std::shared_ptr<EntryStore>& store) {
    // Running out of memory is passed on to the caller, while any other failure during
    // construction becomes a null dialog.
    try {
        return std::shared_ptr<KindListDialog>(new KindListDialog(host, store));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

// The screen is released before the adapter and the registry it refers to.
template <const ListDialogKind& Kind>
void KindListDialog<Kind>::runScreen(const std::shared_ptr<EntryStore>& store) {
    auto applications = std::make_shared<ApplicationRegistry>();
    auto adapter = std::make_shared<MetaDataAdapter>(host_.metaData);
    ScreenEnvironment environment;
    environment.printerHandle = host_.printer;
    environment.metaData = host_.metaData;
    environment.lock = host_.lock;
    environment.driverInfo = host_.driverInfo;
    // Set by run just before this call, so runScreen depends on being reached through run.
    environment.layouts = layouts_;
    environment.metaDataAdapter = adapter;
    environment.applications = applications;
    environment.localStorage = host_.storage;
    auto screen =
        std::make_shared<ListDialogScreen<Kind>>(Kind.dialogName, environment, host_.owner, store);
    // Blocks until the dialog closes. The result is not needed, as the screen has by then saved
    // the store on OK or reset it on Cancel.
    screen->runModal();
    screen.reset();
}

// The member templates are defined in this source file, so other files can link only to the kinds
// instantiated here. A new kind needs a line of its own.
template class KindListDialog<kTextWatermarkList>;
template class KindListDialog<kImageWatermarkList>;
template class KindListDialog<kOverlayWatermarkList>;
template class KindListDialog<kColorProfileList>;

// Only the store that belongs to the named dialog is used; the other three are ignored. The whole
// name must match, including case: "dialog_overlaywatermark" fails the first two tests and gets
// the overlays store at the third. Null comes back for a null or unknown name and also when the
// creation fails, so the caller cannot tell these apart.
std::shared_ptr<PluginDialog> createListDialog(const wchar_t* dialogName,
                                               const ListDialogHost& host,
                                               const std::shared_ptr<EntryStore>& textWatermarks,
                                               const std::shared_ptr<EntryStore>& imageWatermarks,
                                               const std::shared_ptr<EntryStore>& overlays,
                                               const std::shared_ptr<EntryStore>& colorProfiles) {
    // Has to come before the string is made, since building a std::wstring from a null pointer is
    // undefined.
    if (!dialogName)
        return nullptr;
    const std::wstring name = dialogName;
    if (name == kTextWatermarkList.dialogName)
        return WatermarkDialog::create(host, textWatermarks);
    if (name == kImageWatermarkList.dialogName)
        return ImageWatermarkDialog::create(host, imageWatermarks);
    if (name == kOverlayWatermarkList.dialogName)
        return OverlayWatermarkDialog::create(host, overlays);
    if (name == kColorProfileList.dialogName)
        return ManagedColorProfileDialog::create(host, colorProfiles);
    return nullptr;
}
