// A table item whose rows follow the options of the model's input-tray item: it keeps the
// last text it was given and rebuilds its rows from that text on every read, so trays that
// are ruled out drop out of the value without any notification.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/TableItem.h"

class CapsModel;

class CompoundTableItem : public TableItem {
  public:
    CompoundTableItem(const std::wstring& name, const std::wstring& category, bool hidden,
                      const std::vector<std::wstring>& columns, TableRowLimitList rowLimits,
                      CapsModel* model);
    ~CompoundTableItem() override;

    // Rebuilds the rows from the remembered text, then the current value.
    const std::wstring& currentValueRef() override;
    // The same rebuild: a copy of what currentValueRef answers.
    std::wstring currentValue() override;
    std::shared_ptr<ItemInfo> describe() override;
    // The default becomes the remembered text (the given one when the table took it). True.
    bool setDefaultValue(const std::wstring& value) override;
    // Forced (mode 1): only remembered. Otherwise the rows are rebuilt and taken when the
    // table item accepts them; the given text is then remembered. False when the text is refused.
    bool setValueText(const std::wstring& text, int mode) override;

    virtual void refreshRows(TableRows& rows);
    // One row per selectable tray option, in option order: the first given row of that tray,
    // else [tray, "unspecified"].
    virtual void rebuildRows(TableRows& rows);
    // An empty paper-size cell (the second) becomes "unspecified".
    virtual void fillEmptyCells(TableRows& rows);
    // Takes the empty text, then the rows built from the trays as default value. True.
    virtual bool initialise();

    const std::wstring& rememberedText() const { return remembered_; }

  protected:
    // Rebuilds the rows as rebuildRows says, a new row for a tray coming from newRow.
    void rebuildFromTrays(TableRows& rows,
                          const std::function<TableRow(const std::wstring&)>& newRow);

    CapsModel* model_;
    std::wstring remembered_;
};
