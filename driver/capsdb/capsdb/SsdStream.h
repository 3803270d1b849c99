// The byte stream of serialised model data: little-endian 32-bit numbers, one-byte flags and
// texts stored as a 32-bit byte length (2 x UTF-16 units + 2) followed by UTF-16LE and a
// terminating NUL. Written forms are kept as length-prefixed zlib blocks.
//
// Reading never goes past the readable size: a field that does not fit is not read, keeps
// the caller's value and leaves the position where it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

class DataAccessAdapter;

class SsdStream {
  public:
    static constexpr size_t kInitialReserve = 100000;

    SsdStream();

    // A new empty stream with its buffer reserved; null when the allocation fails.
    static std::unique_ptr<SsdStream> create();

    // --- writing (appends to the bytes) ---
    void writeInt(int32_t value);
    void writeFlag(bool value);
    void writeByte(BYTE value);
    void writeString(const std::wstring& text);

    // --- reading (from the read position, within the read size) ---
    // False and nothing consumed when fewer than 4 bytes / 1 byte remain.
    bool readInt(int32_t& value);
    bool readFlag(bool& value);
    bool readByte(BYTE& value);
    // False when the length field does not fit (nothing consumed) or when the stored length
    // exceeds the remaining bytes (the length field is consumed, text left unchanged).
    // Otherwise the text up to the first NUL within the stored bytes (empty for length 0);
    // the position moves past the stored bytes.
    bool readString(std::wstring& text);
    // Reads a count of elements that follow, each at least minElementBytes long
    // (taken as 1 when 0). A count that
    // is negative or that the remaining bytes cannot hold is not read: false, count 0, the
    // position unchanged. Callers loop over the count only after this check.
    bool readCount(uint32_t& count, size_t minElementBytes);
    // Reads a count, then up to that many elements while data remains: readOne(element)
    // fills a fresh element and answers whether it was read. An element that was not read,
    // or that took no byte, ends the list and is not kept, so a count larger than the data
    // never makes empty elements. False when the count itself does not fit.
    template <typename T, typename ReadOne>
    bool readList(std::vector<T>& list, ReadOne readOne);

    uint32_t position() const { return position_; }
    uint32_t readSize() const { return readSize_; }
    // Bytes left between the read position and the read size. Inline: every field read asks it,
    // thousands of times for each model.
    size_t remaining() const {
        const size_t limit = readSize_ < bytes_.size() ? readSize_ : bytes_.size();
        return position_ < limit ? limit - position_ : 0;
    }
    bool atEnd() const { return remaining() == 0; }

    // The written bytes.
    const std::vector<BYTE>& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }

    // Replaces the content with the given bytes and makes them readable from the start.
    void assign(std::vector<BYTE> bytes);
    // Makes the written bytes readable from the start.
    void rewind();

    // --- compressed blocks ---
    // The written bytes as a block; empty when the stream is empty or compression fails.
    std::vector<BYTE> compressToVector() const;
    // Compresses the written bytes and stores the block as the host value of that name.
    // Nothing is written when the stream is empty or compression fails.
    void compressTo(DataAccessAdapter& access, const std::string& valueName) const;
    // Reads a block into the stream: true when it is longer than 4 bytes and inflates; the
    // stream then holds the data, readable from the start. False leaves the stream empty.
    bool uncompressFromVector(const std::vector<BYTE>& block);
    bool uncompressFromVector(const BYTE* block, size_t size);
    // The same for the block stored as the host value of that name.
    bool uncompressFrom(DataAccessAdapter& access, const std::string& valueName);

  private:
    std::vector<BYTE> bytes_;
    uint32_t position_ = 0;
    uint32_t readSize_ = 0;
};

constexpr size_t kListReserveLimit = 256;

template <typename T, typename ReadOne>
bool SsdStream::readList(std::vector<T>& list, ReadOne readOne) {
    int32_t count = 0;
    if (!readInt(count)) {
        return false;
    }
    // Room for the elements at once, as far as the data could hold them (each takes a byte),
    // and no more than a model's longest lists: a damaged count must not reserve memory for
    // every list of a nested read.
    if (count > 0) {
        list.reserve(list.size() +
                     std::min({static_cast<size_t>(count), remaining(), kListReserveLimit}));
    }
    for (int32_t i = 0; i < count && remaining() > 0; ++i) {
        const size_t before = remaining();
        T element{};
        if (!readOne(element) || remaining() == before) {
            break;
        }
        list.push_back(std::move(element));
    }
    return true;
}
