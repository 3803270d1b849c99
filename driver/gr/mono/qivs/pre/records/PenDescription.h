// The pen of a stroke as the display list keeps it, made from the engine's line attributes.
#pragma once

#include <cstddef>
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

// Makes pens as makePen does and keeps the last one with what it was made of: a page strokes
// thousands of lines whose attributes and transform repeat while their colour changes.
class PenMaker {
  public:
    // What makePen answers, with pen as makePen fills a PenDescription made fresh.
    PenResult make(const LINEATTRS& attributes, ULONG colour, XFORMOBJ* transform, ULONG resolution,
                   PenDescription& pen);

  private:
    static constexpr ULONG kKeptStyles = 16;
    // The attributes up to their style count, compared as bytes.
    static constexpr size_t kHeadBytes = offsetof(LINEATTRS, pstyle);

    bool sameInputs(const LINEATTRS& la, const PenScale& scale, ULONG resolution) const;
    void keepInputs(const LINEATTRS& la, const PenScale& scale, ULONG resolution);

    bool kept_ = false;
    unsigned char head_[kHeadBytes]{};
    bool hasStyles_ = false;
    FLOAT_LONG styles_[kKeptStyles]{};
    PenScale scale_{PenScale::None, 0};
    ULONG resolution_ = 0;
    PenResult result_{};
    PenDescription pen_;
};
