/*
 * Holds one rule for a text together with the constraints that can switch it off. Checks work on
 * the copy made by info, so they never touch the limit itself. The rule's fields and then its
 * constraints go through the stream in one fixed order.
 */
#include "driver/capsdb/capsdb/StringLimit.h"

#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/SsdStream.h"

StringLimit::StringLimit(int32_t min, int32_t max, const std::wstring& charType, bool required,
                         ConstraintList constraints)
    : min_(min),
      max_(max),
      charType_(charType),
      required_(required),
      constraints_(std::move(constraints)) {}

StringLimit::~StringLimit() = default;

StringLimitInfo StringLimit::info() const {
    return StringLimitInfo(min_, max_, charType_, reservedFlag_, required_);
}

void StringLimit::setFromInfo(const StringLimitInfo& info) {
    min_ = info.min;
    max_ = info.max;
    charType_ = info.charType;
    required_ = info.required;
}

bool StringLimit::isSuppressed() {
    return Constraint::anyActive(constraints_);
}

void StringLimit::setRequired(bool required) {
    required_ = required;
}

// The order must match readFrom field by field, as the stream stores no field names.
bool StringLimit::writeTo(SsdStream& stream) const {
    stream.writeInt(min_);
    stream.writeInt(max_);
    stream.writeString(charType_);
    stream.writeFlag(reservedFlag_);
    stream.writeFlag(required_);
    Constraint::writeList(stream, constraints_);
    return true;
}

std::unique_ptr<StringLimit> StringLimit::copyFor(CapsModel* model,
                                                  ReferenceContext* context) const {
    // Members are filled one by one because copying is deleted and the constraints must be copied
    // for the target model.
    auto limit = readerAllocation(new (std::nothrow) StringLimit());
    limit->min_ = min_;
    limit->max_ = max_;
    limit->charType_ = charType_;
    limit->reservedFlag_ = reservedFlag_;
    limit->required_ = required_;
    limit->constraints_ = Constraint::copyList(constraints_, model, context);
    return limit;
}

std::unique_ptr<StringLimit> StringLimit::readFrom(SsdStream& stream, CapsModel* model,
                                                   ReferenceContext* context) {
    auto limit = readerAllocation(new (std::nothrow) StringLimit());
    // The results are not tested: a number that does not fit stays 0 and a flag stays false, so
    // short data still yields a limit.
    stream.readInt(limit->min_);
    stream.readInt(limit->max_);
    stream.readString(limit->charType_);
    stream.readFlag(limit->reservedFlag_);
    stream.readFlag(limit->required_);
    Constraint::readList(stream, model, context, limit->constraints_);
    return limit;
}
