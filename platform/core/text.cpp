/*
 * Converts text between wide strings, UTF-8 and UTF-16, and compares names without regard to case.
 * The UTF-8 writer alternates between copying a whole ASCII run and encoding one wider character.
 * The UTF-16 readers, from units, raw bytes or a NUL-terminated array, end in one decoder that
 * joins surrogate pairs. No call keeps state for the next, and no conversion reports malformed
 * input to its caller.
 */
#include "platform/core/text.h"

#include <cwctype>

namespace platform {

namespace {

// A run of ASCII characters from text[i], copied into out at once: paths and names are
// mostly ASCII, and the mapping converts every component of every path it maps.
size_t appendAsciiRun(std::string& out, const wchar_t* text, size_t i, size_t length) {
    size_t end = i;
    // wchar_t can be signed, so the cast turns a negative value into a large one that ends the run
    // instead of passing as ASCII.
    while (end < length && static_cast<uint32_t>(text[end]) < 0x80)
        ++end;
    if (end > i) {
        const size_t at = out.size();
        out.resize(at + (end - i));
        for (size_t k = i; k < end; ++k)
            out[at + (k - i)] = static_cast<char>(text[k]);
    }
    return end;
}

}  // namespace

void appendUtf8(std::string& out, const wchar_t* text, size_t length) {
    // The helper returns the index of the first character that is not ASCII, or length, so the
    // body needs no one-byte case. The step passes i + 1 because text[i] has just been encoded.
    for (size_t i = appendAsciiRun(out, text, 0, length); i < length;
         i = appendAsciiRun(out, text, i + 1, length)) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c < 0x800) {
            // U+00E9 gives C3 A9: the top bits 0xE9 >> 6 = 3 go into the lead byte, the low six
            // bits 0x29 into the second.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            if (c > 0x10FFFF)
                c = 0xFFFD;
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

std::string toUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text.data(), text.size());
    return out;
}

std::wstring fromUtf8(const std::string& text) {
    std::wstring out;
    // Every character pushed uses up at least one byte, so the byte count is enough room for the
    // whole result.
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            out.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        // Checked before the continuation bytes are read, since the loop below reaches text[i +
        // len - 1].
        if (i + len > n) {
            out.push_back(L'\xFFFD');
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out.push_back(L'\xFFFD');
            // Only the lead byte is passed over, so the byte that broke the sequence is decoded
            // afresh: E2 41 42 gives U+FFFD, "A", "B".
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += len;
    }
    return out;
}

std::u16string toUtf16(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // U+1F600 leaves 0xF600 here; its upper ten bits 0x3D give D83D and its lower ten
            // 0x200 give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        } else if (c > 0x10FFFF) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

namespace {

// unitAt(i): the i-th of units UTF-16 units. The text is sized once and cut to what pairs
// left: stored names and values are read by the hundred.
template <typename UnitAt>
std::wstring decodeUtf16(size_t units, UnitAt unitAt) {
    std::wstring out(units, L'\0');
    size_t n = 0;
    for (size_t i = 0; i < units; ++i) {
        const uint32_t u = unitAt(i);
        // next stays 0 unless u is a high surrogate with a unit behind it. As 0 is no low
        // surrogate, the one test below also covers plain units and a high surrogate at the very
        // end.
        const uint32_t next = u >= 0xD800 && u <= 0xDBFF && i + 1 < units ? unitAt(i + 1) : 0;
        if (next >= 0xDC00 && next <= 0xDFFF) {
            // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i then steps
            // over the low surrogate.
            out[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else {
            out[n++] = static_cast<wchar_t>(u);
        }
    }
    out.resize(n);
    return out;
}

}  // namespace

std::wstring fromUtf16(const char16_t* text, size_t units) {
    if (!text)
        return std::wstring();
    return decodeUtf16(units, [text](size_t i) { return static_cast<uint32_t>(text[i]); });
}

std::wstring fromUtf16Bytes(const unsigned char* bytes, size_t units) {
    if (!bytes)
        return std::wstring();
    return decodeUtf16(units, [bytes](size_t i) {
        // Building each unit from two bytes, low one first, works at any alignment and whatever
        // the byte order of the host.
        return static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    });
}

std::wstring fromUtf16(const std::u16string& text) {
    return fromUtf16(text.data(), text.size());
}

std::wstring fromUtf16z(const char16_t* text, size_t maxUnits) {
    if (!text)
        return std::wstring();
    size_t n = 0;
    // The limit is tested before the unit is read, so an array without a NUL is not read past
    // maxUnits.
    while (n < maxUnits && text[n] != 0)
        ++n;
    return fromUtf16(text, n);
}

void copyToUtf16(char16_t* out, size_t capacity, const std::wstring& text) {
    if (!out || capacity == 0)
        return;
    std::u16string u = toUtf16(text);
    // One unit is kept for the NUL. With capacity 3 and "a" followed by U+1F600, u has three
    // units, n starts at 2 and the check below lowers it to 1, so only "a" is stored.
    size_t n = u.size() < capacity - 1 ? u.size() : capacity - 1;
    // Do not cut a surrogate pair in half.
    if (n > 0 && n < u.size() && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF)
        --n;
    for (size_t i = 0; i < n; ++i)
        out[i] = u[i];
    // Zeroes the whole tail, which both ends the text and clears what the array held before.
    for (size_t i = n; i < capacity; ++i)
        out[i] = 0;
}

size_t utf16Length(const std::wstring& text) {
    size_t n = 0;
    for (wchar_t c : text)
        n += (static_cast<uint32_t>(c) >= 0x10000 && static_cast<uint32_t>(c) <= 0x10FFFF) ? 2 : 1;
    return n;
}

std::wstring foldCase(const std::wstring& text) {
    std::wstring out(text);
    for (auto& c : out)
        c = foldCase(c);
    return out;
}

// Orders by the first folded character that differs; when one text is the start of the other, the
// shorter comes first, so "ab" against "ABC" gives -1.
int compareNoCase(const std::wstring& a, const std::wstring& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = foldCase(a[i]), y = foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalsNoCase(const std::wstring& a, const std::wstring& b) {
    // Folding maps one character to one character, so texts of different length cannot match and
    // the loop is spared.
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

}  // namespace platform
