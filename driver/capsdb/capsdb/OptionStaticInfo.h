// One option as it does not change: name, display text and data value texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

class OptionStaticInfo {
  public:
    OptionStaticInfo() = default;
    virtual ~OptionStaticInfo() = default;

    std::wstring name;
    std::wstring displayText;
    std::vector<std::wstring> dataValueTexts;
};

using OptionStaticInfoList = std::vector<std::shared_ptr<OptionStaticInfo>>;
