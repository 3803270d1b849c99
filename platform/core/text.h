// Text conversions the platform layer needs at its own boundaries: Linux file names are
// UTF-8, stored Windows records hold UTF-16 (char16_t), and wide text in memory is one
// wchar_t per code point.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// UTF-8 <-> wide. Invalid UTF-8 bytes become U+FFFD; nothing throws for bad input.
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);
// Appends the UTF-8 of length wide characters to out.
void appendUtf8(std::string& out, const wchar_t* text, size_t length);

// UTF-16 <-> wide. A surrogate pair becomes one code point and back; a lone surrogate is kept
// as its own unit.
std::u16string toUtf16(const std::wstring& text);
std::wstring fromUtf16(const std::u16string& text);
std::wstring fromUtf16(const char16_t* text, size_t units);
// The same of units little-endian units stored as bytes (2 * units of them), as the registry
// and other stored records hold text.
std::wstring fromUtf16Bytes(const unsigned char* bytes, size_t units);
// Reads NUL-terminated UTF-16 of at most maxUnits units.
std::wstring fromUtf16z(const char16_t* text, size_t maxUnits = static_cast<size_t>(-1));
// Copies text into a fixed UTF-16 array of capacity units, always NUL-terminated (cut to fit).
void copyToUtf16(char16_t* out, size_t capacity, const std::wstring& text);
// Number of UTF-16 code units text needs.
size_t utf16Length(const std::wstring& text);

// ASCII-only case folding used for case-insensitive names (registry keys, file names).
// Latin-1 capitals fold too, as the file system and registry fold them. Inline: every name
// lookup folds each character of the name.
inline wchar_t foldCase(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 32);
    return c;
}
std::wstring foldCase(const std::wstring& text);
bool equalsNoCase(const std::wstring& a, const std::wstring& b);
int compareNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace platform
