// The in-memory table of a "table" feature or of a list of named entries: rows keyed by their
// first cell, in insertion order, with a minimum and a maximum row count and range columns
// whose page ranges may not overlap between rows. Cells are kept escaped as the list text
// holds them (ListText.h) and handed out unescaped.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TableModel {
  public:
    using Cells = std::vector<std::wstring>;
    // Whether the first row comes before the second, given their cells as stored (escaped).
    using RowOrder = std::function<bool(const Cells&, const Cells&)>;
    static constexpr uint16_t kNoRow = 0xFFFF;

    // Row counts compare as unsigned numbers: a maximum of -1 sets no limit.
    TableModel(std::vector<std::wstring> columns, int32_t maxRows, int32_t minRows);
    virtual ~TableModel() = default;
    // Cells of the column must be page-range texts that no two rows share a page of.
    virtual void addRangeColumn(const std::wstring& name);

    // Replaces every row from a list text, unchecked; a row of the wrong cell count empties the
    // table and ends the read.
    void setText(const std::wstring& text);
    std::wstring getText() const;
    // The new row's position, or -1 when refused: the table is full, the cell count is wrong,
    // the key is empty or taken, or the ranges overlap.
    int32_t addRow(const Cells& cells);
    // The row's position, or -1 when refused: wrong cell count, empty key or first cell, no row
    // of that key, another row already keyed by the first cell, or overlapping ranges (the row
    // is then put back). With replaceKey the row is keyed by its new first cell.
    int32_t modifyRow(const std::wstring& key, const Cells& cells, bool replaceKey = true);
    // False at or below the minimum row count or for an empty key; true also when no row has it.
    bool deleteRow(const std::wstring& key);

    std::vector<Cells> getRows() const;
    // Empty when no row has the key.
    Cells getRow(const std::wstring& key) const;
    std::vector<std::wstring> getKeys() const;
    uint16_t findRow(const std::wstring& key) const;
    // The column's cells over the rows, each run of equal neighbours reduced to its first.
    std::vector<std::wstring> getColumnValues(const std::wstring& column) const;
    bool isEmpty() const { return rows_.empty(); }
    int32_t getMinRows() const { return minRows_; }
    // Stable, so that rows the order does not tell apart keep their places, and safe with an
    // order that is not strict.
    void sortRows(const RowOrder& before);
    std::vector<std::wstring> getColumns() const { return columns_; }
    // The cell of the column in the row of the key; empty when either is missing.
    std::wstring getValue(const std::wstring& column, const std::wstring& key) const;

  private:
    struct Row {
        std::wstring key;
        Cells cells;
    };

    size_t columnIndex(const std::wstring& column) const;
    // The column's cell of every row that has one, unescaped.
    std::vector<std::wstring> columnCells(const std::wstring& column) const;
    std::vector<Row>::iterator findEscaped(const std::wstring& escapedKey);
    std::vector<Row>::const_iterator findEscaped(const std::wstring& escapedKey) const;
    bool rangesAreApart() const;

    std::vector<std::wstring> columns_;
    std::set<std::wstring> rangeColumns_;
    std::vector<Row> rows_;
    int32_t maxRows_;
    int32_t minRows_;
};
