/*
 * Writes the raster operation, background mode, pen, brush and colour records of a page, leaving
 * out what the cache shows to be in force already. The usual path is to compare with the cache,
 * put the record and only then update the cache, so a failed write is tried again by the next
 * call. A brush takes two steps: selectBrush turns the engine's brush into a SelectedBrush, and
 * writeBrush checks and defines it. Colours and 24-bit patterns go through colour matching when it
 * is on and the caller has not marked them as matched.
 */
#include "driver/gr/mono/qivs/pre/records/GraphicStateRecords.h"

#include <cstring>

#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

namespace {

constexpr ULONG kR2Nop = 11;
constexpr ULONG kWhite = 0xFFFFFF;

// Red, green, blue from a device colour whose low byte is blue.
uint8_t* putRgb(uint8_t* at, ULONG colour) {
    at[0] = static_cast<uint8_t>(colour >> 16);
    at[1] = static_cast<uint8_t>(colour >> 8);
    at[2] = static_cast<uint8_t>(colour);
    return at + 3;
}

uint8_t colourFlags(const ColourRequest& r) {
    uint8_t flags = ColorFlags::kRgb;
    if (r.backgroundMode == kBackgroundOpaque)
        flags |= ColorFlags::kBackground;
    if (r.hasPen)
        flags |= ColorFlags::kPen;
    if (r.kind == ColourKind::Text)
        flags |= ColorFlags::kText;
    if (r.colourMatched)
        flags |= ColorFlags::kColourMatched;
    return flags;
}

// The pen colour counts only when there is a pen. The background colour counts even in transparent
// mode, so a change of it alone writes a new record.
bool sameColour(const ColourRequest& a, const ColourRequest& b) {
    return a.kind == b.kind && a.backgroundMode == b.backgroundMode &&
           a.foreground == b.foreground && a.background == b.background && a.hasPen == b.hasPen &&
           (!a.hasPen || a.pen == b.pen) && a.colourMatched == b.colourMatched;
}

uint32_t brushDataLength(const SelectedBrush& b) {
    if (!b.realized)
        return 0;
    // A size of 8 has 64 pixels: 192 bytes at 24 bits a pixel, 8 bytes at 1 bit.
    const uint32_t pixels = uint32_t{b.realized->size} * b.realized->size;
    return b.realized->bitsPerPixel == 24 ? pixels * 3 : pixels / 8;
}

// A solid brush must come without a realization, a hatch or pattern with one of the fixed size in
// 1 or 24 bits. Other brushes are refused before anything is written.
bool writableBrush(const SelectedBrush& b) {
    if (b.kind == BrushKind::kSolid)
        return !b.realized;
    if (!b.realized || (b.kind != BrushKind::kHatch && b.kind != BrushKind::kPattern))
        return false;
    const RealizedBrush& r = *b.realized;
    return (r.bitsPerPixel == 1 || r.bitsPerPixel == 24) && r.size == RealizedBrush::kSize;
}

}  // namespace

