/*
 * Finds the dialog's store among an item's parameters and builds the entry name list over it. The
 * list is a labelled group around a combo box, with the name-list coordinator between the box and
 * the store. If the store, the group, the coordinator or the box cannot be had, the build stops
 * and no component is set.
 */
#include "hook/plugin/pdl/qivs/interface/dialogs/ListDialogFactories.h"

#include "driver/ui/mono/gui/dll/controls/ComboBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"

namespace {

constexpr int32_t kListHeight = 22;

}  // namespace

std::shared_ptr<EntryStore> storeOf(const std::shared_ptr<DI::Set::Hash>& params,
                                    const ListDialogKind& kind) {
    if (!params)
        return nullptr;
    // The cast checks nothing at run time, so only an EntryStore may be registered under the
    // kind's storeType.
    return std::static_pointer_cast<EntryStore>(
        params->getObject(kind.storeItem, nullptr, kind.storeType));
}

void NameListAgentBase::buildList(const std::wstring& name,
                                  const std::shared_ptr<DI::Set::Hash>& params,
                                  const ListDialogKind& kind) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const std::shared_ptr<EntryStore> store = storeOf(params, kind);
        if (!store)
            return;
        // A missing coordinate or width counts as 0, and a height given by the item is not read.
        const GeometryRecord control{params->getInteger(L"x", 0), params->getInteger(L"y", 0),
                                     params->getInteger(L"width", 0), kListHeight, 0};
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, control), LabelGroup);
        if (!group)
            return;
        // The coordinator comes first because the combo box takes it on creation. The way back,
        // from coordinator to box, is closed by the accessor below, which needs the finished box.
        auto coordinator = hold(WatermarkNamelistCoordinator::create(name, context.getApplication(),
                                                                     context.window, store, kind));
        if (!coordinator)
            return;
        // A feature icon stands for the entries: they then carry none of their own.
        const bool itemIcons = params->getHash(L"icon") == nullptr;
        auto combo = hold(ComboBoxComponent::create(
            name, control, context.window, coordinator, context.getControlIdPool(),
            context.metaData, itemIcons ? context.getLocalStorage() : nullptr));
        if (!combo)
            return;
        group->addChild(combo);
        auto accessor = hold(std::make_shared<ComboBoxAccessor>(combo));
        coordinator->setAccessor(accessor);
        coordinator->setGui(group);
        group->addChild(CreateBalloonIcon(params, control, 2, true, name, L""));
        group->addChild(CreateFeatureIcon(params, name, nullptr));
        // Set last, so that an early return above never leaves a half-built group as the
        // component.
        setComponent(group);
    });
}
