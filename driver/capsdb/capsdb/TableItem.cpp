/*
 * Holds a feature's value as table text and lets new text in only after splitting it into rows and
 * checking them. parseRows checks the cells of the rows, isRowCountValid asks the row limits, and
 * what gets stored is the rows joined again, not the text as given. The limits are asked anew on
 * each check, so a change in their constraints can change the answer for the same text. read and
 * copyFor start from an empty item and fill it field by field.
 */
#include "driver/capsdb/capsdb/TableItem.h"

#include <new>

#include <windows.h>

#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/CapsDBError.h"
#include "driver/capsdb/capsdb/SsdStream.h"

namespace {

// No rows at all gives true, so a text that splits into none passes here and is left to the row
// count check.
bool allRowsHave(const TableRows& rows, std::size_t cells) {
    for (const TableRow& row : rows) {
        if (row.size() != cells)
            return false;
    }
    return true;
}

}  // namespace

TableItem::TableItem(const std::wstring& name, const std::wstring& category,
                     const std::wstring& valueText, bool hidden, const DataInfoList& dataInfos,
                     ConstraintList constraints, const std::vector<std::wstring>& columns,
                     TableRowLimitList rowLimits)
    : CapsItem(name, category, valueText, hidden, 0, dataInfos, std::move(constraints)),
      columns_(columns),
      rowLimits_(std::move(rowLimits)) {}

TableItem::~TableItem() = default;

// rows is overwritten even when the answer is false.
bool TableItem::parseRows(const std::wstring& text, TableRows& rows) const {
    rows = splitTableText(text);
    return allRowsHave(rows, columns_.size());
}

bool TableItem::isRowCountValid(const TableRows& rows) {
    bool valid = false;
    for (const auto& limit : rowLimits_) {
        if (!limit->isExcluded())
            valid = limit->admits(rows.size());
    }
    return valid;
}

bool TableItem::setValueText(const std::wstring& text, int mode) {
    TableRows rows;
    if (!parseRows(text, rows))
        return false;
    // Other modes skip the row limits, but not the cell check above.
    if (mode == kSetByCaller && !isRowCountValid(rows))
        return false;
    currentValue_ = joinTableText(rows);
    return true;
}

bool TableItem::setCurrentValue(const std::wstring& value, int mode) {
    // Forcing passes both the disabled state and the lock; the mode travels on to setValueText,
    // where it also lifts the row count check.
    if ((!disabled_ && !featureLock_) || mode == kSetForced)
        return setValueText(value, mode);
    return false;
}

bool TableItem::forceCurrentValue(const std::wstring& value) {
    return setCurrentValue(value, kSetByCaller);
}

std::vector<DataItem> TableItem::dataItems() {
    std::vector<DataItem> items;
    items.emplace_back(L"string", static_cast<int32_t>(Utf16::length(currentValue_) + 1),
                       currentValue_);
    return items;
}

std::shared_ptr<ItemInfo> TableItem::describe() {
    std::shared_ptr<ItemInfo> info = CapsItem::describe();
    info->kind = L"table";
    // The first limit not excluded supplies the range. Its info() has no column text, so the names
    // are joined here as a single row. With every limit excluded, kindData stays as the base class
    // left it.
    for (const auto& limit : rowLimits_) {
        if (limit->isExcluded())
            continue;
        auto table = std::make_unique<TableInfo>(limit->info());
        table->columnText = joinTableText(TableRows{columns_});
        info->kindData = std::move(table);
        break;
    }
    return info;
}

bool TableItem::setDefaultValue(const std::wstring& value) {
    TableRows rows;
    // Both checks come before either field is written, so a refused default changes nothing. An
    // accepted one also replaces the current value, without asking disabled_ or featureLock_.
    if (!parseRows(value, rows) || !isRowCountValid(rows))
        return false;
    defaultValue_ = joinTableText(rows);
    currentValue_ = defaultValue_;
    return true;
}

bool TableItem::filterValues(std::wstring&, std::vector<std::wstring>&) {
    return false;
}

std::wstring TableItem::kindName() {
    return L"table";
}

std::wstring TableItem::dataValueText(int32_t) {
    return currentValue_;
}

bool TableItem::fitsTableInfo(const std::wstring& text, const TableInfo& info) {
    // With two column names and a range of 1 to 3, three rows of two cells fit; a fourth row, or a
    // row of one cell, does not.
    std::size_t cells = splitListRow(info.columnText).size();
    TableRows rows = splitTableText(text);
    return allRowsHave(rows, cells) && static_cast<uint32_t>(info.minRows) <= rows.size() &&
           rows.size() <= static_cast<uint32_t>(info.maxRows);
}

bool TableItem::writeTo(SsdStream& stream) {
    stream.writeString(L"table");
    CapsItem::writeTo(stream);
    // Each list follows its count. read takes the fields in this same order, so the two must
    // change together.
    stream.writeInt(static_cast<int32_t>(columns_.size()));
    for (const std::wstring& column : columns_)
        stream.writeString(column);
    stream.writeInt(static_cast<int32_t>(rowLimits_.size()));
    for (const auto& limit : rowLimits_)
        limit->writeTo(stream);
    return true;
}

std::unique_ptr<CapsItem> TableItem::copyFor(CapsModel* model, ReferenceContext* context) const {
    // The default constructor is protected and so out of reach of std::make_unique.
    auto item = readerAllocation(new (std::nothrow) TableItem());
    item->copyFields(*this, model, context);
    item->columns_ = columns_;
    item->rowLimits_.reserve(rowLimits_.size());
    for (const auto& limit : rowLimits_) {
        item->rowLimits_.push_back(limit->copyFor(model, context));
    }
    return item;
}

std::unique_ptr<CapsItem> TableItem::read(SsdStream& stream, CapsModel* model,
                                          ReferenceContext* context) {
    auto item = readerAllocation(new (std::nothrow) TableItem());
    item->readFrom(stream, model, context);
    stream.readList(item->columns_,
                    [&](std::wstring& column) { return stream.readString(column); });
    stream.readList(item->rowLimits_, [&](std::unique_ptr<TableRowLimit>& limit) {
        limit = TableRowLimit::readFrom(stream, model, context);
        return true;
    });
    return item;
}
