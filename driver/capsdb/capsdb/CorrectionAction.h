// One correction of an item's value: the value the item takes when every condition holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/Condition.h"
#include "driver/capsdb/capsdb/ConditionValue.h"

class CapsModel;
class SsdStream;

class CorrectionAction {
  public:
    // The model resolves references in the value.
    CorrectionAction(CapsModel* model, const ConditionValue& value, ConditionList conditions);

    // True when the value is present and every condition holds (in order, stopping at the
    // first that fails).
    bool applies() const;
    // The first value the value text resolves to in the model; empty when none.
    std::wstring value() const;
    bool writeTo(SsdStream& stream) const;
    // Reads an action written by writeTo. Never null; throws the allocation error.
    static std::unique_ptr<CorrectionAction> readFrom(SsdStream& stream, CapsModel* model);

    const ConditionValue& valueText() const { return value_; }
    const ConditionList& conditions() const { return conditions_; }

  private:
    ConditionValue value_;
    ConditionList conditions_;
    CapsModel* model_ = nullptr;
};

using CorrectionActionList = std::vector<std::unique_ptr<CorrectionAction>>;
