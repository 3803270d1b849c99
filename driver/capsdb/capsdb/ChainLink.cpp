/*
 * Fires one link of a chain and carries it to and from the stream. Firing tests the trigger and
 * conditions first, then resolves the value, finds the target and ends in an ordinary set that may
 * start the target's own chain. Reader and writer share one order: trigger, target, value,
 * conditions.
 */
#include "driver/capsdb/capsdb/ChainLink.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

ChainLink::ChainLink(const std::wstring& trigger, const std::wstring& target,
                     const std::wstring& value, ConditionList conditions)
    : trigger_(trigger), target_(target), value_(value), conditions_(std::move(conditions)) {}

bool ChainLink::fire(CapsModel* model, const std::wstring& newValue) {
    if (newValue != trigger_ || !Condition::allHold(conditions_)) {
        return false;
    }
    // Resolved now, so "@refitem" gives the referenced item's value at firing time.
    ReferenceList values = CapsModel::resolveReference(model, value_, nullptr);
    if (values->empty()) {
        return false;
    }
    CapsItem* target = model ? model->findItem(target_) : nullptr;
    if (!target) {
        return false;
    }
    // Only the first resolved value is used, even when the reference gives several.
    return target->setCurrentValue(values->front(), kSetByCaller);
}

bool ChainLink::writeTo(SsdStream& stream) const {
    stream.writeString(trigger_);
    stream.writeString(target_);
    stream.writeString(value_);
    Condition::writeList(stream, conditions_);
    return true;
}

std::unique_ptr<ChainLink> ChainLink::readFrom(SsdStream& stream, CapsModel* model) {
    std::wstring texts[3];
    for (std::wstring& text : texts) {
        // A text that cannot be read stays empty and reading goes on, so a short stream still
        // yields a link.
        if (stream.remaining() > 4) {
            stream.readString(text);
        }
    }
    ConditionList conditions;
    Condition::readList(stream, model, conditions);
    return readerAllocation(new (std::nothrow)
                                ChainLink(texts[0], texts[1], texts[2], std::move(conditions)));
}
