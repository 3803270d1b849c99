// Writes the graphic-state records a drawing call needs: each only when its value differs
// from what the page last got. Every write answers false when its record cannot be allocated.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/ColourMatching.h"
#include "driver/gr/mono/qivs/pre/records/GraphicStateCache.h"
#include "driver/gr/mono/qivs/pre/records/PenDescription.h"
#include "driver/gr/mono/qivs/pre/records/RealizedBrush.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

// The raster operation a ROP2 (the low byte of a mix) is written as.
uint8_t ropOfRop2(ULONG rop2);
// The binary code (1 to 16) of a ternary operation that uses only the pattern and the
// destination, 0 for every other.
uint8_t rop2OfRop3(uint8_t rop3);
// 1 (transparent) when the mix's background ROP2 leaves the target alone, else 2.
uint8_t backgroundModeOfMix(MIX mix);

class GraphicStateRecords {
  public:
    // matching is the driver's colour matching, or null when the driver does not match.
    GraphicStateRecords(RecordBuffer& buffer, GraphicStateCache& cache,
                        const ColourMatching* matching)
        : buffer_(buffer), cache_(cache), matching_(matching) {}

    bool writeRop(uint32_t rop);
    bool writeBackgroundMode(uint8_t mode);
    bool writePen(const PenDescription& pen);
    // The brush of a drawing call; false when a brush that is no solid colour is not realized.
    bool selectBrush(BRUSHOBJ* brush, const POINTL* origin, SelectedBrush& selected);
    bool writeBrush(const SelectedBrush& brush);
    bool writeColour(const ColourRequest& request);

  private:
    bool writeLineStyle(const PenDescription& pen);
    bool writeLineStyleShift(uint8_t phase);
    bool writeLineCap(uint8_t cap);
    bool writeLineJoin(uint8_t join, uint32_t miterLimit);
    bool writeDefineBrush(const SelectedBrush& brush);
    bool matchingOn() const { return matching_ && matching_->hasDriverTransform(); }

    RecordBuffer& buffer_;
    GraphicStateCache& cache_;
    const ColourMatching* matching_;
};
