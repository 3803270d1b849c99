/*
 * Numbers strings in the order they are first asked for and finds the string again from its
 * number. A string keeps its id until clear, after which the numbers start over and may stand for
 * other strings.
 */
#include "driver/ui/mono/gui/dll/controls/ValueIdTable.h"

#include <algorithm>

namespace {

// In UTF-16 the characters U+E000 to U+FFFF follow the surrogate pairs of the characters
// above U+FFFF.
uint32_t utf16Rank(wchar_t c) {
    const auto code = static_cast<uint32_t>(c);
    // The offset lifts these characters above U+10FFFF, the highest code point.
    return code >= 0xE000 && code <= 0xFFFF ? code + 0x200000 : code;
}

}  // namespace

bool ValueIdTable::Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](wchar_t x, wchar_t y) { return utf16Rank(x) < utf16Rank(y); });
}

int32_t ValueIdTable::idFor(const std::wstring& value) {
    auto found = ids_.find(value);
    if (found != ids_.end())
        return found->second;
    // Once the ids run out, strings already in the table still get theirs; new ones get none.
    if (next_ > last)
        return none;
    const auto id = static_cast<int32_t>(next_++);
    ids_.emplace(value, id);
    return id;
}

std::wstring ValueIdTable::valueFor(int32_t id) const {
    // The map is ordered by string, so an id takes a linear search.
    for (const auto& entry : ids_)
        if (entry.second == id)
            return entry.first;
    return std::wstring();
}

void ValueIdTable::clear() {
    ids_.clear();
    next_ = first;
}
