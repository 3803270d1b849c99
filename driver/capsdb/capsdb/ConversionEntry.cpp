/*
 * Converts a whole number held as text into another unit, fits it to the target's range and sets
 * it there as value or default. apply() runs the steps in order: conditions, target lookup and
 * settable test, convert(), clampToTarget(), then the set. The steps exchange text, and an empty
 * text stands for a failed conversion, which clampToTarget() passes on unchanged.
 */
#include "driver/capsdb/capsdb/ConversionEntry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/RangeInfo.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

// The whole text as a decimal 32-bit number: an optional sign and at least one digit.
bool parseNumber(const std::wstring& text, int64_t& number) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) {
        ++i;
    }
    // Catches both the empty text and a lone sign.
    if (i == text.size()) {
        return false;
    }
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        n = n * 10 + (text[i] - L'0');
        // One past the maximum is let through so that -2147483648 can be read; a positive
        // 2147483648 fails the range test at the end. Stopping here also keeps n from overflowing
        // on long texts.
        if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            return false;
        }
    }
    number = negative ? -n : n;
    return number >= std::numeric_limits<int32_t>::min() &&
           number <= std::numeric_limits<int32_t>::max();
}

}  // namespace

ConversionEntry::ConversionEntry(const std::wstring& target, const std::wstring& type,
                                 ConditionList conditions)
    : target_(target), type_(type), conditions_(std::move(conditions)) {}

std::wstring ConversionEntry::convert(const std::wstring& text, const std::wstring& type) {
    int64_t n = 0;
    if (!parseNumber(text, n)) {
        return std::wstring();
    }
    double x = 0;
    if (type == L"inchtomm_round") {
        // 850 hundredths of an inch give 850 * 254 / 100 = 2159 tenths of a millimetre.
        x = double(n) * 254 / 100;
    } else if (type == L"mmtoinch_round") {
        // 2100 gives 826.77, rounded to 827. Converting 827 back gives 2100.58, rounded to 2101,
        // so a round trip can move the value by one.
        x = double(n) * 100 / 254;
    } else {
        return std::wstring();
    }
    // Fits in 64 bits: |x| stays below 2.54 * 2^31.
    return std::to_wstring(static_cast<int64_t>(x >= 0 ? x + 0.5 : x - 0.5));
}

std::wstring ConversionEntry::clampToTarget(CapsItem& target, const std::wstring& text) {
    std::shared_ptr<ItemInfo> info = target.describe();
    // Missing info or kind data ends up as a null range, which leaves the text unchanged below.
    const auto* range = info ? dynamic_cast<const RangeInfo*>(info->kindData.get()) : nullptr;
    int64_t n = 0;
    if (!range || info->kind != L"range" || !parseNumber(text, n)) {
        return text;
    }
    if (n < range->min) {
        return std::to_wstring(range->min);
    }
    if (n > range->max) {
        return std::to_wstring(range->max);
    }
    return text;
}

bool ConversionEntry::apply(CapsModel* model, const std::wstring& value, bool* settable,
                            int applyMode, int setMode) const {
    if (!Condition::allHold(conditions_)) {
        return false;
    }
    CapsItem* registered = model ? model->findItem(target_) : nullptr;
    bool result = false;
    // The settable test asks the registered item, filters included, while the set goes to the
    // innermost one.
    if (registered && registered->isSettable()) {
        if (CapsItem* innermost = registered->asItem()) {
            const std::wstring text = clampToTarget(*innermost, convert(value, type_));
            if (applyMode == kApplyValue) {
                result = innermost->setCurrentValue(text, setMode);
            } else if (applyMode == kApplyDefault) {
                result = innermost->setDefaultValue(text);
            } else {
                result = true;
            }
        }
    }
    // Asked again after the set, so the answer reflects the state that the set left behind.
    if (settable) {
        *settable = registered && registered->isSettable();
    }
    return result;
}

bool ConversionEntry::writeTo(SsdStream& stream) const {
    stream.writeString(target_);
    stream.writeString(type_);
    Condition::writeList(stream, conditions_);
    return true;
}

std::unique_ptr<ConversionEntry> ConversionEntry::readFrom(SsdStream& stream, CapsModel* model) {
    std::wstring texts[2];
    for (std::wstring& text : texts) {
        // With 4 bytes or fewer left the text stays empty and nothing is consumed; the condition
        // list is read in either case.
        if (stream.remaining() > 4) {
            stream.readString(text);
        }
    }
    ConditionList conditions;
    Condition::readList(stream, model, conditions);
    return readerAllocation(new (std::nothrow)
                                ConversionEntry(texts[0], texts[1], std::move(conditions)));
}
