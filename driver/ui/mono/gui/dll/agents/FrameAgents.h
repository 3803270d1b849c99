// The agents that arrange other screens and controls on a page: a frame showing another layout
// as a sub-screen, the device-settings frame, icon and tab menus that switch their sub-screen
// between layouts, and group boxes around child items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class FrameAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class DeviceFrameAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class MenuListAgentFactory : public GuiAgentFactory {
  public:
    enum MenuKind : int32_t { IconMenu = 0, TabMenu = 2 };

    // "Gui::MenuList::Icon" and "Gui::MenuList::Tab".
    static std::shared_ptr<AgentFactory> createIconMenuList(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
    static std::shared_ptr<AgentFactory> createTabMenuList(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

    int32_t menuKind = IconMenu;

  private:
    GeometryRecord subScreenArea(const std::shared_ptr<DI::Set::Hash>& params,
                                 const GeometryRecord& menu) const;
};

class GroupBoxAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};
