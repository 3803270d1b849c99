/*
 * Keeps a table of custom paper sizes as one text and shows each row's name and size in the
 * choices of the paper items. create() builds one default row per allowed entry from the register
 * items; initialise() then sets the unit texts and sends the table through setValueText(), which
 * rewrites the choice names before it stores the text. A row holds a name, a unit, width and
 * length in inches, then width and length in millimetres. Row n belongs to the option
 * "custompapersize" followed by n, counted from 1.
 */
#include "driver/capsdb/capsdb/CustomPaperSizeSetting.h"

#include <algorithm>
#include <map>
#include <utility>

#include "common/foundation/StringUtil.h"
#include "common/include/LangDB.h"
#include "driver/capsdb/capsdb/CapsModel.h"
#include "driver/capsdb/capsdb/CompoundItems.h"
#include "driver/capsdb/capsdb/PickOneItem.h"
#include "driver/capsdb/capsdb/PrinterInfoAdapter.h"
#include "driver/capsdb/capsdb/RangeInfo.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

const wchar_t kMaxEntries[] = L"custompapersize_maxentries";

// The fallback stands in for the register's value, and digits for its decimals, when the model has
// no item of that name.
struct Register {
    const wchar_t* name;
    const wchar_t* fallback;
    int32_t digits;  // without the register item
};

// Columns 2 to 6, in column order: the unit, then the four sizes.
const Register kUnit = {L"custompapersize_unit_register", L"mm", 0};
// The order is relied on elsewhere: indexes 0 and 1 are the inch sizes, 2 and 3 the millimetre
// sizes, and size i sits in cell 2 + i of a row.
const Register kSizes[4] = {
    {L"custompapersize_width_inch_register", L"8266", 2},
    {L"custompapersize_length_inch_register", L"11690", 2},
    {L"custompapersize_width_mm_register", L"2100", 1},
    {L"custompapersize_length_mm_register", L"2970", 1},
};

// Items missing from the model, or without a pick-one item inside, are skipped when the names are
// updated.
const wchar_t* const kPaperItems[] = {L"documentsize", L"printsize", L"perfectbinding_printsize",
                                      L"perfectbinding_cutpos_finishing_size",
                                      L"papersettings_papersize"};

std::wstring registerValue(CapsModel& model, const Register& entry) {
    CapsItem* item = model.findItem(entry.name);
    // The fallback serves only a missing item; an item with an empty value gives the empty text.
    return item ? item->currentValue() : entry.fallback;
}

// The register's decimal digits (the fourth value of its range), kept within what a 32-bit
// size can show; the fallback without the item or a range.
int32_t registerDigits(CapsModel& model, const Register& entry) {
    CapsItem* item = model.findItem(entry.name);
    if (!item)
        return entry.digits;
    std::shared_ptr<ItemInfo> info = item->describe();
    const auto* range = info ? dynamic_cast<const RangeInfo*>(info->kindData.get()) : nullptr;
    return range ? std::clamp(range->magnification, 0, 10) : entry.digits;
}

// The wording database's text, or the fallback when it has none.
std::wstring wordingText(LangDB* wording, const wchar_t* item, const wchar_t* option,
                         const wchar_t* fallback) {
    const wchar_t* text = wording ? wording->getOptionText(item, option, 0) : nullptr;
    return text && *text ? std::wstring(text) : std::wstring(fallback);
}

// A size cell as a whole number, else false.
bool sizeOf(const std::wstring& cell, int32_t& size) {
    const bool negative = !cell.empty() && cell[0] == L'-';
    const std::wstring digits = negative ? cell.substr(1) : cell;
    // Ten digits at most keep std::stoll within 64 bits. Leading zeros count too, so an
    // eleven-digit text is refused even if its value is small.
    if (digits.size() > 10 || !capsdb::StringUtil::isAllDigits(digits))
        return false;
    const long long value = std::stoll(digits) * (negative ? -1 : 1);
    // Ten digits can still exceed 32 bits: 2147483648 is refused here, while -2147483648 passes.
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    size = static_cast<int32_t>(value);
    return true;
}

}  // namespace

