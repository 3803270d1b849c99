/*
 * Keeps rows in a vector in adding order and finds them by a linear search on the key.
 */
#include "driver/ui/mono/gui/dll/controls/RowList.h"

#include <algorithm>

RowList::iterator RowList::find(const std::wstring& key) {
    return std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
}

RowList::const_iterator RowList::find(const std::wstring& key) const {
    return std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.key == key; });
}

RowList::iterator RowList::erase(iterator row) {
    return rows_.erase(row);
}

// The reference points into the vector, so a later append or erase may invalidate it.
std::vector<std::wstring>& RowList::cellsFor(const std::wstring& key) {
    auto found = find(key);
    if (found != rows_.end())
        return found->cells;
    rows_.push_back(Row{key, {}});
    return rows_.back().cells;
}

// The key is not looked up: a repeated one gets a second row, which find does not reach while the
// first exists.
void RowList::append(const std::wstring& key, std::vector<std::wstring> cells) {
    rows_.push_back(Row{key, std::move(cells)});
}
