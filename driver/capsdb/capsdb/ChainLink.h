// One link of a chain: when the filtered item takes the trigger value, the target item is
// set to the link's value (which may be a reference), provided every condition holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/Condition.h"

class CapsModel;
class SsdStream;

class ChainLink {
  public:
    ChainLink(const std::wstring& trigger, const std::wstring& target, const std::wstring& value,
              ConditionList conditions);

    // Sets the target with mode 0 when the new value is exactly the trigger, the conditions
    // hold, the value resolves to something and the target exists; answers the target's
    // answer, false otherwise.
    bool fire(CapsModel* model, const std::wstring& newValue);
    bool writeTo(SsdStream& stream) const;
    // Reads a link written by writeTo. Never null; throws the allocation error.
    static std::unique_ptr<ChainLink> readFrom(SsdStream& stream, CapsModel* model);

    const std::wstring& trigger() const { return trigger_; }
    const std::wstring& target() const { return target_; }
    const std::wstring& value() const { return value_; }
    const ConditionList& conditions() const { return conditions_; }

  private:
    std::wstring trigger_;
    std::wstring target_;
    std::wstring value_;
    ConditionList conditions_;
};

using ChainLinkList = std::vector<std::unique_ptr<ChainLink>>;