CustomPaperSizeSetting::CustomPaperSizeSetting(CapsModel* model, const std::wstring& defaultText,
                                               int32_t maxRows)
    : TableItem(L"custompapersize_setting", L"feature", L"", false, DataInfoList(),
                ConstraintList(),
                {L"custompapersize_name_register", kUnit.name, kSizes[0].name, kSizes[1].name,
                 kSizes[2].name, kSizes[3].name},
                CompoundItems::rowLimit(maxRows)),
      model_(model) {
    // Set after construction: a table text is not a value reference.
    defaultValue_ = defaultText;
    // Stays the current value if initialise() cannot get the default table accepted.
    currentValue_ = defaultText;
}

std::unique_ptr<CustomPaperSizeSetting> CustomPaperSizeSetting::create(
    const std::wstring& modelName, const PrinterInfoAdapter* printerInfo, CapsModel* model) {
    // The setting exists only in a model that has the entry-count item. A missing wording database
    // is no obstacle, because wordingText() then uses its fallback.
    if (!printerInfo || !model || !model->findItem(kMaxEntries))
        return nullptr;
    const std::wstring text = defaultValueText(*model, printerInfo->getLangDB(modelName));
    std::unique_ptr<CustomPaperSizeSetting> item(new CustomPaperSizeSetting(
        model, text, CompoundItems::decimalValueOf(*model, kMaxEntries, 0)));
    // Writes the choice names at once, so only paper items already in the model receive them.
    item->initialise(modelName, *printerInfo);
    return item;
}

std::wstring CustomPaperSizeSetting::defaultValueText(CapsModel& model, LangDB* wording) {
    try {
        if (!model.findItem(kMaxEntries))
            return std::wstring();
        TableRow cells = {std::wstring(), registerValue(model, kUnit)};
        for (const Register& size : kSizes)
            cells.push_back(registerValue(model, size));
        const std::wstring name =
            wordingText(wording, L"documentsize", L"custompapersize", L"Custom Paper Size");
        const int32_t count = CompoundItems::decimalValueOf(model, kMaxEntries, 0);
        TableRows rows;
        // The rows differ only in cell 0. With a count of 2 and no wording they are named "Custom
        // Paper Size1" and "Custom Paper Size2"; a count of 0 gives no rows.
        for (int32_t i = 1; i <= count; ++i) {
            cells[0] = name + std::to_wstring(i);
            rows.push_back(cells);
        }
        return joinTableText(rows);
    } catch (...) {
        // A failure gives the same empty text as a model without the entry-count item, so callers
        // cannot tell the two apart.
        return std::wstring();
    }
}

bool CustomPaperSizeSetting::initialise(const std::wstring& modelName,
                                        const PrinterInfoAdapter& printerInfo) {
    // Both unit texts must be set before setValueText(), which builds them into the choice names.
    mmUnit_ = wordingText(printerInfo.getLangDB(modelName), kUnit.name, L"mm", L"mm");
    inchUnit_ = L"\"";
    setValueText(std::wstring(defaultValue_), kSetByCaller);
    return true;
}

bool CustomPaperSizeSetting::setValueText(const std::wstring& text, int mode) {
    TableRows rows;
    // Only a set by the caller has its row count checked; other modes take any count that parses.
    // A refusal leaves the names and the value untouched.
    if (!parseRows(text, rows) || (mode == kSetByCaller && !isRowCountValid(rows)))
        return false;
    try {
        updatePaperNames(rows);
    } catch (...) {
        // The names stay as far as they were rewritten; the value is still taken.
    }
    // Stored as rebuilt from the parsed rows, not as the caller wrote it.
    currentValue_ = joinTableText(rows);
    return true;
}

