// A tab strip as a list of values, refilled at every model update.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

class TabComponent;

class TabAccessor : public ValueAccessor {
  public:
    explicit TabAccessor(std::shared_ptr<TabComponent> component)
        : component_(std::move(component)) {}

    // Removes every tab, so that a refill shows exactly its own entries.
    void clearItems() override;
    void addItemByValue(const std::wstring& value, const std::wstring& text,
                        bool disabled) override;
    void addItem(const std::wstring& value, bool disabled) override;
    void setValue(const std::wstring& value) override;
    std::wstring getValue() override;

  private:
    std::shared_ptr<TabComponent> component_;
};
