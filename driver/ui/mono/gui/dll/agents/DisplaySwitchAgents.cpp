/*
 * Turns a layout item into a DisplaySwitcher that chooses among components made by other agents.
 * The "members" hash supplies the choices: its keys go to the switcher unchanged, each paired with
 * the component found under it. The switcher is kept through hold, and a failed switcher or a
 * missing hash ends the build with no target registered.
 */
#include "driver/ui/mono/gui/dll/agents/DisplaySwitchAgents.h"

#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/coordinators/DisplaySwitcher.h"

namespace {

const wchar_t kComponentPattern[] = L"Gui::.*";

// A member is a component, or a hash whose "display" is one; anything else reads as none.
std::shared_ptr<GuiComponent> memberOf(DI::Set::Hash& members, const std::wstring& key) {
    if (auto component = members.getObject(key, nullptr, kComponentPattern))
        return std::static_pointer_cast<GuiComponent>(component);
    if (const auto entry = members.getHash(key))
        return std::static_pointer_cast<GuiComponent>(
            entry->getObject(L"display", nullptr, kComponentPattern));
    return nullptr;
}

}  // namespace

std::shared_ptr<AgentFactory> DisplaySwitchAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<DisplaySwitchAgentFactory>(
        "Bad Allocation in DisplaySwitchAgentFactory::createComponent", name, params);
}

void DisplaySwitchAgentFactory::build(const std::wstring& name,
                                      const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        // Without "target" the switcher is created for the item's own name.
        const std::wstring target = params->getString(L"target", name);
        const std::shared_ptr<DI::Set::Hash> members = params->getHash(L"members");
        auto switcher =
            hold(DisplaySwitcher::create(target, context.getApplication(), context.window));
        if (!switcher || !members)
            return;
        for (const std::wstring& key : members->getNames()) {
            const std::shared_ptr<GuiComponent> member = memberOf(*members, key);
            // One member with a table coordinator is enough to turn refresh on for the whole
            // switcher.
            if (member && member->findCoordinator(L"TableCoordinator", L""))
                switcher->enableRefresh();
            // A key whose member reads as none is still registered, with a null component.
            switcher->addTarget(key, member);
        }
    });
}
