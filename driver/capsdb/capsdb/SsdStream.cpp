/*
 * Keeps a byte buffer that values are appended to and read back from in the same order, with
 * integers in little-endian form. Writes go to the end and reads advance position_, so the two do
 * not disturb each other. The whole buffer can be compressed into a block and stored as a named
 * value through DataAccessAdapter, and loading such a block replaces the content and starts
 * reading from the beginning.
 */
#include "driver/capsdb/capsdb/SsdStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

#include <windows.h>

#include "common/foundation/CompressedBlock.h"
#include "common/foundation/Utf16.h"
#include "driver/capsdb/capsdb/DataAccessAdapter.h"
#include "driver/capsdb/capsdb/StringUtil.h"

namespace {

// Each byte is widened to unsigned before shifting, so a high top byte cannot run into a sign bit.
// The bytes 78 56 34 12 give 0x12345678.
uint32_t readLe32(const BYTE* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

SsdStream::SsdStream() {
    bytes_.reserve(kInitialReserve);
}

std::unique_ptr<SsdStream> SsdStream::create() {
    try {
        // The constructor reserves memory, so it can throw as well as the allocation itself.
        return std::make_unique<SsdStream>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SsdStream::writeInt(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    bytes_.push_back(static_cast<BYTE>(v & 0xFF));
    bytes_.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
    bytes_.push_back(static_cast<BYTE>((v >> 16) & 0xFF));
    bytes_.push_back(static_cast<BYTE>((v >> 24) & 0xFF));
}

void SsdStream::writeFlag(bool value) {
    bytes_.push_back(value ? 1 : 0);
}

void SsdStream::writeByte(BYTE value) {
    bytes_.push_back(value);
}

void SsdStream::writeString(const std::wstring& text) {
    // The length counts bytes and includes the two-byte terminator: "a4" is stored as 6, then four
    // bytes of text and two zeros, 10 bytes in all.
    writeInt(static_cast<int32_t>(Utf16::length(text) * 2 + 2));
    Utf16::appendLe(bytes_, text);
    bytes_.push_back(0);
    bytes_.push_back(0);
}

bool SsdStream::readInt(int32_t& value) {
    if (remaining() < 4) {
        return false;
    }
    value = static_cast<int32_t>(readLe32(bytes_.data() + position_));
    position_ += 4;
    return true;
}

bool SsdStream::readByte(BYTE& value) {
    if (remaining() < 1) {
        return false;
    }
    value = bytes_[position_];
    position_ += 1;
    return true;
}

bool SsdStream::readFlag(bool& value) {
    BYTE b = 0;
    if (!readByte(b)) {
        return false;
    }
    // Any non-zero byte reads as true, though writeFlag stores only 0 or 1.
    value = b != 0;
    return true;
}

bool SsdStream::readString(std::wstring& text) {
    if (remaining() < 4) {
        return false;
    }
    const uint32_t length = readLe32(bytes_.data() + position_);
    position_ += 4;
    // The prefix has already been passed here, so after a failure the stream is not at the start
    // of the text and reading should not go on.
    if (length > remaining()) {
        return false;
    }
    const BYTE* stored = bytes_.data() + position_;
    Utf16::assignLeZ(stored, length, text);
    position_ += length;
    return true;
}

bool SsdStream::readCount(uint32_t& count, size_t minElementBytes) {
    count = 0;
    if (remaining() < 4) {
        return false;
    }
    const int32_t value = static_cast<int32_t>(readLe32(bytes_.data() + position_));
    if (value < 0) {
        return false;
    }
    // Every element takes at least one byte, so a count never runs past the data.
    const size_t elementBytes = std::max<size_t>(minElementBytes, 1);
    const size_t after = remaining() - 4;
    // Dividing avoids the overflow a multiplication could cause. With 18 bytes after the count and
    // 4 per element, 4 elements are accepted and 5 refused. position_ moves only once the count is
    // accepted.
    if (static_cast<size_t>(value) > after / elementBytes) {
        return false;
    }
    position_ += 4;
    count = static_cast<uint32_t>(value);
    return true;
}

void SsdStream::assign(std::vector<BYTE> bytes) {
    bytes_ = std::move(bytes);
    position_ = 0;
    readSize_ = static_cast<uint32_t>(std::min<size_t>(bytes_.size(), UINT32_MAX));
}

// Writes do not touch readSize_, so this also brings it up to the bytes written since it was last
// set.
void SsdStream::rewind() {
    position_ = 0;
    readSize_ = static_cast<uint32_t>(std::min<size_t>(bytes_.size(), UINT32_MAX));
}

std::vector<BYTE> SsdStream::compressToVector() const {
    std::vector<BYTE> block;
    // compressBlock takes a 32-bit size, so a larger buffer is refused rather than cut. An empty
    // result means there was nothing to compress or it failed.
    if (bytes_.empty() || bytes_.size() > UINT32_MAX ||
        !compressBlock(bytes_.data(), static_cast<DWORD>(bytes_.size()), &block)) {
        return {};
    }
    return block;
}

bool SsdStream::uncompressFromVector(const BYTE* block, size_t size) {
    std::vector<BYTE> data;
    if (block == nullptr || size <= 4 || !uncompressBlock(block, size, &data)) {
        // A failed load empties the stream, so earlier content cannot be mistaken for the new
        // data.
        bytes_.clear();
        position_ = 0;
        readSize_ = 0;
        return false;
    }
    assign(std::move(data));
    return true;
}

bool SsdStream::uncompressFromVector(const std::vector<BYTE>& block) {
    return uncompressFromVector(block.data(), block.size());
}

void SsdStream::compressTo(DataAccessAdapter& access, const std::string& valueName) const {
    const std::vector<BYTE> block = compressToVector();
    // Nothing is written in this case, so a value already stored under the name stays as it is.
    if (block.empty()) {
        return;
    }
    access.writeBinary(valueName, block.data(), static_cast<DWORD>(block.size()));
}

bool SsdStream::uncompressFrom(DataAccessAdapter& access, const std::string& valueName) {
    std::vector<BYTE> block;
    block.reserve(kInitialReserve);
    if (!access.readBinary(valueName, block)) {
        // An empty block is refused by uncompressFromVector, so a failed read also ends with an
        // empty stream and false.
        block.clear();
    }
    return uncompressFromVector(block);
}
