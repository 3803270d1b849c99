/*
 * Builds the parts that agents share: the label rectangle, the group around an item, and the
 * balloon and feature icons beside it. Each builder reads its options from the item's parameter
 * hash and gets the window, id pool and metadata from the screen context stored in that same hash.
 * A label rectangle is normally computed first and then passed to the group builder, which frames
 * it or falls back to a plain container. The icon builders create a coordinator, hand it to the
 * new component and then connect the component back to it. Ordinary failures stay inside a
 * builder, so callers must check the returned pointers, while allocation failures pass through.
 */
#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

#include <windows.h>

#include "common/script/DIContainer.h"
#include "driver/ui/mono/gui/dll/Screen.h"
#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/BalloonIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/GuiContainer.h"
#include "driver/ui/mono/gui/dll/controls/ImageBoxComponent.h"
#include "driver/ui/mono/gui/dll/controls/ToggleIconComponent.h"
#include "driver/ui/mono/gui/dll/controls/WordingResolver.h"
#include "driver/ui/mono/gui/dll/coordinators/BalloonCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ImageCoordinator.h"
#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

namespace {

// A builder's own failure ends it with what it made; an allocation failure gets its name.
template <class Step>
void builderStep(const char* failureText, Step step) {
    try {
        step();
    } catch (const AgentAllocationFailure&) {
        // This handler must stay ahead of the next one: the type derives from std::bad_alloc, so
        // otherwise a name given deeper down would be replaced by this step's text.
        throw;
    } catch (const std::bad_alloc&) {
        throw AgentAllocationFailure(failureText);
    } catch (...) {
    }
}

// Lets a toggle icon run a command when it is clicked.
class CommandClickAccessor : public ValueAccessor {
  public:
    explicit CommandClickAccessor(std::shared_ptr<Command> command)
        : command_(std::move(command)) {}
    // No null check is needed here, because the accessor is created only in CreateFeatureIcon's
    // branch for a non-null click command.
    void selectNext() override { command_->execute(); }

  private:
    std::shared_ptr<Command> command_;
};

// Edges count as touching: a rectangle ending at x 20 meets one starting at x 20, provided their
// vertical ranges also meet.
bool rectanglesTouch(const GeometryRecord& a, const GeometryRecord& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
           b.y <= a.y + a.height;
}

}  // namespace

// Counts lines by jumping from break to break. "a\nb" has two lines and gives 27; "a\n" leaves
// start at the end of the text after one line and gives 14, the same as an empty text.
int32_t textLabelHeight(const std::wstring& text) {
    int32_t lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L'\n', start);
        ++lines;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return (lines == 0 ? 1 : lines) * 13 + 1;
}

// Accepts null params, unlike geometryOf. The cast from void is unchecked, so whoever stores
// "context" must store it as a ScreenContext pointer.
std::shared_ptr<ScreenContext> contextOf(const std::shared_ptr<DI::Set::Hash>& params) {
    if (!params)
        return nullptr;
    return std::static_pointer_cast<ScreenContext>(
        params->getObject(L"context", nullptr, L"ScreenContext"));
}

// Params must not be null. The default height applies only when the hash has no height; the other
// missing values become 0.
GeometryRecord geometryOf(const std::shared_ptr<DI::Set::Hash>& params, int32_t defaultHeight) {
    GeometryRecord geometry;
    geometry.height = params->getInteger(L"height", defaultHeight);
    geometry.width = params->getInteger(L"width", 0);
    geometry.y = params->getInteger(L"y", 0);
    geometry.x = params->getInteger(L"x", 0);
    return geometry;
}

void traceMissingContext(const std::wstring& name) {
    OutputDebugStringW((L"description item without a screen context: " + name + L"\n").c_str());
}

// Drops only this agent's reference, before the base part is destroyed; a component that others
// share lives on.
GuiAgentFactory::~GuiAgentFactory() {
    component_.reset();
}

