/*
 * Converts and reshapes text for callers that expect plain values rather than errors. The UTF-8
 * functions all run through one strict decoder and one strict encoder, while the ANSI ones first
 * try a plain ASCII copy and turn to the Windows converters only when that is refused. The number
 * functions share one lookup of the user's decimal separator, so what is formatted can be parsed
 * back under the same setting. Where building a result can throw, the catch gives an empty or zero
 * result, or the part built so far in the functions that collect piece by piece; a caller that
 * must tell failure from an empty answer has to check its input itself.
 */
#include "common/foundation/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iomanip>
#include <locale>
#include <new>
#include <sstream>

#include <windows.h>

namespace {

// The code pages Windows sets as a machine's ANSI code page: each maps the ASCII range onto
// itself, so text of that range needs no converter (an iconv set-up and a call per character).
bool keepsAscii(UINT codePage) {
    switch (codePage) {
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case CP_UTF8:
            return true;
        default:
            return codePage >= 1250 && codePage <= 1258;
    }
}

// Converts as the machine code page would, up to the first NUL, when every unit before it is
// ASCII; false (out untouched) otherwise.
template <typename Out, typename In>
bool copyAscii(const In& text, Out& out) {
    // When there is no NUL, find gives npos, the largest size_t, so the minimum is the whole
    // length.
    const size_t end = std::min(text.find(typename In::value_type(0)), text.size());
    for (size_t i = 0; i < end; ++i) {
        // A char with its top bit set either stays at 0x80 and above or, where char is signed,
        // widens to a huge value; both are refused here.
        if (static_cast<uint32_t>(text[i]) >= 0x80)
            return false;
    }
    // Must be passed before out is written, because the callers go on to the real converter with
    // their own buffers after a false.
    if (!keepsAscii(GetACP()))
        return false;
    out.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Picks the shortest form for c and does not check its range; encodeUtf8Into has already refused
// lone surrogates and values past U+10FFFF. U+20AC, for example, takes the three-byte branch and
// becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Each character below 256 through the C library's case function (in the default C locale
// only the ASCII letters change); the others are kept.
template <typename Map>
std::wstring mapBelow256(const std::wstring& text, Map map) {
    std::wstring out;
    try {
        out.reserve(text.size());
        for (wchar_t c : text) {
            const uint32_t u = static_cast<uint32_t>(c);
            // The C case functions are defined only for EOF and the values of an unsigned char, so
            // the test against 256 is a precondition of the call and not just a shortcut.
            out.push_back(u < 256 ? static_cast<wchar_t>(map(static_cast<int>(u))) : c);
        }
    } catch (...) {
    }
    return out;
}

// The units of n bytes of UTF-8, written into units sized to n (no text has more units than
// bytes) and cut to their count; false for bytes that are not UTF-8. Conversions of whole
// texts decode once, straight into their answer.
bool decodeUtf8Into(const unsigned char* s, size_t n, std::wstring& units) {
    // Sized once for the worst case, all ASCII, so the loop can store by index without growing the
    // string. After a false the content is half-filled, and callers must discard it.
    units.resize(n);
    size_t count = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        uint32_t c;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            // The length test comes first so that s[i + 1] is read only inside the input. Lead
            // bytes C0 and C1 are refused because they could only encode values below 0x80, which
            // have a one-byte form: C0 AF would otherwise be a second spelling of "/".
            if (i + 1 >= n || b < 0xC2 || !isContinuation(s[i + 1]))
                return false;
            c = (static_cast<uint32_t>(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            // After E0 a second byte below A0 would give a value under U+0800, which belongs in
            // two bytes, so it is refused as overlong.
            if (i + 2 >= n || !isContinuation(s[i + 1]) || !isContinuation(s[i + 2]) ||
                (b == 0xE0 && s[i + 1] < 0xA0)) {
                return false;
            }
            // Encoded surrogates (ED A0-BF) give a lone surrogate unit.
            c = (static_cast<uint32_t>(b & 0x0F) << 12) |
                (static_cast<uint32_t>(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            i += 3;
        } else if ((b & 0xF8) == 0xF0) {
            // The same rule for four bytes: F0 followed by less than 90 would give a value under
            // U+10000.
            if (i + 3 >= n || !isContinuation(s[i + 1]) || !isContinuation(s[i + 2]) ||
                !isContinuation(s[i + 3]) || (b == 0xF0 && s[i + 1] < 0x90)) {
                return false;
            }
            // One unit holds the whole code point (those above U+10FFFF as well).
            c = (static_cast<uint32_t>(b & 0x07) << 18) |
                (static_cast<uint32_t>(s[i + 1] & 0x3F) << 12) |
                (static_cast<uint32_t>(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            i += 4;
        } else {
            // Reached by a continuation byte with no lead byte before it and by F8 to FF, which
            // start no sequence here.
            return false;
        }
        units[count++] = static_cast<wchar_t>(c);
    }
    units.resize(count);
    return true;
}

// The UTF-8 bytes of n units appended to bytes; false for a lone surrogate or a unit beyond
// U+10FFFF. Conversions of whole texts encode once, straight into their answer.
bool encodeUtf8Into(const wchar_t* source, size_t n, std::string& bytes) {
    // One byte per unit is the least the result can need; text beyond ASCII makes the string grow
    // further. On a false, bytes keeps what was appended before the bad unit, so callers drop it.
    bytes.reserve(bytes.size() + n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = static_cast<uint32_t>(source[i]);
        if (u < 0x80) {
            bytes.push_back(static_cast<char>(u));
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate unit must be followed by a low one: together one code point.
            if (i + 1 >= n)
                return false;
            const uint32_t lo = static_cast<uint32_t>(source[i + 1]);
            if (lo < 0xDC00 || lo > 0xDFFF)
                return false;
            // Each half carries ten bits above the 0x10000 base. D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600, written as four bytes; the extra step of i skips the low
            // half, which would be refused on its own.
            appendUtf8(bytes, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            ++i;
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || u > 0x10FFFF) {
            return false;
        } else {
            appendUtf8(bytes, u);
        }
    }
    return true;
}

}  // namespace

// Decodes into a temporary first, so the full count is known and the input proven valid before
// output is touched. An explicit length of 0 also answers 0, the same as a failure.
int StringUtil::decodeUtf8(const char* source, int sourceLength, wchar_t* output, int capacity) {
    try {
        if (!source || sourceLength < -1 || capacity < 0 || (!output && capacity != 0))
            return 0;
        // With -1 the terminator is converted and counted like any other character: "abc" answers
        // 4 and the output ends in NUL. With an explicit length no terminator is added, and the
        // caller must supply one if it needs it.
        const size_t n =
            sourceLength == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
        std::wstring units;
        if (!decodeUtf8Into(reinterpret_cast<const unsigned char*>(source), n, units))
            return 0;
        if (units.size() > static_cast<size_t>(INT_MAX))
            return 0;
        const int count = static_cast<int>(units.size());
        // A null output has got this far only with capacity 0, so this is the counting call; a
        // non-null output with capacity 0 fails the next test unless the count is 0.
        if (!output)
            return count;
        if (capacity < count)
            return 0;
        std::memcpy(output, units.data(), units.size() * sizeof(wchar_t));
        return count;
    } catch (...) {
        return 0;
    }
}

// Mirrors decodeUtf8, with the count in bytes: a caller can ask for the size with a null output,
// then call again with a buffer of that capacity.
int StringUtil::encodeUtf8(const wchar_t* source, int sourceLength, char* output, int capacity) {
    try {
        if (!source || sourceLength < -1 || capacity < 0 || (!output && capacity != 0))
            return 0;
        const size_t n =
            sourceLength == -1 ? std::wcslen(source) + 1 : static_cast<size_t>(sourceLength);
        std::string bytes;
        if (!encodeUtf8Into(source, n, bytes))
            return 0;
        // The count is returned as an int, and one unit can take up to four bytes, so a source
        // length that fits an int does not ensure that the result does.
        if (bytes.size() > static_cast<size_t>(INT_MAX))
            return 0;
        const int count = static_cast<int>(bytes.size());
        if (!output)
            return count;
        if (capacity < count)
            return 0;
        std::memcpy(output, bytes.data(), bytes.size());
        return count;
    } catch (...) {
        return 0;
    }
}

// Works on the string's full length, so NULs inside the text are kept, unlike in the ANSI
// conversions. One bad sequence discards the whole text, not just the part after it.
std::wstring StringUtil::utf8ToWide(const std::string& text) {
    try {
        if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
            return std::wstring();
        std::wstring out;
        if (!decodeUtf8Into(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out))
            return std::wstring();
        return out;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring StringUtil::utf8ToWide(const char* const& text) {
    try {
        if (!text)
            return std::wstring();
        // The explicit std::string selects the other overload; passing the pointer on would call
        // this function again. The null test has to come first, as a std::string cannot be built
        // from a null pointer.
        return utf8ToWide(std::string(text));
    } catch (...) {
        return std::wstring();
    }
}

std::string StringUtil::wideToUtf8(const std::wstring& text) {
    try {
        if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
            return std::string();
        std::string out;
        if (!encodeUtf8Into(text.data(), text.size(), out) ||
            out.size() > static_cast<size_t>(INT_MAX))
            return std::string();
        return out;
    } catch (...) {
        return std::string();
    }
}

std::wstring StringUtil::ansiToWide(const std::string& text) {
    try {
        if (text.empty())
            return std::wstring();
        std::wstring ascii;
        if (copyAscii(text, ascii))
            return ascii;
        // The usual two-step call: the first only measures. Because the length is -1, the count
        // includes the terminator, and reading stops at the first NUL just as in copyAscii, so
        // both routes cut the text at the same place.
        const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
        if (count <= 0)
            return std::wstring();
        std::wstring out(static_cast<size_t>(count), L'\0');
        if (MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], count) != count)
            return std::wstring();
        out.resize(static_cast<size_t>(count) - 1);  // the terminator
        return out;
    } catch (...) {
        return std::wstring();
    }
}

std::string StringUtil::wideToAnsi(const std::wstring& text) {
    try {
        if (text.empty())
            return std::string();
        std::string ascii;
        if (copyAscii(text, ascii))
            return ascii;
        // Passing null for the last two arguments leaves the substitute character to the system
        // and gives no sign that one was used, so a lossy conversion looks like a full success.
        const int count =
            WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (count <= 0)
            return std::string();
        std::string out(static_cast<size_t>(count), '\0');
        if (WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], count, nullptr, nullptr) !=
            count) {
            return std::string();
        }
        // Drops the terminator that the count included: a result of three bytes is measured as 4
        // and cut back to 3.
        out.resize(static_cast<size_t>(count) - 1);
        return out;
    } catch (...) {
        return std::string();
    }
}

wchar_t* StringUtil::duplicateWide(const wchar_t* text) {
    if (!text || !*text)
        return nullptr;
    // The extra unit is the terminator, which wmemcpy copies along with the text.
    const size_t n = std::wcslen(text) + 1;
    wchar_t* copy = new (std::nothrow) wchar_t[n];
    if (!copy)
        return nullptr;
    std::wmemcpy(copy, text, n);
    return copy;
}

std::wstring StringUtil::emptyWide() {
    return std::wstring();
}

std::wstring StringUtil::toUpperAscii(const std::wstring& text) {
    // The lambda is needed because <locale> adds overloads of toupper, so the bare name could not
    // be deduced as the template's argument.
    return mapBelow256(text, [](int c) { return std::toupper(c); });
}

std::wstring StringUtil::toLowerAscii(const std::wstring& text) {
    return mapBelow256(text, [](int c) { return std::tolower(c); });
}

// Changes the caller's string without allocating, which is why it needs no catch.
void StringUtil::lowerAsciiInPlace(std::wstring& text) {
    for (wchar_t& c : text) {
        if (static_cast<uint32_t>(c) < 256)
            c = static_cast<wchar_t>(std::tolower(static_cast<int>(c)));
    }
}

wchar_t StringUtil::getDecimalSeparator() {
    const LCID locale = GetUserDefaultLCID();
    const int size = GetLocaleInfoW(locale, LOCALE_SDECIMAL, nullptr, 0);
    // The reported size includes the terminator. Anything above 16 would not fit the buffer below,
    // and 0 means that the lookup failed.
    if (size <= 0 || size > 16)
        return L'.';
    wchar_t buffer[16] = {};
    if (GetLocaleInfoW(locale, LOCALE_SDECIMAL, buffer, size) <= 0 || buffer[0] == 0)
        return L'.';
    return buffer[0];
}

std::wstring StringUtil::formatFixed(int32_t value, unsigned decimals) {
    try {
        double v = static_cast<double>(value);
        for (unsigned i = 0; i < decimals; ++i)
            v /= 10.0;
        std::wostringstream stream;
        // The classic locale ensures a "." to search for and no digit grouping, whatever the
        // global locale is. Only then is the user's separator put in.
        stream.imbue(std::locale::classic());
        stream << std::fixed << std::setprecision(static_cast<int>(decimals)) << v;
        std::wstring text = stream.str();
        // With 0 decimals no point is written, so there is nothing to replace. Otherwise 12345
        // with 2 decimals is "123.45" here and "123,45" under a comma locale.
        const size_t point = text.find(L'.');
        if (point != std::wstring::npos)
            text[point] = getDecimalSeparator();
        return text;
    } catch (...) {
        return std::wstring();
    }
}

int32_t StringUtil::parseFixed(const std::wstring& text, unsigned decimals) {
    try {
        std::wstring t = text;
        const size_t sep = t.find(getDecimalSeparator());
        // Only the first separator is changed. Text already written with "." is left as it is, so
        // it is read the same under a comma locale.
        if (sep != std::wstring::npos)
            t[sep] = L'.';
        double v = std::wcstod(t.c_str(), nullptr);
        for (unsigned i = 0; i < decimals; ++i)
            v *= 10.0;
        // wcstod accepts the word "nan". NaN fails both range tests below and would reach the
        // integer cast, whose result is then undefined.
        if (std::isnan(v))
            return 0;
        // The cast at the end cuts toward zero, so moving half a unit away from zero first makes
        // it round: "-1.25" with 1 decimal is -12.5, then -13.0, then -13. Zero takes the minus
        // branch, becomes -0.5 and is still cut to 0.
        v = v > 0 ? v + 0.5 : v - 0.5;
        // Out of range of the result: the nearest value it can hold.
        if (v >= 2147483647.0)
            return INT32_MAX;
        if (v <= -2147483648.0)
            return INT32_MIN;
        return static_cast<int32_t>(v);
    } catch (...) {
        return 0;
    }
}

std::wstring StringUtil::toBase36(uint32_t value) {
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring out;
    try {
        while (value != 0) {
            // Remainders come out lowest digit first, so each goes in at the front. 71 gives "z"
            // (35), then "1", hence "1z"; a 32-bit value needs at most seven digits.
            out.insert(out.begin(), digits[value % 36]);
            value /= 36;
        }
    } catch (...) {
        return std::wstring();
    }
    return out;
}

std::vector<std::wstring> StringUtil::split(const std::wstring& text, const std::wstring& separator,
                                            bool dropEmptyLast) {
    std::vector<std::wstring> items;
    try {
        // Must be handled apart: an empty separator is found at every position without moving
        // start, so the loop below would never end.
        if (separator.empty()) {
            if (!text.empty() || !dropEmptyLast)
                items.push_back(text);
            return items;
        }
        size_t start = 0;
        size_t p;
        // Matches are taken left to right without overlap: "aaa" split at "aa" gives an empty item
        // and "a".
        while ((p = text.find(separator, start)) != std::wstring::npos) {
            items.push_back(text.substr(start, p - start));
            start = p + separator.size();
        }
        // start equals the length only when the text is empty or ends with a separator. "a;;b;"
        // split at ";" gives "a", "" and "b", plus a final "" when dropEmptyLast is false.
        if (start != text.size()) {
            items.push_back(text.substr(start));
        } else if (!dropEmptyLast) {
            items.emplace_back();
        }
    } catch (...) {
    }
    return items;
}

std::wstring StringUtil::join(const std::vector<std::wstring>& items,
                              const std::wstring& separator) {
    std::wstring out;
    try {
        for (size_t i = 0; i < items.size(); ++i) {
            // Separators go between items even when an item is empty, so joining what split
            // returned without dropEmptyLast, using the same separator, restores the text.
            if (i > 0)
                out += separator;
            out += items[i];
        }
    } catch (...) {
    }
    return out;
}

std::wstring StringUtil::truncateAtAny(const std::wstring& text, const wchar_t* characters) {
    try {
        // No set of characters means no cut. The set is itself NUL-terminated, so NUL cannot be
        // one of the characters looked for.
        if (!characters || !*characters)
            return text;
        const size_t p = text.find_first_of(characters);
        return p == std::wstring::npos ? text : text.substr(0, p);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring StringUtil::replaceChar(const std::wstring& text, wchar_t from, wchar_t to) {
    try {
        std::wstring out = text;
        for (auto& c : out)
            if (c == from)
                c = to;
        return out;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring StringUtil::escapeFileName(const std::wstring& text) {
    std::wstring out;
    try {
        out.reserve(text.size());
        for (wchar_t c : text) {
            switch (c) {
                case L'\t':
                case L'"':
                case L'*':
                case L'/':
                case L':':
                case L'<':
                case L'>':
                case L'?':
                case L'\\':
                case L'|': {
                    static const wchar_t hex[] = L"0123456789ABCDEF";
                    // Every character listed above is below 0x80, so two hex digits hold it whole:
                    // ":" is 0x3A and becomes "_3A". A character added to the list must stay below
                    // 0x100. The underscore itself is passed through unchanged.
                    const unsigned v = static_cast<unsigned>(c);
                    out.push_back(L'_');
                    out.push_back(hex[(v >> 4) & 0xF]);
                    out.push_back(hex[v & 0xF]);
                    break;
                }
                default:
                    out.push_back(c);
            }
        }
    } catch (...) {
    }
    return out;
}

int StringUtil::limitAnsiLength(std::wstring& text, const std::wstring& previous,
                                size_t byteLimit) {
    int removed = 0;
    try {
        if (wideToAnsi(text).size() <= byteLimit)
            return 0;
        size_t tail = 0;
        // Measures the common end, taking what lies before it as the newly entered part. Both
        // length tests guard the indexes, which would wrap below zero once either text is used up.
        while (tail < text.size() && tail < previous.size() &&
               text[text.size() - 1 - tail] == previous[previous.size() - 1 - tail]) {
            ++tail;
        }
        size_t point = text.size() - tail;
        // The size is measured again after each removal, since the bytes a character takes depend
        // on the code page. With previous "abXY", text "abcdXY" and a limit of 4, the shared end
        // is "XY", so "d" and then "c" go and the answer is 2. The shared end is never cut: the
        // loop also stops at point 0, even if that end alone exceeds the limit.
        while (point > 0 && wideToAnsi(text).size() > byteLimit) {
            size_t step = 1;
            // Taking the pair together avoids leaving a lone CR behind; it counts as 2 in the
            // answer, which is in wide units and not in steps.
            if (point >= 2 && text[point - 2] == L'\r' && text[point - 1] == L'\n')
                step = 2;
            text.erase(point - step, step);
            point -= step;
            removed += static_cast<int>(step);
        }
    } catch (...) {
    }
    return removed;
}
