// Descriptions of the options of a pickone item, as the exported interface reports them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/OptionStaticInfo.h"

class ConstraintInfo;

// One option now: its texts, whether a constraint made it unavailable at the last evaluation
// and which constraints those were.
class OptionInfo {
  public:
    OptionInfo() = default;
    virtual ~OptionInfo() = default;

    std::wstring name;
    std::wstring displayText;
    bool disabled = false;
    // Set when a feature lock marks the item's description.
    bool locked = false;
    // Reported, never set.
    bool reservedFlag = false;
    std::vector<std::wstring> dataValueTexts;
    std::vector<std::shared_ptr<ConstraintInfo>> constraintInfos;
};

using OptionInfoList = std::vector<std::shared_ptr<OptionInfo>>;