// The group is declared outside the guarded step, so if adding a child throws, the caller still
// receives the group with the children added up to then.
std::shared_ptr<GuiContainer> GuiAgentFactory::CreateGroup(
    const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
    const GeometryRecord& geometry, int32_t kind) {
    std::shared_ptr<GuiContainer> group;
    builderStep("Bad Allocation in GuiAgentFactory::CreateGroup", [&] {
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        HWND window = context ? context->window : nullptr;
        const bool labelled = params->getBoolean(L"label", true);
        // A frame needs a positive size and a "label" that is not switched off. Callers can
        // therefore pass a zero-sized rectangle to get a plain container, which still takes
        // children but has no caption.
        if (geometry.width > 0 && geometry.height > 0 && labelled) {
            const std::shared_ptr<DI::Set::Hash> label = params->getHash(L"label");
            const std::wstring caption = label ? label->getString(L"text", L"") : L"";
            group = GuiContainer::createGroupBox(
                name, geometry, window, context ? context->getControlIdPool() : nullptr,
                context ? context->metaData : nullptr, kind, caption);
        } else {
            group = GuiContainer::create(name, window);
        }
        hold(group);
        if (!group)
            return;
        if (const std::shared_ptr<DI::Set::Array> children = params->getArray(L"@children")) {
            // The children arrive as void pointers and are cast without a check, so they must have
            // been stored as GuiComponent. setComponent ensures this by its parameter type;
            // setObject does not.
            for (const std::shared_ptr<void>& child : children->getComponents())
                group->addChild(std::static_pointer_cast<GuiComponent>(child));
        }
    });
    return group;
}

// Places the label directly above the control unless the "label" hash gives its own values. For a
// control at y 50 and a one-line text the height is 14, so the label starts at y 36. If a step
// throws, the fields set so far are returned.
GeometryRecord GuiAgentFactory::GetLabelLayout(const std::shared_ptr<DI::Set::Hash>& params,
                                               const std::wstring& labelKey,
                                               const GeometryRecord& control) {
    GeometryRecord label;
    builderStep("Bad Allocation in GuiAgentFactory::GetLabelLayout", [&] {
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        const std::shared_ptr<DI::Set::Hash> hash = params->getHash(L"label");
        // -1 marks a value as not given, so a description cannot ask for a coordinate of exactly
        // -1; it would get the default derived from the control.
        const int32_t lx = hash ? hash->getInteger(L"x", -1) : -1;
        const int32_t ly = hash ? hash->getInteger(L"y", -1) : -1;
        const int32_t lw = hash ? hash->getInteger(L"width", -1) : -1;
        WordingResolver wordings(context ? context->metaData : nullptr);
        // The height has to be known before y, since the default y is the control's top minus this
        // height.
        label.height = textLabelHeight(wordings.textFor(labelKey));
        label.width = lw == -1 ? control.width : lw;
        label.y = ly == -1 ? control.y - label.height : ly;
        label.x = lx == -1 ? control.x : lx;
        const std::shared_ptr<DI::Set::Hash> icon = params->getHash(L"icon");
        if (!icon)
            return;
        const GeometryRecord iconRect = geometryOf(icon);
        // A label that meets the feature icon moves to one unit past its right edge: an icon at x
        // 10 with width 16 puts the label at x 27. The label's width is not reduced by the move.
        if (iconRect.width > 0 && iconRect.height > 0 && rectanglesTouch(label, iconRect))
            label.x = iconRect.x + iconRect.width + 1;
    });
    return label;
}

