// A growable byte buffer for checksummed cache blobs: a writer appends little-endian values
// and finishes with the checksum; a reader loads a blob (checksum checked and stripped) and
// reads the values back from a cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ByteBuffer {
  public:
    ByteBuffer() = default;
    virtual ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Discards the content and obtains capacity bytes; false when the memory cannot be had.
    bool allocate(uint64_t capacity);
    // Discards the content, verifies the trailing checksum and keeps the payload before it.
    bool loadChecked(const uint8_t* bytes, size_t length);
    bool loadChecked(const std::vector<uint8_t>& bytes) {
        return loadChecked(bytes.data(), bytes.size());
    }
    void clear();

    // Appends; a null source appends nothing. A finished buffer drops its checksum first.
    void putU64(const uint64_t* value);
    void putU32(const uint32_t* value);
    void putU16(const uint16_t* value);
    void putWideChars(const char16_t* units, size_t count);
    // Unit count including the terminating NUL (16 bits), the UTF-16 units, then the NUL.
    void writeString(const wchar_t* text);
    void writeString(const std::wstring& text) { writeString(text.c_str()); }
    // Appends the checksum of the bytes from the cursor to the end, once.
    void finish();

    // The bytes from the cursor to the end (after finish: the whole blob).
    std::vector<uint8_t> bytes() const;
    const uint8_t* data() const { return storage_ ? storage_ + readPos_ : nullptr; }
    size_t size() const { return writeEnd_ - readPos_; }
    uint64_t capacity() const { return capacity_; }
    size_t readOffset() const { return readPos_; }

    bool atEnd() const;

    // Pointer to the next 8 / 4 bytes and the cursor past them; null (cursor kept) when
    // fewer remain.
    const uint8_t* readU64();
    const uint8_t* readU32();
    // Pointer to the string's units (count in units out) and the cursor past them; null when
    // the count or the units are missing.
    const uint8_t* readString(uint16_t* units = nullptr);

    // Decoding forms of the readers: false when the value is missing.
    bool readU64(uint64_t& value);
    bool readU32(uint32_t& value);
    bool readU16(uint16_t& value);
    // The text up to its first NUL unit.
    bool readString(std::wstring& text);

  private:
    void append(const void* source, size_t length);
    template <typename T>
    void putLe(const T* value);
    // Pointer to the next length bytes and the cursor past them; null (cursor kept) when
    // fewer remain.
    const uint8_t* take(size_t length);
    bool reserve(size_t needed);

    uint8_t* storage_ = nullptr;
    size_t readPos_ = 0;
    size_t writeEnd_ = 0;
    uint64_t capacity_ = 0;
    bool checksumAppended_ = false;
};
