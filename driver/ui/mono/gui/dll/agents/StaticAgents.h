// The agents of fixed decorations: separator lines, static texts, named pictures and pictures
// that follow one settings item.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

// Declares the agent factories of items that are finished in a single step. The four classes share
// one shape: a static creation function and a build override, both taking the item's name and its
// parameter hash, and an empty link override, so no work is left for the time after build. The
// image agent differs in having two creation functions and a flag as state of its own.
class LineAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class StaticTextAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class ImageAgentFactory : public GuiAgentFactory {
  public:
    // "Gui::Image" and "Gui::Image::Dynamic".
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    // Has the same signature as createComponent, so the two can be registered in the same way
    // under their two type names.
    static std::shared_ptr<AgentFactory> createDynamicComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

    // Starts false in a new agent; being public, it can be set after construction.
    bool dynamic = false;
};

class RangeMeterAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};
