// UTF-16LE bytes of texts as registry and printer-data values hold them, for tests that store
// values or compare what a call wrote.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <windef.h>

namespace platform::testing {

// A REG_SZ value: the text and its NUL unit.
std::vector<BYTE> utf16z(const std::wstring& text);
// A REG_MULTI_SZ value: each item with its NUL unit, then one more NUL unit.
std::vector<BYTE> utf16MultiSz(std::initializer_list<std::wstring> items);

}  // namespace platform::testing
