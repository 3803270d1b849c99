// A permitted row count of a table item, which its own constraints can switch off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/Constraint.h"
#include "driver/capsdb/capsdb/ItemInfo.h"
#include "driver/capsdb/capsdb/TableInfo.h"

class CapsModel;
class ReferenceContext;
class SsdStream;

class TableRowLimit {
  public:
    TableRowLimit(int32_t minRows, int32_t maxRows, bool flag, ConstraintList constraints);
    virtual ~TableRowLimit();
    TableRowLimit(const TableRowLimit&) = delete;
    TableRowLimit& operator=(const TableRowLimit&) = delete;

    // The limit's description, with an empty column text.
    virtual TableInfo info() const;
    // Evaluates the constraints: true at the first active one.
    virtual bool isExcluded();
    virtual bool writeTo(SsdStream& stream) const;

    // Reads a limit written by writeTo; fields the data cannot hold keep their defaults.
    static std::unique_ptr<TableRowLimit> readFrom(SsdStream& stream, CapsModel* model,
                                                   ReferenceContext* context);
    // The same limit of another model. Never null.
    std::unique_ptr<TableRowLimit> copyFor(CapsModel* model, ReferenceContext* context) const;

    int32_t minRows() const { return minRows_; }
    int32_t maxRows() const { return maxRows_; }
    // True when the count lies within [minRows, maxRows], both taken as unsigned.
    bool admits(std::size_t rowCount) const;

  private:
    TableRowLimit() = default;

    int32_t minRows_ = 0;
    int32_t maxRows_ = 0;
    bool flag_ = false;
    ConstraintList constraints_;
};

using TableRowLimitList = std::vector<std::unique_ptr<TableRowLimit>>;
