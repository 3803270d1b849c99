/*
 * Builds the controls with which a user picks an option: check box, combo box, list box and radio
 * buttons. Each build makes a group, a coordinator and the control, then binds them: the accessor
 * wraps the control, and the coordinator gets the accessor and the group. Feature icons join the
 * group afterwards, and the group is set as the component at the end. A group or control that
 * cannot be made ends the build with no component, while a missing coordinator does not. bind must
 * run before addFeatureIcon, which takes the accessor from the coordinator.
 */
#include "driver/ui/mono/gui/dll/agents/ChoiceAgents.h"

#include "driver/ui/mono/gui/dll/Application.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ComboBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxAccessor.h"
#include "driver/ui/mono/gui/dll/controls/ListBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/RadioButtonAccessor.h"
#include "driver/ui/mono/gui/dll/controls/RadioButtonContainer.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonAccessor.h"
#include "driver/ui/mono/gui/dll/controls/TwoStateButtonComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/PickOneCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/Wording.h"

namespace {

// Used in place of the height in the layout, which does not affect a combo box.
constexpr int32_t kComboHeight = 22;

// What a feature icon's click does: the control steps to its next option.
class SelectNextCommand : public Command {
  public:
    explicit SelectNextCommand(std::shared_ptr<ValueAccessor> accessor)
        : accessor_(std::move(accessor)) {}
    bool doExecute() override {
        if (!accessor_)
            return false;
        accessor_->selectNext();
        return true;
    }

  private:
    std::shared_ptr<ValueAccessor> accessor_;
};

}  // namespace

// The builds carry on with a null result, which bind and addFeatureIcon test for.
std::shared_ptr<PickOneCoordinator> ChoiceAgentFactory::makeCoordinator(
    const std::wstring& name, const ScreenContext& context) {
    return hold(PickOneCoordinator::create(name, context.getApplication(), context.window));
}

void ChoiceAgentFactory::bind(const std::shared_ptr<PickOneCoordinator>& coordinator,
                              const std::shared_ptr<ValueAccessor>& accessor,
                              const std::shared_ptr<GuiContainer>& group) {
    // hold comes before the test, so it is called even when there is no coordinator to take the
    // accessor.
    hold(accessor);
    if (!coordinator)
        return;
    coordinator->setAccessor(accessor);
    coordinator->setGui(group);
}

void ChoiceAgentFactory::addFeatureIcon(const std::shared_ptr<DI::Set::Hash>& params,
                                        const std::wstring& name,
                                        const std::shared_ptr<PickOneCoordinator>& coordinator,
                                        const std::shared_ptr<GuiContainer>& group) {
    // Stays null without a coordinator; the icon is then created with no click command.
    std::shared_ptr<Command> click;
    if (coordinator)
        click = hold(std::make_shared<SelectNextCommand>(coordinator->getAccessor()));
    group->addChild(CreateFeatureIcon(params, name, click));
}

// Check box.

std::shared_ptr<AgentFactory> CheckBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<CheckBoxAgentFactory>(
        "Bad Allocation in CheckBoxAgentFactory::createComponent", name, params);
}

void CheckBoxAgentFactory::build(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        // The record is filled by hand because the height comes from the label's text, not from
        // the layout. Missing values count as 0.
        GeometryRecord geometry;
        geometry.height = textLabelHeight(wording::text(context.metaData, name));
        geometry.width = params->getInteger(L"width", 0);
        geometry.y = params->getInteger(L"y", 0);
        geometry.x = params->getInteger(L"x", 0);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GeometryRecord{}, LabelGroup);
        if (!group)
            return;
        auto coordinator = makeCoordinator(name, context);
        auto box =
            hold(TwoStateButtonComponent::create(name, geometry, context.window, coordinator,
                                                 context.getControlIdPool(), context.metaData));
        if (!box)
            return;
        group->addChild(box);
        // The accessor needs the finished box, so the binding waits until the box exists, although
        // the box was created with the coordinator.
        bind(coordinator, std::make_shared<TwoStateButtonAccessor>(box), group);
        group->addChild(CreateBalloonIcon(params, geometry, -2, true, name, L""));
        addFeatureIcon(params, name, coordinator, group);
        setComponent(group);
    });
}

// Combo box.

std::shared_ptr<AgentFactory> ComboBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ComboBoxAgentFactory>(
        "Bad Allocation in ComboBoxAgentFactory::createComponent", name, params);
}

void ComboBoxAgentFactory::build(const std::wstring& name,
                                 const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params, 0);
        // A layout record of x 10, y 40, width 120 and height 200 gives a control of 120 by 22 at
        // the same place. The label and the balloon are placed from this record too.
        const GeometryRecord control{geometry.x, geometry.y, geometry.width, kComboHeight, 0};
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, control), LabelGroup);
        if (!group)
            return;
        auto coordinator = makeCoordinator(name, context);
        // A feature icon stands for the options: they then carry none of their own.
        const bool optionIcons = params->getHash(L"icon") == nullptr;
        // A null local storage is how the combo box is told that its options show no icons.
        auto combo = hold(ComboBoxComponent::create(
            name, control, context.window, coordinator, context.getControlIdPool(),
            context.metaData, optionIcons ? context.getLocalStorage() : nullptr));
        if (!combo)
            return;
        group->addChild(combo);
        bind(coordinator, std::make_shared<ComboBoxAccessor>(combo), group);
        std::shared_ptr<GuiComponent> balloon =
            CreateBalloonIcon(params, control, 2, true, name, L"");
        group->addChild(balloon);
        // An icon the layout placed itself stays where it was put.
        auto icon = std::dynamic_pointer_cast<BalloonIconComponent>(balloon);
        // The cast gives null when the balloon is missing or of another type; nothing is then tied
        // to the combo box.
        if (icon && !params->getHash(L"balloon"))
            icon->setBalloonTarget(combo);
        addFeatureIcon(params, name, coordinator, group);
        setComponent(group);
    });
}

