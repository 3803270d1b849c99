/*
 * Turns layout parameters into items that show a licence text, a picture or a web page command.
 * createComponent hands the concrete class to createAgent, and the agent's build then works inside
 * withScreenContext, which supplies the window, printer handle and storage. For the visible items,
 * build makes the coordinator first, hands it to the new control, and then gives the coordinator
 * that control through setGui. The group is published with setComponent as the last step, so a
 * build that stops early publishes nothing.
 */
#include "driver/ui/mono/gui/dll/agents/PrinterAgents.h"

#include "common/foundation/ExtensionInfo.h"
#include "common/foundation/LocalStorage.h"
#include "common/foundation/ModuleIni.h"
#include "common/foundation/RegistryAccess.h"
#include "common/foundation/WinSpool.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/ThisModule.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ConfigImageCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/LicenseCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/NetPanelView.h"
#include "driver/ui/mono/gui/dll/machineimage/MachineImageCoordinator.h"

namespace {

// The picture in a plain group after the item's children; the group is the component only
// once the picture is in it.
template <class Coordinator>
std::shared_ptr<GuiContainer> addPicture(GuiAgentFactory& agent, const std::wstring& name,
                                         const ScreenContext& context,
                                         const GeometryRecord& geometry,
                                         const std::shared_ptr<GuiContainer>& group,
                                         const std::shared_ptr<Coordinator>& coordinator,
                                         bool transparent) {
    // With no group there is nowhere to put the picture, so no image box is made. The callers take
    // the null as a sign to leave the component unset.
    if (!group)
        return nullptr;
    // The box takes the coordinator at creation and the coordinator needs the finished box, so one
    // half of the link has to wait for setGui below.
    std::shared_ptr<ImageBoxComponent> image = agent.hold(ImageBoxComponent::create(
        name, geometry, context.window, coordinator, context.getControlIdPool(), context.metaData,
        context.getLocalStorage(), transparent));
    if (!image)
        return nullptr;
    group->addChild(image);
    // A missing coordinator does not stop the item: the group with its box is still returned and
    // published, but nothing is linked to the box.
    if (coordinator)
        coordinator->setGui(image);
    return group;
}

}  // namespace

std::shared_ptr<AgentFactory> AboutAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<AboutAgentFactory>("Bad Allocation in AboutAgentFactory::createComponent",
                                          name, params);
}

// The group gets a label layout worked out from the item's geometry, while the list takes the
// geometry itself. The coordinator comes before the list because ListBoxComponent::create takes it
// as an argument.
void AboutAgentFactory::build(const std::wstring& name,
                              const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        const std::wstring licenseUri = params->getString(L"license_txt_uri", L"");
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, geometry), LabelGroup);
        auto coordinator = hold(LicenseCoordinator::create(
            name, context.getApplication(), context.window, context.getLocalStorage(),
            context.metaData, context.getDriverInfo(), licenseUri));
        std::shared_ptr<ListBoxComponent> list =
            hold(ListBoxComponent::create(name, geometry, context.window, coordinator,
                                          context.getControlIdPool(), context.metaData));
        // Both parts are needed, so if either is missing the build ends before setComponent. The
        // coordinator may already exist by then, but it has not been given a list.
        if (!group || !list)
            return;
        // The coordinator learns its list before the group is published. Without a coordinator the
        // list is still shown in its group.
        if (coordinator)
            coordinator->setGui(list);
        group->addChild(list);
        setComponent(group);
    });
}

std::shared_ptr<AgentFactory> ConfigImageAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ConfigImageAgentFactory>(
        "Bad Allocation in ConfigImageAgentFactory::createComponent", name, params);
}

void ConfigImageAgentFactory::build(const std::wstring& name,
                                    const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        // Both flags are on unless the layout switches them off. The transparent flag goes to the
        // coordinator and to the image box, so the two agree on the background; the erase flag
        // goes to the coordinator alone.
        const bool transparent = params->getBoolean(L"transparent", true);
        const bool erase = params->getBoolean(L"eracebackground", true);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        // The shortcut list reads these two values back from the coordinator to draw its previews,
        // so a change in what is passed on here reaches those previews too.
        const std::wstring configFileUri = params->getString(L"config_file_uri", L"");
        const std::wstring dllName = params->getString(L"dll_name", L"");
        auto coordinator = hold(ConfigImageCoordinator::create(
            name, context.lock, context.getApplication(), context.window, context.getLocalStorage(),
            context.printerHandle, configFileUri, dllName, transparent, erase));
        // The agent passes itself because addPicture is a free function and has to call hold on
        // it. A null result leaves the component unset.
        if (auto done = addPicture(*this, name, context, geometry, group, coordinator, transparent))
            setComponent(done);
    });
}

std::shared_ptr<AgentFactory> MachineImageAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<MachineImageAgentFactory>(
        "Bad Allocation in MachineImageAgentFactory::createComponent", name, params);
}

// Opens a storage separate from the one the context carries. It is located by the driver name, the
// printer's directory, the module's data file path for machine images and the extension names, so
// the printer handle must be valid here.
std::shared_ptr<LocalStorage> MachineImageAgentFactory::openPictureArchive(
    const ScreenContext& context) {
    HMODULE module = thisModule();
    // This object lives for the length of the call; the storage is given the names taken from it,
    // not the object.
    ExtensionInfo extensions(module, context.printerHandle);
    return std::shared_ptr<LocalStorage>(
        LocalStorage::create(WinSpool::driverNameOf(context.printerHandle),
                             getPrinterDirectoryName(context.printerHandle, context.lock),
                             ModuleIni::getDataFilePath(module, DataFileKind::machineImage),
                             extensions.getNames(), L"miz"));
}

// The coordinator works with two storages: the context's own comes first and the picture archive
// second. Keep that order when changing the call.
std::shared_ptr<MachineImageCoordinator> MachineImageAgentFactory::createPictureCoordinator(
    const std::wstring& name, const ScreenContext& context,
    const std::shared_ptr<LocalStorage>& pictures, bool displaySelectedTray) {
    return MachineImageCoordinator::create(name, context.getApplication(), context.window,
                                           context.getLocalStorage(), pictures,
                                           displaySelectedTray);
}

// A picture that cannot be set up leaves the page without it, and says nothing.
void MachineImageAgentFactory::build(const std::wstring& name,
                                     const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        const bool displaySelectedTray = params->getBoolean(L"display_selected_tray", false);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        // The archive has to be open before the coordinator, which takes it as an argument. An
        // exception from either step leaves the lambda before setComponent, so no half-built group
        // is published.
        std::shared_ptr<LocalStorage> pictures = hold(openPictureArchive(context));
        auto coordinator =
            hold(createPictureCoordinator(name, context, pictures, displaySelectedTray));
        // Transparency is fixed to true here, whereas the configuration picture reads it from its
        // parameters.
        if (auto done = addPicture(*this, name, context, geometry, group, coordinator, true))
            setComponent(done);
    });
}

std::shared_ptr<AgentFactory> NPVAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<NPVAgentFactory>("Bad Allocation in NPVAgentFactory::createComponent", name,
                                        params);
}

void NPVAgentFactory::build(const std::wstring& name,
                            const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        // The command is made from the name and the application alone, so no geometry is read and
        // no group is built. It is published with setObject, as it is a Coordinator and not a
        // control.
        std::shared_ptr<Coordinator> command =
            hold(NetPanelView::create(name, context.getApplication()));
        if (command)
            setObject(command);
    });
}
