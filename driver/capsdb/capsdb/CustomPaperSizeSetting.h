// The generated item "custompapersize_setting": the registered custom paper sizes, one row
// per entry (name, unit, width and length in inches and millimetres). Each set rewrites the
// display texts of the paper-size options "custompapersize1", "custompapersize2" ... of the
// model's paper-size items from the rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/capsdb/capsdb/TableItem.h"

class LangDB;
class PrinterInfoAdapter;

class CustomPaperSizeSetting : public TableItem {
  public:
    // Null without an adapter or a model, or when the model has no item
    // "custompapersize_maxentries".
    static std::unique_ptr<CustomPaperSizeSetting> create(const std::wstring& modelName,
                                                          const PrinterInfoAdapter* printerInfo,
                                                          CapsModel* model);
    // "custompapersize_maxentries" rows of the display name followed by the entry number and
    // the register items' current values (fallbacks without them); empty on any failure.
    static std::wstring defaultValueText(CapsModel& model, LangDB* wording);

    // Takes the unit text from the wording database, then the default value. True.
    bool initialise(const std::wstring& modelName, const PrinterInfoAdapter& printerInfo);
    // Rows of six cells that the row limit admits (unless forced) become the value and the
    // options' display texts; anything else changes nothing. False when the text is refused.
    bool setValueText(const std::wstring& text, int mode) override;
    // Overwrites the default rows with the given ones as far as both reach; false when either
    // does not parse or the row limit refuses.
    bool setDefaultValue(const std::wstring& value) override;

    // The display texts of the "custompapersize<i>" options of the paper-size items.
    void updatePaperNames(const TableRows& rows);

    const std::wstring& millimetreUnit() const { return mmUnit_; }

  private:
    // Row i's option "custompapersize<i+1>" and its display text; valid is false when a size
    // cell is not an integer.
    struct ChoiceName {
        std::wstring option;
        std::wstring text;
        bool valid = false;
    };
    using ChoiceNames = std::vector<ChoiceName>;

    CustomPaperSizeSetting(CapsModel* model, const std::wstring& defaultText, int32_t maxRows);

    // Every paper item shows the same texts, so they are made once for all of them.
    ChoiceNames choiceNames(const TableRows& rows) const;
    void updateChoiceNames(CapsItem& item, const ChoiceNames& names);

    // The sizes part of a row's display text, e.g. "(210.0 x 297.0 mm)" of "Entry 1(210.0 x
    // 297.0 mm)"; false when a size cell is not an integer.
    bool sizesText(const TableRow& row, const int32_t (&digits)[4], std::wstring& text) const;

    CapsModel* model_;
    std::wstring mmUnit_ = L"mm";
    std::wstring inchUnit_ = L"\"";
};
