// A capability database of a few items kept in memory, for the settings-model tests: every
// getItem hands out a fresh record, which must come back through releaseList; writes and
// resets are recorded.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace guitest {

// One item as the tests describe it. hasCurrent set to false makes the current value null, which
// differs from an empty text. The kind "refused" makes the database turn down writes to the item.
struct FakeItem {
    std::wstring kind;
    std::wstring current;
    std::wstring defaultValue;
    int32_t forced = 0;
    int32_t disabled = 0;
    bool hasCurrent = true;
    CDB_String_S limits{};
};

// A string feature that must hold 1 to 8 characters, empty at first.
inline FakeItem requiredUserId() {
    FakeItem userid{L"string", L"", L""};
    userid.limits = CDB_String_S{0, 1, 8, nullptr, 0, 1};
    return userid;
}

// Tests fill items and the name lists directly and afterwards read the counters and the recorded
// writes. Records from getItem() stay owned by the database until releaseList(), while text from
// getItemCurrentValue() belongs to the caller until releaseStream().
class FakeCapsDB : public CapsDBIF {
  public:
    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override {
        // Counts each call, even one that returns null because there are no names, so a test can
        // tell whether a caller keeps the list or asks again.
        ++featureListCalls;
        return chain(featureChain, featureNames);
    }
    CDB_Name_S* getOptionNameList() override {
        ++optionListCalls;
        return chain(optionChain, optionNames);
    }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    // Returns a copy that the caller must give back through releaseStream(), or null when the item
    // is unknown or has no current value.
    wchar_t* getItemCurrentValue(const wchar_t* name) override {
        auto found = items.find(name);
        if (found == items.end() || !found->second.hasCurrent)
            return nullptr;
        // One more than the length, for the terminating zero: "abc" takes four characters.
        auto* text = new wchar_t[found->second.current.size() + 1];
        std::copy(found->second.current.c_str(),
                  found->second.current.c_str() + found->second.current.size() + 1, text);
        return text;
    }
    // The record is a copy of the item as it is now, so later writes do not show in it. Two calls
    // for one name give two records, and each needs its own release.
    CDB_Item_S* getItem(const wchar_t* name) override {
        auto found = items.find(name);
        if (found == items.end())
            return nullptr;
        // The record is made on the heap because the pointers set below lead into its own strings.
        // Moving the unique_ptr into the map leaves the record where it is, so they stay valid.
        auto record = std::make_unique<Record>();
        record->name = found->first;
        record->item = found->second;
        record->record.name = &record->name[0];
        record->record.kind = &record->item.kind[0];
        record->record.currentValue = record->item.hasCurrent ? &record->item.current[0] : nullptr;
        record->record.defaultValue = &record->item.defaultValue[0];
        record->record.valueFixed = record->item.forced;
        record->record.disabled = record->item.disabled;
        record->record.kindRecord = &record->item.limits;
        // The address is taken before the move, since it is both the key in the map and the
        // pointer the caller will release.
        CDB_Item_S* item = &record->record;
        out[item] = std::move(record);
        ++handedOut;
        return item;
    }
    wchar_t* getDisplayString(const wchar_t*, const wchar_t*) override { return nullptr; }
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t*) override { return nullptr; }
    CDB_DataItem_S* getDataItemList(const wchar_t*) override { return nullptr; }
    // Matches the new[] in getItemCurrentValue(); a null pointer is harmless to delete[].
    void releaseStream(wchar_t* stream) override { delete[] stream; }
    // Destroys the record together with the strings it points to. An address that is not in the
    // map, such as a name chain, is not found and nothing happens.
    void releaseList(void* list) override { out.erase(static_cast<CDB_Item_S*>(list)); }
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    // Fails for an unknown name and for an item of the kind "refused", which lets a test play
    // through a failed write. The item is unchanged in both cases.
    bool setItemCurrentValue(const wchar_t* name, const wchar_t* value, int32_t) override {
        auto found = items.find(name);
        if (found == items.end() || found->second.kind == L"refused")
            return false;
        found->second.current = value;
        return true;
    }
    // The text is recorded as it came; the items themselves are not changed. The resets below work
    // the same way.
    void setMultiItemCurrentValue(const wchar_t* members) override {
        multiWrites.push_back(members);
    }
    void resetItemCurrentValue(const wchar_t* name) override { resets.push_back(name); }
    void resetMultiItemCurrentValue(const wchar_t* names) override { multiResets.push_back(names); }
    int32_t doUpdateNow() override { return 0; }
    const wchar_t* getModelName() override { return modelName.c_str(); }
    bool reload(const wchar_t*) override { return false; }

    // Records still handed out.
    size_t outstanding() const { return out.size(); }

    std::map<std::wstring, FakeItem> items;
    std::vector<std::wstring> multiWrites;
    std::vector<std::wstring> resets;
    std::vector<std::wstring> multiResets;
    // Counts all records ever handed out and does not go down on release; outstanding() gives
    // those not yet returned.
    int handedOut = 0;
    std::wstring modelName = L"Fake";
    std::vector<std::wstring> featureNames;
    std::vector<std::wstring> optionNames;
    int featureListCalls = 0;
    int optionListCalls = 0;

  private:
    // Links the names into a list whose last entry has a null next, or returns null for no names.
    // The entries point into the given strings, so a chain is good only until the names change or
    // the same list is asked for again.
    static CDB_Name_S* chain(std::vector<CDB_Name_S>& records, std::vector<std::wstring>& names) {
        // The vector gets its full size before linking, because growing it later would move the
        // entries and break the next pointers.
        records.assign(names.size(), CDB_Name_S{});
        for (size_t i = 0; i < names.size(); ++i) {
            records[i].name = &names[i][0];
            records[i].next = i + 1 < names.size() ? &records[i + 1] : nullptr;
        }
        return records.empty() ? nullptr : &records[0];
    }
    std::vector<CDB_Name_S> featureChain;
    std::vector<CDB_Name_S> optionChain;

    // Keeps the strings and limits next to the CDB_Item_S that points to them, so they live and
    // die together.
    struct Record {
        std::wstring name;
        FakeItem item;
        CDB_Item_S record{};
    };
    std::map<CDB_Item_S*, std::unique_ptr<Record>> out;
};

// Offers the capability database and nothing else; the other getters return null, so code under
// test must not need them.
class FakeMetaData : public MetaDataIF {
  public:
    CapsDBIF* getCapsDB() override { return caps; }
    LangDB* getLangDB() override { return nullptr; }
    PaperDB* getPaperDB() override { return nullptr; }
    DeviceDBIF* getDeviceDB() override { return nullptr; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return nullptr; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }

    // Not owned: the test sets it and has to keep the database alive while this object is in use.
    CapsDBIF* caps = nullptr;
};

}  // namespace guitest
