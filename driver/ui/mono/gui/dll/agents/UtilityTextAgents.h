// The agents of read-only texts: a configuration text at a resource address, a list of lines
// given in the layout or read from an address, and the current value of one settings item.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class ScreenContext;

// "Gui::Text::Util".
class TextConfigAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

// "Gui::Text::Util::Enumerate".
class EnumTextConfigAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

// "Gui::Text::CurrentValue".
class ValueTextAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

// The text's rectangle: x, y, width and a height of 22 when absent or -1.
GeometryRecord utilityTextGeometry(const std::shared_ptr<DI::Set::Hash>& params);
