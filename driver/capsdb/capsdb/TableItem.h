// A feature whose value is a list of rows of text cells, kept as one table value text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/TableText.h"
#include "driver/capsdb/capsdb/CapsItem.h"
#include "driver/capsdb/capsdb/TableRowLimit.h"

class TableItem : public CapsItem {
  public:
    // Priority 0; the columns are copied, limits and constraints taken over.
    TableItem(const std::wstring& name, const std::wstring& category, const std::wstring& valueText,
              bool hidden, const DataInfoList& dataInfos, ConstraintList constraints,
              const std::vector<std::wstring>& columns, TableRowLimitList rowLimits);
    ~TableItem() override;

    // Refused while disabled or locked, unless forced.
    bool setCurrentValue(const std::wstring& value, int mode) override;
    // Goes through every check (mode 0), so a reset to a default that no longer fits fails.
    bool forceCurrentValue(const std::wstring& value) override;
    std::vector<DataItem> dataItems() override;
    std::shared_ptr<ItemInfo> describe() override;
    bool setDefaultValue(const std::wstring& value) override;
    bool filterValues(std::wstring& value, std::vector<std::wstring>& values) override;
    std::wstring kindName() override;
    bool writeTo(SsdStream& stream) override;
    // The current value, for every id.
    std::wstring dataValueText(int32_t id) override;

    // Takes a text whose rows all have one cell per column, stored in its written form; with
    // mode 0 only when a row limit that applies admits the row count.
    virtual bool setValueText(const std::wstring& text, int mode);
    // The last row limit that is not excluded decides; none: false.
    bool isRowCountValid(const TableRows& rows);

    const std::vector<std::wstring>& columns() const { return columns_; }

    // Whether the text fits a table description: one cell per column of its column text in
    // every row, and a row count within its range.
    static bool fitsTableInfo(const std::wstring& text, const TableInfo& info);

    // Reads a table item after its "table" keyword.
    static std::unique_ptr<CapsItem> read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context);
    std::unique_ptr<CapsItem> copyFor(CapsModel* model, ReferenceContext* context) const override;

  protected:
    TableItem() = default;
    // The rows of the text, or false when some row has not exactly one cell per column.
    bool parseRows(const std::wstring& text, TableRows& rows) const;

    std::vector<std::wstring> columns_;
    TableRowLimitList rowLimits_;
};
