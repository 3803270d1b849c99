// A rule for the text of a string item: a length range in ANSI bytes and a character class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/ItemInfo.h"

class CapsModel;
class ReferenceContext;
class SsdStream;

// A copy of a limit's rule, used for checks and as the kind record of a string description.
class StringLimitInfo : public ItemKindData {
  public:
    StringLimitInfo() = default;
    StringLimitInfo(int32_t min, int32_t max, const std::wstring& charType, bool reservedFlag,
                    bool required)
        : min(min), max(max), charType(charType), reservedFlag(reservedFlag), required(required) {}

    int32_t min = 0;
    int32_t max = 0;
    // A class name, optionally followed by ";" and a "," separated list of "0x.." codes.
    std::wstring charType;
    bool reservedFlag = false;
    // An empty value must meet min and max too, in strict checks.
    bool required = false;
};

class StringLimit {
  public:
    StringLimit(int32_t min, int32_t max, const std::wstring& charType, bool required,
                ConstraintList constraints);
    virtual ~StringLimit();
    StringLimit(const StringLimit&) = delete;
    StringLimit& operator=(const StringLimit&) = delete;

    virtual StringLimitInfo info() const;
    // Takes min, max, charType and required; the reserved flag stays.
    virtual void setFromInfo(const StringLimitInfo& info);
    // Evaluates the limit's constraints: true at the first active one.
    virtual bool isSuppressed();
    virtual void setRequired(bool required);
    virtual bool writeTo(SsdStream& stream) const;

    // Reads a limit written by writeTo; fields the data cannot hold keep their defaults.
    static std::unique_ptr<StringLimit> readFrom(SsdStream& stream, CapsModel* model,
                                                 ReferenceContext* context);

    const ConstraintList& constraints() const { return constraints_; }

  private:
    StringLimit() = default;

    int32_t min_ = 0;
    int32_t max_ = 0;
    std::wstring charType_;
    bool reservedFlag_ = false;
    bool required_ = false;
    ConstraintList constraints_;
};

using StringLimitList = std::vector<std::unique_ptr<StringLimit>>;
