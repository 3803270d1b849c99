/*
 * Turns data value texts into numbers in two ways: a strict reading that refuses anything but a
 * whole decimal integer in range, by exception or by false, and a lenient one that takes the
 * leading digits and clamps. It also matches items by exact name and kind.
 */
#include "driver/ui/mono/ddi/interface/datalayer/DevmodeDataValues.h"

#include <cwchar>
#include <cwctype>
#include <stdexcept>

namespace DevmodeDataValues {

namespace {

bool isKind(const wchar_t* kind, const wchar_t* expected) {
    return kind && std::wcscmp(kind, expected) == 0;
}

// False when the text is not wholly a decimal integer within [min, max].
bool tryDecimal(const wchar_t* text, int32_t min, int32_t max, int32_t& value) {
    if (!text)
        return false;
    const wchar_t* p = text;
    const bool negative = *p == L'-';
    if (negative)
        ++p;
    // Refuses an empty text and a lone minus sign.
    if (!*p)
        return false;
    int64_t number = 0;
    for (; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
        number = number * 10 + (*p - L'0');
        // Stopping above 4294967296 keeps long digit strings from overflowing the 64-bit number;
        // the real range is tested after the sign is applied.
        if (number > int64_t(1) << 32)
            return false;
    }
    if (negative)
        number = -number;
    if (number < min || number > max)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

}  // namespace

int32_t parseDecimal(const wchar_t* text, int32_t min, int32_t max) {
    int32_t value = 0;
    if (!tryDecimal(text, min, max, value))
        throw std::invalid_argument("bad lexical cast");
    return value;
}

bool readShort(const std::wstring& text, int16_t& value) {
    int32_t number = 0;
    // On failure, as for "32768", value keeps what it held.
    if (!tryDecimal(text.c_str(), INT16_MIN, INT16_MAX, number))
        return false;
    value = static_cast<int16_t>(number);
    return true;
}

// Skips white space, takes one sign and stops at the first other character: " -12abc" gives -12,
// and a text without leading digits gives 0.
int32_t leadingNumber(const wchar_t* text) {
    if (!text)
        return 0;
    while (std::iswspace(*text))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    int64_t number = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        number = number * 10 + (*text - L'0');
        // Held at 2147483648, one above INT32_MAX, so that a negated overflow lands exactly on
        // INT32_MIN while a positive one is clamped below.
        if (number > INT32_MAX)
            number = int64_t(INT32_MAX) + 1;
    }
    number = negative ? -number : number;
    if (number > INT32_MAX)
        return INT32_MAX;
    return number < INT32_MIN ? INT32_MIN : static_cast<int32_t>(number);
}

bool Item::is(const wchar_t* name, const wchar_t* kind) const {
    return item && item->name && std::wcscmp(item->name, name) == 0 && isKind(item->kind, kind);
}

}  // namespace DevmodeDataValues
