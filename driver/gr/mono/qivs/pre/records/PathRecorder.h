// Records an engine path as one PolyLine or PolyBezier record (a stroke of several closed
// figures as one record a subpath), and filled rectangles as Rect records.
#pragma once

#include <cstdint>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

// A glyph outline as the text records carry it: the size count, then the subpaths with every
// point relative to the top-left corner of the outline's 28.4 bounds.
struct GlyphOutlineData {
    std::vector<uint8_t> bytes;
    RECTFX bounds{};
};

class PathRecorder {
  public:
    // False when the path cannot be enumerated or breaks the subpath rules.
    static bool recordOutline(PATHOBJ* path, GlyphOutlineData& outline);

    explicit PathRecorder(RecordBuffer& buffer) : buffer_(buffer) {}

    // The (first) record written for path with the paint kind, or null when the path cannot
    // be enumerated, breaks the subpath rules or finds no room: then nothing of it stays.
    uint8_t* recordPath(PATHOBJ* path, uint8_t kind);
    // A 40-byte Rect of kind fill (alternate) holding the rectangle twice.
    uint8_t* writeFilledRect(const RECTL& rect);

  private:
    RecordBuffer& buffer_;
};
