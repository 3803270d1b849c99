// One conversion of a conversion-chain filter: the filtered item's value converted between
// hundredths of an inch and tenths of a millimetre and written into the target item.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/Condition.h"

class CapsItem;
class CapsModel;
class SsdStream;

class ConversionEntry {
  public:
    // Apply modes.
    enum : int { kApplyValue = 0, kApplyDefault = 1 };

    ConversionEntry(const std::wstring& target, const std::wstring& type, ConditionList conditions);

    // When the conditions hold and the target is settable, sets the target's innermost item
    // (past its filters, so a partner's conversion never comes back) to the converted value,
    // fitted to its range: its value with the set mode (kApplyValue) or its default
    // (kApplyDefault); any other apply mode only answers true. settable (when given) then
    // receives the target's isSettable, false when there is no target; it is left alone
    // when a condition fails.
    bool apply(CapsModel* model, const std::wstring& value, bool* settable, int applyMode,
               int setMode) const;
    bool writeTo(SsdStream& stream) const;
    // Reads an entry written by writeTo. Never null; throws the allocation error.
    static std::unique_ptr<ConversionEntry> readFrom(SsdStream& stream, CapsModel* model);

    // The whole number converted by the type ("inchtomm_round", "mmtoinch_round"), rounded
    // half away from zero; empty for another type or a text that is not a 32-bit number.
    static std::wstring convert(const std::wstring& text, const std::wstring& type);
    // A number outside a range item's limits becomes the nearest limit; any other item or
    // text stays as it is.
    static std::wstring clampToTarget(CapsItem& target, const std::wstring& text);

    const std::wstring& target() const { return target_; }
    const std::wstring& type() const { return type_; }
    const ConditionList& conditions() const { return conditions_; }

  private:
    std::wstring target_;
    std::wstring type_;
    ConditionList conditions_;
};

using ConversionEntryList = std::vector<std::unique_ptr<ConversionEntry>>;
