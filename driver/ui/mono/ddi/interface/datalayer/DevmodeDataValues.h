// What the DEVMODE field rules read of the capability database's records: data values and
// feature values as numbers, and the records held only as long as a step needs them. A data
// value that is no decimal number of the range asked for throws std::invalid_argument, which
// ends the step's run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/include/CdbRecords.h"
#include "driver/ui/mono/ddi/interface/datalayer/CapsDBIF.h"

namespace DevmodeDataValues {

// The whole text as a decimal integer (optional "-") within [min, max].
int32_t parseDecimal(const wchar_t* text, int32_t min, int32_t max);
// A decimal integer of 16 bits; false when the text is no such number.
bool readShort(const std::wstring& text, int16_t& value);
// Leading white space, optional sign and digits, as the C run-time reads them; 0 without.
int32_t leadingNumber(const wchar_t* text);

// An item description or item record of the client, returned when the holder goes.
struct StaticInfo {
    StaticInfo(CapsDBIF* client, const wchar_t* item)
        : client(client), info(client ? client->getItemStaticInfo(item) : nullptr) {}
    ~StaticInfo() {
        if (info)
            client->releaseStaticInfo(info);
    }
    StaticInfo(const StaticInfo&) = delete;
    StaticInfo& operator=(const StaticInfo&) = delete;

    CapsDBIF* client;
    CDB_ItemInfo_S* info;
};

struct Item {
    Item(CapsDBIF* client, const wchar_t* name)
        : client(client), item(client ? client->getItem(name) : nullptr) {}
    ~Item() {
        if (item)
            client->releaseList(item);
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    bool is(const wchar_t* name, const wchar_t* kind) const;

    CapsDBIF* client;
    CDB_Item_S* item;
};

}  // namespace DevmodeDataValues
