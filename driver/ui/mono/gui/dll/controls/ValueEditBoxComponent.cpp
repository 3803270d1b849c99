/*
 * Checks a typed number on each EN_UPDATE and decides when the coordinator may hear of it.
 * onUpdate runs the text through filterText, a state machine that steps over the characters and
 * removes those that do not fit, then commits, replaces the number by a bound, or waits for more
 * typing. Losing the focus settles whatever is left by writing back the clamped value. Values are
 * integers scaled by decimals_, and the range set by setRange decides which characters may start a
 * number.
 */
#include "driver/ui/mono/gui/dll/controls/ValueEditBoxComponent.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "common/foundation/StringUtil.h"
#include "common/script/SharedChecked.h"
#include "driver/ui/mono/gui/dll/controls/ControlIdPool.h"
#include "driver/ui/mono/gui/dll/controls/GuardedCreate.h"
#include "driver/ui/mono/gui/dll/coordinators/Coordinator.h"

namespace {

bool isDigit(wchar_t c) {
    return std::iswdigit(static_cast<wint_t>(c)) != 0;
}

// Counts the digits without the sign: 0 has 1, -1250 has 4. The 64-bit parameter lets the
// magnitude of the smallest int32_t fit.
size_t digitCount(int64_t value) {
    size_t count = 1;
    for (value = std::llabs(value); value >= 10; value /= 10)
        ++count;
    return count;
}

}  // namespace

std::shared_ptr<ValueEditBoxComponent> ValueEditBoxComponent::create(
    const std::wstring& name, const GeometryRecord& geometry, HWND parentWindow,
    std::weak_ptr<Coordinator> coordinator, const std::shared_ptr<ControlIdPool>& idPool,
    MetaDataIF* metaData) {
    return guardedCreate([&] {
        const uint16_t id = idPool ? idPool->allocate() : kNoId;
        auto box = makeSharedChecked(new ValueEditBoxComponent(name, geometry, id, parentWindow,
                                                               coordinator, idPool, metaData));
        box->decimalSeparator_ = StringUtil::getDecimalSeparator();
        return box;
    });
}

int32_t ValueEditBoxComponent::hasInvalidInput() {
    return committed_ ? 0 : 1;
}

// With minimum_ <= maximum_, a product of zero or less means that 0 lies in the range; 64 bits
// keep it from overflowing. Decimals allow a leading zero as well, since 5 to 50 with one decimal
// includes 0.5. A range of 1 to 100 without decimals refuses it.
bool ValueEditBoxComponent::zeroStarts() const {
    return (decimals_ > 0 && maximum_ >= 0) || int64_t(minimum_) * maximum_ <= 0;
}

// Returning false leaves the character for filterText to erase; returning true makes it advance
// past `at`. A step that changes the text therefore has to leave `at` on the character it just
// accepted.
bool ValueEditBoxComponent::step(State& state, std::wstring& text, size_t& at,
                                 int32_t& fractionDigits) {
    const wchar_t c = text[at];
    const bool digit = isDigit(c);
    const bool separator = c == decimalSeparator_;
    switch (state) {
        case State::Start:
            if (c == L'-' && minimum_ < 0)
                state = State::Sign;
            else if (c == L'0' && zeroStarts())
                state = State::Zero;
            else if (digit && c != L'0')
                state = State::Integer;
            else if (separator && decimals_ > 0)
                state = State::Separator;
            else
                return false;
            return true;
        case State::Sign:
            if (c == L'0') {
                state = State::Zero;
            } else if (digit) {
                state = State::Integer;
            } else if (separator && decimals_ > 0) {
                // "-." reads as "-0."; the caret keeps its place after what was typed.
                text.insert(at, 1, L'0');
                ++at;
                ++insertedZeros_;
                state = State::Separator;
            } else {
                return false;
            }
            return true;
        case State::Zero:
            if (c == L'0' || (!digit && !separator))
                return false;
            if (digit) {
                // A digit replaces the leading zero: "07" becomes "7" and "-07" becomes "-7". The
                // index moves back with the digit, and the lost zero counts as a rejected
                // character.
                text.erase(at - 1, 1);
                --at;
                rejectCharacter();
                state = State::Integer;
            } else {
                state = State::Separator;
            }
            return true;
        case State::Integer:
            if (separator && decimals_ > 0)
                state = State::Separator;
            else if (!digit)
                return false;
            return true;
        case State::Separator:
            if (!digit)
                return false;
            state = State::Fraction;
            fractionDigits = 1;
            return true;
        case State::Fraction:
            if (!digit)
                return false;
            if (fractionDigits < decimals_) {
                ++fractionDigits;
                return true;
            }
            // The state stays TooLong, so everything after the last allowed decimal is removed:
            // with two decimals "1.234" becomes "1.23".
            state = State::TooLong;
            return step(state, text, at, fractionDigits);
        case State::TooLong:
        default:
            return false;
    }
}

