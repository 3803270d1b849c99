// A spin box as a coordinator's range.
#pragma once

#include <memory>

#include "driver/ui/mono/gui/dll/controls/UpDownBoxComponent.h"
#include "driver/ui/mono/gui/dll/coordinators/SimpleAccessor.h"

// Passes a coordinator's calls on to the box, whose ownership it shares. Without a box the setters
// do nothing and the value reads as 0.
class UpDownBoxAccessor : public SimpleAccessor {
  public:
    explicit UpDownBoxAccessor(std::shared_ptr<UpDownBoxComponent> box) : box_(std::move(box)) {}

    void setRange(int32_t min, int32_t max, int32_t decimals) override {
        if (box_)
            box_->setRange(min, max, decimals);
    }
    int32_t getValue() override { return box_ ? box_->getIntValue() : 0; }
    // Moves both the arrows and the text; the value box clamps the number.
    void setValue(int32_t value) override {
        if (box_)
            box_->setPos(value);
    }

  private:
    std::shared_ptr<UpDownBoxComponent> box_;
};
