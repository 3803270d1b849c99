// The agent of "Command::BidiCommunication": the device query command of a screen, with its
// query dialog "dialog_bidi". After the query the screen applies its settings; on a property
// page the dialog stays open until every page of the sheet has applied.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class BidiAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};
