// The agents of the items that describe screens: the property sheet's page list, and the root
// container of a page, sub-screen or dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"

// Sizes in dialog-template units; 0 keeps the template's own.
struct PropertySheetSpec {
    std::vector<std::wstring> pageNames;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
};

class PropertySheetSpecFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;
};

class PageAgentFactory : public GuiAgentFactory {
  public:
    // Serves "Screen::PropertyPage" and "Screen::SubScreen".
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    void link(const std::shared_ptr<DI::Set::Hash>&) override {}
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  protected:
    void buildRoot(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);
};

class DialogAgentFactory : public PageAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    // Sizes the dialog and sets its help button once the whole layout exists.
    void link(const std::shared_ptr<DI::Set::Hash>& params) override;
};
