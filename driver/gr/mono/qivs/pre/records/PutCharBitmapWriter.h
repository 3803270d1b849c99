// Writes the PutCharBitmap record of one glyph in one of the three modes: 'T' registers the
// glyph for a later PutStringEx, 'S' draws it (registering what it sends), 'W' draws it
// without registering. A glyph the page holds already goes without data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/records/FontDescriptor.h"
#include "driver/gr/mono/qivs/pre/records/GlyphRun.h"
#include "driver/gr/mono/qivs/pre/records/RecordBuffer.h"
#include "driver/gr/mono/qivs/pre/records/TextState.h"

class PutCharBitmapWriter {
  public:
    PutCharBitmapWriter(RecordBuffer& buffer, TextState& state, FONTOBJ* font,
                        const FontDescriptor& descriptor, LONG ascent)
        : buffer_(buffer), state_(state), font_(font), descriptor_(descriptor), ascent_(ascent) {}

    // Each glyph of a run, the font's key fields taken once. False when a record cannot be
    // allocated; registrationLost is set when a glyph was sent but could not be registered (the
    // registrations are cleared then). Registering a glyph the page holds writes nothing: most
    // glyphs of a page, so that check is most of their cost and is made here, inline.
    bool writeRun(uint8_t mode, const GlyphRunList& run, bool& registrationLost) {
        const ULONG uniq = descriptor_.uniq;
        const uint8_t codeKind = descriptor_.codeKind;
        const bool cached = mode != DisplayList::CharSubId::kDrawUncached;
        const GlyphRegistrations& registrations = state_.registrations();
        for (const RunGlyph& glyph : run) {
            const GlyphKey key{uniq, glyph.code, codeKind};
            const bool registered = cached && registrations.contains(key);
            if (mode == DisplayList::CharSubId::kRegister && registered)
                continue;
            if (!writeRecord(mode, glyph, key, registered, registrationLost))
                return false;
        }
        return true;
    }

  private:
    struct Glyph;
    bool writeRecord(uint8_t mode, const RunGlyph& glyph, const GlyphKey& key, bool registered,
                     bool& registrationLost);

    uint8_t baseFlags() const;
    void placeCell(const RunGlyph& glyph, Glyph& g) const;
    bool takeOutline(const RunGlyph& glyph, Glyph& g);
    static void putOutline(uint8_t* at, const RunGlyph& glyph, const Glyph& g);
    size_t putBitmap(uint8_t* at, const Glyph& g, uint8_t& coding);
    bool putRecord(uint8_t mode, const RunGlyph& glyph, const Glyph& g);

    RecordBuffer& buffer_;
    TextState& state_;
    FONTOBJ* font_;
    const FontDescriptor& descriptor_;
    LONG ascent_;
};
