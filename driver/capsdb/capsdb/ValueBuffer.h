// The library-side buffers in which DeviceCommDll hands back device data: bytes, 32-bit and
// 64-bit values. Their storage comes from operator new and goes back through the module's
// release function (the storage CDB_ReleaseStream frees), so a hook module handed a
// DeviceCommDll may pass buffers it got from us.
#pragma once

#include <new>

#include <windows.h>

#include "common/foundation/GrowableBuffer.h"

template <typename T>
class ValueBuffer : public GrowableBuffer<T> {
  public:
    ValueBuffer() : GrowableBuffer<T>(allocate, release) {}

    // Appends one value, growing to twice the count plus one when full.
    void push(T value) {
        if (this->length_ + 1 >= this->capacity_)
            this->reserve(this->length_ * 2 + 1);
        this->storage_[this->length_++] = value;
    }
    // n zero values, the old content dropped.
    void resizeZeroed(uint32_t n) {
        this->length_ = 0;
        this->reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            this->storage_[i] = T();
        this->length_ = n;
    }

    static T* allocate(uint32_t count) {
        if (count == 0)
            return nullptr;
        return static_cast<T*>(
            ::operator new(static_cast<size_t>(count) * sizeof(T), std::nothrow));
    }
    static void release(T* storage) { ::operator delete(storage); }
};

using ByteValueBuffer = ValueBuffer<BYTE>;
using DwordBuffer = ValueBuffer<DWORD>;
using QwordBuffer = ValueBuffer<ULONGLONG>;
