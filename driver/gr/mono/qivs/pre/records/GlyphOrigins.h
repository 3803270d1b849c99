// The bitmap origins of the glyphs of the font last drawn, kept from string to string: a page
// draws thousands of glyphs of a few dozen.
#pragma once

#include <array>
#include <cstdint>

#include <winddi.h>
#include <windows.h>

class GlyphOrigins {
  public:
    // The glyph's bitmap origin in font; false when the glyph has no bitmap. Asked of the
    // engine once a glyph while the font's realization (its iUniq) stays; a font without one
    // is kept for the string only (see startString).
    bool of(FONTOBJ* font, HGLYPH glyph, POINTL& origin) {
        Slot& slot = slots_[glyph % kSlots];
        if (slot.generation != generation_ || slot.glyph != glyph)
            ask(font, glyph, slot);
        origin = slot.origin;
        return slot.hasBits;
    }
    // Begins a string of font: what another realization left is forgotten.
    void startString(const FONTOBJ& font);

  private:
    static constexpr size_t kSlots = 256;
    struct Slot {
        uint64_t generation = 0;  // the slot holds a glyph of the font only when it is the font's
        HGLYPH glyph = 0;
        bool hasBits = false;
        POINTL origin{};
    };
    void ask(FONTOBJ* font, HGLYPH glyph, Slot& slot);

    ULONG uniq_ = 0;
    uint64_t generation_ = 1;  // counts the fonts seen; forgetting costs no pass over the slots
    // The values are kept, not the engine's answer: that lasts only until the next
    // FONTOBJ_cGetGlyphs.
    std::array<Slot, kSlots> slots_{};
};
