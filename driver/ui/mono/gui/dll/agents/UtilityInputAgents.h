// The agents of inputs whose values are kept at resource addresses rather than in driver
// features: an edit box with input rules, and a list box or combo box of entries given in the
// layout or read from an address. Each builds a labelled group holding the control and a
// balloon icon.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

class ScreenContext;

// "Gui::EditBox::Util".
class EditBoxConfigAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  private:
    void buildWithContext(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                          ScreenContext& context);
};

// "Gui::ListBox::Util" and "Gui::ComboBox::Util".
class ListBoxConfigAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    virtual bool isComboBox() const { return false; }

  private:
    void buildWithContext(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params,
                          ScreenContext& context);
};

class ComboBoxConfigAgentFactory : public ListBoxConfigAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

  protected:
    bool isComboBox() const override { return true; }
};
