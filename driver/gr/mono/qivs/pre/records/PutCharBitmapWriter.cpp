/*
 * Turns a glyph into at most one PutCharBitmap record. writeRecord gathers the bits, box, cell and
 * outline into a Glyph, settles by the mode and the page's registrations which parts go out, and
 * only then lets putRecord reserve room. putRecord asks for the most the parts can need, fills
 * them in place and hands the unused end back. The key is registered after the record is in the
 * buffer, so a failed allocation registers nothing.
 */
#include "driver/gr/mono/qivs/pre/records/PutCharBitmapWriter.h"

#include <cstring>
#include <new>

#include "driver/gr/mono/qivs/pre/records/EscapementTable.h"
#include "driver/gr/mono/qivs/pre/records/GlyphCoder.h"
#include "driver/gr/mono/qivs/pre/records/PathRecorder.h"
#include "driver/gr/mono/qivs/pre/records/RecordWriting.h"

using namespace DisplayList;

namespace {

// The parts that carry glyph data; a record with neither of them registers nothing.
constexpr uint8_t kData = CharFlags::kBitmap | CharFlags::kOutline;
constexpr uint64_t kMaxBitmapBytes = 0x10000000;  // no glyph of a page comes near it

size_t roundUp4(size_t n) {
    return (n + 3) / 4 * 4;
}

}  // namespace

// Filled by writeRecord before any room is reserved, because the record's size depends on it. bits
// stays null for a glyph without a bitmap.
struct PutCharBitmapWriter::Glyph {
    uint8_t flags = 0;
    GLYPHBITS* bits = nullptr;
    RectL rect{};
    POINTL cell{};
    size_t rowBytes = 0;  // all rows
    GlyphOutlineData outline;
};

// The parts the font may supply; writeRecord takes flags off again for those this glyph turns out
// not to have.
uint8_t PutCharBitmapWriter::baseFlags() const {
    uint8_t flags = CharFlags::kBitmap;
    flags |= descriptor_.codeKind == CodeKind::kGlyphIndexes ? CharFlags::kGlyphIndex
                                                             : CharFlags::kCharCode;
    if (descriptor_.capturesOutlines())
        flags |= CharFlags::kOutline;
    return flags;
}

// The cell's top reference point: the glyph origin moved by the ascent against the text
// direction.
void PutCharBitmapWriter::placeCell(const RunGlyph& glyph, Glyph& g) const {
    const int64_t a = ascent_;
    // The table's values carry 14 fraction bits: a cosine of 16384 with an ascent of 100 takes 100
    // from y. The ascent is widened to 64 bits so that the product cannot overflow before the
    // shift.
    const int64_t up = EscapementTable::sine(descriptor_.escapement) * a;
    const int64_t back = EscapementTable::cosine(descriptor_.escapement) * a;
    g.cell = {static_cast<LONG>(glyph.position.x - (up >> 14)),
              static_cast<LONG>(glyph.position.y - (back >> 14))};
}

// The glyph's outline; when memory for it runs out the registrations make room once.
bool PutCharBitmapWriter::takeOutline(const RunGlyph& glyph, Glyph& g) {
    GLYPHDATA* data = nullptr;
    HGLYPH handle = glyph.handle;
    if (FONTOBJ_cGetGlyphs(font_, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&data)) != 1 ||
        !data || !data->gdf.ppo)
        return false;
    // Only a bad_alloc leads to the second attempt; an answer from recordOutline, false included,
    // returns at once. After a second bad_alloc the result is false and writeRecord goes on
    // without the outline.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            return PathRecorder::recordOutline(data->gdf.ppo, g.outline);
        } catch (const std::bad_alloc&) {
            state_.registrations().clear();
        }
    }
    return false;
}

// The outline part: its head with the box on the page, then the outline itself.
void PutCharBitmapWriter::putOutline(uint8_t* at, const RunGlyph& glyph, const Glyph& g) {
    // The bounds are 28.4 fixed point. Each edge is cut to whole pixels before the subtraction, so
    // left plus width meets the cut right edge: 37 and 100 become 2 and 6, a width of 4.
    const RECTFX& b = g.outline.bounds;
    const IdlOutlineHead head{
        OutlineFlags::kLength | OutlineFlags::kBox, static_cast<uint32_t>(g.outline.bytes.size()),
        glyph.position.x + (b.xLeft >> 4),          glyph.position.y + (b.yTop >> 4),
        (b.xRight >> 4) - (b.xLeft >> 4),           (b.yBottom >> 4) - (b.yTop >> 4)};
    store(head, at);
    std::memcpy(at + sizeof(IdlOutlineHead), g.outline.bytes.data(), g.outline.bytes.size());
}

