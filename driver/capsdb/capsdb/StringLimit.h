// A rule for the text of a string item: a length range in ANSI bytes and a character class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/ItemInfo.h"
#include "driver/capsdb/capsdb/StringLimitInfo.h"

class CapsModel;
class ReferenceContext;
class SsdStream;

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
    // The same limit of another model. Never null.
    std::unique_ptr<StringLimit> copyFor(CapsModel* model, ReferenceContext* context) const;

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
