// Writes a string of registered glyphs as PutStringEx: the start at the first glyph's bitmap
// origin and each glyph's offset from the one before, each glyph's entry written as its origin
// is had.
#pragma once

#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/GlyphOrigins.h"
#include "driver/gr/mono/qivs/pre/records/GlyphRun.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

class PutStringExWriter {
  public:
    static constexpr size_t kMaxGlyphs = 0xFFFF;  // a record's glyph count is 16 bits

    PutStringExWriter(RecordBuffer& buffer, GlyphOrigins& origins)
        : buffer_(buffer), origins_(origins) {}

    // One record for the run (one for each kMaxGlyphs glyphs of a longer run); false when a
    // record cannot be allocated.
    bool write(const STROBJ& string, FONTOBJ* font, const GlyphRunList& run);

  private:
    bool writeRecord(const STROBJ& string, FONTOBJ* font, const RunGlyph* glyphs, size_t count);

    RecordBuffer& buffer_;
    GlyphOrigins& origins_;
};
