// A check box as a value: "on" when checked, "off" otherwise.
#pragma once

#include <memory>
#include <string>

#include "driver/ui/mono/gui/dll/coordinators/ValueAccessor.h"

class TwoStateButtonComponent;

class TwoStateButtonAccessor : public ValueAccessor {
  public:
    explicit TwoStateButtonAccessor(std::shared_ptr<TwoStateButtonComponent> component)
        : component_(std::move(component)) {}

    // Only the exact "on" and "off" act, and only when the box differs.
    void setValue(const std::wstring& value) override;
    std::wstring getValue() override;
    void selectNext() override;

  private:
    std::shared_ptr<TwoStateButtonComponent> component_;
};
