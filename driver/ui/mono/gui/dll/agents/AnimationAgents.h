// The agent of "Gui::Animation": a movie of the driver archive on the page, with no coordinator
// and no value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class AnimationAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

    // "repert" loops, "playbar" waits for the user; any other word, in any spelling, plays once.
    static int32_t playModeOf(const std::wstring& word);
};
