/*
 * Implements an integer feature whose value is kept as text and checked as a number. Both setters
 * turn the text into a number and compare it with the limits before they store it, so a refused
 * text leaves the item as it was. The four limits travel together through description, copying,
 * writing and reading. A field added to them has to be added in each of those places, at the same
 * position in the stream for writing and reading.
 */
#include "driver/capsdb/capsdb/RangeItem.h"

#include <cwctype>
#include <limits>
#include <new>

#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/SsdStream.h"

RangeItem::RangeItem(const std::wstring& name, const std::wstring& category,
                     const std::wstring& valueText, bool hidden, int32_t priority,
                     const DataInfoList& dataInfos, ConstraintList constraints, int32_t min,
                     int32_t max, int32_t step, int32_t magnification)
    : CapsItem(name, category, valueText, hidden, priority, dataInfos, std::move(constraints)),
      min_(min),
      max_(max),
      step_(step),
      magnification_(magnification) {}

int32_t RangeItem::decimalValue(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    // One sign at most is taken: in "+-5" the minus is no digit, so the loop below ends at once
    // and the result is 0.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulates with the sign applied and stops growing at the 32-bit bounds.
    const int64_t lowest = std::numeric_limits<int32_t>::min();
    const int64_t highest = std::numeric_limits<int32_t>::max();
    int64_t n = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Clamping after each digit keeps the 64-bit product from overflowing however long the
        // text is. For "21474836480" the tenth digit gives 2147483648, cut to 2147483647; the last
        // gives 21474836470, cut again. Adding digits with their sign lets -2147483648 be reached
        // exactly.
        n = n * 10 + (negative ? -(text[i] - L'0') : (text[i] - L'0'));
        if (n < lowest)
            n = lowest;
        if (n > highest)
            n = highest;
    }
    return static_cast<int32_t>(n);
}

// Both limits are included. A text without digits counts as 0 and so passes when 0 lies within the
// limits. The step takes no part in the check.
bool RangeItem::inRange(const std::wstring& value) const {
    int32_t n = decimalValue(value);
    return n >= min_ && n <= max_;
}

bool RangeItem::setCurrentValue(const std::wstring& value, int) {
    if (!inRange(value))
        return false;
    // The text is stored unchanged, so " 7" keeps its blank; code that needs the number has to go
    // through decimalValue.
    currentValue_ = value;
    return true;
}

bool RangeItem::setDefaultValue(const std::wstring& value) {
    if (!inRange(value))
        return false;
    defaultValue_ = value;
    // A new default also replaces the current value, so a current value that should differ has to
    // be set afterwards.
    currentValue_ = value;
    return true;
}

std::shared_ptr<ItemInfo> RangeItem::describe() {
    std::shared_ptr<ItemInfo> info = CapsItem::describe();
    info->kind = L"range";
    info->kindData.reset(new RangeInfo(min_, max_, step_, magnification_));
    return info;
}

std::wstring RangeItem::kindName() {
    return L"range";
}

// The keyword comes first because read starts behind it: whoever reads the stream takes the
// keyword to choose the item type. The rest must match the order in read.
bool RangeItem::writeTo(SsdStream& stream) {
    stream.writeString(L"range");
    CapsItem::writeTo(stream);
    stream.writeInt(min_);
    stream.writeInt(max_);
    stream.writeInt(step_);
    stream.writeInt(magnification_);
    return true;
}

std::wstring RangeItem::dataValueText(int32_t) {
    return currentValue_;
}

std::unique_ptr<CapsItem> RangeItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    // The non-throwing new gives null when memory runs out, which leaves that case to
    // readerAllocation.
    auto item = readerAllocation(new (std::nothrow) RangeItem());
    item->copyFields(*this, model, context);
    item->min_ = min_;
    item->max_ = max_;
    item->step_ = step_;
    item->magnification_ = magnification_;
    return item;
}

std::unique_ptr<CapsItem> RangeItem::read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context) {
    auto item = readerAllocation(new (std::nothrow) RangeItem());
    item->readFrom(stream, model, context);
    stream.readInt(item->min_);
    stream.readInt(item->max_);
    stream.readInt(item->step_);
    stream.readInt(item->magnification_);
    return item;
}