uint8_t ropOfRop2(ULONG rop2) {
    static const uint8_t table[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
    // Both 0 and values above 16 answer 0xCC.
    return rop2 <= 16 ? table[rop2] : 0xCC;
}

uint8_t rop2OfRop3(uint8_t rop3) {
    // The operations of pattern and destination alone, in the order of their binary codes.
    static const uint8_t patternAndDestination[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55,
                                                      0x5A, 0x5F, 0xA0, 0xA5, 0xAA, 0xAF,
                                                      0xF0, 0xF5, 0xFA, 0xFF};
    // The place in the table plus 1 is the ROP2 code: 0xF0 at place 12 gives 13 (R2_COPYPEN), 0xAA
    // at place 10 gives 11 (R2_NOP). An operation that reads the source, such as 0xCC, is not in
    // the table and gives 0.
    for (uint8_t i = 0; i < 16; ++i)
        if (patternAndDestination[i] == rop3)
            return static_cast<uint8_t>(i + 1);
    return 0;
}

uint8_t backgroundModeOfMix(MIX mix) {
    // The second byte of a MIX is the background's operation: 0x0B0D is transparent, since 0x0B is
    // R2_NOP, and 0x0D0D is opaque.
    return ((mix >> 8) & 0xFF) == kR2Nop ? kBackgroundTransparent : kBackgroundOpaque;
}

bool GraphicStateRecords::writeRop(uint32_t rop) {
    // Compared as written: 0xCC after 0xF0 changes nothing in the stream.
    const auto asWritten = [](uint32_t r) { return static_cast<uint8_t>(r == 0xF0 ? 0xCC : r); };
    const uint8_t written = asWritten(rop);
    if (cache_.rop.written && asWritten(cache_.rop.value) == written)
        return true;
    if (!putRecord(buffer_, IdlSetRop{idOf(RecordId::SetRop), written, {0, 0}}))
        return false;
    // Set only once the record is in the buffer; set earlier, a failed write would make later
    // calls skip an operation the stream never got.
    cache_.rop = {true, rop};
    return true;
}

bool GraphicStateRecords::writeBackgroundMode(uint8_t mode) {
    if (cache_.background.written && cache_.background.mode == mode)
        return true;
    if (!putRecord(buffer_, IdlSetBackgroundMode{idOf(RecordId::SetBackgroundMode), mode, {0, 0}}))
        return false;
    cache_.background = {true, mode};
    return true;
}

// Caches the three values but leaves the written flag alone: that stands for the whole pen and
// belongs to writePen.
bool GraphicStateRecords::writeLineStyle(const PenDescription& pen) {
    if (!putRecord(buffer_, IdlSetLineStyle{idOf(RecordId::SetLineStyle), pen.styleUnit, pen.width,
                                            pen.pattern}))
        return false;
    cache_.pen.width = pen.width;
    cache_.pen.pattern = pen.pattern;
    cache_.pen.unit = pen.styleUnit;
    return true;
}

bool GraphicStateRecords::writeLineStyleShift(uint8_t phase) {
    if (!putRecord(buffer_, IdlLineStyleShift{idOf(RecordId::LineStyleShift), phase, {0, 0}}))
        return false;
    cache_.pen.phase = phase;
    return true;
}

bool GraphicStateRecords::writeLineCap(uint8_t cap) {
    if (!putRecord(buffer_, IdlSetLineCap{idOf(RecordId::SetLineCap), cap, {0, 0}}))
        return false;
    cache_.pen.cap = cap;
    return true;
}

bool GraphicStateRecords::writeLineJoin(uint8_t join, uint32_t miterLimit) {
    if (!putRecord(buffer_, IdlSetLineJoin{idOf(RecordId::SetLineJoin), join, {0, 0}, miterLimit}))
        return false;
    cache_.pen.join = join;
    cache_.pen.miterLimit = miterLimit;
    return true;
}

// Writes just the parts that differ: if only the cap changed, a single SetLineCap record goes out.
// Each part caches its values as it succeeds, so once a whole pen is written, a retry after a
// failure repeats only what is still missing.
bool GraphicStateRecords::writePen(const PenDescription& pen) {
    auto& c = cache_.pen;
    const bool all = !c.written;
    if ((all || c.width != pen.width || c.pattern != pen.pattern || c.unit != pen.styleUnit) &&
        !writeLineStyle(pen))
        return false;
    if ((all || c.phase != pen.stylePhase) && !writeLineStyleShift(pen.stylePhase))
        return false;
    if ((all || c.cap != pen.cap) && !writeLineCap(pen.cap))
        return false;
    if ((all || c.join != pen.join || c.miterLimit != pen.miterLimit) &&
        !writeLineJoin(pen.join, pen.miterLimit))
        return false;
    // Only a complete set counts: after a failure the page's first pen is written whole again.
    c.written = true;
    return true;
}

bool GraphicStateRecords::selectBrush(BRUSHOBJ* brush, const POINTL* origin,
                                      SelectedBrush& selected) {
    if (!brush)
        return false;
    const bool matched = (brush->flColorType & BR_HOST_ICM) != 0;
    // The value 0xFFFFFFFF marks a brush that is not a plain colour and needs a realization.
    if (brush->iSolidColor != 0xFFFFFFFF) {
        selected = {nullptr, BrushKind::kSolid, brush->iSolidColor, kWhite, matched, 0, 0};
        return true;
    }
    // The engine hands out the brush's realization here, having the driver realize it first if
    // need be; null means that failed.
    auto* realized = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!realized)
        return false;
    // Origins keep their low 8 bits: 260 becomes 4, and no origin counts as 0. They are set in the
    // realization itself, so the next selection of the same brush overwrites them.
    realized->originX = static_cast<uint8_t>(origin ? origin->x : 0);
    realized->originY = static_cast<uint8_t>(origin ? origin->y : 0);
    realized->colourMatched = matched ? 1 : 0;
    // The selection points at the realization without owning it, so it must not be used after the
    // engine has dropped the brush.
    selected = {realized,
                static_cast<uint8_t>(realized->kind),
                realized->foreground,
                realized->background,
                matched,
                static_cast<uint8_t>(origin ? origin->x : 0),
                static_cast<uint8_t>(origin ? origin->y : 0)};
    return true;
}

