// Doubles of what the DEVMODE field rules reach through the metadata interface: a capability
// database of pickone and range items with data values, a device database with optional
// stored and factory defaults, and the metadata that hands them out with a real paper
// database. Records and streams handed out live as long as the double.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/DrvDevmode.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/DeviceDBIF.h"
#include "driver/ui/mono/ddi/interface/datalayer/MetaDataIF.h"

namespace fieldrules_test {

// Tests fill items and values; the query calls build C-style records from them on request. Each
// call returns new records, so changing items later does not alter those already handed out, and
// sets keeps a log of what the code under test wrote.
class FieldCapsDouble : public CapsDBIF {
  public:
    struct Option {
        std::wstring name;
        std::vector<std::wstring> data;
    };
    // The kind "range" makes getItem use min and max and ignore the options; with another kind it
    // uses the options and ignores the limits.
    struct Definition {
        std::wstring kind;
        std::vector<Option> options;
        int32_t min = 0, max = 0;
    };
    std::map<std::wstring, Definition> items;
    std::map<std::wstring, std::wstring> values;
    // Every set, in order.
    std::vector<std::pair<std::wstring, std::wstring>> sets;

    // The last value set on the item; "<unset>" when none was.
    std::wstring lastSet(const std::wstring& item) const {
        // Walks from the newest entry back, so the first match is the latest set. With (a,1),
        // (b,2), (a,3) logged, item a gives 3.
        for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
            if (it->first == item)
                return it->second;
        }
        return L"<unset>";
    }

    CDB_Name_S* getExtendDllFileNameList() override { return nullptr; }
    CDB_Name_S* getFeatureNameList() override { return nullptr; }
    CDB_Name_S* getOptionNameList() override { return nullptr; }
    CDB_Name_S* getAttributeNameList() override { return nullptr; }
    // Null means that the item has no value. Otherwise the caller gets a copy, which stays as it
    // is when the item is set again.
    wchar_t* getItemCurrentValue(const wchar_t* item) override {
        auto found = values.find(item);
        return found == values.end() ? nullptr : text(found->second);
    }
    // Null for a name not in items. The kind decides what kindRecord points to: one range record,
    // or the first of a chain of pickone records.
    CDB_Item_S* getItem(const wchar_t* name) override {
        auto found = items.find(name);
        if (found == items.end())
            return nullptr;
        auto* item = make<CDB_Item_S>();
        item->tag = kCdbTagItem;
        item->name = text(name);
        item->kind = text(found->second.kind);
        if (found->second.kind == L"range") {
            auto* range = make<CDB_Range_S>();
            range->min = found->second.min;
            range->max = found->second.max;
            item->kindRecord = range;
            return item;
        }
        // Treats the kindRecord slot as the head of the chain, so the first option is linked by
        // the same code as the later ones. Without options the slot stays null from the zero fill.
        CDB_PickOne_S** tail = reinterpret_cast<CDB_PickOne_S**>(&item->kindRecord);
        for (const Option& option : found->second.options) {
            auto* record = make<CDB_PickOne_S>();
            record->name = text(option.name);
            record->dataValues = dataValues(option.data);
            *tail = record;
            tail = &record->next;
        }
        return item;
    }
    wchar_t* getDisplayString(const wchar_t*, const wchar_t*) override { return text(L""); }
    // Builds the option chain whatever the kind is. The limits of a range are not carried here;
    // they come only from getItem.
    CDB_ItemInfo_S* getItemStaticInfo(const wchar_t* name) override {
        auto found = items.find(name);
        if (found == items.end())
            return nullptr;
        auto* info = make<CDB_ItemInfo_S>();
        info->name = text(name);
        info->kind = text(found->second.kind);
        CDB_PickOneEntryInfo_S** tail = &info->options;
        for (const Option& option : found->second.options) {
            auto* record = make<CDB_PickOneEntryInfo_S>();
            record->name = text(option.name);
            record->dataValues = dataValues(option.data);
            *tail = record;
            tail = &record->next;
        }
        return info;
    }
    CDB_DataItem_S* getDataItemList(const wchar_t*) override { return nullptr; }
    // The release calls do nothing because arena_ owns the records; a pointer stays valid after
    // its release until the double is destroyed.
    void releaseStream(wchar_t*) override {}
    void releaseList(void*) override {}
    void releaseStaticInfo(CDB_ItemInfo_S*) override {}
    void releaseDataItemList(CDB_DataItem_S*) override {}
    // Logs the set and also updates values, so the next getItemCurrentValue returns the new value.
    // The item need not be in items, and the third argument is ignored.
    bool setItemCurrentValue(const wchar_t* item, const wchar_t* value, int32_t) override {
        sets.emplace_back(item, value);
        values[item] = value;
        return true;
    }
    // Multi-item sets and resets leave no trace in sets or values, so a test cannot observe them
    // through this double.
    void setMultiItemCurrentValue(const wchar_t*) override {}
    void resetItemCurrentValue(const wchar_t*) override {}
    void resetMultiItemCurrentValue(const wchar_t*) override {}
    int32_t doUpdateNow() override { return 6; }
    const wchar_t* getModelName() override { return L"QIVS 4536"; }
    bool reload(const wchar_t*) override { return false; }

