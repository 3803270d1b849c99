// A bounded big-endian reader over stream bytes (internal to the decoder library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace QivsStream {

// A fault of the data, at a byte offset of the data being read.
class DecodeError : public std::runtime_error {
  public:
    DecodeError(const std::string& message, size_t offset)
        : std::runtime_error(message), offset_(offset) {}
    size_t offset() const { return offset_; }

  private:
    size_t offset_;
};

// The reader does not own the bytes, so they must outlive it. pos_ moves only after need() has
// passed and so never exceeds size_, which keeps left() from wrapping.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t position() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    // There is no bounds check here; the caller must first know that more than ahead bytes are
    // left.
    uint8_t peek(size_t ahead = 0) const { return data_[pos_ + ahead]; }
    const uint8_t* here() const { return data_ + pos_; }

    // The count is compared with what is left instead of being added to pos_, so a huge count from
    // the data cannot overflow.
    void need(uint64_t count, const char* what) const {
        if (count > left()) {
            throw DecodeError(std::string(what) + " needs " + std::to_string(count) + " bytes, " +
                                  std::to_string(left()) + " left",
                              pos_);
        }
    }
    // Width is 1 to 8. On a short read nothing is consumed. The bytes 12 34 give 0x1234.
    uint64_t unsignedBe(int width, const char* what) {
        need(width, what);
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            v = v << 8 | data_[pos_ + i];
        }
        pos_ += width;
        return v;
    }
    // Two's complement of width bytes.
    int64_t signedBe(int width, const char* what) {
        const uint64_t v = unsignedBe(width, what);
        const uint64_t sign = uint64_t{1} << (8 * width - 1);
        // Flipping the sign bit and subtracting its weight extends the sign: FFFE becomes 7FFE,
        // and 32766 - 32768 = -2.
        return static_cast<int64_t>(v ^ sign) - static_cast<int64_t>(sign);
    }
    uint8_t byte(const char* what) { return static_cast<uint8_t>(unsignedBe(1, what)); }
    std::vector<uint8_t> bytes(uint64_t count, const char* what) {
        // The check comes before the vector is built, so a false length cannot cause a large
        // allocation.
        need(count, what);
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + count);
        pos_ += count;
        return out;
    }
    void expect(uint8_t value, const char* what) {
        // The position is kept so that the error names the wrong byte and not the one after it.
        const size_t at = pos_;
        const uint8_t b = byte(what);
        if (b != value) {
            throw DecodeError(
                std::string(what) + " is " + std::to_string(b) + ", not " + std::to_string(value),
                at);
        }
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace QivsStream
