/*
 * Turns a display-list byte stream into items and drawing records, stopping at the first fault.
 * StreamReader walks the items and joins the bodies of neighbouring drawing-data items into one
 * run, because a record may cross from one item into the next. When another kind of item or the
 * end of the stream closes the run, decodeAll cuts it into records and each is handed back to the
 * item it starts in. Faults travel as DecodeError and gain context on the way up; the two public
 * entry points catch them and return the text beside whatever was decoded before.
 */
#include "driver/gr/mono/qivs/displaylist/DisplayListDecoder.h"

#include <cstdio>
#include <string>

#include "driver/gr/mono/qivs/displaylist/RecordDecoder.h"

namespace DisplayList {

namespace {

std::string hex(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

std::string recordTitle(uint8_t id, size_t offset) {
    const RecordShape* shape = recordShape(id);
    return std::string(shape ? shape->name : "record") + " (" + hex(id) + ") at " +
           std::to_string(offset) + ": ";
}

// Reads the record at offset; its length is checked against its head and the bytes left.
DecodedRecord decodeOne(const uint8_t* data, size_t size, size_t offset) {
    const uint8_t id = data[offset];
    const RecordShape* shape = recordShape(id);
    if (!shape) {
        throw DecodeError("unknown record id " + hex(id) + " at " + std::to_string(offset));
    }
    const size_t left = size - offset;
    const std::string title = recordTitle(id, offset);
    // recordLength reads the length out of the head, so the bytes it needs must be known to be
    // present before it is called.
    if (left < shape->firstRead) {
        throw DecodeError(title + "head of " + std::to_string(shape->firstRead) +
                          " bytes past the data (" + std::to_string(left) + " left)");
    }
    const uint64_t length = recordLength(id, data + offset);
    if (length < shape->head) {
        throw DecodeError(title + "length " + std::to_string(length) + " below its head of " +
                          std::to_string(shape->head));
    }
    if (length > left) {
        throw DecodeError(title + "length " + std::to_string(length) + " past the data (" +
                          std::to_string(left) + " bytes left)");
    }
    // The length is now at most left, so the cast to size_t loses nothing, and the cursor spans
    // this record's bytes alone, not those of the next one.
    ByteCursor record(data + offset, static_cast<size_t>(length));
    try {
        return {static_cast<RecordId>(id), offset, static_cast<size_t>(length),
                decodeRecordBody(id, record)};
    } catch (const DecodeError& e) {
        // Faults from the body don't say which record they belong to, so the title with name, id
        // and offset is put in front here; the checks above add it themselves.
        throw DecodeError(title + e.what());
    }
}

// Reads records from data into out until the data ends; a fault throws.
void decodeAll(const uint8_t* data, size_t size, std::vector<DecodedRecord>& out) {
    size_t offset = 0;
    while (offset < size) {
        // Checked before the next record is decoded, so a PageEnd that is the last record passes
        // and anything behind it is a fault. Records already in out stay there when this throws.
        if (!out.empty() && out.back().id == RecordId::PageEnd) {
            throw DecodeError("record " + hex(data[offset]) + " at " + std::to_string(offset) +
                              " after PageEnd");
        }
        out.push_back(decodeOne(data, size, offset));
        offset += out.back().length;
    }
}

bool knownItem(uint8_t type) {
    return itemName(type) != nullptr;
}

// Must run only after knownItem has accepted the type: itemName gives null for other types, and a
// std::string can't be built from null.
void checkItemBody(const IobjHeader& h, size_t offset) {
    const std::string at = std::string(itemName(h.type)) + " item at " + std::to_string(offset);
    const auto type = static_cast<ItemType>(h.type);
    if ((type == ItemType::PageStart || type == ItemType::PageEnd) && h.length != 0) {
        throw DecodeError(at + ": body of " + std::to_string(h.length) + " bytes, none expected");
    }
    if (type == ItemType::Devmode && h.length != kDevmodeItemLength) {
        throw DecodeError(at + ": DEVMODE of " + std::to_string(h.length) + " bytes, not " +
                          std::to_string(kDevmodeItemLength));
    }
}

class StreamReader {
  public:
    StreamReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    void read(DecodedStream& out) {
        while (offset_ < size_) {
            readItem(out);
        }
        // Only an item of another kind closes a run inside the loop, so a stream that ends in
        // drawing data still has its last run pending here.
        flushDrawingData(out);
    }

  private:
    void readItem(DecodedStream& out) {
        const size_t left = size_ - offset_;
        if (left < sizeof(IobjHeader)) {
            throw DecodeError("item header at " + std::to_string(offset_) + " past the data (" +
                              std::to_string(left) + " bytes left)");
        }
        const auto h = load<IobjHeader>(data_ + offset_);
        if (!knownItem(h.type)) {
            throw DecodeError("unknown item type " + hex(h.type) + " at " +
                              std::to_string(offset_));
        }
        // left is at least the header size by now, so the subtraction can't wrap; adding the
        // header size to h.length instead could overflow where size_t is 32 bits.
        if (h.length > left - sizeof(IobjHeader)) {
            throw DecodeError(std::string(itemName(h.type)) + " item at " +
                              std::to_string(offset_) + ": length " + std::to_string(h.length) +
                              " past the data (" + std::to_string(left - sizeof(IobjHeader)) +
                              " bytes left)");
        }
        checkItemBody(h, offset_);
        const uint8_t* body = data_ + offset_ + sizeof(IobjHeader);
        DecodedItem item{h.type, offset_, h.length, {}, {}};
        if (static_cast<ItemType>(h.type) == ItemType::DrawingData) {
            run_.insert(run_.end(), body, body + h.length);
            // Taken before the item is pushed, items.size() is the index it will get. The start is
            // the run's size before this body: a 100-byte body added to a run of 40 gives 140 -
            // 100 = 40.
            runItems_.push_back({out.items.size(), run_.size() - h.length});
        } else {
            // The finished run is decoded before this item is stored, so if the run has a fault,
            // the item that closed it doesn't appear in the output.
            flushDrawingData(out);
            item.body.assign(body, body + h.length);
        }
        out.items.push_back(std::move(item));
        offset_ += sizeof(IobjHeader) + h.length;
    }

    // The joined bodies of the drawing-data items just read, as one sequence of records; each
    // record goes to the item it begins in.
    void flushDrawingData(DecodedStream& out) {
        if (runItems_.empty()) {
            return;
        }
        std::vector<DecodedRecord> records;
        std::string fault;
        // The fault is held back rather than passed straight on, so that the records decoded
        // before it still reach their items; it is thrown again at the end.
        try {
            decodeAll(run_.data(), run_.size(), records);
        } catch (const DecodeError& e) {
            fault = e.what();
        }
        for (DecodedRecord& r : records) {
            // Finds the last item whose body starts at or before the record. With starts 0, 10, 10
            // and 30, a record at 8 goes to item 0 even if it runs past 10, and one at 10 goes to
            // item 2, passing over the empty item 1.
            size_t k = 0;
            while (k + 1 < runItems_.size() && runItems_[k + 1].start <= r.offset) {
                ++k;
            }
            out.items[runItems_[k].index].records.push_back(std::move(r));
        }
        run_.clear();
        runItems_.clear();
        if (!fault.empty()) {
            // Offsets inside this message count from the start of the joined run, not of the
            // stream; the prefix marks the difference.
            throw DecodeError("drawing data: " + fault);
        }
    }

    struct RunItem {
        size_t index;  // in the decoded items
        size_t start;  // of its body in the joined drawing data
    };

    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    std::vector<uint8_t> run_;
    std::vector<RunItem> runItems_;
};

}  // namespace

DecodedStream DisplayListDecoder::decodeStream(const uint8_t* data, size_t size) {
    // Declared outside the try block so that the items stored before a fault are still returned
    // with the error.
    DecodedStream out;
    StreamReader reader(data, size);
    try {
        reader.read(out);
    } catch (const DecodeError& e) {
        out.error = e.what();
    }
    return out;
}

DecodedRecords DisplayListDecoder::decodeRecords(const uint8_t* data, size_t size) {
    DecodedRecords out;
    try {
        decodeAll(data, size, out.records);
    } catch (const DecodeError& e) {
        // Offsets in this error count from data, and the text lacks the "drawing data: " prefix
        // that decodeStream's errors carry for the same fault.
        out.error = e.what();
    }
    return out;
}

const char* recordName(uint8_t id) {
    const RecordShape* shape = recordShape(id);
    return shape ? shape->name : nullptr;
}

const char* itemName(uint8_t type) {
    // There is no default case: a value that is not listed, such as 0xF6, drops through to the
    // null below, which is how knownItem rejects it.
    switch (static_cast<ItemType>(type)) {
        case ItemType::PageStart:
            return "page start";
        case ItemType::PageEnd:
            return "page end";
        case ItemType::JobTextSecond:
            return "job text (second form)";
        case ItemType::JobText:
            return "job text";
        case ItemType::PageText:
            return "page text";
        case ItemType::DrawingData:
            return "drawing data";
        case ItemType::Devmode:
            return "DEVMODE";
    }
    return nullptr;
}

}  // namespace DisplayList
