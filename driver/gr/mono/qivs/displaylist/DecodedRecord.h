// A drawing record as the reference decoder reads it back: its head and the parts that follow
// the head, each checked against the record's length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

namespace DisplayList {

struct PointFx {  // 28.4 fixed point
    int32_t x;
    int32_t y;
    bool operator==(const PointFx& o) const { return x == o.x && y == o.y; }
};

struct PathElement {
    bool curve;
    std::vector<PointFx> points;  // one for a line, three for a curve
};

struct Subpath {
    PointFx start;
    std::vector<PathElement> elements;
};

// The subpaths of a path record or of a glyph outline, with the size count they carry.
struct PathData {
    uint32_t sizeCount = 0;
    std::vector<Subpath> subpaths;
};

struct RectRecord {
    IdlRect head;
    std::optional<RectL> second;
};

struct PathRecord {
    IdlPathHead head;
    std::vector<Subpath> subpaths;
};

struct ScanlineRecord {
    IdlScanlineHead head;
    std::vector<IdlSpan32> spans;  // 16-bit spans widened
};

struct StretchBltRecord {
    IdlStretchBltHead head;
    std::vector<uint8_t> palette;
    uint64_t rowBytes = 0;
    std::vector<uint8_t> pixels;  // the rows, or the compressed data
    std::vector<uint8_t> toneTable;
};

struct SetColorRecord {
    IdlSetColorHead head;
    // Foreground, then background, pen and one more as the flags say; a gray colour uses its
    // first byte only.
    std::vector<std::array<uint8_t, 3>> colours;
};

struct DefineBrushRecord {
    IdlDefineBrushHead head;
    std::vector<uint8_t> pattern;
};

struct DefineFontRecord {
    IdlDefineFontHead head;
    std::u16string faceName;  // an 8-bit name one byte a unit
};

struct PutCharRecord {
    IdlPutCharHead head;
    std::vector<uint8_t> rest;  // the outline of an outline font
};

struct PutStringRecord {
    IdlPutStringHead head;
    std::vector<int16_t> advances;
    std::vector<uint16_t> codes;
};

struct GlyphOutline {
    uint32_t flags = 0;   // OutlineFlags
    uint32_t length = 0;  // bytes of the size count and subpaths
    bool hasBox = false;  // OutlineFlags::kBox: the box on the page
    int32_t left = 0, top = 0, width = 0, height = 0;
    PathData path;
};

struct PutCharBitmapRecord {  // also PutCharBitmapUnCache
    IdlPutCharBitmapHead head;
    std::optional<GlyphOutline> outline;
    std::vector<uint8_t> bitmap;
};

struct RegistCharBitmapRecord {
    IdlRegistCharBitmapHead head;
    std::vector<uint8_t> data;
};

struct PutStringExRecord {
    IdlPutStringExHead head;
    std::vector<IdlGlyphEntry> glyphs;
};

struct DefineFontExRecord {
    IdlDefineFontExHead head;
    std::u16string faceName;
};

using RecordBody =
    std::variant<RectRecord, PathRecord, ScanlineRecord, StretchBltRecord, SetColorRecord,
                 IdlSetRop, IdlSetBackgroundMode, IdlSetLineStyle, IdlLineStyleShift, IdlSetLineCap,
                 IdlSetLineJoin, IdlResetClip, DefineBrushRecord, DefineFontRecord, PutCharRecord,
                 PutStringRecord, PutCharBitmapRecord, RegistCharBitmapRecord, PutStringExRecord,
                 DefineFontExRecord, IdlPageStart, IdlPageEnd, IdlComment>;

struct DecodedRecord {
    RecordId id;
    size_t offset;  // in the page's drawing data
    size_t length;  // bytes of the record in the stream
    RecordBody body;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&body);
    }
};

}  // namespace DisplayList
