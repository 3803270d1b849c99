/*
 * Prints a readable listing of a printer's features and installable options. Each section takes a
 * list of names, fetches one item record per name and writes its value, then any constraints and
 * lock; tables take their own path to print rows. The capability database supplies the records and
 * values, the wording database the display texts, with the keyword as fallback. Both are held by
 * reference and must outlive the listing. Item records and value streams are handed back to the
 * client after use.
 */
#include "tools/cdblist/FeatureListing.h"

#include <algorithm>
#include <cstdint>

#include "common/foundation/StringUtil.h"
#include "common/foundation/TableText.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "common/include/LangDB.h"

namespace {

// The customisation document names its customer in this attribute.
const wchar_t kCustomerId[] = L"customerid";

std::string utf8(const std::wstring& text) {
    return StringUtil::wideToUtf8(text);
}

// Strings in the records may be null, and building a wstring from null is undefined, so they are
// read through here and null becomes empty text.
std::wstring wide(const wchar_t* text) {
    return text ? text : L"";
}

// Copies the names out, so the section's loop does not walk the client's list while it makes
// further calls to the client.
std::vector<std::wstring> names(const CDB_Name_S* list) {
    std::vector<std::wstring> result;
    for (; list; list = list->next)
        result.push_back(wide(list->name));
    return result;
}

// The kind decides what the untyped kind record points to, so the cast is made for pickone alone.
// Other kinds give null, and the callers' option loops then run zero times.
const CDB_PickOne_S* firstOption(const CDB_Item_S& item) {
    return wide(item.kind) == L"pickone" ? static_cast<const CDB_PickOne_S*>(item.kindRecord)
                                         : nullptr;
}

// A whole decimal number that fits 32 bits; false for any other text.
bool toInt(const std::wstring& text, int32_t& value) {
    // Eleven characters hold the longest valid number, -2147483648, and keep stoll far from
    // overflow. A lone minus sign has nothing after the sign and is refused, as is a leading plus.
    const size_t sign = !text.empty() && text[0] == L'-' ? 1 : 0;
    if (text.size() == sign || text.size() > 11 ||
        !std::all_of(text.begin() + sign, text.end(),
                     [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    const long long number = std::stoll(text);
    // Ten or eleven digits can still be too many: 2147483648 passes the checks above but is one
    // over the limit. The output is left untouched on each refusal.
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// A range's number with the range's decimal digits (its magnification).
std::string fixed(int32_t value, const CDB_Range_S& range) {
    // Held to 0 to 10 before the cast to unsigned: -1 becomes 0 instead of a huge digit count, and
    // 12 becomes 10.
    const int32_t digits = std::clamp(range.magnification, 0, 10);
    return utf8(StringUtil::formatFixed(value, static_cast<unsigned>(digits)));
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

// An item's description, handed back to the client when it goes.
class ItemRecord {
  public:
    // The client may return null for a name it cannot describe, so users of get() check it first.
    ItemRecord(CapsDBIF& capsDB, const std::wstring& name)
        : capsDB_(capsDB), item_(capsDB.getItem(name.c_str())) {}
    ~ItemRecord() {
        if (item_)
            capsDB_.releaseList(item_);
    }
    // A copy would hand the same record back twice.
    ItemRecord(const ItemRecord&) = delete;
    ItemRecord& operator=(const ItemRecord&) = delete;

    const CDB_Item_S* get() const { return item_; }

  private:
    CapsDBIF& capsDB_;
    CDB_Item_S* item_;
};

}  // namespace

FeatureListing::FeatureListing(CapsDBIF& capsDB, LangDB& wording)
    : capsDB_(capsDB), wording_(wording) {}

void FeatureListing::write(std::ostream& out) {
    writeSection(out, "Features", capsDB_.getFeatureNameList());
    writeSection(out, "Installable options", capsDB_.getOptionNameList());
}

// The name lists stay the client's. An item described without a kind is no setting: the web
// page button and the printer address it opens are such items.
void FeatureListing::writeSection(std::ostream& out, const char* title, const CDB_Name_S* list) {
    out << title << "\n";
    for (const std::wstring& name : names(list)) {
        // Lives for one pass of the loop, so each record is handed back before the next is
        // fetched.
        const ItemRecord item(capsDB_, name);
        if (item.get() && !item.get()->hidden && !wide(item.get()->kind).empty())
            writeItem(out, *item.get());
    }
    out << "\n";
}

void FeatureListing::writeItem(std::ostream& out, const CDB_Item_S& item) {
    // Tables skip the option constraints below, since only pickone items have options.
    if (wide(item.kind) == L"table") {
        writeTable(out, item);
        return;
    }
    out << "  " << featureName(wide(item.name)) << ": " << valueText(item) << "\n";
    writeConstraints(out, item);
    writeOptionConstraints(out, item);
    writeLock(out, item);
}

// One line per row, each cell after its column's display name.
void FeatureListing::writeTable(std::ostream& out, const CDB_Item_S& item) {
    const auto* limits = static_cast<const CDB_Table_S*>(item.kindRecord);
    // Without a limits record there are no columns, so the rows are counted and numbered but their
    // cells are not shown.
    const TableRow columns = limits ? splitListRow(wide(limits->columns)) : TableRow();
    const TableRows rows = splitTableText(wide(item.currentValue));
    out << "  " << featureName(wide(item.name)) << ": ";
    if (rows.empty())
        out << "no rows";
    else
        out << rows.size() << (rows.size() == 1 ? " row" : " rows");
    if (limits)
        out << " (at most " << limits->maxRows << ")";
    out << "\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> cells;
        // Stops at the shorter of the two: a row of five cells under three columns prints three.
        for (size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
            const std::wstring label = wide(wording_.getText(columns[c].c_str(), 0));
            // A column without wording is labelled with its keyword. Unlike feature names, a
            // worded column does not show the keyword as well.
            cells.push_back(utf8(label.empty() ? columns[c] : label) + ": " +
                            cellText(columns[c], rows[r][c]));
        }
        out << "    row " << r + 1 << ": " << join(cells, "; ") << "\n";
    }
    writeConstraints(out, item);
    writeLock(out, item);
}

// A range or string item without its kind record falls through to the plain quoted value, as does
// a kind not handled here.
std::string FeatureListing::valueText(const CDB_Item_S& item) {
    const std::wstring kind = wide(item.kind);
    const std::string value = "\"" + utf8(wide(item.currentValue)) + "\"";
    if (kind == L"pickone")
        return optionsText(item);
    if (kind == L"range" && item.kindRecord) {
        const auto* range = static_cast<const CDB_Range_S*>(item.kindRecord);
        int32_t current = 0;
        // A current value that is not a number is still shown, quoted as it stands, in front of
        // the limits.
        std::string text =
            (toInt(wide(item.currentValue), current) ? fixed(current, *range) : value) + " (" +
            fixed(range->min, *range) + " to " + fixed(range->max, *range);
        // The step is compared before the decimal digits are applied, so what goes unmentioned is
        // one unit of the last digit shown.
        if (range->step != 1)
            text += ", step " + fixed(range->step, *range);
        return text + ")";
    }
    if (kind == L"string" && item.kindRecord) {
        const auto* limit = static_cast<const CDB_String_S*>(item.kindRecord);
        return value + " (text of " + std::to_string(limit->minLength) + " to " +
               std::to_string(limit->maxLength) + " characters [" + utf8(wide(limit->charType)) +
               "]" + (limit->required ? ", required" : "") + ")";
    }
    return value;
}

// The options in the item's order: the current one marked "*", unavailable ones "(x)".
std::string FeatureListing::optionsText(const CDB_Item_S& item) {
    std::vector<std::string> options;
    for (const CDB_PickOne_S* option = firstOption(item); option; option = option->next) {
        const std::wstring name = wide(option->name);
        std::string text = name == wide(item.currentValue) ? "*" : "";
        text += optionName(wide(item.name), name);
        if (option->disabled)
            text += " (x)";
        options.push_back(text);
    }
    return join(options, ", ");
}

// A cell of a pickone column by its option's text, a number of a range column with the
// range's decimal digits, anything else as it stands. Cells are looked up by exact keys only:
// a free text such as an entry's name must not match a wording pattern.
std::string FeatureListing::cellText(const std::wstring& column, const std::wstring& cell) {
    if (cell.empty())
        return "none";
    // The column's name doubles as an item name. When no such item exists, or a range cell is not
    // a number, the cell goes through the option lookup at the end.
    const ItemRecord item(capsDB_, column);
    const CDB_Item_S* columnItem = item.get();
    int32_t number = 0;
    if (columnItem && wide(columnItem->kind) == L"range" && columnItem->kindRecord &&
        toInt(cell, number))
        return fixed(number, *static_cast<const CDB_Range_S*>(columnItem->kindRecord));
    return optionName(column, cell, LangDB::kExactKeysOnly);
}

void FeatureListing::writeConstraints(std::ostream& out, const CDB_Item_S& item) {
    if (!item.disabled && !item.valueFixed && !item.constraints)
        return;
    // The first state that applies wins: an item both disabled and fixed reads "not available".
    // "limited" is left for an item that has constraints but neither flag.
    const char* state = item.disabled ? "not available" : item.valueFixed ? "fixed" : "limited";
    if (!item.constraints)
        out << "    " << state << "\n";
    // Each constraint gets a line of its own, so they read as separate reasons, while the
    // conditions within one are joined by "and".
    for (const CDB_Constraint_S* c = item.constraints; c; c = c->next)
        out << "    " << state << " while " << conditionsText(c->conditions) << "\n";
}

void FeatureListing::writeOptionConstraints(std::ostream& out, const CDB_Item_S& item) {
    for (const CDB_PickOne_S* option = firstOption(item); option; option = option->next) {
        if (!option->disabled)
            continue;
        const std::string name = optionName(wide(item.name), wide(option->name));
        bool told = false;
        for (const CDB_Constraint_S* c = option->constraints; c; c = c->next) {
            // Only a constraint in force that has conditions can explain why the option is
            // unavailable.
            if (c->active && c->conditions) {
                out << "    " << name << ": not available while " << conditionsText(c->conditions)
                    << "\n";
                told = true;
            }
        }
        // A disabled option with no such reason is still reported, just without a "while".
        if (!told)
            out << "    " << name << ": not available\n";
    }
}

// A pickone item is locked to the options its lock leaves free; a string item to its value.
void FeatureListing::writeLock(std::ostream& out, const CDB_Item_S& item) {
    std::vector<std::string> free;
    bool locked = item.locked != 0;
    for (const CDB_PickOne_S* option = firstOption(item); option; option = option->next) {
        if (option->locked)
            locked = true;
        else
            free.push_back(optionName(wide(item.name), wide(option->name)));
    }
    if (!locked)
        return;
    // An item without options has nothing to choose from, so its quoted current value is what it
    // is locked to.
    const std::string to =
        firstOption(item) ? join(free, " or ") : "\"" + utf8(wide(item.currentValue)) + "\"";
    out << "    locked to " << to << " by " << lockSource() << "\n";
}

// Only the printer's customisation document locks items.
std::string FeatureListing::lockSource() {
    // With no customer named, the text falls back to a general phrase.
    const std::wstring customer = currentValue(kCustomerId);
    return customer.empty() ? std::string("the printer's customisation")
                            : "the customisation of " + utf8(customer);
}

std::string FeatureListing::conditionsText(const CDB_Condition_S* condition) {
    std::vector<std::string> parts;
    for (; condition; condition = condition->next) {
        const std::wstring name = wide(condition->name);
        const std::wstring op = wide(condition->op);
        const std::wstring value = wide(condition->value);
        // This operator is worded as the feature being absent, and its value is not used. Apart
        // from "!=", other operators read as plain "is".
        if (op == L"is") {
            parts.push_back("there is no " + featureName(name));
            continue;
        }
        parts.push_back(featureName(name) + (op == L"!=" ? " is not " : " is ") +
                        optionName(name, value));
    }
    return join(parts, " and ");
}

// Text Off for keyword OFF gives "Off [OFF]"; missing text, or text equal to the keyword, gives
// the keyword alone.
std::string FeatureListing::named(const std::wstring& text, const std::wstring& keyword) {
    if (text.empty() || text == keyword)
        return utf8(keyword);
    return utf8(text) + " [" + utf8(keyword) + "]";
}

std::string FeatureListing::featureName(const std::wstring& item) {
    return named(wide(wording_.getText(item.c_str(), 0)), item);
}

// The flags go straight to the wording lookup, which lets table cells ask for exact keys only.
std::string FeatureListing::optionName(const std::wstring& item, const std::wstring& option,
                                       int flags) {
    return named(wide(wording_.getOptionText(item.c_str(), option.c_str(), flags)), option);
}

std::wstring FeatureListing::currentValue(const wchar_t* item) {
    wchar_t* value = capsDB_.getItemCurrentValue(item);
    // Copied before the release, because the buffer is the client's and must not be read
    // afterwards.
    const std::wstring copy = wide(value);
    capsDB_.releaseStream(value);
    return copy;
}
