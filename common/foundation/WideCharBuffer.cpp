/*
 * Keeps the buffer a NUL-terminated text whose counted length includes the NUL: construction,
 * assignment and reset all end in assign, so "abc" is stored as four characters.
 */
#include "common/foundation/WideCharBuffer.h"

#include <cwchar>
#include <new>

WideCharBuffer::WideCharBuffer() {
    reset();
}

WideCharBuffer::WideCharBuffer(Allocate allocate, Release release)
    : GrowableBuffer<WCHAR>(allocate, release) {
    reset();
}

WideCharBuffer::WideCharBuffer(const WCHAR* text) {
    *this = text;
}

WideCharBuffer& WideCharBuffer::operator=(const WCHAR* text) {
    if (!text)
        text = L"";
    size_t n = std::wcslen(text);
    // The length with its NUL must fit 32 bits.
    if (n >= UINT32_MAX - 1)
        throw std::bad_alloc();
    assign(text, static_cast<uint32_t>(n + 1));
    return *this;
}

void WideCharBuffer::reset() {
    const WCHAR nul = L'\0';
    assign(&nul, 1);
}
