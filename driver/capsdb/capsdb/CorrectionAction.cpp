/*
 * Pairs a value text with conditions and tells whether an item is to be corrected and to what.
 * Callers ask applies() before value(), which checks neither the conditions nor the presence flag.
 * The text is resolved on each call to value(), not when the action is read.
 */
#include "driver/capsdb/capsdb/CorrectionAction.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/SsdStream.h"

CorrectionAction::CorrectionAction(CapsModel* model, const ConditionValue& value,
                                   ConditionList conditions)
    : value_(value), conditions_(std::move(conditions)), model_(model) {}

bool CorrectionAction::applies() const {
    return Condition::allHold(conditions_) && value_.present();
}

std::wstring CorrectionAction::value() const {
    ReferenceList values = CapsModel::resolveReference(model_, value_.text(), nullptr);
    return values->empty() ? std::wstring() : values->front();
}

bool CorrectionAction::writeTo(SsdStream& stream) const {
    stream.writeFlag(value_.present());
    stream.writeString(value_.text());
    Condition::writeList(stream, conditions_);
    return true;
}

std::unique_ptr<CorrectionAction> CorrectionAction::readFrom(SsdStream& stream, CapsModel* model) {
    BYTE present = 0;
    stream.readByte(present);
    std::wstring text;
    if (stream.remaining() > 4) {
        stream.readString(text);
    }
    ConditionList conditions;
    Condition::readList(stream, model, conditions);
    // Any byte other than 1 makes the value absent, though its text has been read to keep the
    // stream in step.
    const ConditionValue value = present == 1 ? ConditionValue(text, true) : ConditionValue();
    return readerAllocation(new (std::nothrow)
                                CorrectionAction(model, value, std::move(conditions)));
}
