// The agent of "Gui::Table::Feature": a labelled group holding the list view of a table
// feature, its table coordinator, the balloon and feature icons; once the whole layout exists
// it hands the coordinator the push buttons the layout names for the four row commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/mono/gui/dll/agents/GuiAgentFactory.h"
#include "driver/ui/mono/gui/dll/controls/ListViewComponent.h"

class TableCoordinator;

// The column list of a list view `width` units wide: the given widths first, the columns
// beyond them sharing what is left (never less than 0 each).
std::vector<ListViewColumn> tableColumns(const std::vector<std::wstring>& keys,
                                         const std::vector<int32_t>& widths, int32_t width);

class TableAgentFactory : public GuiAgentFactory {
  public:
    static std::shared_ptr<AgentFactory> createComponent(
        const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params);

    ~TableAgentFactory() override;
    // Wires the buttons.
    void link(const std::shared_ptr<DI::Set::Hash>& params) override;
    void build(const std::wstring& name, const std::shared_ptr<DI::Set::Hash>& params) override;

  private:
    std::shared_ptr<TableCoordinator> coordinator_;
};
