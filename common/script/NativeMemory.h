// Raw memory for scripts: a Memory owns a zero-filled block (shared by its copies and freed with
// the last of them) or views an address it neither frees nor keeps alive; a Pointer is a bare
// address with an element size.
//
// Addresses a Memory views come from scripts, from called functions and from structure
// elements; nothing can check them, and the script answers for them. A view is written only
// after protect(false).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Native {

class Memory;

class Pointer {
  public:
    Pointer() = default;
    Pointer(uint64_t address, uint32_t elementSize)
        : address_(address), elementSize_(elementSize) {}

    // Adds count times the element size (a negative count moves down); reads nothing.
    Pointer& move(int32_t count);
    // A protected view of element-size bytes at the address.
    Memory memory() const;
    // Exact up to 2^53.
    double value() const { return static_cast<double>(address_); }
    uint64_t address() const { return address_; }
    uint32_t elementSize() const { return elementSize_; }
    // The element sizes are not compared.
    bool operator==(const Pointer& other) const { return address_ == other.address_; }

  private:
    uint64_t address_ = 0;
    uint32_t elementSize_ = 0;
};

class Memory {
  public:
    using Buffer = std::shared_ptr<unsigned char[]>;

    // An owner of size zero bytes (no buffer for 0). Throws BadAllocation.
    explicit Memory(uint32_t size);
    // Copies share the buffer and start protected.
    Memory(const Memory& other);
    Memory& operator=(const Memory& other);
    virtual ~Memory() = default;

    // A view of size bytes at the address; owns nothing.
    static Memory view(uint64_t address, uint32_t size);

    uint32_t size() const { return size_; }
    Pointer ptr() const { return Pointer(address(dataAddress()), size_); }
    Pointer ptr(uint32_t step) const { return Pointer(address(dataAddress()), step); }
    uint32_t as_byte() const;
    uint32_t as_word() const;
    uint32_t as_dword() const;
    int32_t as_int() const;
    // Up to the first zero byte, at most size bytes.
    std::string as_string() const;
    // Into the own buffer (cut at size, the zero only when it fits), else, unprotected, the
    // text and a zero at the viewed address; else nothing.
    Memory& copy_string(const std::string& text);
    // This Memory becomes a private copy of the source's bytes; protection stays. Throws
    // BadAllocation.
    Memory& deepcopy(const Memory& source);
    void protect(bool flag) { protected_ = flag; }
    bool isProtected() const { return protected_; }
    // The same buffer and size for an owner; the same viewed address otherwise.
    bool operator==(const Memory& other) const;

    // The own buffer when there is one and the size is not 0, else the viewed address.
    unsigned char* dataAddress() const;
    // For an access of width bytes: the own buffer when it holds them, else the viewed address.
    unsigned char* readAddress(uint32_t width) const;
    const Buffer& buffer() const { return buffer_; }

  private:
    Memory() = default;
    static Buffer allocate(uint32_t size);
    static uint64_t address(const unsigned char* data) { return reinterpret_cast<uintptr_t>(data); }

    uint64_t viewed_ = 0;
    uint32_t size_ = 0;
    Buffer buffer_;
    bool protected_ = true;
};

}  // namespace Native
