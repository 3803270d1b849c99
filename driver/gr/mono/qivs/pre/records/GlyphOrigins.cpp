#include "driver/gr/mono/qivs/pre/records/GlyphOrigins.h"

#include "driver/gr/mono/qivs/pre/records/GlyphRun.h"

void GlyphOrigins::startString(const FONTOBJ& font) {
    // A realization is known by its iUniq; without one (0) nothing outlasts the string.
    if (font.iUniq != 0 && font.iUniq == uniq_)
        return;
    uniq_ = font.iUniq;
    ++generation_;
}

bool GlyphOrigins::of(FONTOBJ* font, HGLYPH glyph, POINTL& origin) {
    Slot& slot = slots_[glyph % kSlots];
    if (slot.generation != generation_ || slot.glyph != glyph) {
        const GLYPHBITS* bits = glyphBitsOf(font, glyph);
        slot = Slot{generation_, glyph, bits != nullptr, bits ? bits->ptlOrigin : POINTL{}};
    }
    origin = slot.origin;
    return slot.hasBits;
}