  private:
    // The zero fill leaves links and fields that the caller does not set null. It also limits T to
    // plain records, since it would overwrite the inside of a member such as std::wstring.
    template <typename T>
    T* make() {
        auto record = std::make_shared<T>();
        std::memset(record.get(), 0, sizeof(T));
        arena_.push_back(record);
        return record.get();
    }
    // Copies into a terminated, writable buffer, because the interface hands out wchar_t pointers
    // that are not const.
    wchar_t* text(const std::wstring& value) {
        auto copy = std::make_shared<std::vector<wchar_t>>(value.begin(), value.end());
        copy->push_back(L'\0');
        arena_.push_back(copy);
        return copy->data();
    }
    // Keeps the order of the data and returns null when there is none.
    CDB_DataValue_S* dataValues(const std::vector<std::wstring>& data) {
        CDB_DataValue_S* first = nullptr;
        CDB_DataValue_S** tail = &first;
        for (const std::wstring& value : data) {
            auto* record = make<CDB_DataValue_S>();
            record->value = text(value);
            *tail = record;
            tail = &record->next;
        }
        return first;
    }

    // Holds records of different types; each shared_ptr<void> remembers how to delete its own.
    // When the vector grows only the pointers move, so addresses already handed out stay valid.
    std::vector<std::shared_ptr<void>> arena_;
};

// The two flags decide whether a default exists, and the records hold its content. The counters
// count each call, also one that answers false, so tests can check how often a default was asked
// for.
class DeviceDouble : public DeviceDBIF {
  public:
    bool hasStored = false, hasFactory = false;
    DrvDevmode_S stored{}, factory{};
    int factoryBuilds = 0, storedReads = 0;

    DWORD getDevmodeSize() override { return kDrvDevmodeSize; }
    bool getPrinterDevmode(BYTE* buffer) override {
        ++storedReads;
        // Without a stored default the buffer is left untouched.
        if (hasStored)
            DrvDevmode::encode(stored, buffer);
        return hasStored;
    }
    bool getFactoryDefaultDevmode(BYTE* buffer) override {
        ++factoryBuilds;
        // Clears the buffer before the flag is looked at, so a false answer still leaves
        // kDrvDevmodeSize zero bytes in it.
        std::memset(buffer, 0, kDrvDevmodeSize);
        if (hasFactory)
            DrvDevmode::encode(factory, buffer);
        return hasFactory;
    }
};

// The three pointers are borrowed: the test sets them and keeps the objects alive. One left unset
// is handed out as null, as the remaining databases, hooks and the context are.
class MetaDataDouble : public MetaDataIF {
  public:
    CapsDBIF* capsDB = nullptr;
    PaperDB* paperDB = nullptr;
    DeviceDBIF* deviceDB = nullptr;

    CapsDBIF* getCapsDB() override { return capsDB; }
    LangDB* getLangDB() override { return nullptr; }
    PaperDB* getPaperDB() override { return paperDB; }
    DeviceDBIF* getDeviceDB() override { return deviceDB; }
    HelpDB* getHelpDB() override { return nullptr; }
    MediaTypeDB* getMediaTypeDB() override { return nullptr; }
    FeatureHookIF* getFeatureHook() override { return nullptr; }
    DialogHookIF* getDialogHook() override { return nullptr; }
    BroadcastHookIF* getBroadcastHook() override { return nullptr; }
    UiEventHookIF* getUiEventHook() override { return nullptr; }
    DriverContext* getContext() override { return nullptr; }
};

// A record of this driver whose area 0 holds the stream text (JSON).
inline DrvDevmode_S recordWith(const std::string& stream) {
    DrvDevmode_S record;
    // Clears the whole record first, so that the bytes of stream0 behind the block and the other
    // areas are zero.
    std::memset(&record, 0, sizeof record);
    record.dmPublic.dmSpecVersion = DM_SPECVERSION;
    record.dmPublic.dmSize = kDrvDevmodePublicSize;
    record.dmPublic.dmDriverExtra = kDrvDevmodePrivateSize;
    std::vector<BYTE> block;
    // The area holds the compressed block, not the JSON text itself.
    compressBlock(stream.data(), static_cast<DWORD>(stream.size()), &block);
    std::memcpy(record.stream0, block.data(), block.size());
    return record;
}

}  // namespace fieldrules_test
