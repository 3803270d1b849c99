// The agents of the saved settings sets: the list on a page (a report or a field of icons with
// its two view labels), the list of the management dialog, whose buttons are wired once the
// whole dialog exists, and the button that stores the current settings as a new set after its
// dialog.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/ButtonAgents.h"
#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class ShortcutManager;
class ShortcutRegister;

class ShortcutAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class ShortcutManageAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    // Hands the dialog's buttons and edit boxes to the manager.
    void link(const std::shared_ptr<DI::Set::Hash>& params) override;
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  private:
    std::shared_ptr<ShortcutManager> manager;
};

// A dialog-opening button whose press, once the dialog command succeeded, stores the set the
// dialog named.
class ShortcutRegisterAgentFactory : public OpenDialogAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
    bool buildButton(const std::wstring& name,
                     const std::shared_ptr<DI::Set::Hash>& params) override;

  private:
    std::shared_ptr<ShortcutRegister> shortcutRegister;
};
