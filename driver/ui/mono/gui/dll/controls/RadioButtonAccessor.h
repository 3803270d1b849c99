// A radio group as a value: options are enabled or greyed, the value is the checked button's
// name. Captions come from the group's show, not from the display texts given here.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

class RadioButtonContainer;

class RadioButtonAccessor : public ValueAccessor {
  public:
    explicit RadioButtonAccessor(std::shared_ptr<RadioButtonContainer> group)
        : group_(std::move(group)) {}

    void addItemByValue(const std::wstring& value, const std::wstring& text,
                        bool disabled) override;
    void addItem(const std::wstring& value, bool disabled) override;
    void setValue(const std::wstring& value) override;
    std::wstring getValue() override;
    void selectNext() override;

  private:
    std::shared_ptr<RadioButtonContainer> group_;
};
