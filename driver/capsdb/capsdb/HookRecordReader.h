// Reads the records a hook module answers into the item model's descriptions. The records
// are the module's, so they are read as outside input: a null text reads as empty, a record
// with another tag counts as missing and ends its chain, and a chain that comes back to a
// record already read ends there.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "common/include/HookRecords.h"
#include "driver/capsdb/capsdb/ConstraintInfo.h"
#include "driver/capsdb/capsdb/ItemInfo.h"
#include "driver/capsdb/capsdb/OptionInfo.h"

class HookRecordReader {
  public:
    HookRecordReader() = delete;

    // Fills a description from an ITEM record; a missing record or one with another tag
    // leaves it as it is.
    static void readItem(const HookItem_S* record, ItemInfo& info);
    // The current value alone; empty for a record that is not an item.
    static std::wstring readCurrentValue(const HookItem_S* record);
    // The kind record converted by the kind text; none for another kind, or when the record
    // is missing or not of that kind.
    static std::unique_ptr<ItemKindData> readKindRecord(const std::wstring& kind,
                                                        const void* record);
    static ConstraintInfoList readConstraints(const HookConstraint_S* first);
    static OptionInfoList readOptions(const HookPick_S* first);

    // Visits a chain's records in order, up to the end, a record with another tag, or one
    // already visited.
    template <typename Record, typename Visit>
    static void forEachInChain(const Record* first, uint32_t tag, Visit visit) {
        std::unordered_set<const Record*> seen;
        for (const Record* record = first;
             record && record->tag == tag && seen.insert(record).second; record = record->next) {
            visit(*record);
        }
    }

    // A module text; empty for null.
    static std::wstring text(const wchar_t* text);
    // Only a word of exactly 1 is set.
    static bool flag(int32_t word) { return word == 1; }
};
