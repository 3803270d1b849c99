// Text helpers of the capability database module: code-page conversions in the calling
// thread's ANSI code page, caller-owned copies, splitting and decimal number texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

namespace capsdb {
namespace StringUtil {

// Narrow text of the thread's ANSI code page to wide text; empty on failure or empty input.
std::wstring toWide(const std::string& text);
// Wide text to the thread's ANSI code page; empty on failure.
std::string toMultiByte(const std::wstring& text);
// As toWide, with the given code page.
std::wstring toWideCodePage(const std::string& text, UINT codePage);

// A zero-filled array of length + 1 wide characters holding the text; the caller frees it
// with delete[].
wchar_t* duplicate(const std::wstring& text);

// The pieces between the separators, left to right. Empty pieces stay, except that nothing
// is added after a final separator. An empty text gives no pieces; an empty separator gives
// the text itself.
std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator);

// The decimal text of the whole number the text holds, plus one (any size); empty when the
// text is not an optional sign followed by decimal digits.
std::wstring incrementNumberText(const std::wstring& text);

// True when the text is one or more decimal digits and nothing else.
bool isAllDigits(const std::wstring& text);

// The decimal text of a signed 32-bit number.
std::wstring numberText(int32_t value);

}  // namespace StringUtil
}  // namespace capsdb
