/*
 * Checks and stores texts against a list of limits, each giving a length range in ANSI bytes and a
 * character class. The setters combine lengthAllowed and charsAllowed, and differ in which limits
 * they ask, whether the check is strict, and whether a suppressed limit counts. A constraint's
 * value runs from applyConstraintValue through setValueText, where it may be cut to fit. Writing
 * and reading must keep one order: base fields, limit count, limits.
 */
#include "driver/capsdb/capsdb/StringItem.h"

#include <cwchar>
#include <limits>
#include <new>

#include <windows.h>

#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/SsdStream.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

// Byte length of the value in the ANSI code page; false when the conversion fails.
bool ansiLength(const std::wstring& value, uint32_t& length) {
    length = 0;
    // An empty text is answered here because WideCharToMultiByte treats a source length of 0 as an
    // error.
    if (value.empty())
        return true;
    if (value.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    // With an explicit source length no terminator is counted. The result depends on the machine's
    // code page: a character may take one byte on one system and two on another.
    int n = WideCharToMultiByte(CP_ACP, 0, value.data(), static_cast<int>(value.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n <= 0)
        return false;
    length = static_cast<uint32_t>(n);
    return true;
}

bool isControl(wchar_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}
bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
bool isAsciiDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

}  // namespace

StringItem::StringItem(const std::wstring& name, const std::wstring& category,
                       const std::wstring& valueText, bool hidden, int32_t priority,
                       const DataInfoList& dataInfos, ConstraintList constraints,
                       StringLimitList limits)
    : CapsItem(name, category, valueText, hidden, priority, dataInfos, std::move(constraints)),
      limits_(std::move(limits)) {}

StringItem::~StringItem() = default;

bool StringItem::toAnsi(const std::wstring& value, std::string& ansi) {
    ansi.clear();
    uint32_t length = 0;
    if (!ansiLength(value, length))
        return false;
    if (length == 0)
        return true;
    // Sized by the first conversion, which used the same code page and flags, so the second one
    // fits.
    ansi.resize(length);
    int n = WideCharToMultiByte(CP_ACP, 0, value.data(), static_cast<int>(value.size()), &ansi[0],
                                static_cast<int>(length), nullptr, nullptr);
    if (n <= 0) {
        ansi.clear();
        return false;
    }
    ansi.resize(static_cast<std::size_t>(n));
    return true;
}

bool StringItem::lengthAllowed(const std::wstring& value, const StringLimitInfo& info,
                               bool strict) {
    uint32_t n = 0;
    if (!ansiLength(value, n))
        return false;
    // The bounds are compared as unsigned: a max of -1 becomes 4294967295 and so sets no upper
    // bound, while a negative min shuts out every non-empty text.
    bool accepted = static_cast<uint32_t>(info.min) <= n && n <= static_cast<uint32_t>(info.max);
    // With min 4, an empty text passes a lenient check even when required; a strict check of a
    // required limit leaves it refused, since 0 is below 4.
    if (n == 0 && (!info.required || !strict))
        accepted = true;
    return accepted;
}

// Splits the type into a class and optional extra codes, then tests each character against both.
// For example, "numeric;0x2D" admits "10-20": the digits by class, the hyphen by its code.
bool StringItem::charsAllowed(const std::wstring& charType, const std::wstring& value) {
    std::vector<std::wstring> pieces = capsdb::StringUtil::split(charType, L";");
    // Empty pieces at the end are dropped, so a type that ends in ";" counts as a class alone.
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    if (pieces.empty() || pieces.size() > 2)
        return false;
    const std::wstring& cls = pieces[0];
    // Extra codes are kept as signed bytes, so only 0x00..0x7F can ever match a character.
    std::vector<int8_t> extra;
    if (pieces.size() == 2) {
        for (const std::wstring& token : capsdb::StringUtil::split(pieces[1], L",")) {
            // A token that does not start with 0x is skipped without refusing the whole type.
            if (token.size() < 2 || token[0] != L'0' || (token[1] != L'x' && token[1] != L'X'))
                continue;
            unsigned long code = std::wcstoul(token.c_str() + 2, nullptr, 16);
            // Only the low byte counts: 0x12D is kept as 0x2D, and 0xE9 becomes -23, which no
            // character equals.
            extra.push_back(static_cast<int8_t>(static_cast<uint8_t>(code & 0xFF)));
        }
    }
    // Comes after the check of the pieces, so a malformed type refuses even an empty value.
    if (value.empty() || cls == L"nocheck")
        return true;

    auto admitted = [&cls](wchar_t c) {
        if (cls == L"alphabet")
            return isAsciiLetter(c);
        if (cls == L"numeric")
            return isAsciiDigit(c);
        if (cls == L"alphanumeric")
            return isAsciiLetter(c) || isAsciiDigit(c);
        if (cls == L"printableascii")
            return c >= 0x20 && c <= 0x7E;
        if (cls == L"validpjl")
            return c != L'"' && (c == L'\t' || !isControl(c));
        // A class name not listed above admits every character.
        return true;
    };
    for (wchar_t c : value) {
        if (admitted(c))
            continue;
        bool isExtra = false;
        for (int8_t code : extra) {
            if (static_cast<int32_t>(c) == static_cast<int32_t>(code)) {
                isExtra = true;
                break;
            }
        }
        if (!isExtra)
            return false;
    }
    return true;
}

bool StringItem::valueAllowed(const std::wstring& value, const StringLimitInfo& info, bool strict) {
    return lengthAllowed(value, info, strict) && charsAllowed(info.charType, value);
}

bool StringItem::shortenToMax(std::wstring& value, const StringLimitInfo& info) {
    uint32_t n = 0;
    if (!ansiLength(value, n))
        return false;
    // False covers three cases: the text fits, it is shorter than min, or it cannot be converted.
    // The value is untouched in all of them.
    if (n >= static_cast<uint32_t>(info.min) && n > static_cast<uint32_t>(info.max)) {
        shortenToAnsiLength(value, static_cast<uint32_t>(info.max));
        return true;
    }
    return false;
}

// Cuts by UTF-16 units, so a character written as a surrogate pair goes in two steps. Cutting
// a unit never makes the ANSI text longer, so the longest prefix that fits, which cutting one
// unit at a time ends at, is found by halving: log n conversions instead of one per unit.
std::size_t StringItem::shortenToAnsiLength(std::wstring& value, uint32_t limit) {
    const std::u16string units = Utf16::fromWide(value);
    auto fits = [&](std::size_t keep) {
        uint32_t n = 0;
        // A failed conversion counts as fitting, so a text that cannot be measured is not cut on
        // that account.
        return !ansiLength(Utf16::toWide(units.substr(0, keep)), n) || n <= limit;
    };
    std::size_t low = 0;  // fits (the empty text always does)
    std::size_t high = units.size();
    if (fits(high))
        return 0;
    // Cannot wrap: the empty text fits, so a text that does not fit has at least one unit.
    --high;  // the longest prefix that may fit
    while (low < high) {
        // Rounding up makes low = mid a real step; with low 5 and high 6, rounding down would give
        // 5 again and loop forever. For ten one-byte units and limit 6, mid runs 5, 7, 6, so six
        // units stay and 4 is returned.
        std::size_t mid = low + (high - low + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    value = Utf16::toWide(units.substr(0, low));
    return units.size() - low;
}

bool StringItem::setCurrentValue(const std::wstring& value, int mode) {
    if ((disabled_ || featureLock_) && mode != kSetForced && mode != kSetByConstraint)
        return false;
    return setValueText(value, mode);
}

// Does not look at the disabled state or the lock; setCurrentValue does that before calling.
bool StringItem::setValueText(const std::wstring& value, int mode) {
    switch (mode) {
        // The first unsuppressed limit that admits the value decides. When all are suppressed, or
        // there are none, the value is refused.
        case kSetByCaller:
            for (const auto& limit : limits_) {
                if (limit->isSuppressed())
                    continue;
                if (valueAllowed(value, limit->info(), true)) {
                    currentValue_ = value;
                    return true;
                }
            }
            return false;
        // Asks the first limit only, suppressed or not, with the lenient check.
        case kSetForced:
            if (limits_.empty() || !valueAllowed(value, limits_.front()->info(), false))
                return false;
            currentValue_ = value;
            return true;
        // Wrong characters refuse the value, but length does not. With min 2 and max 4, "12345" is
        // stored as "1234" in a single-byte code page; "1" leaves the current value as it was and
        // still answers true.
        case kSetByConstraint: {
            if (limits_.empty())
                return false;
            StringLimitInfo info = limits_.front()->info();
            if (!charsAllowed(info.charType, value))
                return false;
            if (lengthAllowed(value, info, false)) {
                currentValue_ = value;
            } else {
                std::wstring cut = value;
                if (shortenToMax(cut, info))
                    currentValue_ = cut;
            }
            return true;
        }
        default:
            return false;
    }
}

std::shared_ptr<ItemInfo> StringItem::describe() {
    std::shared_ptr<ItemInfo> info = CapsItem::describe();
    info->kind = L"string";
    // The description carries a copy of the first unsuppressed limit, so later changes to the
    // limit do not reach it.
    for (const auto& limit : limits_) {
        if (!limit->isSuppressed()) {
            info->kindData.reset(new StringLimitInfo(limit->info()));
            break;
        }
    }
    // Applied last, so the lock works on the finished description.
    if (featureLock_)
        featureLock_->appliesToInfo(info.get());
    return info;
}

bool StringItem::setDefaultValue(const std::wstring& value) {
    // Lenient, so an empty default is accepted even for a required limit whose min is above 0. The
    // current value follows the default.
    if (limits_.empty() || !valueAllowed(value, limits_.front()->info(), false))
        return false;
    defaultValue_ = value;
    currentValue_ = value;
    return true;
}

// Asks every limit, suppressed ones included, with the strict check; the list is emptied only when
// none admits the value.
bool StringItem::filterValues(std::wstring& value, std::vector<std::wstring>& values) {
    for (const auto& limit : limits_) {
        if (valueAllowed(value, limit->info(), true))
            return true;
    }
    values.clear();
    return false;
}

std::wstring StringItem::kindName() {
    return L"string";
}

// Unlike the kSetForced mode, this tries each unsuppressed limit in turn and not just the first.
bool StringItem::forceCurrentValue(const std::wstring& value) {
    for (const auto& limit : limits_) {
        if (limit->isSuppressed())
            continue;
        if (valueAllowed(value, limit->info(), false)) {
            currentValue_ = value;
            return true;
        }
    }
    return false;
}

bool StringItem::applyConstraintValue(Constraint& constraint) {
    // The fix values are tried in order up to the first one setValueText answers true for, which
    // includes one that is too short and changes nothing.
    for (const std::wstring& value : constraint.fixValues()) {
        if (setValueText(value, kSetByConstraint))
            return true;
    }
    return false;
}

bool StringItem::setRequired(bool required) {
    for (const auto& limit : limits_)
        limit->setRequired(required);
    return true;
}

bool StringItem::writeTo(SsdStream& stream) {
    stream.writeString(L"string");
    CapsItem::writeTo(stream);
    // The count goes first because the reader needs it to know how many limits follow.
    stream.writeInt(static_cast<int32_t>(limits_.size()));
    for (const auto& limit : limits_)
        limit->writeTo(stream);
    return true;
}

std::wstring StringItem::dataValueText(int32_t) {
    return currentValue_;
}

bool StringItem::acceptFeatureLock(std::wstring& fixedValue,
                                   std::vector<std::wstring>& allowedValues) {
    // Suppression plays no part here: a lock is accepted if any limit admits its value.
    for (const auto& limit : limits_) {
        if (valueAllowed(fixedValue, limit->info(), false))
            return true;
    }
    allowedValues.clear();
    return false;
}

// The pointers are valid only as long as the item lives and keeps its limits; callers must not
// delete them.
std::vector<StringLimit*> StringItem::copyLimits() const {
    std::vector<StringLimit*> limits;
    for (const auto& limit : limits_)
        limits.push_back(limit.get());
    return limits;
}

std::unique_ptr<CapsItem> StringItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    auto item = readerAllocation(new (std::nothrow) StringItem());
    item->copyFields(*this, model, context);
    item->limits_.reserve(limits_.size());
    // Each limit is copied with the target model and context, which its constraints need.
    for (const auto& limit : limits_) {
        item->limits_.push_back(limit->copyFor(model, context));
    }
    return item;
}

std::unique_ptr<CapsItem> StringItem::read(SsdStream& stream, CapsModel* model,
                                           ReferenceContext* context) {
    auto item = readerAllocation(new (std::nothrow) StringItem());
    item->readFrom(stream, model, context);
    // Answering true is enough: readList itself drops a limit that took no bytes. One cut off
    // midway is kept, with defaults in the fields that were not read.
    stream.readList(item->limits_, [&](std::unique_ptr<StringLimit>& limit) {
        limit = StringLimit::readFrom(stream, model, context);
        return true;
    });
    return item;
}
