// The items of a list box or of a combo box's list: texts, item data and the selection.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace platform::window {

// The fixed height of an item: one line of the dialog font.
constexpr LONG kItemHeight = 13;

struct ListItem {
    std::wstring text;
    LONG_PTR data = 0;
};

struct ItemList {
    std::vector<ListItem> items;
    int selected = -1;

    int count() const { return int(items.size()); }
    bool valid(WPARAM index) const { return int(index) >= 0 && int(index) < count(); }
    // Adds in order, or sorted (without case) when sorted is true; the new item's index.
    int add(const std::wstring& text, bool sorted);
    int insert(int index, const std::wstring& text);
    int remove(WPARAM index);
    void clear();
    int findExact(int after, const std::wstring& text) const;
    // LB_GETTEXT / CB_GETLBTEXT: the text copied with its terminator; its length or -1.
    LRESULT copyText(WPARAM index, LPARAM buffer) const;
};

}  // namespace platform::window
