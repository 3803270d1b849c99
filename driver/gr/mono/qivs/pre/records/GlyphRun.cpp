#include "driver/gr/mono/qivs/pre/records/GlyphRun.h"

#include <algorithm>

namespace {

// Default placement: glyph i stands at the first glyph's position plus i increments, along x
// for horizontal text, else along y.
void placeByIncrement(const STROBJ& string, GlyphRunList& run) {
    if (!(string.flAccel & SO_FLAG_DEFAULT_PLACEMENT) || string.ulCharInc == 0 || run.empty())
        return;
    const POINTL first = run.front().position;
    const auto increment = static_cast<int64_t>(string.ulCharInc);
    const bool horizontal = (string.flAccel & SO_HORIZONTAL) != 0;
    for (size_t i = 1; i < run.size(); ++i) {
        const auto step = static_cast<LONG>(increment * static_cast<int64_t>(i));
        run[i].position =
            horizontal ? POINTL{first.x + step, first.y} : POINTL{first.x, first.y + step};
    }
}

// A batch's glyphs, each code the string's character at the glyph's place in the run while
// the string has one, else the glyph handle.
void addGlyphs(const STROBJ& string, const GLYPHPOS* glyphs, ULONG count, GlyphRunList& run) {
    const size_t at = run.size();
    const size_t texts = string.pwszOrg && at < string.cGlyphs ? string.cGlyphs - at : 0;
    const size_t coded = std::min<size_t>(count, texts);
    run.resize(at + count);
    RunGlyph* out = run.data() + at;
    for (size_t i = 0; i < coded; ++i)
        out[i] = {glyphs[i].hg, glyphs[i].ptl, static_cast<uint16_t>(string.pwszOrg[at + i])};
    for (size_t i = coded; i < count; ++i)
        out[i] = {glyphs[i].hg, glyphs[i].ptl, static_cast<uint16_t>(glyphs[i].hg)};
}

}  // namespace

GlyphRunList glyphRunOf(STROBJ* string) {
    GlyphRunList run;
    if (!string)
        return run;
    // Room for the glyphs the string says it has, within what one string can hold.
    run.reserve(std::min<ULONG>(string->cGlyphs, 0xFFFF));
    STROBJ_vEnumStart(string);
    BOOL more;
    do {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        more = STROBJ_bEnum(string, &count, &glyphs);
        if (glyphs)
            addGlyphs(*string, glyphs, count, run);
    } while (more);
    placeByIncrement(*string, run);
    return run;
}

GLYPHBITS* glyphBitsOf(FONTOBJ* font, HGLYPH glyph) {
    GLYPHDATA* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)) != 1 ||
        !data || !data->gdf.pgb)
        return nullptr;
    GLYPHBITS* bits = data->gdf.pgb;
    return bits->sizlBitmap.cx > 0 && bits->sizlBitmap.cy > 0 ? bits : nullptr;
}
