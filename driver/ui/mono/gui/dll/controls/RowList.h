// Rows of a list in the order of adding, each a key and its cells; keys may repeat, and
// lookups find the first row of a key.
#pragma once

#include <string>
#include <vector>

class RowList {
  public:
    struct Row {
        std::wstring key;
        std::vector<std::wstring> cells;
    };
    using iterator = std::vector<Row>::iterator;
    using const_iterator = std::vector<Row>::const_iterator;

    RowList() = default;
    virtual ~RowList() = default;

    iterator find(const std::wstring& key);
    const_iterator find(const std::wstring& key) const;
    // The later rows move down one place.
    iterator erase(iterator row);
    // A row of that key without cells is appended first when there is none.
    std::vector<std::wstring>& cellsFor(const std::wstring& key);
    void append(const std::wstring& key, std::vector<std::wstring> cells);

    iterator begin() { return rows_.begin(); }
    iterator end() { return rows_.end(); }
    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    void clear() { rows_.clear(); }

  private:
    std::vector<Row> rows_;
};
