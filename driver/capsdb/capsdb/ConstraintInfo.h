// One constraint as the exported interface reports it.
#pragma once

#include <memory>
#include <vector>

#include "driver/capsdb/capsdb/ConditionInfo.h"

class ConstraintInfo {
  public:
    ConstraintInfo() = default;
    virtual ~ConstraintInfo() = default;

    bool active = false;
    ConditionInfoList conditions;
};

using ConstraintInfoList = std::vector<std::shared_ptr<ConstraintInfo>>;