// The bitmap part into room of GlyphCoder::capacity bytes, coded when that pays; the exact
// length of the data, with its coding.
size_t PutCharBitmapWriter::putBitmap(uint8_t* at, const Glyph& g, uint8_t& coding) {
    const size_t coded = state_.codings().code(g.bits->aj, g.rowBytes, at);
    if (coded) {
        coding = kBitmapRunLength;
        return coded;
    }
    // Clears the room once more, so that nothing the coding attempt may have left shows in the
    // padding behind the raw rows.
    std::memset(at, 0, GlyphCoder::capacity(g.rowBytes));
    std::memcpy(at, g.bits->aj, g.rowBytes);
    coding = kBitmapRaw;
    return g.rowBytes;
}

bool PutCharBitmapWriter::putRecord(uint8_t mode, const RunGlyph& glyph, const Glyph& g) {
    const bool outline = g.flags & CharFlags::kOutline;
    const bool bitmap = g.flags & CharFlags::kBitmap;
    const size_t bitmapAt = sizeof(IdlPutCharBitmapHead) +
                            (outline ? sizeof(IdlOutlineHead) + g.outline.bytes.size() : 0);
    // The bitmap is coded straight into the record and its length is known only afterwards, so the
    // coder's full capacity is reserved here.
    const size_t room = bitmapAt + (bitmap ? GlyphCoder::capacity(g.rowBytes) : 0);
    uint8_t* at = buffer_.allocateRecord(room);
    if (!at)
        return false;
    std::memset(at, 0, room);
    if (outline)
        putOutline(at + sizeof(IdlPutCharBitmapHead), glyph, g);
    uint8_t coding = kBitmapRaw;
    const size_t dataLength = bitmap ? putBitmap(at + bitmapAt, g, coding) : 0;
    const size_t length = roundUp4(bitmapAt + dataLength);
    IdlPutCharBitmapHead head{};
    head.id = idOf(RecordId::PutCharBitmap);
    head.subId = mode;
    head.flags = g.flags;
    head.length = static_cast<uint32_t>(length);
    head.rect = g.rect;
    head.cellX = g.cell.x;
    head.cellY = g.cell.y;
    head.bitmapOffset = bitmap ? static_cast<uint32_t>(bitmapAt) : 0;
    head.originX = g.rect.left;
    head.originY = g.rect.top;
    head.width = g.rect.right - g.rect.left;
    head.height = g.rect.bottom - g.rect.top;
    head.dataLength = static_cast<int32_t>(dataLength);
    head.code = glyph.code;
    head.coding = coding;
    // The head goes in last because its length, data length and coding come from putBitmap.
    // giveBack must follow before another record is allocated, as it shortens only the buffer's
    // last one.
    store(head, at);
    buffer_.giveBack(at, length);
    return true;
}

bool PutCharBitmapWriter::writeRecord(uint8_t mode, const RunGlyph& glyph, const GlyphKey& key,
                                      bool registered, bool& registrationLost) {
    Glyph g;
    g.flags = baseFlags();
    g.bits = glyphBitsOf(font_, glyph.handle);
    if (g.bits) {
        const SIZEL size = g.bits->sizlBitmap;
        const LONG left = glyph.position.x + g.bits->ptlOrigin.x;
        const LONG top = glyph.position.y + g.bits->ptlOrigin.y;
        g.rect = {left, top, left + size.cx, top + size.cy};
        // Rows are padded to whole bytes: 13 pixels by 20 rows take 2 * 20 = 40 bytes.
        g.rowBytes = static_cast<size_t>((size.cx + 7) / 8) * static_cast<size_t>(size.cy);
    }
    if (!g.bits || g.rowBytes > kMaxBitmapBytes)
        g.flags &= ~CharFlags::kBitmap;
    placeCell(glyph, g);
    // A glyph already registered is drawn by its key alone, so its outline is not even asked for.
    // In uncached mode registered is false and the data goes along.
    if (mode == CharSubId::kDraw && registered) {
        g.flags = static_cast<uint8_t>((g.flags & ~kData) | CharFlags::kRegistered);
    } else if ((g.flags & CharFlags::kOutline) && !takeOutline(glyph, g)) {
        g.flags &= ~CharFlags::kOutline;
    }
    // With no bitmap, outline or registration there is nothing to write; that counts as success,
    // so the rest of the run still goes out.
    if (!(g.flags & (kData | CharFlags::kRegistered)))
        return true;
    if (!putRecord(mode, glyph, g))
        return false;
    // A draw by registration has no data flags and is not added again. When the key cannot be
    // added, all registrations go and the caller learns of it through registrationLost; the record
    // itself stays.
    if (mode != CharSubId::kDrawUncached && (g.flags & kData) && !state_.registrations().add(key)) {
        state_.registrations().clear();
        registrationLost = true;
    }
    return true;
}
