/*
 * Keeps the texts of a list together with the index of the selected one, for list boxes and combo
 * boxes. Every change to the vector also adjusts the selection, so it stays on the same item, or
 * becomes -1 when that item goes.
 */
#include "platform/window/ItemList.h"

#include <algorithm>

#include "platform/core/text.h"

namespace platform::window {

int ItemList::add(const std::wstring& text, bool sorted) {
    int at = count();
    if (sorted)
        for (int i = 0; i < count(); ++i)
            if (compareNoCase(text, items[size_t(i)].text) < 0) {
                // Stops at the first greater text, so equal texts keep the order in which they
                // were added.
                at = i;
                break;
            }
    items.insert(items.begin() + at, ListItem{text, 0});
    // With item 1 selected, inserting at 1 moves the selection to 2; -1 is below any index and
    // stays.
    if (selected >= at)
        ++selected;
    return at;
}

int ItemList::insert(int index, const std::wstring& text) {
    if (index < 0 || index > count())
        index = count();
    items.insert(items.begin() + index, ListItem{text, 0});
    if (selected >= index)
        ++selected;
    return index;
}

int ItemList::remove(WPARAM index) {
    if (!valid(index))
        return -1;
    items.erase(items.begin() + LONG_PTR(int(index)));
    if (selected == int(index))
        selected = -1;
    else if (selected > int(index))
        --selected;
    return count();
}

void ItemList::clear() {
    items.clear();
    selected = -1;
}

int ItemList::findExact(int after, const std::wstring& text) const {
    // The search starts after the item given, or at the first for -1 and any other index.
    if (after < -1 || after >= count())
        after = -1;
    for (int k = 1; k <= count(); ++k) {
        // Wraps round: with three items and after 1 it tries 2, 0, 1, so the starting item comes
        // last. An empty list never reaches the division.
        const int i = (after + k + count()) % count();
        if (equalsNoCase(items[size_t(i)].text, text))
            return i;
    }
    return -1;
}

LRESULT ItemList::copyText(WPARAM index, LPARAM buffer) const {
    if (!valid(index))
        return -1;
    const std::wstring& text = items[size_t(int(index))].text;
    // A null buffer only asks for the length; otherwise it needs room for length + 1 characters.
    if (auto* out = reinterpret_cast<wchar_t*>(buffer)) {
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
    }
    return LRESULT(text.size());
}

}  // namespace platform::window
