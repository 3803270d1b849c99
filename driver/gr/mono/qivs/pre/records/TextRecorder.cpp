/*
 * Records one string: the font definition if the page's current font differs, then the glyph
 * bitmaps, then, for registered glyphs, one string record that refers to them. TextState carries
 * the page's font and the registrations from call to call, so the definition must be written
 * before the glyphs that depend on it.
 */
#include "driver/gr/mono/qivs/pre/records/TextRecorder.h"

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"
#include "driver/gr/mono/qivs/pre/records/PutCharBitmapWriter.h"
#include "driver/gr/mono/qivs/pre/records/PutStringExWriter.h"

using namespace DisplayList;

namespace {

FLOATOBJ_XFORM floatTransformOf(XFORMOBJ* transform) {
    FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
    if (transform)
        XFORMOBJ_iGetFloatObjXform(transform, &m);
    return m;
}

}  // namespace

// The order of the tests matters: an uncached font stays uncached even when it is turned or
// vertical.
uint8_t TextRecorder::modeOf(const FontDescriptor& font) {
    if (font.drawUncached)
        return CharSubId::kDrawUncached;
    if (font.escapement != 0 || font.vertical)
        return CharSubId::kDraw;
    return CharSubId::kRegister;
}

const FontDescriptor* TextRecorder::writeFont(const STROBJ& string, const FONTOBJ& font,
                                              const IFIMETRICS& metrics, XFORMOBJ* transform,
                                              const FontSizes& sizes) {
    const FontDescriptor* page = state_.pageFont();
    // The same font can come with character codes in one string and glyph indexes in the next, so
    // uniq alone does not make the written definition fit.
    if (page && page->uniq == font.iUniq && page->codeKind == codeKindOf(string))
        return page;
    FontDescriptor described =
        describeFont(string, font, metrics, floatTransformOf(transform), sizes, captureOutlines_,
                     state_.registrations().generation());
    if (!writeDefineFontEx(buffer_, described))
        return nullptr;
    // The font is remembered only after its record was accepted; otherwise later strings would
    // skip a definition the page never got. The returned pointer leads into state_, where the next
    // setPageFont overwrites it.
    state_.setPageFont(std::move(described));
    return state_.pageFont();
}

bool TextRecorder::writeGlyphs(uint8_t mode, FONTOBJ* font, const GlyphRunList& run,
                               const FontDescriptor& descriptor, LONG ascent,
                               bool& registrationLost) {
    return PutCharBitmapWriter(buffer_, state_, font, descriptor, ascent)
        .writeRun(mode, run, registrationLost);
}

bool TextRecorder::record(STROBJ* string, FONTOBJ* font, XFORMOBJ* transform,
                          const FontSizes& sizes) {
    const IFIMETRICS* metrics = font ? FONTOBJ_pifi(font) : nullptr;
    if (!string || !metrics)
        return false;
    const FontDescriptor* descriptor = writeFont(*string, *font, *metrics, transform, sizes);
    if (!descriptor)
        return false;
    const GlyphRunList run = glyphRunOf(string);
    const uint8_t mode = modeOf(*descriptor);
    bool lost = false;
    if (!writeGlyphs(mode, font, run, *descriptor, sizes.ascent, lost))
        return false;
    // In the two drawing modes writeGlyphs has already put the glyphs on the page, so a string
    // record would draw them twice.
    if (mode != CharSubId::kRegister)
        return true;
    // The string record names glyphs by registration, so it is written only if none were lost
    // while this run was registered.
    if (!lost)
        return PutStringExWriter(buffer_, state_.origins()).write(*string, font, run);
    // The page lost what it registered: every glyph is drawn on its own.
    return writeGlyphs(CharSubId::kDraw, font, run, *descriptor, sizes.ascent, lost);
}
