// Brings an image source into a new bitmap before it is recorded: another pixel format, the
// part of the source the call names, a mirrored destination, a reduced size, or a masked copy.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/ImageRecording.h"
#include "driver/gr/mono/qivs/pre/LockedBitmap.h"

class ImageConversion {
  public:
    explicit ImageConversion(const ImageCall& call) : call_(call) {}

    // The source in recordFormat's depth, stretched by the engine into the destination's
    // orientation at the size ImageReduction allows (destWidth x destHeight, normalised).
    // With a mask the copy goes through it and the call's ROP4 onto white. False when no
    // bitmap can be made or the engine's stretch fails.
    bool convert(uint8_t recordFormat, int64_t destWidth, int64_t destHeight, bool masked);
    // The mask as a 1-bit bitmap of the source's size, white where the source shows.
    bool convertMask();

    LockedBitmap& bitmap() { return bitmap_; }
    // Above 1 when the source was reduced.
    uint32_t factor() const { return factor_; }

  private:
    bool makeBitmap(uint8_t recordFormat, int64_t destWidth, int64_t destHeight);

    const ImageCall& call_;
    LockedBitmap bitmap_;
    uint32_t factor_ = 1;
    bool smooth_ = false;
};
