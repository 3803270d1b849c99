/*
 * Writes a run of glyphs as PutStringEx records, each holding a head and one entry per glyph.
 * write cuts the run into pieces and writeRecord builds each in place, asking GlyphOrigins for the
 * bitmap offsets as it goes. Positions form a chain: the head holds the absolute start, and each
 * entry the step from the last glyph that had an origin.
 */
#include "driver/gr/mono/qivs/pre/records/PutStringExWriter.h"

#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

bool PutStringExWriter::writeRecord(const STROBJ& string, FONTOBJ* font, const RunGlyph* glyphs,
                                    size_t count) {
    const size_t used = sizeof(IdlPutStringExHead) + count * sizeof(IdlGlyphEntry);
    const size_t length = (used + 3) / 4 * 4;
    uint8_t* at = buffer_.allocateRecord(length);
    if (!at)
        return false;
    std::memset(at, 0, length);
    const RECTL& bk = string.rclBkGround;
    // The first glyph's origin starts the record, or without its bitmap the background's
    // top-left corner. The origins are asked through a local: the call for a glyph not seen yet
    // would have the member read again for every glyph.
    GlyphOrigins& origins = origins_;
    POINTL start{bk.left, bk.top};
    uint8_t* entry = at + sizeof(IdlPutStringExHead);
    if (count > 0) {
        POINTL offset{};
        if (origins.of(font, glyphs[0].handle, offset))
            start = POINTL{glyphs[0].position.x + offset.x, glyphs[0].position.y + offset.y};
        // The first entry has no step, as the head's start already holds its place.
        store(IdlGlyphEntry{0, 0, glyphs[0].code}, entry);
        entry += sizeof(IdlGlyphEntry);
    }
    POINTL previous = start;
    for (size_t i = 1; i < count; ++i, entry += sizeof(IdlGlyphEntry)) {
        const RunGlyph& g = glyphs[i];
        POINTL offset{};
        IdlGlyphEntry e{0, 0, g.code};
        // A glyph without an origin keeps a step of 0 and does not move previous, so the next step
        // spans it: origins at x 100, none, 130 give steps of 0, 0 and 30.
        if (origins.of(font, g.handle, offset)) {
            const POINTL origin{g.position.x + offset.x, g.position.y + offset.y};
            e.dx = static_cast<int16_t>(origin.x - previous.x);
            e.dy = static_cast<int16_t>(origin.y - previous.y);
            previous = origin;
        }
        store(e, entry);
    }
    const uint8_t kind =
        (string.flAccel & SO_GLYPHINDEX_TEXTOUT) ? CharFlags::kGlyphIndex : CharFlags::kCharCode;
    store(IdlPutStringExHead{idOf(RecordId::PutStringEx), 0, kind, 0, static_cast<uint32_t>(length),
                             RectL{bk.left, bk.top, bk.right, bk.bottom}, start.x, start.y,
                             static_cast<uint16_t>(count), 0},
          at);
    return true;
}

bool PutStringExWriter::write(const STROBJ& string, FONTOBJ* font, const GlyphRunList& run) {
    origins_.startString(*font);
    // 70000 glyphs make records of 65535 and 4465, each with a start of its own. An empty run
    // writes nothing and succeeds; after a failure the records before it remain in the buffer.
    for (size_t first = 0; first < run.size(); first += kMaxGlyphs) {
        const size_t count = std::min(kMaxGlyphs, run.size() - first);
        if (!writeRecord(string, font, run.data() + first, count))
            return false;
    }
    return true;
}
