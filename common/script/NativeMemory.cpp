/*
 * Gives scripts typed reads and text copies over raw bytes, held in a shared buffer or found at a
 * viewed address. dataAddress and readAddress choose between the two, so one set of accessors
 * serves both. Pointer does arithmetic alone; bytes are touched once its memory view is read or
 * written.
 */
#include "common/script/NativeMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/script/BadAllocation.h"

namespace Native {

namespace {

template <typename T>
T readValue(const unsigned char* address) {
    // memcpy allows an address that is not aligned for T; a null address leaves the 0.
    T value = 0;
    if (address)
        std::memcpy(&value, address, sizeof value);
    return value;
}

}  // namespace

Pointer& Pointer::move(int32_t count) {
    // The product is signed and the sum wraps: a count of -2 with element size 4 lowers the
    // address by 8.
    address_ +=
        static_cast<uint64_t>(static_cast<int64_t>(count) * static_cast<int64_t>(elementSize_));
    return *this;
}

Memory Pointer::memory() const {
    return Memory::view(address_, elementSize_);
}

Memory::Memory(uint32_t size) : size_(size), buffer_(allocate(size)) {}

// No move constructor is declared, so std::move on a Memory lands here as well and adds a share of
// the buffer.
Memory::Memory(const Memory& other)
    : viewed_(other.viewed_), size_(other.size_), buffer_(other.buffer_), protected_(true) {}

Memory& Memory::operator=(const Memory& other) {
    viewed_ = other.viewed_;
    size_ = other.size_;
    buffer_ = other.buffer_;
    protected_ = true;
    return *this;
}

Memory Memory::view(uint64_t address, uint32_t size) {
    Memory memory;
    memory.viewed_ = address;
    memory.size_ = size;
    return memory;
}

Memory::Buffer Memory::allocate(uint32_t size) {
    if (size == 0)
        return nullptr;
    unsigned char* bytes = new (std::nothrow) unsigned char[size]();
    if (!bytes)
        throw BadAllocation();
    return Buffer(bytes);
}

unsigned char* Memory::dataAddress() const {
    if (buffer_ && size_ != 0)
        return buffer_.get();
    return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(viewed_));
}

unsigned char* Memory::readAddress(uint32_t width) const {
    // An owner of 2 bytes asked for 4 falls through to viewed_, which is 0 after the size
    // constructor, so as_dword then gives 0.
    if (buffer_ && size_ >= width)
        return buffer_.get();
    return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(viewed_));
}

uint32_t Memory::as_byte() const {
    return readValue<uint8_t>(readAddress(1));
}
uint32_t Memory::as_word() const {
    return readValue<uint16_t>(readAddress(2));
}
uint32_t Memory::as_dword() const {
    return readValue<uint32_t>(readAddress(4));
}
int32_t Memory::as_int() const {
    return readValue<int32_t>(readAddress(4));
}

std::string Memory::as_string() const {
    const unsigned char* data = dataAddress();
    if (!data || size_ == 0)
        return std::string();
    const void* zero = std::memchr(data, 0, size_);
    size_t length = zero ? static_cast<const unsigned char*>(zero) - data : size_;
    return std::string(reinterpret_cast<const char*>(data), length);
}

Memory& Memory::copy_string(const std::string& text) {
    if (buffer_ && size_ != 0) {
        // With size 4, "abcdef" stores abcd and no zero, while "ab" stores ab and a zero and
        // leaves the fourth byte alone.
        size_t length = std::min<size_t>(text.size(), size_);
        std::memcpy(buffer_.get(), text.data(), length);
        if (length < size_)
            buffer_[length] = 0;
    } else if (!protected_ && viewed_ != 0) {
        unsigned char* target = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(viewed_));
        std::memcpy(target, text.c_str(), text.size() + 1);
    }
    return *this;
}

Memory& Memory::deepcopy(const Memory& source) {
    // The copy is made before a member changes, so a throw leaves this Memory as it was and
    // copying from itself works.
    Buffer copy = allocate(source.size_);
    if (copy && source.dataAddress())
        std::memcpy(copy.get(), source.dataAddress(), source.size_);
    viewed_ = source.viewed_;
    size_ = source.size_;
    buffer_ = std::move(copy);
    return *this;
}

bool Memory::operator==(const Memory& other) const {
    // Identity counts here, not content: two separate non-empty owners with the same bytes are
    // unequal.
    if (buffer_ && size_ != 0)
        return other.buffer_ == buffer_ && other.size_ == size_;
    return viewed_ == other.viewed_;
}

}  // namespace Native
