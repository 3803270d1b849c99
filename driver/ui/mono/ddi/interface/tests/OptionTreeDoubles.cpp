/*
 * Serves option-tree tests from maps in memory while handing out the same linked C records a real
 * capability database would. Each getItem copies the item into a record of its own, which lives
 * until releaseList drops it, so outstanding() shows whether the code under test gave everything
 * back. Writes change the item in the map and are seen by later reads, not by records already
 * handed out. The log keeps the order of getItem and setItemCurrentValue calls.
 */
#include "driver/ui/mono/ddi/interface/tests/OptionTreeDoubles.h"

#include <algorithm>

namespace interface_test {

// Owns everything a handed-out CDB_Item_S points to, so dropping this one object frees the texts,
// the option chain and the kind record together.
struct TreeCapsDB::Record {
    std::wstring name;
    TreeItem item;
    std::vector<CDB_PickOne_S> options;
    CDB_Range_S range{};
    CDB_String_S limits{};
    CDB_Item_S record{};
};

// Reads currentValues, not items, and leaves no log entry. The caller owns the copy and gives it
// back through releaseStream, which matches new[] with delete[].
wchar_t* TreeCapsDB::getItemCurrentValue(const wchar_t* name) {
    auto found = currentValues.find(name);
    if (found == currentValues.end())
        return nullptr;
    auto* text = new wchar_t[found->second.size() + 1];
    std::copy(found->second.c_str(), found->second.c_str() + found->second.size() + 1, text);
    return text;
}

CDB_Item_S* TreeCapsDB::getItem(const wchar_t* name) {
    // Logged before the lookup, so a request for an unknown item shows up too.
    log.push_back(std::wstring(L"get ") + name);
    auto found = items.find(name);
    if (found == items.end())
        return nullptr;
    auto record = std::make_shared<Record>();
    record->name = found->first;
    record->item = found->second;
    TreeItem& item = record->item;
    CDB_Item_S& out = record->record;
    // The pointers refer to the copies inside the record, so the item in the map may change while
    // the record is out.
    out.name = &record->name[0];
    out.kind = &item.kind[0];
    out.currentValue = &item.current[0];
    out.disabled = item.disabled;
    out.locked = item.locked;
    out.hidden = item.hidden;
    if (item.kind == L"pickone") {
        // Sized in full before linking: growing the vector later would move the options and break
        // the next pointers.
        record->options.assign(item.options.size(), CDB_PickOne_S{});
        for (size_t i = 0; i < item.options.size(); ++i) {
            record->options[i].name = &item.options[i].name[0];
            record->options[i].disabled = item.options[i].disabled;
            record->options[i].locked = item.options[i].locked;
            record->options[i].next =
                i + 1 < item.options.size() ? &record->options[i + 1] : nullptr;
        }
        out.kindRecord = record->options.empty() ? nullptr : &record->options[0];
        // A stated count may differ from the chain's length on purpose, to test a reader that
        // trusts only one of them.
        out.choiceCount =
            item.stated >= 0 ? item.stated : static_cast<int32_t>(item.options.size());
    } else if (item.kind == L"range") {
        record->range.min = item.min;
        record->range.max = item.max;
        out.kindRecord = &record->range;
    } else if (item.kind == L"string") {
        record->limits.maxLength = item.maxLength;
        out.kindRecord = &record->limits;
    }
    // Keyed by the address the caller receives, which is all that releaseList gets back.
    out_[&out] = record;
    return &out;
}

// The attempt is logged even when the item is unknown or refuses the value; only an accepted value
// reaches the item.
bool TreeCapsDB::setItemCurrentValue(const wchar_t* name, const wchar_t* value, int32_t flag) {
    log.push_back(std::wstring(L"set ") + name + L"=" + value + (flag ? L" (alone)" : L""));
    auto found = items.find(name);
    if (found == items.end() || found->second.refuses)
        return false;
    found->second.current = value;
    return true;
}

// The records point into names and into each other, so a chain holds only until the same list is
// asked for again or the names change.
CDB_Name_S* TreeCapsDB::chain(std::vector<CDB_Name_S>& records, std::vector<std::wstring>& names) {
    records.assign(names.size(), CDB_Name_S{});
    for (size_t i = 0; i < names.size(); ++i) {
        records[i].name = &names[i][0];
        records[i].next = i + 1 < names.size() ? &records[i + 1] : nullptr;
    }
    return records.empty() ? nullptr : &records[0];
}

// An unknown key gives an empty text, not null.
const wchar_t* TreeWording::getText(const wchar_t* key, int) {
    auto found = texts.find(key);
    return found == texts.end() ? L"" : found->second.c_str();
}

const wchar_t* TreeWording::getOptionText(const wchar_t* feature, const wchar_t* option, int) {
    return getText((std::wstring(feature) + L"_" + option).c_str(), 0);
}

}  // namespace interface_test
