/*
 * Builds the bitmap in steps: row size, creation, association with the device, lock. Each failure
 * returns early and leaves surface_ null, while the destructor undoes just the steps that were
 * reached.
 */
#include "driver/gr/mono/qivs/pre/TemporaryBitmap.h"

#include <cstdint>

namespace {

ULONG bitsOfFormat(ULONG format) {
    switch (format) {
        case BMF_4BPP:
            return 4;
        case BMF_8BPP:
            return 8;
        case BMF_16BPP:
            return 16;
        case BMF_24BPP:
            return 24;
        case BMF_32BPP:
            return 32;
        default:
            return 1;
    }
}

// Rows rounded to 4 bytes; 0 when the bitmap would not fit a row or 2 GB.
LONG rowBytes(LONG width, LONG height, ULONG bits) {
    if (width <= 0 || height <= 0)
        return 0;
    // Computed in 64 bits so that large sizes cannot wrap before the limit is checked. Ten pixels
    // of 24 bits are 240 bits, which round up to 8 groups of 32 and so to 32 bytes.
    const int64_t row = (int64_t{width} * bits + 31) / 32 * 4;
    if (row * height > INT32_MAX)
        return 0;
    return static_cast<LONG>(row);
}

}  // namespace

TemporaryBitmap::TemporaryBitmap(PDEV& pdev, LONG width, LONG height, ULONG format) {
    const ULONG bits = bitsOfFormat(format);
    const LONG row = rowBytes(width, height, bits);
    if (!row)
        return;
    const ULONG made = bits == 1 ? BMF_1BPP : format;
    handle_ = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{width, height}, row, made, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
    if (!handle_ || !EngAssociateSurface(handle_, pdev.engineDevice, 0))
        return;
    surface_ = EngLockSurface(handle_);
}

TemporaryBitmap::~TemporaryBitmap() {
    // The lock is released before the bitmap is deleted; after a failed association there is a
    // handle but no lock.
    if (surface_)
        EngUnlockSurface(surface_);
    if (handle_)
        EngDeleteSurface(handle_);
}
