/*
 * Builds the page component that plays a movie, taking its place, movie and play mode from the
 * layout parameters, and its window, control ids and storage from the screen context.
 */
#include "driver/ui/mono/gui/dll/agents/AnimationAgents.h"

#include "driver/ui/mono/gui/dll/ScreenEnvironment.h"
#include "driver/ui/mono/gui/dll/controls/AnimationComponent.h"

std::shared_ptr<AgentFactory> AnimationAgentFactory::createComponent(
    const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) {
    return createAgent<AnimationAgentFactory>(
        "Bad Allocation in AnimationAgentFactory::createComponent", name, params);
}

// The comparison is exact, case included: "Repert" gives Normal.
int32_t AnimationAgentFactory::playModeOf(const std::wstring& word) {
    if (word == L"repert")
        return AnimationComponent::Repert;
    if (word == L"playbar")
        return AnimationComponent::Playbar;
    return AnimationComponent::Normal;
}

void AnimationAgentFactory::build(const std::wstring& name,
                                  const std::shared_ptr<DI::Set::Hash>& params) {
    withScreenContext(name, params, [&](ScreenContext& context) {
        const GeometryRecord geometry = geometryOf(params);
        // Without a movie_name the item's own name serves as the name of the movie.
        const std::wstring movie = params->getString(L"movie_name", name);
        const int32_t mode = playModeOf(params->getString(L"mode", L"normal"));
        setComponent(hold(AnimationComponent::create(name, geometry, context.window,
                                                     context.getControlIdPool(), context.metaData,
                                                     context.getLocalStorage(), movie, mode)));
    });
}
