// The font of a text call as the DefineFontEx record describes it, built from the engine's
// string, font object, metrics and transform. The page keeps the last one written.
#pragma once

#include <cstdint>
#include <string>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/records/FontSizes.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"

namespace CodeKind {
constexpr uint8_t kCharacterCodes = 2;
constexpr uint8_t kGlyphIndexes = 3;
}  // namespace CodeKind

namespace CaptureFlags {
constexpr uint8_t kBitmaps = 2;
constexpr uint8_t kOutlines = 1;
}  // namespace CaptureFlags

struct FontDescriptor {
    bool simulatedItalic = false;
    bool simulatedBold = false;
    bool vertical = false;
    uint8_t codeKind = CodeKind::kCharacterCodes;
    uint8_t captureFlags = CaptureFlags::kBitmaps;
    uint16_t weight = 0;
    uint16_t escapement = 0;  // degrees counter-clockwise, 0 to 359
    uint16_t emX = 0;
    uint16_t emY = 0;
    int16_t internalLeading = 0;
    LONG averageWidth = 0;  // transformed; kept, not recorded
    std::u16string familyName;
    std::u16string faceName;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
    uint16_t defaultChar = 0;
    uint16_t generation = 0;  // of the page's glyph registrations
    ULONG uniq = 0;           // iUniq of the FONTOBJ
    bool drawUncached = false;

    bool capturesOutlines() const { return captureFlags & CaptureFlags::kOutlines; }
};

// The code kind of a string: glyph indexes with SO_GLYPHINDEX_TEXTOUT, else character codes.
uint8_t codeKindOf(const STROBJ& string);

// Describes the font of a text call. Outlines are captured when the page is laid out again
// later (layout processing or preview).
FontDescriptor describeFont(const STROBJ& string, const FONTOBJ& font, const IFIMETRICS& metrics,
                            const FLOATOBJ_XFORM& transform, const FontSizes& sizes,
                            bool captureOutlines, uint16_t generation);

// Writes the DefineFontEx record of the font; false when it cannot be allocated.
bool writeDefineFontEx(RecordBuffer& buffer, const FontDescriptor& font);
