// A NUL-terminated narrow text in a library-side byte buffer (its count includes the NUL; a
// new one holds the one-byte empty text), and a growable array of them.
#pragma once

#include <memory>
#include <string>

#include "driver/capsdb/capsdb/ValueBuffer.h"

class TextBuffer {
  public:
    TextBuffer();
    TextBuffer(const TextBuffer&) = default;
    TextBuffer& operator=(const TextBuffer&) = default;
    virtual ~TextBuffer() = default;

    // A null text counts as empty.
    void assign(const char* text);
    // The first length bytes (up to a NUL among them), then the NUL.
    void assign(const char* text, size_t length);
    // Room for a library to write into: n zero bytes, counted whole.
    char* prepare(uint32_t n);

    const char* c_str() const;
    std::string str() const { return c_str(); }
    // Bytes held, the NUL included: 1 for the empty text.
    uint32_t size() const { return bytes_.length(); }
    bool empty() const { return c_str()[0] == '\0'; }

  private:
    ByteValueBuffer bytes_;
};

class TextBufferArray {
  public:
    TextBufferArray() = default;
    TextBufferArray(const TextBufferArray&) = delete;
    TextBufferArray& operator=(const TextBufferArray&) = delete;

    void append(const char* text, size_t length);
    void append(const std::string& text) { append(text.c_str(), text.size()); }

    uint32_t count() const { return count_; }
    const TextBuffer& at(uint32_t i) const { return items_[i]; }

  private:
    std::unique_ptr<TextBuffer[]> items_;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};