// Returns null when "balloon" is switched off, when there is no screen context, or when a step
// fails before the icon exists.
std::shared_ptr<GuiComponent> GuiAgentFactory::CreateBalloonIcon(
    const std::shared_ptr<DI::Set::Hash>& params, const GeometryRecord& control, int32_t offset,
    bool checkOptions, const std::wstring& name, const std::wstring& optionName) {
    std::shared_ptr<GuiComponent> icon;
    builderStep("Bad Allocation in GuiAgentFactory::CreateBalloonIcon", [&] {
        if (!params->getBoolean(L"balloon", true))
            return;
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        if (!context)
            return;
        const auto screen =
            std::static_pointer_cast<Screen>(params->getObject(L"screen", nullptr, L"Screen::.*"));
        // Stays null without a screen. The command refers to the screen weakly, so it does not
        // keep the screen alive and fails once the screen is gone.
        std::shared_ptr<Command> dialogCommand;
        if (screen)
            dialogCommand =
                hold(makeMemberCommandWithArgument(screen, &Screen::openDialog, L"dialog_balloon"));
        // An option name selects the dialog variant, which is not given checkOptions; the icon
        // created below receives that flag in both cases.
        std::shared_ptr<BalloonCoordinator> coordinator =
            optionName.empty()
                ? BalloonCoordinator::create(name, context->getApplication(), context->window,
                                             context->metaData, context->getLocalStorage(),
                                             dialogCommand, checkOptions)
                : BalloonCoordinator::createForDialog(name, optionName, context->getApplication(),
                                                      context->window, context->metaData,
                                                      context->getLocalStorage(), dialogCommand);
        hold(coordinator);
        const std::shared_ptr<DI::Set::Hash> place = params->getHash(L"balloon");
        const int32_t bx = place ? place->getInteger(L"x", -1) : -1;
        const int32_t by = place ? place->getInteger(L"y", -1) : -1;
        GeometryRecord geometry;
        // By default the icon, 17 wide, goes 18 units left of the control and so leaves a gap of
        // one: for a control at x 100 it covers 82 up to 99. The offset is added to y even when
        // the description sets y itself.
        geometry.x = bx == -1 ? control.x - 18 : bx;
        geometry.y = offset + (by == -1 ? control.y : by);
        geometry.width = 17;
        geometry.height = 17;
        icon = hold(BalloonIconComponent::create(name, geometry, context->window, coordinator,
                                                 context->getControlIdPool(), context->metaData,
                                                 context->getLocalStorage(), checkOptions));
        // The icon needs the coordinator at creation, so the link back can only be made
        // afterwards.
        if (icon && coordinator)
            coordinator->setGui(icon);
    });
    return icon;
}

// Returns null without an "icon" hash, a positive icon size or a screen context. The click command
// decides the control: with one, a toggle icon that runs it; without one, a plain image box.
std::shared_ptr<GuiComponent> GuiAgentFactory::CreateFeatureIcon(
    const std::shared_ptr<DI::Set::Hash>& params, const std::wstring& name,
    const std::shared_ptr<Command>& click) {
    std::shared_ptr<GuiComponent> icon;
    builderStep("Bad Allocation in GuiAgentFactory::CreateFeatureIcon", [&] {
        const std::shared_ptr<DI::Set::Hash> hash = params->getHash(L"icon");
        if (!hash)
            return;
        const GeometryRecord geometry = geometryOf(hash);
        const bool transparent = hash->getBoolean(L"transparent", true);
        const std::shared_ptr<ScreenContext> context = contextOf(params);
        if (geometry.width <= 0 || geometry.height <= 0 || !context)
            return;
        std::shared_ptr<ImageCoordinator> coordinator = hold(
            ImageCoordinator::create(name, context->getApplication(), context->window, L"", L""));
        if (click) {
            // The adapter shares ownership of the command, so the command lives at least as long
            // as the adapter.
            auto target = std::make_shared<CommandClickAccessor>(click);
            icon = ToggleIconComponent::create(name, geometry, context->window, coordinator,
                                               context->getControlIdPool(), context->metaData,
                                               context->getLocalStorage(), target, transparent);
        } else {
            icon = ImageBoxComponent::create(name, geometry, context->window, coordinator,
                                             context->getControlIdPool(), context->metaData,
                                             context->getLocalStorage(), transparent);
        }
        hold(icon);
        if (icon && coordinator)
            coordinator->setGui(icon);
    });
    return icon;
}
