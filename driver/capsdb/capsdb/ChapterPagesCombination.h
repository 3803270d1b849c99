// The generated hidden item "chapterpages_combination": the distinct print mode and tray
// pairs the chapter pages need, merged so that a tray printed one- or two-sided needs no
// separate blank-page pass.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/TableItem.h"

class ChapterPagesCombination : public TableItem {
  public:
    // Null when the model has no item "chapterpages". Rows up to
    // "chapterpages_combinationnumber" (100 without it).
    static std::unique_ptr<ChapterPagesCombination> create(CapsModel* model);

    // Merges the rows; false when the text does not parse, or (unless forced) the row limit
    // refuses the merged rows.
    bool setValueText(const std::wstring& text, int mode) override;

    // Adds one row to the merged list, or merges it into a row there, or drops it.
    static void mergeRow(TableRows& list, const TableRow& row);

  private:
    explicit ChapterPagesCombination(int32_t maxRows);
};
