// UTF-16 at the driver's byte boundaries: wide text in memory holds one wchar_t per code point,
// stored records, streams and registry values hold UTF-16 code units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Utf16 {

// Wide text -> UTF-16 units: a code point above U+FFFF becomes a surrogate pair.
std::u16string fromWide(const std::wstring& text);
// UTF-16 units -> wide text: a surrogate pair becomes one code point, a lone surrogate stays.
std::wstring toWide(const char16_t* units, size_t count);
std::wstring toWide(const std::u16string& units);
// Reads NUL-terminated UTF-16 of at most maxUnits units.
std::wstring toWideZ(const char16_t* units, size_t maxUnits = static_cast<size_t>(-1));
// Copies text into a fixed UTF-16 array of capacity units, always NUL-terminated (cut to fit).
void copyTo(char16_t* out, size_t capacity, const std::wstring& text);

// Number of UTF-16 code units text needs.
size_t length(const std::wstring& text);
// Ordinal comparison in UTF-16 code-unit order (<0, 0, >0).
int compare(const std::wstring& a, const std::wstring& b);
struct Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return compare(a, b) < 0;
    }
};

// Little-endian byte forms, as stored in files, streams and registry values.
void appendLe(std::vector<uint8_t>& bytes, const std::wstring& text);
std::wstring fromLe(const uint8_t* bytes, size_t size);
// The text of the first size bytes up to its first NUL unit.
std::wstring fromLeZ(const uint8_t* bytes, size_t size);
// The units of the first size bytes up to the first NUL unit, widened into out (room for
// size / 2): their count, or kNotPlain when one of them is a surrogate (fromLeZ decodes those).
constexpr size_t kNotPlain = static_cast<size_t>(-1);
size_t plainLeZ(const uint8_t* bytes, size_t size, wchar_t* out);
// fromLeZ into text, which keeps its buffer: stored texts are read in their thousands, nearly
// all of them short and without surrogates.
void assignLeZ(const uint8_t* bytes, size_t size, std::wstring& text);

}  // namespace Utf16
