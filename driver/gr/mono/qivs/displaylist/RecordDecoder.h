// The decoder's reading of one drawing record (internal to the decoder library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DecodedRecord.h"
#include "driver/gr/mono/qivs/displaylist/DisplayListCodec.h"

namespace DisplayList {

// A fault of the data; the message says what does not fit.
class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A window over bytes that refuses to read past its end.
class ByteCursor {
  public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t position() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    const uint8_t* here() const { return data_ + pos_; }

    template <class R>
    R read(const char* what) {
        need(sizeof(R), what);
        R record = load<R>(data_ + pos_);
        pos_ += sizeof(R);
        return record;
    }
    std::vector<uint8_t> bytes(uint64_t count, const char* what);
    void skip(uint64_t count, const char* what);
    void seek(size_t position, const char* what);
    void need(uint64_t count, const char* what) const;

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// How a record of one id carries its length.
struct RecordShape {
    const char* name;
    size_t firstRead;  // bytes that give the length
    size_t head;       // the least length a record of this id can have
};

// The shape of id, or null for an id outside the format.
const RecordShape* recordShape(uint8_t id);
// The record length that the first bytes of a record give (firstRead bytes of its shape).
uint64_t recordLength(uint8_t id, const uint8_t* first);
// Reads the whole record (its length bytes) of that id.
RecordBody decodeRecordBody(uint8_t id, ByteCursor& record);

}  // namespace DisplayList
