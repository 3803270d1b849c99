// A growable byte buffer with a pluggable allocator.
#pragma once

#include <vector>

#include <windows.h>

#include "common/foundation/GrowableBuffer.h"
#include "common/foundation/WideCharBuffer.h"

class DataBuffer : public GrowableBuffer<BYTE> {
  public:
    using GrowableBuffer<BYTE>::GrowableBuffer;
    DataBuffer() = default;
    explicit DataBuffer(const std::vector<BYTE>& bytes);

    std::vector<BYTE> toVector() const;
};
