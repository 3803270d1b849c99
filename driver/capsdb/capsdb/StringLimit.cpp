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
    for (const auto& constraint : constraints_) {
        if (constraint->evaluate())
            return true;
    }
    return false;
}

void StringLimit::setRequired(bool required) {
    required_ = required;
}

bool StringLimit::writeTo(SsdStream& stream) const {
    stream.writeInt(min_);
    stream.writeInt(max_);
    stream.writeString(charType_);
    stream.writeFlag(reservedFlag_);
    stream.writeFlag(required_);
    stream.writeInt(static_cast<int32_t>(constraints_.size()));
    for (const auto& constraint : constraints_)
        constraint->writeTo(stream);
    return true;
}

std::unique_ptr<StringLimit> StringLimit::readFrom(SsdStream& stream, CapsModel* model,
                                                   ReferenceContext* context) {
    std::unique_ptr<StringLimit> limit(new (std::nothrow) StringLimit());
    if (!limit)
        throw CapsAllocationError();
    stream.readInt(limit->min_);
    stream.readInt(limit->max_);
    stream.readString(limit->charType_);
    stream.readFlag(limit->reservedFlag_);
    stream.readFlag(limit->required_);
    int32_t count = 0;
    if (stream.readInt(count)) {
        // Only while data remains and each record takes some, so a large count makes nothing.
        for (int32_t i = 0; i < count && stream.remaining() > 0; ++i) {
            std::size_t before = stream.remaining();
            std::unique_ptr<Constraint> constraint = Constraint::readFrom(stream, model, context);
            if (stream.remaining() == before)
                break;
            limit->constraints_.push_back(std::move(constraint));
        }
    }
    return limit;
}
