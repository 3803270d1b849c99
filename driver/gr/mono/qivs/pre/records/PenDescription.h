// The pen of a stroke as the display list keeps it, made from the engine's line attributes.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

struct PenDescription {
    uint16_t width = 1;             // device pixels
    uint8_t join = 0;               // 0 round, 1 bevel, 2 miter
    uint8_t cap = 0;                // 0 round, 1 flat, 2 square
    uint32_t miterLimit = 2560;     // 8.8 fixed point
    uint32_t pattern = 0xFFFFFFFF;  // first bit the most significant, 1 drawn
    uint8_t styleUnit = 1;          // device pixels of one pattern bit
    uint8_t stylePhase = 0;         // pattern bits
    ULONG colour = 0;
};

struct PenResult {
    bool ok;
    bool geometric;
};

// Fills pen from the line attributes; a failed geometric pen cannot be recorded, a failed
// cosmetic pen keeps what was set. resolution is the job's dots per inch.
PenResult makePen(const LINEATTRS& attributes, ULONG colour, XFORMOBJ* transform, ULONG resolution,
                  PenDescription& pen);

// The scale of a transform for geometric pens, 8.8 fixed point.
struct PenScale {
    enum Kind { None, Unusable, Scale } kind;
    uint32_t value;
};
PenScale penScaleOf(XFORMOBJ* transform);
