// One satisfied condition as the exported interface reports it.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Holds its own copies of the texts, so it stays as it was when Condition::evaluate later clears
// or rewrites the match it was made from.
class ConditionInfo {
  public:
    ConditionInfo() = default;
    ConditionInfo(const std::wstring& matchedName, const std::wstring& matchedValue,
                  const std::wstring& op)
        : matchedName(matchedName), matchedValue(matchedValue), op(op) {}
    virtual ~ConditionInfo() = default;

    std::wstring matchedName;
    std::wstring matchedValue;
    std::wstring op;
};

using ConditionInfoList = std::vector<std::shared_ptr<ConditionInfo>>;