bool GraphicStateRecords::writeDefineBrush(const SelectedBrush& b) {
    const uint32_t dataLength = brushDataLength(b);
    const size_t length = kBrushLengthBeyondData + dataLength;
    uint8_t* at = buffer_.allocateRecord(length);
    if (!at)
        return false;
    // Clears the whole record, so bytes that neither the head nor the pattern fills are 0.
    std::memset(at, 0, length);
    uint8_t flags = b.realized ? BrushFlags::kPatterned : 0;
    const bool deep = b.realized && b.realized->bitsPerPixel == 24;
    if (deep)
        flags |= BrushFlags::k24Bit;
    if (b.colourMatched)
        flags |= BrushFlags::kColourMatched;
    uint8_t* data = at + sizeof(IdlDefineBrushHead);
    if (b.realized) {
        // Only 24-bit patterns hold colours to match; a 1-bit pattern is copied as it is.
        const bool match = deep && !b.colourMatched && matchingOn();
        // The matched pattern goes straight into the record. If matching fails, the unmatched one
        // is copied there instead and the flag stays off, so the brush is still written.
        if (match && matching_->translate(const_cast<uint8_t*>(b.realized->pattern), BM_RGBTRIPLETS,
                                          b.realized->size, b.realized->size, data))
            flags |= BrushFlags::kColourMatched;
        else
            std::memcpy(data, b.realized->pattern, dataLength);
    }
    // The head comes last because the flags are settled only after matching.
    store(IdlDefineBrushHead{idOf(RecordId::DefineBrush), flags,
                             static_cast<uint8_t>(b.realized ? b.realized->size : 0), 1,
                             static_cast<uint16_t>(dataLength)},
          at);
    return true;
}

bool GraphicStateRecords::writeBrush(const SelectedBrush& brush) {
    if (!writableBrush(brush))
        return false;
    auto& c = cache_.brush;
    // The record of a solid brush holds no colour, so a second solid brush adds nothing to the
    // stream, even in another colour. A hatch or pattern is defined anew each time, as the cache
    // does not keep its bits.
    const bool solidAfterSolid =
        c.written && c.kind == BrushKind::kSolid && brush.kind == BrushKind::kSolid;
    if (!solidAfterSolid && !writeDefineBrush(brush))
        return false;
    c = {true, brush.kind, brush.originX, brush.originY};
    return true;
}

bool GraphicStateRecords::writeColour(const ColourRequest& request) {
    if (cache_.colour.written && sameColour(cache_.colour.last, request))
        return true;
    uint8_t flags = colourFlags(request);
    // One to three colours: the foreground, then the background if opaque, then the pen if there
    // is one. The flags tell which of them follow, so the order below must stay.
    const DWORD count = 1 + ((flags & ColorFlags::kBackground) ? 1 : 0) + (request.hasPen ? 1 : 0);
    // Three bytes a colour after the head, rounded up to 4: one colour makes 8 bytes, two make 12,
    // three make 16.
    const size_t length = (3 * count + 7) / 4 * 4;
    uint8_t* at = buffer_.allocateRecord(length);
    if (!at)
        return false;
    std::memset(at, 0, length);
    uint8_t* colours = at + sizeof(IdlSetColorHead);
    uint8_t* next = putRgb(colours, request.foreground);
    if (flags & ColorFlags::kBackground)
        next = putRgb(next, request.background);
    if (request.hasPen)
        putRgb(next, request.pen);
    // Colour bytes are red, green, blue: BM_BGRTRIPLETS in the system's naming.
    if (!request.colourMatched && matchingOn() &&
        matching_->translate(colours, BM_BGRTRIPLETS, count, 1, nullptr))
        flags |= ColorFlags::kColourMatched;
    store(IdlSetColorHead{idOf(RecordId::SetColor), static_cast<uint8_t>(length), flags, 0}, at);
    // Keeps the request as asked, without the outcome of matching, because the next request is
    // compared in that form.
    cache_.colour = {true, request};
    return true;
}
