#include "driver/gr/mono/qivs/pre/records/PutStringExWriter.h"

#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

bool PutStringExWriter::writeRecord(const STROBJ& string, const Entry* entries, size_t count,
                                    POINTL start) {
    const size_t used = sizeof(IdlPutStringExHead) + count * sizeof(IdlGlyphEntry);
    const size_t length = (used + 3) / 4 * 4;
    uint8_t* at = buffer_.allocateRecord(length);
    if (!at)
        return false;
    std::memset(at, 0, length);
    const RECTL& bk = string.rclBkGround;
    const uint8_t kind =
        (string.flAccel & SO_GLYPHINDEX_TEXTOUT) ? CharFlags::kGlyphIndex : CharFlags::kCharCode;
    store(IdlPutStringExHead{idOf(RecordId::PutStringEx), 0, kind, 0, static_cast<uint32_t>(length),
                             RectL{bk.left, bk.top, bk.right, bk.bottom}, start.x, start.y,
                             static_cast<uint16_t>(count), 0},
          at);
    POINTL previous = start;
    uint8_t* entry = at + sizeof(IdlPutStringExHead);
    for (size_t i = 0; i < count; ++i, entry += sizeof(IdlGlyphEntry)) {
        IdlGlyphEntry e{0, 0, entries[i].code};
        if (entries[i].placed) {
            e.dx = static_cast<int16_t>(entries[i].origin.x - previous.x);
            e.dy = static_cast<int16_t>(entries[i].origin.y - previous.y);
            previous = entries[i].origin;
        }
        store(e, entry);
    }
    return true;
}

bool PutStringExWriter::write(const STROBJ& string, FONTOBJ* font,
                              const std::vector<RunGlyph>& run) {
    std::vector<Entry> entries;
    entries.reserve(run.size());
    origins_.startString(*font);
    for (const RunGlyph& g : run) {
        POINTL offset{};
        const bool placed = origins_.of(font, g.handle, offset);
        const POINTL origin =
            placed ? POINTL{g.position.x + offset.x, g.position.y + offset.y} : g.position;
        entries.push_back({origin, placed, g.code});
    }
    for (size_t first = 0; first < entries.size(); first += kMaxGlyphs) {
        const size_t count = std::min(kMaxGlyphs, entries.size() - first);
        // The first glyph's origin starts the record, or without its bitmap the background's
        // top-left corner.
        POINTL start{string.rclBkGround.left, string.rclBkGround.top};
        if (entries[first].placed)
            start = entries[first].origin;
        if (!writeRecord(string, entries.data() + first, count, start))
            return false;
    }
    return true;
}
