#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"

#include <windows.h>

namespace {

struct SpecialChar {
    uint16_t code_point;
    uint8_t code;
};

// The characters of Windows-1252's 0x80-0x9F above U+00FF, and the C1 codes that stand for
// themselves; sorted by code point.
const SpecialChar kSpecial[32] = {
    {0x0080, 0x80}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x008E, 0x8E}, {0x008F, 0x8F}, {0x0090, 0x90},
    {0x009D, 0x9D}, {0x009E, 0x9E}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A},
    {0x0178, 0x9F}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x2122, 0x99},
};

bool isSjisLeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool findSpecial(uint16_t u, uint8_t& code) {
    int low = 0, high = 31;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (kSpecial[middle].code_point == u) {
            code = kSpecial[middle].code;
            return true;
        }
        if (kSpecial[middle].code_point < u)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return false;
}

// The lead byte of a code point's page in the single-byte set, or 0 when the page has none.
uint8_t pageLeadByte(uint16_t u) {
    const unsigned page = u >> 8, low = u & 0xFF;
    if (page <= 0x06)
        return static_cast<uint8_t>(0x81 + page);
    if (page >= 0x09 && page <= 0x0E)
        return static_cast<uint8_t>(0x88 + page - 0x09);
    if (page == 0x10)
        return 0x8E;
    if (page == 0x1E || page == 0x1F)
        return static_cast<uint8_t>(0x8F + page - 0x1E);
    if (page >= 0x20 && page <= 0x27)
        return static_cast<uint8_t>(0x91 + page - 0x20);
    if (page >= 0x30 && page <= 0x33)
        return static_cast<uint8_t>(0x99 + page - 0x30);
    if (page == 0xFA && low < 0x50)
        return 0x9D;
    if (page == 0xFF)
        return 0x9E;
    return 0;
}

// The character in the system's ANSI code page: at most two bytes, as they come.
int32_t putAnsi(uint8_t* out, uint16_t u) {
    const wchar_t wide = u;
    char bytes[2] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, 2, nullptr, nullptr);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(bytes[i]);
    return n > 0 ? n : 0;
}

int32_t putSjis(uint8_t* out, uint16_t u) {
    const bool plain = u < 0x100 && !(u >= 0x80 && u <= 0x9F);
    if (plain) {
        if (u >= 0xA0)
            return putAnsi(out, u);
        out[0] = static_cast<uint8_t>(u);
        return 1;
    }
    uint8_t code = 0;
    if (findSpecial(u, code) && !isSjisLeadByte(code)) {
        out[0] = code;
        return 1;
    }
    return putAnsi(out, u);
}

int32_t putSingleByte(uint8_t* out, uint16_t u) {
    const bool plain = u < 0x100 && !(u >= 0x80 && u <= 0x9F);
    if (plain) {
        out[0] = static_cast<uint8_t>(u);
        return 1;
    }
    uint8_t code = 0;
    if (findSpecial(u, code)) {
        out[0] = code;
        return 1;
    }
    if (const uint8_t lead = pageLeadByte(u)) {
        out[0] = lead;
        out[1] = static_cast<uint8_t>(u & 0xFF);
        return 2;
    }
    out[0] = 0x80;
    return 1;
}

}  // namespace

int32_t convert_devfont_text(uint8_t* output, const uint16_t* text, int32_t length, int8_t mode) {
    if (!output || !text || length < 2)
        return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < length / 2; ++i) {
        written += mode == DEVFONT_TEXT_SJIS ? putSjis(output + written, text[i])
                                             : putSingleByte(output + written, text[i]);
    }
    return written;
}
