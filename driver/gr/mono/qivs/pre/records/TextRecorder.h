// The text recorder: the font's DefineFontEx when the font is new in the page, the glyph
// bitmaps (and outlines) the post-processor does not hold yet, and ordinary horizontal text as
// one PutStringEx of registered glyphs.
#pragma once

#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/FontDescriptor.h"
#include "driver/gr/mono/qivs/pre/records/FontSizes.h"
#include "driver/gr/mono/qivs/pre/records/GlyphRun.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"
#include "driver/gr/mono/qivs/pre/records/TextState.h"

class TextRecorder {
  public:
    // Outlines are captured when the page is laid out again later (layout processing or
    // preview).
    TextRecorder(RecordBuffer& buffer, TextState& state, bool captureOutlines)
        : buffer_(buffer), state_(state), captureOutlines_(captureOutlines) {}

    // False when the font record or the glyphs cannot be written.
    bool record(STROBJ* string, FONTOBJ* font, XFORMOBJ* transform, const FontSizes& sizes);

    // The mode the glyphs of a font are written in: 'W', 'S' or 'T'.
    static uint8_t modeOf(const FontDescriptor& font);

  private:
    const FontDescriptor* writeFont(const STROBJ& string, const FONTOBJ& font,
                                    const IFIMETRICS& metrics, XFORMOBJ* transform,
                                    const FontSizes& sizes);
    bool writeGlyphs(uint8_t mode, FONTOBJ* font, const GlyphRunList& run,
                     const FontDescriptor& descriptor, LONG ascent, bool& registrationLost);

    RecordBuffer& buffer_;
    TextState& state_;
    bool captureOutlines_;
};
