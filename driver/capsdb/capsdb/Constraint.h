// A constraint of an item: when all its conditions hold, the item is disabled and the
// constraint may impose a value and a hidden state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/Condition.h"
#include "driver/capsdb/capsdb/ConditionValue.h"
#include "driver/capsdb/capsdb/ConstraintInfo.h"

class CapsModel;
class ReferenceContext;
class SsdStream;

class Constraint;

using ConstraintList = std::vector<std::unique_ptr<Constraint>>;

class Constraint {
  public:
    Constraint(CapsModel* model, ReferenceContext* context, const ConditionValue& fixValue,
               const ConditionValue& hiddenOperand, ConditionList conditions);
    virtual ~Constraint() = default;
    Constraint(const Constraint&) = delete;
    Constraint& operator=(const Constraint&) = delete;

    virtual bool hasFixValue() const;
    // The fix value resolved through the value references.
    virtual std::vector<std::wstring> fixValues() const;
    virtual bool hasHidden() const;
    virtual bool hiddenValue() const;
    // Active when every condition holds (always, without conditions).
    virtual bool evaluate();
    virtual std::shared_ptr<ConstraintInfo> describe() const;
    virtual bool isActive() const;
    virtual bool writeTo(SsdStream& stream) const;

    // Reads a constraint written by writeTo. Never null.
    static std::unique_ptr<Constraint> readFrom(SsdStream& stream, CapsModel* model,
                                                ReferenceContext* context);
    // The same constraint of another model, with that model's context. Never null.
    std::unique_ptr<Constraint> copyFor(CapsModel* model, ReferenceContext* context) const;
    static ConstraintList copyList(const ConstraintList& constraints, CapsModel* model,
                                   ReferenceContext* context);
    // A list of constraints as the items and limits store theirs: the count, then each
    // record. Reading appends what the data holds.
    static void writeList(SsdStream& stream, const ConstraintList& constraints);
    static void readList(SsdStream& stream, CapsModel* model, ReferenceContext* context,
                         ConstraintList& constraints);
    // Evaluates the constraints in order and answers true at the first active one.
    static bool anyActive(const ConstraintList& constraints);

    const ConditionValue& fixValue() const { return fixValue_; }
    const ConditionValue& hiddenOperand() const { return hiddenOperand_; }
    const ConditionList& conditions() const { return conditions_; }

  private:
    ConditionValue fixValue_;
    ConditionValue hiddenOperand_;
    ConditionList conditions_;
    CapsModel* model_ = nullptr;
    ReferenceContext* context_ = nullptr;
    bool active_ = false;
};
