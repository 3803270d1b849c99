// A combo box as a list of values; options that cannot be chosen are left out.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

class ComboBoxComponent;

class ComboBoxAccessor : public ValueAccessor {
  public:
    explicit ComboBoxAccessor(std::shared_ptr<ComboBoxComponent> component)
        : component_(std::move(component)) {}

    void clearItems() override;
    void addItemByValue(const std::wstring& value, const std::wstring& text,
                        bool disabled) override;
    void addItem(const std::wstring& value, bool disabled) override;
    void setValue(const std::wstring& value) override;
    std::wstring getValue() override;
    void selectNext() override;

  private:
    std::shared_ptr<ComboBoxComponent> component_;
};
