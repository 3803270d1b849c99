// The agents of the read-only lists in a labelled group: the configuration list as a tree, an
// indented text or a two-column list view, and the list of installed extensions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class ScreenContext;

class ConfigListAgentFactory : public GuiAgentFactory {
  public:
    enum ViewKind : int32_t { TreeKind = 0, TextKind = 1, ListViewKind = 2 };

    // "Gui::ConfigList::Tree", "Gui::ConfigList::Text" and "Gui::ConfigList::ListView".
    static std::shared_ptr<AgentFactory> createTreeComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    static std::shared_ptr<AgentFactory> createTextComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    static std::shared_ptr<AgentFactory> createListViewComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

    int32_t viewKind = TreeKind;

  private:
    static std::shared_ptr<AgentFactory> createOfKind(const std::wstring& name,
                                                      const std::shared_ptr<DI::Set::Hash>& params,
                                                      int32_t kind);
    void buildWithContext(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                          ScreenContext& context);
};

class ExtensionListAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createTreeComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

// The features whose values the lists show masked: ".private_features" of the archive's
// "gui/main/fixed_settings", none without it.
std::vector<std::wstring> privateFeatures(const ScreenContext& context);
