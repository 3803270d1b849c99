// Reads and writes the records of DisplayListFormat.h field by field: each field at its
// struct offset, little-endian, whatever the host's byte order. A record struct lists its
// fields in order with fields(v); nested records (RectL) list theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace DisplayList {
namespace detail {

template <class T, class = void>
struct HasFields : std::false_type {};
template <class T>
struct HasFields<T, std::void_t<decltype(std::declval<T&>().fields(std::declval<int&>()))>>
    : std::true_type {};

// On a little-endian host a number's bytes are its memory, copied in one move; the byte
// loops give the same bytes anywhere else.
template <class T>
void readNumber(T& value, const uint8_t* bytes) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&value, bytes, sizeof(T));
#else
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        u = static_cast<U>(u | (static_cast<U>(bytes[i]) << (8 * i)));
    }
    value = static_cast<T>(u);
#endif
}

template <class T>
void writeNumber(T value, uint8_t* bytes) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(bytes, &value, sizeof(T));
#else
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    }
#endif
}

// Walks the fields of one record whose bytes start at base; a field's offset is its address
// less the record's.
template <bool Load>
class FieldWalker {
  public:
    FieldWalker(const void* record, uint8_t* bytes) : record_(record), bytes_(bytes) {}

    template <class T>
    FieldWalker& operator()(T& field) {
        if constexpr (std::is_array_v<T>) {
            for (auto& element : field) {
                (*this)(element);
            }
        } else if constexpr (std::is_integral_v<T>) {
            uint8_t* at = bytes_ + offsetOf(&field);
            if constexpr (Load) {
                readNumber(field, at);
            } else {
                writeNumber(field, at);
            }
            covered_ += sizeof(T);
        } else {
            static_assert(HasFields<T>::value, "a record field is a number, an array or a record");
            field.fields(*this);
        }
        return *this;
    }
    size_t covered() const { return covered_; }

  private:
    size_t offsetOf(const void* field) const {
        return static_cast<size_t>(static_cast<const uint8_t*>(field) -
                                   static_cast<const uint8_t*>(record_));
    }

    const void* record_;
    uint8_t* bytes_;
    size_t covered_ = 0;
};

}  // namespace detail

// The record R from sizeof(R) bytes.
template <class R>
inline R load(const uint8_t* bytes) {
    R record{};
    detail::FieldWalker<true> walker(&record, const_cast<uint8_t*>(bytes));
    walker(record);
    return record;
}

// The sizeof(R) bytes of record.
template <class R>
inline void store(const R& record, uint8_t* bytes) {
    R copy = record;
    detail::FieldWalker<false> walker(&copy, bytes);
    walker(copy);
}

template <class R>
void append(std::vector<uint8_t>& out, const R& record) {
    const size_t at = out.size();
    out.resize(at + sizeof(R));
    store(record, out.data() + at);
}

// Bytes the fields of R account for: sizeof(R) when no byte of the layout is left out.
template <class R>
size_t fieldBytes() {
    R record{};
    std::vector<uint8_t> scratch(sizeof(R));
    detail::FieldWalker<true> walker(&record, scratch.data());
    walker(record);
    return walker.covered();
}

}  // namespace DisplayList
