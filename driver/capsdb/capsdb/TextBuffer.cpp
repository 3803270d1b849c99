/*
 * Keeps narrow texts with their NUL in byte buffers and collects them in an array that grows as
 * texts are appended.
 */
#include "driver/capsdb/capsdb/TextBuffer.h"

#include <cstring>

TextBuffer::TextBuffer() {
    assign("");
}

void TextBuffer::assign(const char* text) {
    assign(text ? text : "", text ? std::strlen(text) : 0);
}

void TextBuffer::assign(const char* text, size_t length) {
    // The cut at the first NUL comes before the size check, so only the bytes really kept count.
    const void* nul = length ? std::memchr(text, '\0', length) : nullptr;
    if (nul)
        length = static_cast<const char*>(nul) - text;
    // Leaves room for the NUL within the 32-bit count.
    if (length >= UINT32_MAX - 1)
        throw std::bad_alloc();
    const BYTE zero = 0;
    bytes_.assign(reinterpret_cast<const BYTE*>(text), static_cast<uint32_t>(length));
    bytes_.append(&zero, 1);
}

char* TextBuffer::prepare(uint32_t n) {
    bytes_.resizeZeroed(n);
    return reinterpret_cast<char*>(bytes_.data());
}

const char* TextBuffer::c_str() const {
    // A prepared buffer a library filled to the brim has no NUL of its own: it reads empty.
    const BYTE* data = bytes_.data();
    if (!data || bytes_.length() == 0 || !std::memchr(data, '\0', bytes_.length()))
        return "";
    return reinterpret_cast<const char*>(data);
}

void TextBufferArray::append(const char* text, size_t length) {
    if (count_ == capacity_) {
        // Capacities run 0, 1, 3, 7, 15. The old texts are copied before items_ is replaced, which
        // frees the old array.
        const uint32_t grown = capacity_ * 2 + 1;
        std::unique_ptr<TextBuffer[]> items(new TextBuffer[grown]);
        for (uint32_t i = 0; i < count_; ++i)
            items[i] = items_[i];
        items_ = std::move(items);
        capacity_ = grown;
    }
    items_[count_].assign(text, length);
    ++count_;
}
