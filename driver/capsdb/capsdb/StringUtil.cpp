/*
 * Converts texts between UTF-16 and ANSI code pages, splits them, and counts up numbers held as
 * text. The conversions measure first and convert second, and give an empty text on failure, so
 * callers cannot tell failure from empty input.
 */
#include "driver/capsdb/capsdb/StringUtil.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "common/foundation/StringUtil.h"

namespace capsdb {
namespace StringUtil {

std::wstring toWideCodePage(const std::string& text, UINT codePage) {
    if (text.empty()) {
        return std::wstring();
    }
    // A length of -1 means up to the terminator, which is counted in the result: "abc" needs 4.
    // Anything after an embedded NUL is lost.
    const INT needed = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (needed <= 0) {
        return std::wstring();
    }
    std::wstring out(static_cast<size_t>(needed), L'\0');
    const INT written = MultiByteToWideChar(codePage, 0, text.c_str(), -1, &out[0], needed);
    if (written <= 0) {
        return std::wstring();
    }
    // Up to the terminator.
    out.resize(std::wcslen(out.c_str()));
    return out;
}

std::wstring toWide(const std::string& text) {
    return toWideCodePage(text, CP_THREAD_ACP);
}

std::string toMultiByte(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    const INT needed =
        WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::string();
    }
    std::string out(static_cast<size_t>(needed), '\0');
    const INT written =
        WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), -1, &out[0], needed, nullptr, nullptr);
    if (written <= 0) {
        return std::string();
    }
    out.resize(std::strlen(out.c_str()));
    return out;
}

wchar_t* duplicate(const std::wstring& text) {
    // The trailing () zeroes the array, which supplies the terminator. The caller owns it and must
    // free it with delete[].
    wchar_t* copy = new wchar_t[text.size() + 1]();
    std::wmemcpy(copy, text.data(), text.size());
    return copy;
}

std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator) {
    return ::StringUtil::split(text, separator, true);
}

// Adds 1 on the digits themselves, so the length of the number is not bounded by an integer type.
// Anything but an optional sign and digits gives an empty text.
std::wstring incrementNumberText(const std::wstring& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size()) {
        return std::wstring();
    }
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < L'0' || text[k] > L'9') {
            return std::wstring();
        }
    }
    // Leading zeros and a plus sign are dropped: "+007" gives "8".
    std::wstring digits = text.substr(text.find_first_not_of(L'0', i) == std::wstring::npos
                                          ? text.size()
                                          : text.find_first_not_of(L'0', i));
    if (digits.empty()) {
        return L"1";  // any form of zero
    }
    if (!negative) {
        // magnitude + 1
        size_t k = digits.size();
        // Trailing nines turn to 0 and carry: "199" becomes "200", while "99" runs out of digits
        // and gets a 1 in front.
        while (k > 0 && digits[k - 1] == L'9') {
            digits[--k] = L'0';
        }
        if (k == 0) {
            digits.insert(digits.begin(), L'1');
        } else {
            ++digits[k - 1];
        }
        return digits;
    }
    // -(magnitude - 1)
    size_t k = digits.size();
    // Stops before k reaches 0, since the first digit is not zero here. "-100" becomes 099 and
    // then "-99".
    while (digits[k - 1] == L'0') {
        digits[--k] = L'9';
    }
    --digits[k - 1];
    const size_t first = digits.find_first_not_of(L'0');
    // Only "-1" gets here, and its zero is returned without a sign.
    if (first == std::wstring::npos) {
        return L"0";
    }
    return L"-" + digits.substr(first);
}

bool isAllDigits(const std::wstring& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring numberText(int32_t value) {
    return std::to_wstring(value);
}

}  // namespace StringUtil
}  // namespace capsdb
