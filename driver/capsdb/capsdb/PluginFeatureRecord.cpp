/*
 * Copies what a hook module reports about its named features into records that own their text, in
 * the order the entry visits them.
 */
#include "driver/capsdb/capsdb/PluginFeatureRecord.h"

#include "driver/capsdb/capsdb/HookEntry.h"

std::vector<PluginFeatureRecord> PluginFeatureRecord::readAll(HookEntry& entry) {
    std::vector<PluginFeatureRecord> records;
    entry.forEachFeature([&](const HookInfo_S& info) {
        // Returning here skips just this feature; the check comes first because a string cannot be
        // assigned from a null pointer.
        if (!info.name) {
            return;
        }
        PluginFeatureRecord record;
        record.name = info.name;
        record.category = L"feature";
        record.defaultText = HookRecordReader::text(info.defaultValue);
        record.hidden = HookRecordReader::flag(info.hidden);
        record.priority = info.priority;
        record.kind = HookRecordReader::text(info.kind);
        record.resettable = HookRecordReader::flag(info.resettable);
        records.push_back(std::move(record));
    });
    return records;
}
