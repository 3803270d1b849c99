/*
 * Holds a table as rows of escaped cells and converts only at its edges: cells and keys coming in
 * are escaped before they are compared or stored, and rows, keys and values going out are
 * unescaped. An edit checks its arguments, looks for a clash of keys through findEscaped, changes
 * rows_ and then lets rangesAreApart judge the whole table, undoing the change if it fails.
 * setText and getText bypass both the conversion and these checks, since the list text already
 * carries escaped cells.
 */
#include "driver/ui/mono/gui/dll/coordinators/TableModel.h"

#include <algorithm>

#include "common/foundation/StringUtil.h"
#include "driver/ui/mono/gui/dll/PageRangeList.h"
#include "driver/ui/mono/gui/dll/coordinators/ListText.h"

namespace {

constexpr int32_t kFirstPage = 1;
constexpr int32_t kLastPage = 999999999;

// Keeps the number and order of the cells, so a column index is valid for both the escaped and the
// unescaped form.
TableModel::Cells escapedCells(const TableModel::Cells& cells) {
    TableModel::Cells out;
    out.reserve(cells.size());
    for (const std::wstring& cell : cells)
        out.push_back(escapeListText(cell));
    return out;
}

TableModel::Cells unescapedCells(const TableModel::Cells& cells) {
    TableModel::Cells out;
    out.reserve(cells.size());
    for (const std::wstring& cell : cells)
        out.push_back(unescapeListText(cell));
    return out;
}

}  // namespace

TableModel::TableModel(std::vector<std::wstring> columns, int32_t maxRows, int32_t minRows)
    : columns_(std::move(columns)), maxRows_(maxRows), minRows_(minRows) {}

// Rows already in the table are not checked here; the next addRow or modifyRow that reaches the
// range check tests them along with its own change.
void TableModel::addRangeColumn(const std::wstring& name) {
    rangeColumns_.insert(name);
}

void TableModel::setText(const std::wstring& text) {
    rows_.clear();
    if (text.empty())
        return;
    for (const std::wstring& rowText : StringUtil::split(text, L";", true)) {
        Cells cells = StringUtil::split(rowText, L":", false);
        if (cells.size() != columns_.size()) {
            rows_.clear();
            return;
        }
        // Braced initialisation runs from left to right, so the key is copied from the first cell
        // before the cells are moved away. Keep this order of fields in Row.
        rows_.push_back(Row{cells.front(), std::move(cells)});
    }
}

std::wstring TableModel::getText() const {
    std::wstring text;
    for (const Row& row : rows_)
        for (size_t i = 0; i < row.cells.size(); ++i)
            text += row.cells[i] + (i + 1 == row.cells.size() ? L";" : L":");
    return text;
}

int32_t TableModel::addRow(const Cells& cells) {
    // The count check stands before cells.front(), so an empty list is refused without reading its
    // first cell. This relies on the table having at least one column.
    if (rows_.size() >= static_cast<uint32_t>(maxRows_) || cells.size() != columns_.size() ||
        cells.front().empty())
        return -1;
    Cells escaped = escapedCells(cells);
    if (findEscaped(escaped.front()) != rows_.end())
        return -1;
    // The row is appended before the range check because rangesAreApart only looks at rows_; a
    // refused row is the last one, so pop_back removes exactly it.
    rows_.push_back(Row{escaped.front(), std::move(escaped)});
    if (!rangesAreApart()) {
        rows_.pop_back();
        return -1;
    }
    return static_cast<int32_t>(rows_.size() - 1);
}

int32_t TableModel::modifyRow(const std::wstring& key, const Cells& cells, bool replaceKey) {
    if (cells.size() != columns_.size() || key.empty() || cells.front().empty())
        return -1;
    Cells escaped = escapedCells(cells);
    auto row = findEscaped(escapeListText(key));
    if (row == rows_.end())
        return -1;
    // The first cell may still match the row being changed, but no other row. This also applies
    // when replaceKey is false.
    auto holder = findEscaped(escaped.front());
    if (holder != rows_.end() && holder != row)
        return -1;
    // Nothing is inserted or erased from here on, so the iterator stays valid for the undo and for
    // the position returned. Without replaceKey the old key stays beside a new first cell; a pass
    // through getText and setText would then key the row by that cell.
    const Row previous = *row;
    if (replaceKey)
        row->key = escaped.front();
    row->cells = std::move(escaped);
    if (!rangesAreApart()) {
        *row = previous;
        return -1;
    }
    return static_cast<int32_t>(row - rows_.begin());
}

