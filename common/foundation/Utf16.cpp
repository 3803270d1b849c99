#include "common/foundation/Utf16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Utf16 {

namespace {

// Units of one code point; answers how many were written (1 or 2).
int encode(wchar_t wc, char16_t units[2]) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x10000 || c > 0x10FFFF) {
        units[0] = static_cast<char16_t>(c);
        return 1;
    }
    const uint32_t v = c - 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return 2;
}

bool isHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Units from the i-th of count on, the k-th given by unitAt(k), as code points written from
// out[n] on: a high surrogate followed by a low one is one point, any other unit stands for
// itself. Answers the count written in all.
template <typename UnitAt>
size_t decodeFrom(size_t i, size_t count, UnitAt unitAt, wchar_t* out, size_t n) {
    for (; i < count; ++i) {
        const char16_t u = unitAt(i);
        if (isHigh(u) && i + 1 < count) {
            const char16_t next = unitAt(i + 1);
            if (isLow(next)) {
                out[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        out[n++] = static_cast<wchar_t>(u);
    }
    return n;
}

// count units as code points, written in place into one allocation.
template <typename UnitAt>
std::wstring decode(size_t count, UnitAt unitAt) {
    std::wstring out(count, L'\0');
    out.resize(decodeFrom(0, count, unitAt, &out[0], 0));
    return out;
}

// The stored texts (cache tables, settings, model strings) are read by the thousand and hold no
// surrogate: their leading little-endian units are widened eight at a time while a block holds
// none (nor, when StopAtNul, a NUL unit). Answers how many were written; the rest is left to the
// unit-by-unit loop.
template <bool StopAtNul>
size_t widenPlainLe(const uint8_t* bytes, size_t count, wchar_t* out) {
    size_t done = 0;
#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
    const __m128i zero = _mm_setzero_si128();
    const __m128i surrogateMask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xD800));
    for (; done + 8 <= count; done += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * done));
        __m128i stop = _mm_cmpeq_epi16(_mm_and_si128(block, surrogateMask), surrogateBits);
        if (StopAtNul)
            stop = _mm_or_si128(stop, _mm_cmpeq_epi16(block, zero));
        if (_mm_movemask_epi8(stop) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi16(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 4),
                         _mm_unpackhi_epi16(block, zero));
    }
#else
    (void)bytes;
    (void)count;
    (void)out;
#endif
    return done;
}

// Units before the first NUL unit among the first maxUnits, eight at a time where it can.
size_t unitsBeforeNul(const uint8_t* bytes, size_t maxUnits) {
    size_t units = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; units + 8 <= maxUnits; units += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * units));
        const int nul = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
        if (nul != 0)
            return units + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(nul))) / 2;
    }
#endif
    while (units < maxUnits && (bytes[2 * units] | bytes[2 * units + 1]) != 0)
        ++units;
    return units;
}

}  // namespace

std::u16string fromWide(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    char16_t units[2];
    for (wchar_t c : text)
        out.append(units, static_cast<size_t>(encode(c, units)));
    return out;
}

std::wstring toWide(const char16_t* units, size_t count) {
    return decode(count, [units](size_t i) { return units[i]; });
}

std::wstring toWide(const std::u16string& units) {
    return toWide(units.data(), units.size());
}

std::wstring toWideZ(const char16_t* units, size_t maxUnits) {
    size_t n = 0;
    while (n < maxUnits && units[n] != 0)
        ++n;
    return toWide(units, n);
}

void copyTo(char16_t* out, size_t capacity, const std::wstring& text) {
    if (capacity == 0)
        return;
    size_t n = 0;
    char16_t units[2];
    for (wchar_t c : text) {
        const int k = encode(c, units);
        if (n + static_cast<size_t>(k) >= capacity)
            break;
        for (int i = 0; i < k; ++i)
            out[n++] = units[i];
    }
    out[n] = 0;
}

size_t length(const std::wstring& text) {
    size_t n = text.size();
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) >= 0x10000 && static_cast<uint32_t>(c) <= 0x10FFFF)
            ++n;
    return n;
}

int compare(const std::wstring& a, const std::wstring& b) {
    char16_t ua[2], ub[2];
    int na = 0, nb = 0, ia = 0, ib = 0;
    size_t i = 0, j = 0;
    for (;;) {
        if (ia == na) {
            if (i == a.size())
                break;
            na = encode(a[i++], ua);
            ia = 0;
        }
        if (ib == nb) {
            if (j == b.size())
                return 1;
            nb = encode(b[j++], ub);
            ib = 0;
        }
        if (ua[ia] != ub[ib])
            return ua[ia] < ub[ib] ? -1 : 1;
        ++ia;
        ++ib;
    }
    return (ib == nb && j == b.size()) ? 0 : -1;
}

void appendLe(std::vector<uint8_t>& bytes, const std::wstring& text) {
    char16_t units[2];
    for (wchar_t c : text) {
        const int k = encode(c, units);
        for (int i = 0; i < k; ++i) {
            bytes.push_back(static_cast<uint8_t>(units[i] & 0xFF));
            bytes.push_back(static_cast<uint8_t>(units[i] >> 8));
        }
    }
}

std::wstring fromLe(const uint8_t* bytes, size_t size) {
    const size_t count = size / 2;
    std::wstring out(count, L'\0');
    const size_t plain = widenPlainLe<false>(bytes, count, &out[0]);
    auto unitAt = [bytes](size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    out.resize(decodeFrom(plain, count, unitAt, &out[0], plain));
    return out;
}

std::wstring fromLeZ(const uint8_t* bytes, size_t size) {
    return fromLe(bytes, 2 * unitsBeforeNul(bytes, size / 2));
}

size_t plainLeZ(const uint8_t* bytes, size_t size, wchar_t* out) {
    const size_t count = size / 2;
    size_t length = widenPlainLe<true>(bytes, count, out);
    for (; length < count; ++length) {
        const char16_t unit =
            static_cast<char16_t>(bytes[2 * length] | (bytes[2 * length + 1] << 8));
        if (unit == 0)
            break;
        if (isHigh(unit) || isLow(unit))
            return kNotPlain;
        out[length] = static_cast<wchar_t>(unit);
    }
    return length;
}

void assignLeZ(const uint8_t* bytes, size_t size, std::wstring& text) {
    wchar_t local[128];
    size_t length;
    if (size / 2 <= sizeof(local) / sizeof(local[0])) {
        length = plainLeZ(bytes, size, local);
        if (length != kNotPlain) {
            text.assign(local, length);
            return;
        }
    } else {
        text.resize(size / 2);
        length = plainLeZ(bytes, size, &text[0]);
        if (length != kNotPlain) {
            text.resize(length);
            return;
        }
    }
    text = fromLeZ(bytes, size);
}

}  // namespace Utf16
