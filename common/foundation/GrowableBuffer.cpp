/*
 * Grows a raw array by allocating a larger block, copying the elements in use and releasing the
 * old block. append makes room through reserve, and assign is an append from length zero.
 * capacity_ includes one spare element beyond the request, so reserve(10) on an empty buffer
 * allocates 11. Elements are copied with memcpy, so T must be trivially copyable.
 */
#include "common/foundation/GrowableBuffer.h"

#include <cstring>
#include <vector>

#include <windows.h>

template <typename T>
void GrowableBuffer<T>::reserve(uint32_t n) {
    if (capacity_ >= static_cast<uint64_t>(n) + 1)
        return;
    // Here n + 1 would wrap to 0.
    if (n == UINT32_MAX)
        throw std::bad_alloc();
    T* fresh = allocate_(n + 1);
    if (!fresh)
        throw std::bad_alloc();
    if (storage_) {
        if (length_)
            std::memcpy(fresh, storage_, static_cast<size_t>(length_) * sizeof(T));
        release_(storage_);
    }
    storage_ = fresh;
    capacity_ = n + 1;
}

template <typename T>
void GrowableBuffer<T>::assign(const T* elements, uint32_t count) {
    length_ = 0;
    append(elements, count);
}

template <typename T>
void GrowableBuffer<T>::append(const T* elements, uint32_t count) {
    if (count == 0)
        return;
    if (static_cast<uint64_t>(length_) + count >= UINT32_MAX)
        throw std::bad_alloc();
    if (storage_ && elements >= storage_ && elements < storage_ + capacity_) {
        // Part of ourselves, which the growth may move: copy first.
        std::vector<T> copy(elements, elements + count);
        append(copy.data(), count);
        return;
    }
    reserve(length_ + count);
    std::memcpy(storage_ + length_, elements, static_cast<size_t>(count) * sizeof(T));
    length_ += count;
}

// The bodies live here, so a new element type needs its own line or fails to link.
template class GrowableBuffer<BYTE>;
template class GrowableBuffer<WCHAR>;
// The device-communication buffers of the capability database.
template class GrowableBuffer<DWORD>;
template class GrowableBuffer<ULONGLONG>;