bool TableModel::deleteRow(const std::wstring& key) {
    // With a minimum of 1, a table of two rows can lose one, and the next call is refused because
    // 1 <= 1.
    if (rows_.size() <= static_cast<uint32_t>(minRows_) || key.empty())
        return false;
    auto row = findEscaped(escapeListText(key));
    if (row != rows_.end())
        rows_.erase(row);
    return true;
}

std::vector<TableModel::Cells> TableModel::getRows() const {
    std::vector<Cells> rows;
    rows.reserve(rows_.size());
    for (const Row& row : rows_)
        rows.push_back(unescapedCells(row.cells));
    return rows;
}

TableModel::Cells TableModel::getRow(const std::wstring& key) const {
    auto row = findEscaped(escapeListText(key));
    return row == rows_.end() ? Cells() : unescapedCells(row->cells);
}

std::vector<std::wstring> TableModel::getKeys() const {
    std::vector<std::wstring> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_)
        keys.push_back(unescapeListText(row.key));
    return keys;
}

uint16_t TableModel::findRow(const std::wstring& key) const {
    auto row = findEscaped(escapeListText(key));
    return row == rows_.end() ? kNoRow : static_cast<uint16_t>(row - rows_.begin());
}

void TableModel::sortRows(const RowOrder& before) {
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](const Row& a, const Row& b) { return before(a.cells, b.cells); });
}

// Only neighbours are compared, so the cells A, A, B, A give A, B, A. The strings can be moved
// because columnCells returns a fresh copy that lives as long as the loop.
std::vector<std::wstring> TableModel::getColumnValues(const std::wstring& column) const {
    std::vector<std::wstring> values;
    for (std::wstring& value : columnCells(column))
        if (values.empty() || values.back() != value)
            values.push_back(std::move(value));
    return values;
}

std::vector<std::wstring> TableModel::columnCells(const std::wstring& column) const {
    std::vector<std::wstring> cells;
    const size_t index = columnIndex(column);
    if (index == columns_.size())
        return cells;
    for (const Row& row : rows_)
        if (index < row.cells.size())
            cells.push_back(unescapeListText(row.cells[index]));
    return cells;
}

std::wstring TableModel::getValue(const std::wstring& column, const std::wstring& key) const {
    const size_t index = columnIndex(column);
    auto row = findEscaped(escapeListText(key));
    if (index == columns_.size() || row == rows_.end() || index >= row->cells.size())
        return L"";
    return unescapeListText(row->cells[index]);
}

// Gives columns_.size() for an unknown name, which callers must test before using the index.
size_t TableModel::columnIndex(const std::wstring& column) const {
    return std::find(columns_.begin(), columns_.end(), column) - columns_.begin();
}

std::vector<TableModel::Row>::iterator TableModel::findEscaped(const std::wstring& escapedKey) {
    return std::find_if(rows_.begin(), rows_.end(),
                        [&](const Row& row) { return row.key == escapedKey; });
}

std::vector<TableModel::Row>::const_iterator TableModel::findEscaped(
    const std::wstring& escapedKey) const {
    return std::find_if(rows_.begin(), rows_.end(),
                        [&](const Row& row) { return row.key == escapedKey; });
}

// Each cell is compared with the merged pages of all rows before it, which covers every pair of
// rows. With pages 1 to 5, then 8, then 4 to 6, the third cell meets pages 4 and 5 and the check
// fails. Each column starts with an empty list, so two range columns never clash with each other,
// and a name that is not a column yields no cells and so never refuses a row.
bool TableModel::rangesAreApart() const {
    for (const std::wstring& column : rangeColumns_) {
        PageRangeList taken(kFirstPage, kLastPage);
        // Every row's cell: two neighbours of the same range share its pages too.
        for (const std::wstring& value : columnCells(column)) {
            PageRangeList ranges(kFirstPage, kLastPage);
            ranges.parse(value);
            if (ranges.sharesAPageWith(taken))
                return false;
            taken.merge(ranges);
        }
    }
    return true;
}
