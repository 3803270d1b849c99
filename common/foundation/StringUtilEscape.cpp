#include <cwctype>
#include <string>

#include "common/foundation/StringUtil.h"

namespace {

bool isOctalDigit(wchar_t c) {
    return c >= L'0' && c <= L'7';
}

int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return c - L'A' + 10;
}

// The character a backslash followed by c stands for, for the one-character escapes.
wchar_t simpleEscape(wchar_t c) {
    switch (c) {
        case L'a':
            return 7;
        case L'b':
            return 8;
        case L'f':
            return 12;
        case L'n':
            return 10;
        case L'r':
            return 13;
        case L't':
            return 9;
        case L'v':
            return 11;
        default:
            return c;  // " ' ? \ and every other character stand for themselves
    }
}

// Reads up to three digits of one base from text[pos]; pos moves past them.
template <typename IsDigit, typename Value>
wchar_t readDigits(const std::wstring& text, size_t& pos, int base, IsDigit isDigit, Value value) {
    unsigned code = 0;
    for (int n = 0; n < 3 && pos < text.size() && isDigit(text[pos]); ++n, ++pos)
        code = code * base + value(text[pos]);
    return static_cast<wchar_t>(code);
}

bool isDecimalDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

size_t skipDigits(const std::wstring& t, size_t pos) {
    while (pos < t.size() && isDecimalDigit(t[pos]))
        ++pos;
    return pos;
}

// The longest start of t that reads as white space, a sign, digits with a "." fraction and
// an exponent; empty when no digit comes.
std::wstring decimalPrefix(const std::wstring& t) {
    size_t pos = 0;
    while (pos < t.size() && std::iswspace(t[pos]))
        ++pos;
    if (pos < t.size() && (t[pos] == L'+' || t[pos] == L'-'))
        ++pos;
    const size_t intStart = pos;
    pos = skipDigits(t, pos);
    bool digits = pos > intStart;
    if (pos < t.size() && t[pos] == L'.') {
        const size_t fracEnd = skipDigits(t, pos + 1);
        digits = digits || fracEnd > pos + 1;
        pos = fracEnd;
    }
    if (!digits)
        return std::wstring();
    if (pos < t.size() && (t[pos] == L'e' || t[pos] == L'E')) {
        size_t e = pos + 1;
        if (e < t.size() && (t[e] == L'+' || t[e] == L'-'))
            ++e;
        const size_t expEnd = skipDigits(t, e);
        if (expEnd > e)
            pos = expEnd;
    }
    return t.substr(0, pos);
}

}  // namespace

int32_t StringUtil::toRoundedInt(const std::wstring& text) {
    try {
        std::wstring t = text;
        const size_t sep = t.find(getDecimalSeparator());
        if (sep != std::wstring::npos)
            t[sep] = L'.';
        // Only a plain decimal number is read: "0x10", "inf" and "nan" read as 0 and what
        // their first digits give, not as the C library's wider forms.
        return parseFixed(decimalPrefix(t), 0);
    } catch (...) {
        return 0;
    }
}

bool StringUtil::isHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

std::wstring StringUtil::unescape(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const wchar_t c = text[pos++];
        if (c != L'\\') {
            out.push_back(c);
            continue;
        }
        if (pos == text.size())
            break;  // a backslash at the end stands for nothing
        const wchar_t e = text[pos];
        if (e == L'x' || e == L'X') {
            ++pos;
            const size_t start = pos;
            const wchar_t code = readDigits(text, pos, 16, isHexDigit, hexValue);
            if (pos != start)
                out.push_back(code);
        } else if (isOctalDigit(e)) {
            out.push_back(
                readDigits(text, pos, 8, isOctalDigit, [](wchar_t d) { return d - L'0'; }));
        } else {
            out.push_back(simpleEscape(e));
            ++pos;
        }
    }
    return out;
}
