/*
 * Turns a wide name into bytes one unit at a time. Each unit goes through appendUnit into a string
 * of its own, so its length is known before it joins the result, and the size limit falls between
 * units. ASCII is copied, a table hit is written directly if its byte is no lead byte, and the
 * rest goes through the system code page.
 */
#include "driver/gr/mono/qivs/pre/DocumentName.h"

#include <algorithm>
#include <iterator>

namespace {

// Units 0x80-0x9F and above 0xFF that the single-byte table writes as one byte.
struct UnitByte {
    WCHAR unit;
    BYTE byte;
};
// Must stay sorted by unit, because appendUnit finds entries by binary search.
constexpr UnitByte kUnitBytes[] = {
    {0x0080, 0x80}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x008E, 0x8E}, {0x008F, 0x8F}, {0x0090, 0x90},
    {0x009D, 0x9D}, {0x009E, 0x9E}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A},
    {0x0178, 0x9F}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x2122, 0x99}};

bool isLeadByte(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

void appendUnit(WCHAR unit, std::string& out) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
        return;
    }
    if (unit >= 0x100 || unit <= 0x9F) {
        const UnitByte* end = std::end(kUnitBytes);
        const UnitByte* at =
            std::lower_bound(std::begin(kUnitBytes), end, unit,
                             [](const UnitByte& e, WCHAR u) { return e.unit < u; });
        // For example, 0x2013 is found with byte 0x96, but that is a lead byte, so the code page
        // conversion below decides.
        if (at != end && at->unit == unit && !isLeadByte(at->byte)) {
            out += static_cast<char>(at->byte);
            return;
        }
    }
    char bytes[2] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, &unit, 1, bytes, sizeof(bytes), nullptr, nullptr);
    // A failed conversion returns 0, so the unit adds nothing.
    out.append(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::string documentNameBytes(const WCHAR* name, size_t maxBytes) {
    std::string bytes;
    for (const WCHAR* p = name; p && *p; ++p) {
        std::string unit;
        appendUnit(*p, unit);
        // The first unit that does not fit ends the name; with maxBytes 3, two double-byte
        // characters give 2 bytes.
        if (bytes.size() + unit.size() > maxBytes)
            break;
        bytes += unit;
    }
    return bytes;
}