// List box.

std::shared_ptr<AgentFactory> ListBoxAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<ListBoxAgentFactory>(
        "Bad Allocation in ListBoxAgentFactory::createComponent", name, params);
}

void ListBoxAgentFactory::build(const std::wstring& name,
                                const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params, 0);
        std::shared_ptr<GuiContainer> group =
            CreateGroup(params, name, GetLabelLayout(params, name, geometry), LabelGroup);
        if (!group)
            return;
        auto coordinator = makeCoordinator(name, context);
        auto list = hold(ListBoxComponent::create(name, geometry, context.window, coordinator,
                                                  context.getControlIdPool(), context.metaData));
        if (!list)
            return;
        group->addChild(list);
        bind(coordinator, std::make_shared<ListBoxAccessor>(list), group);
        group->addChild(CreateBalloonIcon(params, geometry, 2, true, name, L""));
        addFeatureIcon(params, name, coordinator, group);
        setComponent(group);
    });
}

// Radio buttons.

std::shared_ptr<AgentFactory> RadioButtonAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<RadioButtonAgentFactory>(
        "Bad Allocation in RadioButtonAgentFactory::createComponent", name, params);
}

// Gives each member with a place of its own the record for its button. A value the layout leaves
// out is taken from the member before, starting from the group. With the group at x 10, y 20,
// width 100, member "a" with y 40 lies at 10, 40; "b" with x 60 lies at 60, 40; "c" without values
// would fall on "b" and is left out.
RadioButtonAgentFactory::MemberPositions RadioButtonAgentFactory::memberPositions(
    const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
    const GeometryRecord& group, MetaDataIF* metaData) {
    MemberPositions positions;
    const std::shared_ptr<DI::Set::Hash> members = params->getHash(L"members");
    if (!members)
        return positions;
    GeometryRecord previous{group.x, group.y, group.width, 0, 0};
    // The hash's names come in ascending order, whatever the layout's order.
    for (const std::wstring& option : members->getNames()) {
        std::shared_ptr<DI::Set::Hash> place = members->getHash(option);
        // A member without a hash inherits x, y and width, as if its hash were empty.
        if (!place)
            place = std::make_shared<DI::Set::Hash>();
        GeometryRecord record;
        record.height = textLabelHeight(wording::optionText(metaData, name, option));
        record.width = place->getInteger(L"width", previous.width);
        record.y = place->getInteger(L"y", previous.y);
        record.x = place->getInteger(L"x", previous.x);
        // Only the position decides; a member that changes nothing but its width is not entered.
        if (record.x != previous.x || record.y != previous.y)
            positions[option] = record;
        // Done for members left out too, so a width given without x or y still reaches the members
        // after it.
        previous = record;
    }
    return positions;
}

// The buttons follow the order of the application's option list, not the order of names in the
// layout. An option without an entry in positions gets no button, and a position whose name
// matches no option goes unused.
void RadioButtonAgentFactory::addButtons(const std::shared_ptr<DI::Set::Hash>& params,
                                         const std::wstring& name, const ScreenContext& context,
                                         const MemberPositions& positions,
                                         const std::shared_ptr<RadioButtonContainer>& buttons,
                                         const std::shared_ptr<GuiContainer>& group) {
    const std::shared_ptr<Application> model = context.getApplication();
    const CDB_Item_S* item = model ? model->getItemInfo(name) : nullptr;
    // kindRecord may be read as CDB_PickOne_S only for a pick-one item, so this test must come
    // before the cast.
    if (!PickOneCoordinator::isPickOne(item))
        return;
    for (auto option = static_cast<const CDB_PickOne_S*>(item->kindRecord); option;
         option = option->next) {
        // A null option name is looked up as the empty string, since a string cannot be built from
        // a null pointer.
        const auto place = positions.find(option->name ? option->name : L"");
        if (place == positions.end())
            continue;
        buttons->addButton(place->first, place->second);
        // Each button gets its own balloon icon, carrying the option's name; the other controls
        // pass an empty one.
        group->addChild(CreateBalloonIcon(params, place->second, -2, true, name, place->first));
    }
}

void RadioButtonAgentFactory::build(const std::wstring& name,
                                    const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params, 0);
        // Here the group is a frame with the layout's geometry; the other controls use a label
        // group.
        std::shared_ptr<GuiContainer> group = CreateGroup(params, name, geometry, FrameGroup);
        if (!group)
            return;
        auto coordinator = makeCoordinator(name, context);
        auto buttons =
            hold(RadioButtonContainer::create(name, geometry, context.window, coordinator,
                                              context.getControlIdPool(), context.metaData));
        if (!buttons)
            return;
        group->addChild(buttons);
        // The accessor shares the container, which is still empty here, so the buttons added next
        // are within its reach.
        bind(coordinator, std::make_shared<RadioButtonAccessor>(buttons), group);
        addButtons(params, name, context, memberPositions(params, name, geometry, context.metaData),
                   buttons, group);
        addFeatureIcon(params, name, coordinator, group);
        setComponent(group);
    });
}
