// The generated item "chapterpages_setting": the chapter pages the user lists, one row per
// page (or page range for "multipages") with its print mode and input tray. Every read checks
// the value again, so a tray that is ruled out drops out, and every successful set or read
// rewrites "chapterpages_combination".
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "driver/capsdb/capsdb/TableItem.h"

class ChapterPagesSetting : public TableItem {
  public:
    // Null when the model has no item "chapterpages". Disabled while "chapterpages" is not
    // "on"; rows up to "chapterpages_maxentries" (100 without it).
    static std::unique_ptr<ChapterPagesSetting> create(CapsModel* model);

    // Checks the stored value again; when that fails the value becomes empty.
    const std::wstring& currentValueRef() override;
    std::wstring currentValue() override;
    std::shared_ptr<ItemInfo> describe() override;
    // Forced (mode 1): stored unchecked. Otherwise rows without a usable tray are dropped,
    // pages are expanded, the page limit checked and the combination set first; false when
    // the page check, the combination or the row limit refuse, and nothing is stored then.
    bool setValueText(const std::wstring& text, int mode) override;

    // The rows whose tray is a selectable option of "chapterpages_inputtray" (all rows go
    // without that item); "leadchapterpage" rows stay with an empty tray.
    void filterRows(TableRows& rows);
    // One row per page of the first range of each row's page list ("multipages" rows stay as
    // they are); rows without a page go. False, rows emptied, when more than maxRows rows
    // would result.
    bool expandPageRanges(TableRows& rows, std::size_t maxRows);
    // Every row's first page at least 1 and last page at most "chapterpages_maxpage"; true
    // without that item. False when the item's value is not a decimal number.
    bool checkMaxPage(const TableRows& rows);

  private:
    ChapterPagesSetting(CapsModel* model, int32_t maxRows);

    CapsModel* model_;
    int32_t maxRows_;
    // A read that a read's own checks reach again answers the stored value as it stands.
    bool rechecking_ = false;
};
