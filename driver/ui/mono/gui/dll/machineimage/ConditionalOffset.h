// A position of a common option: its offset from the machine, taken while its condition holds.
#pragma once

#include <memory>

#include "driver/ui/mono/gui/dll/machineimage/PictureTypes.h"

class PictureCondition;

class ConditionalOffset {
  public:
    // Empty without a condition.
    static std::shared_ptr<ConditionalOffset> create(POINT offset,
                                                     std::shared_ptr<PictureCondition> condition);
    ConditionalOffset(POINT offset, std::shared_ptr<PictureCondition> condition);
    virtual ~ConditionalOffset() = default;

    virtual bool offsetFor(POINT& offset, FeatureValues values) const;
    virtual bool holds(FeatureValues values) const;

  private:
    std::shared_ptr<PictureCondition> condition_;
    POINT offset_;
};