bool ValueEditBoxComponent::filterText(std::wstring& text) {
    State state = State::Start;
    int32_t fractionDigits = 0;
    for (size_t at = 0; at < text.size();) {
        if (step(state, text, at, fractionDigits)) {
            ++at;
            continue;
        }
        // The index stays put, because the next character has moved into this place.
        text.erase(at, 1);
        rejectCharacter();
    }
    // A lone zero is complete if the range contains it, even when decimals are allowed. Otherwise
    // all decimals are needed: with two, "1.25" is complete, while "1.2" and "12" are not yet.
    const bool zeroCompletes = state == State::Zero && int64_t(minimum_) * maximum_ <= 0;
    if (decimals_ == 0)
        return state == State::Integer || zeroCompletes;
    return (fractionDigits == decimals_ && state != State::Separator) || zeroCompletes;
}

void ValueEditBoxComponent::onCommand(uint16_t code) {
    try {
        // Other notifications (EN_CHANGE after every EN_UPDATE) leave the last state.
        if (code == EN_UPDATE) {
            committed_ = false;
            onUpdate();
        } else if (code == EN_KILLFOCUS && coordinator()) {
            committed_ = false;
            // Reading clamps and writing formats, so an unfinished or out-of-range entry turns
            // into a valid number. With a range of 10 to 100, a "5" left behind becomes 10.
            setIntValue(getIntValue());
            commit();
        }
    } catch (...) {
    }
}

void ValueEditBoxComponent::onUpdate() {
    const std::wstring text = getText();
    std::wstring number = text;
    insertedZeros_ = 0;
    const bool complete = filterText(number);
    // Copied before setText, whose notification can enter onUpdate again and reset the member.
    const int32_t inserted = insertedZeros_;
    // Filtering an already filtered text changes nothing, so the notification from setText does
    // not cause another rewrite.
    if (number != text) {
        setText(number);
        // The caret stays after what was typed, behind an inserted zero.
        if (inserted > 0)
            setCaret(getCaret() + inserted);
    }
    if (!coordinator())
        return;
    if (!complete) {
        // An emptied box without decimals is filled again at once and selected, so the next digit
        // typed replaces the number. With decimals it stays empty until the focus leaves.
        if (number.empty() && decimals_ == 0) {
            setIntValue(getIntValue());
            commit();
            selectAll();
        }
        return;
    }
    const int32_t value = StringUtil::parseFixed(number, static_cast<unsigned>(decimals_));
    if (value >= minimum_ && value <= maximum_) {
        // More digits only move a number further from zero. With 10 to 100, "500" can never come
        // back into range and becomes 100, but "5" may still grow into "50" and waits. Negative
        // ranges mirror this: with -50 to -10, "-5" waits and "-99" becomes -50.
        commit();
    } else if (value > maximum_ && maximum_ >= 0) {
        setIntValue(maximum_);
        commit();
    } else if (value < minimum_ && minimum_ < 0) {
        setIntValue(minimum_);
        commit();
    }
    // Otherwise the user may still be typing.
}

// The coordinator hears of a value once: not again from the notification the box's own
// setText raises.
void ValueEditBoxComponent::commit() {
    std::shared_ptr<Coordinator> target = coordinator();
    if (target && !quiet_ && !isSettingText())
        target->execute();
    // Set even when the coordinator was not run, so a quiet box also counts as committed.
    committed_ = true;
}

int32_t ValueEditBoxComponent::clampValue(int32_t value) {
    if (value < minimum_)
        return minimum_;
    if (value > maximum_)
        return maximum_;
    return value;
}

int32_t ValueEditBoxComponent::getIntValue() {
    // Clamped on reading too, so callers get a number within the range while the text is still
    // outside it.
    return clampValue(StringUtil::parseFixed(getText(), static_cast<unsigned>(decimals_)));
}

void ValueEditBoxComponent::setIntValue(int32_t value) {
    setText(StringUtil::formatFixed(clampValue(value), static_cast<unsigned>(decimals_)));
}

size_t ValueEditBoxComponent::boundLength(int32_t bound) const {
    const size_t separator = decimals_ > 0 ? 1 : 0;
    const size_t shortest = decimals_ > 0 ? static_cast<size_t>(decimals_) + 2 : 1;
    // The length of the bound as text, with sign, separator and at least one digit before it. With
    // two decimals 12345 takes 6 characters ("123.45"), 5 takes 4 ("0.05") and -5 takes 5.
    return (bound < 0 ? 1 : 0) + std::max(digitCount(bound) + separator, shortest);
}

void ValueEditBoxComponent::setRange(int32_t minimum, int32_t maximum, int32_t decimals) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    decimals_ = std::max(decimals, 0);
    const size_t a = boundLength(minimum_), b = boundLength(maximum_);
    size_t low = std::min(a, b);
    const size_t high = std::max(a, b);
    const size_t shortest = decimals_ > 0 ? static_cast<size_t>(decimals_) + 2 : 1;
    // A range with both signs also holds numbers shorter than either bound. For -100 to 100 the
    // bounds take 4 and 3 characters, but "5" takes one, so the limits become 1 and 4.
    if ((minimum_ < 0) != (maximum_ < 0) && low >= shortest)
        low = shortest;
    setLengthLimits(static_cast<uint32_t>(low), static_cast<uint32_t>(high));
}
