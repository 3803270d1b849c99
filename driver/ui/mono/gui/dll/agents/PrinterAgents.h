// The agents of the items that show the driver and the printer rather than a setting: the
// about box, the renderer's configuration picture, the printer picture and the command that opens
// the printer's web page.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class LocalStorage;
class MachineImageCoordinator;
class ScreenContext;

// The version lines and licence text in a list box, in a labelled group.
class AboutAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class ConfigImageAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class MachineImageAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    // The printer's picture archive ("miz") that the module settings name; raises when it
    // cannot be opened.
    virtual std::shared_ptr<LocalStorage> openPictureArchive(const ScreenContext& context);
    // Raises when the picture cannot be initialised.
    virtual std::shared_ptr<MachineImageCoordinator> createPictureCoordinator(
        const std::wstring& name, const ScreenContext& context,
        const std::shared_ptr<LocalStorage>& pictures, bool displaySelectedTray);
};

// The item's component is the command itself, which has no window.
class NPVAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};