bool CustomPaperSizeSetting::setDefaultValue(const std::wstring& value) {
    TableRows defaults;
    TableRows given;
    if (!parseRows(defaultValue_, defaults) || !parseRows(value, given))
        return false;
    // Given rows replace the first defaults and never change the row count. With 5 defaults, 2
    // given rows replace rows 1 and 2 and keep 3 to 5; of 7 given rows the last 2 are dropped.
    std::copy_n(given.begin(), std::min(given.size(), defaults.size()), defaults.begin());
    if (!isRowCountValid(defaults))
        return false;
    defaultValue_ = joinTableText(defaults);
    // A new default also replaces the current value.
    currentValue_ = defaultValue_;
    return true;
}

void CustomPaperSizeSetting::updatePaperNames(const TableRows& rows) {
    // Built once and used for every paper item, so they all show the same texts.
    const ChoiceNames names = choiceNames(rows);
    for (const wchar_t* name : kPaperItems) {
        if (CapsItem* item = model_->findItem(name))
            updateChoiceNames(*item, names);
    }
}

CustomPaperSizeSetting::ChoiceNames CustomPaperSizeSetting::choiceNames(
    const TableRows& rows) const {
    int32_t digits[4];
    for (int i = 0; i < 4; ++i)
        digits[i] = registerDigits(*model_, kSizes[i]);
    // The default rows differ only in their names, and each size formatted asks the locale
    // for its separator, so rows alike after the name share one sizes text.
    std::map<TableRow, std::pair<bool, std::wstring>> sizesOf;
    ChoiceNames names(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The key is the row without its name. Unreadable sizes are remembered as well, so they
        // are not parsed again for a row alike.
        const TableRow cells(rows[i].begin() + 1, rows[i].end());
        auto found = sizesOf.find(cells);
        if (found == sizesOf.end()) {
            std::wstring sizes;
            const bool valid = sizesText(rows[i], digits, sizes);
            found = sizesOf.emplace(cells, std::make_pair(valid, sizes)).first;
        }
        names[i].option = L"custompapersize" + std::to_wstring(i + 1);
        names[i].valid = found->second.first;
        // No space is added between the name and the opening bracket of the sizes.
        names[i].text = rows[i][0] + found->second.second;
    }
    return names;
}

void CustomPaperSizeSetting::updateChoiceNames(CapsItem& item, const ChoiceNames& names) {
    // The cast looks at the item inside any filters and gives null for another kind of item.
    auto* pickOne = dynamic_cast<PickOneItem*>(item.asItem());
    if (!pickOne)
        return;
    for (PoeItem* option : pickOne->copyOptions()) {
        // An option that matches no row keeps its present text.
        for (const ChoiceName& name : names) {
            if (option->name() != name.option)
                continue;
            // An unreadable row ends this item's texts where it stands.
            if (!name.valid)
                return;
            // The option's own description is fetched, changed in one field and handed back, so
            // the other fields go back as they were.
            std::shared_ptr<OptionInfo> info = option->describe();
            info->displayText = name.text;
            option->setDisplayText(*info);
        }
    }
}

bool CustomPaperSizeSetting::sizesText(const TableRow& row, const int32_t (&digits)[4],
                                       std::wstring& text) const {
    int32_t sizes[4];
    // All four sizes must be readable although only two are shown, so a bad inch size also spoils
    // a millimetre row. The row needs all six cells.
    for (int i = 0; i < 4; ++i) {
        if (!sizeOf(row[2 + i], sizes[i]))
            return false;
    }
    auto fixed = [&](int i) {
        return StringUtil::formatFixed(sizes[i], static_cast<unsigned>(digits[i]));
    };
    // Only the exact unit "inch" selects the inch pair; any other text, even an empty one, shows
    // millimetres. Sizes 2100 and 2970 with one decimal digit give "(210.0 x 297.0 mm)" where the
    // separator is a point.
    if (row[1] == L"inch")
        text = L"(" + fixed(0) + inchUnit_ + L" x " + fixed(1) + inchUnit_ + L")";
    else
        text = L"(" + fixed(2) + L" x " + fixed(3) + L" " + mmUnit_ + L")";
    return true;
}
