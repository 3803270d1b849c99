/*
 * Decides whether a list of conditions holds, and carries an optional value and an optional hidden
 * state that go with that outcome. evaluate() stores the outcome in active_; isActive(),
 * describe() and writeTo() report the stored outcome without testing the conditions again, so
 * evaluate() has to run first after the model changes. The record keeps one field order for
 * writing and reading: fix operand, hidden operand, conditions, active flag. The model and the
 * context are plain pointers that are not owned here.
 */
#include "driver/capsdb/capsdb/Constraint.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

Constraint::Constraint(CapsModel* model, ReferenceContext* context, const ConditionValue& fixValue,
                       const ConditionValue& hiddenOperand, ConditionList conditions)
    : fixValue_(fixValue),
      hiddenOperand_(hiddenOperand),
      conditions_(std::move(conditions)),
      model_(model),
      context_(context) {}

bool Constraint::hasFixValue() const {
    return fixValue_.present();
}

std::vector<std::wstring> Constraint::fixValues() const {
    // The resolved list is copied out, so the caller's vector is its own.
    return *CapsModel::resolveReference(model_, fixValue_.text(), context_);
}

bool Constraint::hasHidden() const {
    return hiddenOperand_.present();
}

bool Constraint::hiddenValue() const {
    // Only the exact text "yes" counts, so "Yes" gives false. Whether there is an operand at all
    // is hasHidden()'s answer.
    return hiddenOperand_.text() == L"yes";
}

bool Constraint::evaluate() {
    active_ = Condition::allHold(conditions_);
    return active_;
}

std::shared_ptr<ConstraintInfo> Constraint::describe() const {
    auto info = std::make_shared<ConstraintInfo>();
    // An inactive constraint is reported with an empty condition list, so an empty list does not
    // mean that it has no conditions.
    if (active_) {
        for (const auto& condition : conditions_) {
            info->conditions.push_back(condition->describe());
        }
        info->active = true;
    }
    return info;
}

bool Constraint::isActive() const {
    return active_;
}

bool Constraint::writeTo(SsdStream& stream) const {
    stream.writeFlag(fixValue_.present());
    stream.writeString(fixValue_.text());
    stream.writeFlag(hiddenOperand_.present());
    stream.writeString(hiddenOperand_.text());
    Condition::writeList(stream, conditions_);
    stream.writeFlag(active_);
    return true;
}

namespace {

// An operand: its present byte, then its text; dropped unless the byte is 1.
ConditionValue readOperand(SsdStream& stream) {
    uint8_t present = 0;
    std::wstring text;
    stream.readByte(present);
    // Read even when the byte is 0, because writeTo() writes the text in both cases; skipping it
    // would shift every later field.
    stream.readString(text);
    return present == 1 ? ConditionValue(text, true) : ConditionValue();
}

}  // namespace

std::unique_ptr<Constraint> Constraint::readFrom(SsdStream& stream, CapsModel* model,
                                                 ReferenceContext* context) {
    // Separate statements fix the order of the two reads; as constructor arguments they could run
    // in either order.
    ConditionValue fixValue = readOperand(stream);
    ConditionValue hiddenOperand = readOperand(stream);
    ConditionList conditions;
    Condition::readList(stream, model, conditions);
    auto constraint = readerAllocation(new (std::nothrow) Constraint(
        model, context, fixValue, hiddenOperand, std::move(conditions)));
    // Restores the saved outcome without testing the conditions against this model.
    stream.readFlag(constraint->active_);
    return constraint;
}

std::unique_ptr<Constraint> Constraint::copyFor(CapsModel* model, ReferenceContext* context) const {
    auto constraint = readerAllocation(new (std::nothrow) Constraint(
        model, context, fixValue_, hiddenOperand_, Condition::copyList(conditions_, model)));
    // The copy reports the source's outcome until evaluate() runs on it.
    constraint->active_ = active_;
    return constraint;
}

ConstraintList Constraint::copyList(const ConstraintList& constraints, CapsModel* model,
                                    ReferenceContext* context) {
    ConstraintList copies;
    copies.reserve(constraints.size());
    for (const auto& constraint : constraints) {
        copies.push_back(constraint->copyFor(model, context));
    }
    return copies;
}

void Constraint::writeList(SsdStream& stream, const ConstraintList& constraints) {
    stream.writeInt(static_cast<int32_t>(constraints.size()));
    for (const auto& constraint : constraints) {
        constraint->writeTo(stream);
    }
}

void Constraint::readList(SsdStream& stream, CapsModel* model, ReferenceContext* context,
                          ConstraintList& constraints) {
    stream.readList(constraints, [&](std::unique_ptr<Constraint>& constraint) {
        constraint = readFrom(stream, model, context);
        return true;
    });
}

bool Constraint::anyActive(const ConstraintList& constraints) {
    for (const auto& constraint : constraints) {
        // Constraints after the first active one are not evaluated and keep their older active_.
        // With outcomes false, true, true the third is never asked, so its isActive() may be out
        // of date.
        if (constraint->evaluate()) {
            return true;
        }
    }
    return false;
}
