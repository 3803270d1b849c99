/*
 * Builds display items that take no input: lines, texts, pictures and a range meter. Lines, texts
 * and fixed pictures need no coordinator, so one create call makes the component. Dynamic pictures
 * and the meter follow another item: a coordinator is created for that item, passed to an image
 * box, and then given the box through setGui. One agent class serves both picture kinds, told
 * apart by a flag set when the agent is made.
 */
#include "driver/ui/mono/gui/dll/agents/StaticAgents.h"

#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/StaticComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/ImageCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/RangeMeter.h"

std::shared_ptr<AgentFactory> LineAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<LineAgentFactory>("Bad Allocation in LineAgentFactory::createComponent",
                                         name, params);
}

// Always two units thick.
void LineAgentFactory::build(const std::wstring& name,
                             const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        GeometryRecord geometry;
        geometry.x = params->getInteger(L"x", 0);
        geometry.y = params->getInteger(L"y", 0);
        const int32_t length = params->getInteger(L"length", 0);
        const bool vertical = params->getBoolean(L"vertical", false);
        // The length runs along the chosen direction: 300 gives 300 by 2 when horizontal, which is
        // the default, and 2 by 300 when vertical.
        geometry.width = vertical ? 2 : length;
        geometry.height = vertical ? length : 2;
        setComponent(hold(StaticComponent::create(name, geometry, context.window,
                                                  context.getControlIdPool(), context.metaData,
                                                  StaticComponent::SunkenLine, L"", false)));
    });
}

std::shared_ptr<AgentFactory> StaticTextAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<StaticTextAgentFactory>(
        "Bad Allocation in StaticTextAgentFactory::createComponent", name, params);
}

void StaticTextAgentFactory::build(const std::wstring& name,
                                   const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        // The -1 default lets a missing height be told apart from a given one, including 0. A
        // missing height becomes 22, as does an explicit -1; the other fields are left as they
        // were read.
        GeometryRecord geometry = geometryOf(params, -1);
        if (geometry.height == -1)
            geometry.height = 22;
        const std::wstring text = params->getString(L"display_string", L"");
        setComponent(
            hold(StaticComponent::create(name, geometry, context.window, context.getControlIdPool(),
                                         context.metaData, StaticComponent::Label, text, false)));
    });
}

std::shared_ptr<AgentFactory> ImageAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ImageAgentFactory>("Bad Allocation in ImageAgentFactory::createComponent",
                                          name, params);
}

// Makes the same agent as createComponent but turns on the dynamic flag through the extra
// callable. The flag has to be set before build runs, since build chooses its branch by it.
std::shared_ptr<AgentFactory> ImageAgentFactory::createDynamicComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ImageAgentFactory>("Bad Allocation in ImageAgentFactory::createComponent",
                                          name, params,
                                          [](ImageAgentFactory& agent) { agent.dynamic = true; });
}

void ImageAgentFactory::build(const std::wstring& name,
                              const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        const bool transparent = params->getBoolean(L"transparent", true);
        // A fixed picture is complete after this call: it has no coordinator to change it, and its
        // image name falls back to the item's own name.
        if (!dynamic) {
            setComponent(hold(ImageBoxComponent::createWithImage(
                name, geometry, context.window, context.getControlIdPool(), context.metaData,
                context.getLocalStorage(), params->getString(L"image_name", name), transparent)));
            return;
        }
        // The name of the followed item falls back to this item's own name. It is used both as the
        // coordinator's name and as the item it is given.
        const std::wstring itemName = params->getString(L"item_name", name);
        auto coordinator =
            hold(ImageCoordinator::create(itemName, context.getApplication(), context.window,
                                          itemName, params->getString(L"prefix", L"")));
        std::shared_ptr<ImageBoxComponent> image = hold(ImageBoxComponent::create(
            name, geometry, context.window, coordinator, context.getControlIdPool(),
            context.metaData, context.getLocalStorage(), transparent));
        // Linking needs both objects. If just the coordinator is missing, the box is still
        // published.
        if (coordinator && image)
            coordinator->setGui(image);
        setComponent(image);
    });
}

std::shared_ptr<AgentFactory> RangeMeterAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<RangeMeterAgentFactory>(
        "Bad Allocation in RangeMeterAgentFactory::createComponent", name, params);
}

// No label, balloon or feature icon: the meter only shows the item it follows.
void RangeMeterAgentFactory::build(const std::wstring& name,
                                   const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        const std::wstring imageName = params->getString(L"image_name", name);
        // There is no fallback to the item's own name here, unlike the image name above, so the
        // layout has to say which item the meter follows.
        const std::wstring itemName = params->getString(L"item_name", L"");
        // The meter is created under the followed item's name, while the group and the image box
        // below use this item's own.
        auto meter = hold(RangeMeter::create(itemName, context.getApplication(), context.window,
                                             context.getLocalStorage(), imageName));
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        // The meter goes in as the box's coordinator, so it must be created first. Transparency is
        // fixed to false and cannot be set from the layout.
        std::shared_ptr<ImageBoxComponent> image = hold(ImageBoxComponent::create(
            name, geometry, context.window, meter, context.getControlIdPool(), context.metaData,
            context.getLocalStorage(), false));
        if (!group || !image)
            return;
        // A missing meter still leaves the box in its group, and the item is published without
        // anything driving it.
        if (meter)
            meter->setGui(image);
        group->addChild(image);
        setComponent(group);
    });
}
