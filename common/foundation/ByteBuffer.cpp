/*
 * Builds and reads little-endian blobs in one heap block, whose unread content lies between
 * readPos_ and writeEnd_. The put calls all go through append, which grows the block by reserve,
 * and the readers all go through take, which moves the cursor. A put that cannot get memory adds
 * nothing and reports nothing. The raw readers return pointers into the block, so these last only
 * until it is next grown, cleared, allocated or loaded.
 */
#include "common/foundation/ByteBuffer.h"

#include <cstring>
#include <limits>
#include <new>

#include <windows.h>

#include "common/foundation/Checksum.h"
#include "common/foundation/Utf16.h"

namespace {

// size must not exceed 8. Shifting instead of copying memory fixes the byte order: 0x1234 with
// size 2 is stored as 34 12.
void storeLe(uint8_t* out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t loadLe(const uint8_t* in, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

ByteBuffer::~ByteBuffer() {
    clear();
}

void ByteBuffer::clear() {
    delete[] storage_;
    storage_ = nullptr;
    readPos_ = 0;
    writeEnd_ = 0;
    capacity_ = 0;
    checksumAppended_ = false;
}

bool ByteBuffer::allocate(uint64_t capacity) {
    clear();
    if (capacity > std::numeric_limits<size_t>::max())
        return false;
    // Zero capacity succeeds without storage; the first append then obtains it.
    if (capacity > 0) {
        storage_ = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)];
        if (!storage_)
            return false;
    }
    capacity_ = capacity;
    return true;
}

// The old content is gone even when the load fails, and bytes must not point into this buffer,
// because clear runs first. A blob of exactly 4 bytes is refused, since verify rejects an empty
// payload.
bool ByteBuffer::loadChecked(const uint8_t* bytes, size_t length) {
    clear();
    if (!bytes || length < 4)
        return false;
    size_t payload = length - 4;
    auto stored = static_cast<uint32_t>(loadLe(bytes + payload, 4));
    if (!Checksum::verify(bytes, payload, stored))
        return false;
    storage_ = new (std::nothrow) uint8_t[payload];
    if (!storage_)
        return false;
    std::memcpy(storage_, bytes, payload);
    capacity_ = payload;
    writeEnd_ = payload;
    return true;
}

bool ByteBuffer::reserve(size_t needed) {
    if (needed <= capacity_)
        return true;
    // Doubling from the current capacity (from the needed size when there is none yet).
    uint64_t grown = capacity_ ? capacity_ : needed;
    // With capacity 16 and 50 bytes needed, grown goes 32, 64. The test before each doubling keeps
    // the size from overflowing size_t.
    while (grown < needed) {
        if (grown > std::numeric_limits<size_t>::max() / 2)
            return false;
        grown *= 2;
    }
    auto* moved = new (std::nothrow) uint8_t[static_cast<size_t>(grown)];
    if (!moved)
        return false;
    // Bytes already read are copied too, so readPos_ stays a valid offset in the new block.
    if (storage_)
        std::memcpy(moved, storage_, writeEnd_);
    delete[] storage_;
    storage_ = moved;
    capacity_ = grown;
    return true;
}

void ByteBuffer::append(const void* source, size_t length) {
    // New data takes the place of the old checksum, which would otherwise end up in the middle of
    // the payload. This comes before the null test, so even a null source drops it.
    if (checksumAppended_) {
        writeEnd_ -= 4;
        checksumAppended_ = false;
    }
    if (!source)
        return;
    if (length > std::numeric_limits<size_t>::max() - writeEnd_)
        return;
    if (!reserve(writeEnd_ + length))
        return;
    if (length)
        std::memcpy(storage_ + writeEnd_, source, length);
    writeEnd_ += length;
}

template <typename T>
void ByteBuffer::putLe(const T* value) {
    // The empty append is still needed: it removes a finished checksum.
    if (!value) {
        append(nullptr, 0);
        return;
    }
    uint8_t le[sizeof(T)];
    storeLe(le, *value, sizeof(T));
    append(le, sizeof le);
}

void ByteBuffer::putU64(const uint64_t* value) {
    putLe(value);
}

void ByteBuffer::putU32(const uint32_t* value) {
    putLe(value);
}

void ByteBuffer::putU16(const uint16_t* value) {
    putLe(value);
}

void ByteBuffer::putWideChars(const char16_t* units, size_t count) {
    if (!units) {
        append(nullptr, 0);
        return;
    }
    std::vector<uint8_t> le(count * 2);
    for (size_t i = 0; i < count; ++i)
        storeLe(&le[2 * i], units[i], 2);
    append(le.data(), le.size());
}

void ByteBuffer::writeString(const wchar_t* text) {
    if (!text)
        return;
    std::u16string units = Utf16::fromWide(text);
    // The count field holds 16 bits: a longer text is cut so that the blob stays readable.
    const size_t maxUnits = 0xFFFE;
    // At most 0xFFFE units plus the NUL make 0xFFFF, the largest count the field can hold. "AB"
    // goes out as 3, 'A', 'B', 0, which is 8 bytes.
    if (units.size() > maxUnits)
        units.resize(maxUnits);
    units.push_back(u'\0');
    // The count goes out as one more little-endian unit in front of the text.
    units.insert(units.begin(), static_cast<char16_t>(units.size()));
    putWideChars(units.data(), units.size());
}

void ByteBuffer::finish() {
    if (checksumAppended_)
        return;
    // Bytes before the cursor are left out, matching what bytes() hands over.
    uint32_t sum = Checksum::compute(storage_ ? storage_ + readPos_ : nullptr, size());
    size_t before = writeEnd_;
    putU32(&sum);
    // Only a checksum that was really appended may be dropped by the next append.
    checksumAppended_ = writeEnd_ == before + 4;
}

std::vector<uint8_t> ByteBuffer::bytes() const {
    if (!storage_)
        return {};
    return std::vector<uint8_t>(storage_ + readPos_, storage_ + writeEnd_);
}

bool ByteBuffer::atEnd() const {
    if (readPos_ == writeEnd_)
        return true;
    // In a finished buffer the last 4 bytes are the checksum, not data, so a reader that stops
    // before them is done.
    return checksumAppended_ && writeEnd_ >= 4 && readPos_ == writeEnd_ - 4;
}

const uint8_t* ByteBuffer::take(size_t length) {
    // Comparing with the bytes left, rather than adding length to readPos_, keeps a huge length
    // from wrapping round.
    if (!storage_ || writeEnd_ - readPos_ < length)
        return nullptr;
    const uint8_t* p = storage_ + readPos_;
    readPos_ += length;
    return p;
}

const uint8_t* ByteBuffer::readU64() {
    return take(8);
}

const uint8_t* ByteBuffer::readU32() {
    return take(4);
}

// The count comes from the blob, so take checks it against the bytes left. If the units are cut
// short, the cursor has already passed the count and a retry would start at the wrong place.
const uint8_t* ByteBuffer::readString(uint16_t* units) {
    const uint8_t* countField = take(2);
    if (!countField)
        return nullptr;
    auto count = static_cast<uint16_t>(loadLe(countField, 2));
    const uint8_t* p = take(static_cast<size_t>(count) * 2);
    if (p && units)
        *units = count;
    return p;
}

bool ByteBuffer::readU64(uint64_t& value) {
    const uint8_t* p = readU64();
    if (!p)
        return false;
    value = loadLe(p, 8);
    return true;
}

bool ByteBuffer::readU16(uint16_t& value) {
    const uint8_t* p = take(2);
    if (!p)
        return false;
    value = static_cast<uint16_t>(loadLe(p, 2));
    return true;
}

bool ByteBuffer::readU32(uint32_t& value) {
    const uint8_t* p = readU32();
    if (!p)
        return false;
    value = static_cast<uint32_t>(loadLe(p, 4));
    return true;
}

bool ByteBuffer::readString(std::wstring& text) {
    uint16_t count = 0;
    const uint8_t* p = readString(&count);
    if (!p)
        return false;
    // count is in units while the length passed is in bytes, hence the doubling.
    Utf16::assignLeZ(p, 2 * static_cast<size_t>(count), text);
    return true;
}
