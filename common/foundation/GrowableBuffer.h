// A growable buffer of elements with a pluggable allocator, the base of DataBuffer and
// WideCharBuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

template <typename T>
class GrowableBuffer {
  public:
    using Allocate = T* (*)(uint32_t count);
    using Release = void (*)(T* storage);

    GrowableBuffer() = default;
    GrowableBuffer(Allocate allocate, Release release)
        : allocate_(allocate ? allocate : defaultAllocate),
          release_(release ? release : defaultRelease) {}
    GrowableBuffer(const GrowableBuffer& other)
        : allocate_(other.allocate_), release_(other.release_) {
        assign(other.storage_, other.length_);
    }
    GrowableBuffer& operator=(const GrowableBuffer& other) {
        if (this != &other)
            assign(other.storage_, other.length_);
        return *this;
    }
    virtual ~GrowableBuffer() {
        if (storage_)
            release_(storage_);
    }

    // Makes room for n elements and one more; keeps the elements in use. Throws
    // std::bad_alloc when the allocation fails.
    void reserve(uint32_t n);
    // Replaces the contents with count elements.
    void assign(const T* elements, uint32_t count);
    void append(const T* elements, uint32_t count);
    // Sets the number of elements in use (at most the capacity).
    void setLength(uint32_t n) { length_ = n <= capacity_ ? n : capacity_; }
    // Hands the storage to the release function; nothing is left allocated or in use.
    void freeStorage() {
        if (storage_)
            release_(storage_);
        storage_ = nullptr;
        length_ = 0;
        capacity_ = 0;
    }

    T* data() { return storage_; }
    const T* data() const { return storage_; }
    uint32_t length() const { return length_; }
    uint32_t capacity() const { return capacity_; }

    static T* defaultAllocate(uint32_t count) {
        if (count == 0)
            return nullptr;
        return static_cast<T*>(::operator new(static_cast<size_t>(count) * sizeof(T)));
    }
    static void defaultRelease(T* storage) { ::operator delete(storage); }

  protected:
    T* storage_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    Allocate allocate_ = defaultAllocate;
    Release release_ = defaultRelease;
};
