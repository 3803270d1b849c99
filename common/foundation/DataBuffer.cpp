/*
 * Converts between byte vectors and the growable buffer; a buffer without storage yields an empty
 * vector.
 */
#include "common/foundation/DataBuffer.h"

DataBuffer::DataBuffer(const std::vector<BYTE>& bytes) {
    assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::vector<BYTE> DataBuffer::toVector() const {
    return storage_ ? std::vector<BYTE>(storage_, storage_ + length_) : std::vector<BYTE>();
}
