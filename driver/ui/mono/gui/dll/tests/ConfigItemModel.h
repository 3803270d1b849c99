// A settings model double that serves the item records the configuration lists and the
// value texts read: string, pickone, range and table items with their kind records, each
// record kept until the item is set again.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/gui/dll/Application.h"

namespace guitest {

// Keeps features in a map by name and hands them out as CDB_Item_S records whose pointers lead
// into the same map entry's strings and kind records. The set functions reset an entry and link
// its kind record; getItemInfo then fills in the value, kind and flags at the moment of the call.
// Map nodes stay in place when other names are added, so setting one feature does not disturb the
// record of another.
class ConfigItemModel : public Application {
  public:
    struct Item {
        std::wstring kind;
        std::wstring value;
        int32_t hidden = 0;
        int32_t disabled = 0;
        std::list<std::wstring> optionNames;
        std::vector<CDB_PickOne_S> options;
        CDB_Range_S range{};
        std::wstring columns;
        CDB_Table_S table{};
        CDB_Item_S record{};
    };

    ConfigItemModel() : Application(nullptr, nullptr, nullptr) {}

    const CDB_Item_S* getItemInfo(const std::wstring& name) override {
        auto found = items.find(name);
        if (found == items.end())
            return nullptr;
        Item& item = found->second;
        // Taken afresh at each call, so a test may also edit an entry in items directly. An empty
        // value yields a pointer to its terminating null, not a null pointer. kindRecord is left
        // as the setter linked it.
        item.record.currentValue = &item.value[0];
        item.record.kind = &item.kind[0];
        item.record.hidden = item.hidden;
        item.record.disabled = item.disabled;
        return &item.record;
    }

    Item& set(const std::wstring& name, const std::wstring& kind, const std::wstring& value) {
        Item& item = items[name];
        // Clears the flags and the kindRecord of an earlier set, so both have to be filled in
        // after this call.
        item = Item{};
        item.kind = kind;
        item.value = value;
        return item;
    }
    void setPickOne(const std::wstring& name, const std::wstring& value,
                    const std::vector<std::wstring>& options) {
        Item& item = set(name, L"pickone", value);
        // Sized in full first, because the next pointers lead into this vector and growth would
        // leave them dangling. The names sit in a list for the same reason: push_back moves no
        // earlier string.
        item.options.assign(options.size(), CDB_PickOne_S{});
        for (size_t i = 0; i < options.size(); ++i) {
            item.optionNames.push_back(options[i]);
            item.options[i].name = &item.optionNames.back()[0];
            item.options[i].next = i + 1 < options.size() ? &item.options[i + 1] : nullptr;
        }
        item.record.kindRecord = item.options.empty() ? nullptr : &item.options[0];
    }
    void setRange(const std::wstring& name, const std::wstring& value, int32_t decimals) {
        Item& item = set(name, L"range", value);
        item.range.max = 100000;
        item.range.magnification = decimals;
        item.record.kindRecord = &item.range;
    }
    void setTable(const std::wstring& name, const std::wstring& columns,
                  const std::wstring& value) {
        Item& item = set(name, L"table", value);
        item.columns = columns;
        item.table.columns = &item.columns[0];
        item.record.kindRecord = &item.table;
    }

    std::map<std::wstring, Item> items;
};

}  // namespace guitest
