// A growable buffer of wide characters with a terminating NUL that its length counts.
#pragma once

#include <string>

#include <windows.h>

#include "common/foundation/GrowableBuffer.h"

class WideCharBuffer : public GrowableBuffer<WCHAR> {
  public:
    // Holds one NUL character.
    WideCharBuffer();
    WideCharBuffer(Allocate allocate, Release release);
    explicit WideCharBuffer(const WCHAR* text);

    // Copies a NUL-terminated text with its NUL (null counts as empty).
    WideCharBuffer& operator=(const WCHAR* text);
    // Back to one NUL character.
    void reset();

    // The text, never null.
    const WCHAR* c_str() const { return storage_ && length_ ? storage_ : L""; }
    std::wstring str() const { return std::wstring(c_str()); }
};
