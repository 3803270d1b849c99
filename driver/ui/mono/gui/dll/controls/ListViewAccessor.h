// The configuration list's rows as a two-column list view: a label row and the value row after
// it make one line, the label without its colon.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"

class ListViewComponent;

class ListViewAccessor : public SimpleAccessor {
  public:
    explicit ListViewAccessor(std::shared_ptr<ListViewComponent> list) : list_(std::move(list)) {}

    void begin() override;
    void addItem(const std::wstring& path, const std::wstring& key,
                 const std::wstring& text) override;
    // Selects the first row.
    void finish() override;

  private:
    std::shared_ptr<ListViewComponent> list_;
    bool skipFirst_ = true;
    bool pending_ = false;
    std::wstring pendingKey_;
    std::wstring pendingLabel_;
    std::wstring firstKey_;
    bool firstSeen_ = false;
};
