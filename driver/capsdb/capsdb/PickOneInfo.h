// The kind record of a pickone description: every option's description, in option order.
#pragma once

#include "driver/capsdb/capsdb/ItemKindData.h"
#include "driver/capsdb/capsdb/OptionInfo.h"

class PickOneInfo : public ItemKindData {
  public:
    OptionInfoList options;
};
