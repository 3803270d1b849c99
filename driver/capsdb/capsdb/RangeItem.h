// An integer feature between a minimum and a maximum.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/RangeInfo.h"

class RangeItem : public CapsItem {
  public:
    RangeItem(const std::wstring& name, const std::wstring& category, const std::wstring& valueText,
              bool hidden, int32_t priority, const DataInfoList& dataInfos,
              ConstraintList constraints, int32_t min, int32_t max, int32_t step,
              int32_t magnification);

    // Takes the text as given when its number lies within the limits, in every mode.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    std::shared_ptr<ItemInfo> describe() override;
    bool setDefaultValue(const std::wstring& value) override;
    std::wstring kindName() override;
    bool writeTo(SsdStream& stream) override;
    // The current value, for every id.
    std::wstring dataValueText(int32_t id) override;

    // Reads a range item after its "range" keyword.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);
    std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

    // A text read as the C run time reads a decimal number: leading white space, an optional
    // sign, digits up to the first other character; 0 without digits; clamped to 32 bits.
    static int32_t decimalValue(const std::wstring& text);

    int32_t min() const { return min_; }
    int32_t max() const { return max_; }
    int32_t step() const { return step_; }
    int32_t magnification() const { return magnification_; }

  private:
    RangeItem() = default;
    bool inRange(const std::wstring& value) const;

    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t step_ = 0;
    int32_t magnification_ = 0;
};
