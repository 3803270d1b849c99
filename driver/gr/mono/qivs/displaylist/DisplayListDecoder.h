// The reference reader of the display-list stream: it splits a stream into its items, reads the
// drawing data of each run of drawing-data items as one sequence of records, and checks every
// length against the bytes it has. The first fault ends the decoding; what was read before it
// is kept, and the fault is told with its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DecodedRecord.h"

namespace DisplayList {

struct DecodedItem {
    uint8_t type = 0;
    size_t offset = 0;  // of the item header in the stream
    uint32_t length = 0;
    std::vector<uint8_t> body;           // texts and the DEVMODE; empty for drawing data
    std::vector<DecodedRecord> records;  // drawing data: the records that begin in this item
};

struct DecodedStream {
    std::vector<DecodedItem> items;
    std::string error;  // empty when the whole stream was read
    bool ok() const { return error.empty(); }
};

struct DecodedRecords {
    std::vector<DecodedRecord> records;
    std::string error;
    bool ok() const { return error.empty(); }
};

class DisplayListDecoder {
  public:
    static DecodedStream decodeStream(const uint8_t* data, size_t size);
    static DecodedStream decodeStream(const std::vector<uint8_t>& data) {
        return decodeStream(data.data(), data.size());
    }
    // Drawing data alone: the bodies of a page's drawing-data items, joined.
    static DecodedRecords decodeRecords(const uint8_t* data, size_t size);
    static DecodedRecords decodeRecords(const std::vector<uint8_t>& data) {
        return decodeRecords(data.data(), data.size());
    }
};

// The record's name ("Rect", "PutStringEx"), or null for an id outside the format.
const char* recordName(uint8_t id);
// The item's name ("page start", "drawing data"), or null for a type outside the format.
const char* itemName(uint8_t type);

}  // namespace DisplayList
