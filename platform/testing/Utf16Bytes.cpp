/*
 * Builds byte vectors from wide text by converting it to 16-bit units, adding the terminator and
 * splitting each unit low byte first, so the result does not depend on the host's byte order.
 */
#include "platform/testing/Utf16Bytes.h"

#include "platform/core/text.h"

namespace platform::testing {

namespace {

void appendUnits(std::vector<BYTE>& out, const std::u16string& units) {
    for (char16_t c : units) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
}

}  // namespace

std::vector<BYTE> utf16z(const std::wstring& text) {
    std::vector<BYTE> out;
    appendUnits(out, platform::toUtf16(text) + u'\0');
    return out;
}

std::vector<BYTE> utf16MultiSz(std::initializer_list<std::wstring> items) {
    std::vector<BYTE> out;
    for (const auto& item : items)
        appendUnits(out, platform::toUtf16(item) + u'\0');
    // With no items this closing unit is the whole value, two zero bytes.
    appendUnits(out, std::u16string(1, u'\0'));
    return out;
}

}  // namespace platform::testing
