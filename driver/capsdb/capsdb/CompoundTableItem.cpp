/*
 * Keeps the text a caller gave apart from the table value derived from it. Reads and descriptions
 * pass the remembered text through setValueText again, which parses it, fits the rows to the
 * current trays, fills empty cells and gives the result to TableItem. Since the original text is
 * what stays remembered, a row dropped while its tray is constrained returns once the tray is
 * selectable.
 */
#include "driver/capsdb/capsdb/CompoundTableItem.h"

#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PickOneItem.h"

CompoundTableItem::CompoundTableItem(const std::wstring& name, const std::wstring& category,
                                     bool hidden, const std::vector<std::wstring>& columns,
                                     TableRowLimitList rowLimits, CapsModel* model)
    : TableItem(name, category, L"", hidden, DataInfoList(), ConstraintList(), columns,
                std::move(rowLimits)),
      model_(model) {}

CompoundTableItem::~CompoundTableItem() = default;

const std::wstring& CompoundTableItem::currentValueRef() {
    // Passes a copy, because setValueText assigns to remembered_ while still holding a reference
    // to its argument.
    setValueText(std::wstring(remembered_), kSetByCaller);
    return currentValue_;
}

std::wstring CompoundTableItem::currentValue() {
    return currentValueRef();
}

std::shared_ptr<ItemInfo> CompoundTableItem::describe() {
    setValueText(std::wstring(remembered_), kSetByCaller);
    return TableItem::describe();
}

bool CompoundTableItem::setDefaultValue(const std::wstring& value) {
    setValueText(value, kSetByCaller);
    // The default is the text as given, not the rebuilt rows; initialise stores the rebuilt rows
    // instead.
    defaultValue_ = remembered_;
    return true;
}

bool CompoundTableItem::setValueText(const std::wstring& text, int mode) {
    // The table value stays as it is until the next read rebuilds it from this text.
    if (mode == kSetForced) {
        remembered_ = text;
        return true;
    }
    TableRows rows;
    // Text that cannot be parsed counts as having no rows, so each selectable tray gets a new row.
    if (!parseRows(text, rows))
        rows.clear();
    refreshRows(rows);
    if (!TableItem::setValueText(joinTableText(rows), mode))
        return false;
    remembered_ = text;
    return true;
}

void CompoundTableItem::refreshRows(TableRows& rows) {
    rebuildRows(rows);
    fillEmptyCells(rows);
}

void CompoundTableItem::rebuildRows(TableRows& rows) {
    rebuildFromTrays(rows, [](const std::wstring& tray) { return TableRow{tray, L"unspecified"}; });
}

void CompoundTableItem::fillEmptyCells(TableRows& rows) {
    for (TableRow& row : rows) {
        if (row.size() > 1 && row[1].empty())
            row[1] = L"unspecified";
    }
}

bool CompoundTableItem::initialise() {
    setValueText(std::wstring(), kSetByCaller);
    defaultValue_ = currentValueRef();
    return true;
}

void CompoundTableItem::rebuildFromTrays(
    TableRows& rows, const std::function<TableRow(const std::wstring&)>& newRow) {
    // Without an input-tray item the table ends up with no rows.
    PickOneItem* trays = CompoundItems::findPickOne(model_, L"papersettings_inputtray");
    TableRows rebuilt;
    if (trays) {
        // Given [Tray2, A4] and [Tray1, ""] with options Tray1, Tray2 and a constrained Tray3, the
        // result is Tray1 with an empty cell, then Tray2 with A4. Given rows of unknown trays are
        // dropped.
        for (PoeItem* option : trays->copyOptions()) {
            const std::wstring& tray = option->name();
            TableRow row;
            for (const TableRow& given : rows) {
                if (!given.empty() && given[0] == tray) {
                    row = given;
                    break;
                }
            }
            if (row.empty())
                row = newRow(tray);
            if (!option->isConstrained())
                rebuilt.push_back(std::move(row));
        }
    }
    rows = std::move(rebuilt);
}
