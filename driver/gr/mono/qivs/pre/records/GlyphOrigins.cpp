#include "driver/gr/mono/qivs/pre/records/GlyphOrigins.h"

#include "driver/gr/mono/qivs/pre/records/GlyphRun.h"

void GlyphOrigins::startString(const FONTOBJ& font) {
    // A realization is known by its iUniq; without one (0) nothing outlasts the string.
    if (font.iUniq != 0 && font.iUniq == uniq_)
        return;
    uniq_ = font.iUniq;
    ++generation_;
}

void GlyphOrigins::ask(FONTOBJ* font, HGLYPH glyph, Slot& slot) {
    const GLYPHBITS* bits = glyphBitsOf(font, glyph);
    slot = Slot{generation_, glyph, bits != nullptr, bits ? bits->ptlOrigin : POINTL{}};
}
