// The band output of cached glyphs: a glyph registered in the printer goes out by its code, any
// other as its rows inside the band with the put-character command. The glyph's bitmap is made
// on first need and released once the page has used it as often as it was counted.
#include <algorithm>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io_room.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

constexpr BYTE kSetRop = 0x60;
constexpr BYTE kFontControl = 0x41;
constexpr BYTE kSelectFont = 0x00;
constexpr BYTE kCharBitmapKind = 1;
constexpr BYTE kRotatedByRasteriser = 1;
// Held glyph bytes of one kind above which a glyph is released after every output.
constexpr DWORD kHeldBytesLimit = 10000000;
// Where a text record keeps its glyph's position: the box origin of a character-bitmap record,
// the placed glyph position of a PutChar record.
constexpr size_t kBoxOrigin = 8;
constexpr size_t kPlacedPosition = 24;

DWORD heldBytes(const DEVSTATE* dev, const CACHEDBITMAPOBJ* e) {
    return e->kind == kCharBitmapKind ? dev->charobj.fontex_ids.bytes_held
                                      : dev->charobj.font_ids.bytes_held;
}

// Registered with its bitmap: MMR-coded (not the placeholder that stands for a glyph the coder
// gave up on), or in plain rows in registration mode 2, which has no placeholder.
bool registeredInPrinter(const DEVSTATE* dev, const CACHEDBITMAPOBJ* e) {
    const bool plainRows = dev->charobj.info.regist_mode == CHARINFO_REGIST_UNCOMPRESSED;
    return e->marked && (e->coded_regist || plainRows);
}

struct GlyphAt {
    int32_t x, y;
};

inline GlyphAt glyphPosition(const BYTE* record, const CACHEDBITMAPOBJ* e) {
    const size_t at = e->kind == kCharBitmapKind ? kBoxOrigin : kPlacedPosition;
    return {i32At(record + at), i32At(record + at + 4)};
}

// Counts the output of a glyph not registered in the printer in the record's last band and
// releases its bitmap when the page is done with it, or when the glyphs of its kind hold too
// much memory.
void releaseAfterOutput(DRIVERCTX* ctx, DEVSTATE* dev, const BANDINFO* info, CACHEDBITMAPOBJ* e) {
    bool lastUse = false;
    if (info->countdown == -1 || info->band_count == 1) {
        lastUse = e->output_count + 1 >= e->ref_count;
        ++e->output_count;
    }
    if (lastUse || heldBytes(dev, e) > kHeldBytesLimit) {
        FreeCachedBitmap(ctx, dev, e);
    }
}

// Whether any of the glyph whose first row is y lies in the band.
inline bool visibleInBand(const DEVSTATE* dev, const CACHEDBITMAPOBJ* entry, int64_t y) {
    const bool reachesBand = dev->band_top <= y + entry->bitmap_height;
    // A glyph the rasteriser turned starts exactly on its first row; the others may touch the
    // band's end row.
    const bool rasteriserTurned =
        entry->kind != kCharBitmapKind && entry->rotation_mode == kRotatedByRasteriser;
    const bool beforeBandEnd = rasteriserTurned ? y < dev->band_bottom : y <= dev->band_bottom;
    return reachesBand && beforeBandEnd;
}

// Where the glyph at `position` goes in the band.
CACHEDCOORD placeInBand(const DEVSTATE* dev, const int32_t position[2]) {
    return {position[0], position[1], dev->band_top, dev->band_bottom, position[1]};
}

// The font and raster-operation selections below are asked before every glyph and nearly
// always find the printer holding them already: their compares are inline here, the writes not.
DWORD writeSelectFont(DRIVERCTX* ctx, DEVSTATE* dev, WORD fontId) {
    const BYTE select[4] = {kFontControl, kSelectFont, static_cast<BYTE>(fontId >> 8),
                            static_cast<BYTE>(fontId)};
    if (!dorwcwrite(ctx, select, sizeof select)) {
        POSTLOG_Exception("OutputSelectFont", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 1;
    }
    dev->selected_font = fontId;
    return 0;
}

inline DWORD selectFont(DRIVERCTX* ctx, DEVSTATE* dev, WORD fontId) {
    return static_cast<int32_t>(fontId) == dev->selected_font ? 0
                                                              : writeSelectFont(ctx, dev, fontId);
}

DWORD writeRop(DRIVERCTX* ctx, DEVSTATE* dev) {
    const BYTE cmd[2] = {kSetRop, dev->pending.rop};
    if (!dorwcwrite(ctx, cmd, sizeof cmd)) {
        POSTLOG_Exception("OutputSetRop", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 1;
    }
    dev->sent.rop = dev->pending.rop;
    return 0;
}

inline DWORD setRop(DRIVERCTX* ctx, DEVSTATE* dev) {
    return dev->pending.rop == dev->sent.rop ? 0 : writeRop(ctx, dev);
}

// The registered glyph by its code, in the font that registered it.
inline DWORD putRegistered(DRIVERCTX* ctx, DEVSTATE* dev, const CACHEDBITMAPOBJ* entry, int32_t x,
                           int32_t y) {
    if (entry->kind == kCharBitmapKind) {
        dev->last_char_fontex = dev->define_fontex;
    } else {
        dev->last_char_font = dev->define_font;
    }
    if (selectFont(ctx, dev, static_cast<WORD>(entry->key >> 16)) != 0) {
        return 1;
    }
    if (!PrnPutCachedChar(ctx, dev, x, y, static_cast<WORD>(entry->key))) {
        POSTLOG_Exception("OutputPutChar", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 1;
    }
    return 0;
}

DWORD failOutput(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* e, DWORD code) {
    FreeCachedBitmap(ctx, dev, e);
    return code;
}

// Steps 4 and 5: whether the clip and the band let any of the glyph show, and where it goes.
enum class Shows { kNo, kYes, kClipFailed };

inline Shows showsInBand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, const CACHEDBITMAPOBJ* e,
                         GlyphAt* at) {
    // Inline, and answered at once while the printer holds the pending clip: nothing a glyph
    // sends changes the pending or the sent clip.
    const int result = dl_out_clip(ctx, info, dev);
    if (result == CLIP_FAILED) {
        POSTLOG_Exception("outputInBand", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return Shows::kClipFailed;
    }
    if (result == CLIP_OUTSIDE) {
        return Shows::kNo;
    }
    *at = glyphPosition(info->record, e);
    return visibleInBand(dev, e, at->y) ? Shows::kYes : Shows::kNo;
}

// Steps 4 to 7 of a registered glyph: by its code, where it shows.
inline DWORD outputRegisteredInBand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info,
                                    const CACHEDBITMAPOBJ* e) {
    GlyphAt at{};
    const Shows shows = showsInBand(ctx, dev, info, e, &at);
    if (shows != Shows::kYes) {
        return shows == Shows::kNo ? 0 : 1;
    }
    return putRegistered(ctx, dev, e, at.x, at.y);
}

// Steps 4 to 7 of any other glyph: its rows inside the band, where it shows.
DWORD outputRowsInBand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* e) {
    GlyphAt at{};
    const Shows shows = showsInBand(ctx, dev, info, e, &at);
    if (shows != Shows::kYes) {
        return shows == Shows::kNo ? 0 : 1;
    }
    const int32_t position[2] = {at.x, at.y};
    CACHEDCOORD coord = placeInBand(dev, position);
    coord.y = std::max(coord.y, coord.band_top);
    return OutputPutCharDirect(ctx, dev, e, &coord);
}

DWORD failGlyph(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* e, DWORD code) {
    POSTLOG_ErrorCode("OutputCachedBitmap", __FILE__, __LINE__, code);
    return failOutput(ctx, dev, e, code);
}

// A glyph not registered in the printer: its bitmap, made on first need, in the band.
DWORD outputBitmapGlyph(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* e) {
    if (!e->bitmap) {
        const DWORD code = AllocCachedBitmap(ctx, dev, e);
        if (code != 0) {
            return failGlyph(ctx, dev, e, code);
        }
    }
    const DWORD code = outputRowsInBand(ctx, dev, info, e);
    if (code != 0) {
        return failGlyph(ctx, dev, e, code);
    }
    releaseAfterOutput(ctx, dev, info, e);
    return 0;
}

// Steps 3 to 7 of a glyph once the raster operation is sent. Registration does not change
// while the glyph goes out.
inline DWORD outputGlyph(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* e) {
    if (!registeredInPrinter(dev, e)) {
        return outputBitmapGlyph(ctx, dev, info, e);
    }
    const DWORD code = outputRegisteredInBand(ctx, dev, info, e);
    return code == 0 ? 0 : failGlyph(ctx, dev, e, code);
}

bool missingGlyph(const BANDINFO* info, const CACHEDBITMAPOBJ* entry) {
    if (!info->record || !entry) {
        POSTLOG_Exception("OutputCachedBitmap", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return true;
    }
    return false;
}

}  // namespace

DWORD OutputSelectFont(DRIVERCTX* ctx, DEVSTATE* dev, WORD fontId) {
    return selectFont(ctx, dev, fontId);
}

DWORD OutputSetRop(DRIVERCTX* ctx, DEVSTATE* dev) {
    return setRop(ctx, dev);
}

int GetCoordinateCachedBitmap(DRIVERCTX*, DEVSTATE* dev, CACHEDCOORD* coord,
                              const CACHEDBITMAPOBJ* entry, const int32_t position[2],
                              int* visible) {
    if (!dev || !coord || !entry || !position || !visible) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    *coord = placeInBand(dev, position);
    *visible = visibleInBand(dev, entry, position[1]) ? 1 : 0;
    return 1;
}

DWORD OutputPutChar(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry,
                    const CACHEDCOORD* coord) {
    return putRegistered(ctx, dev, entry, coord->x, coord->y);
}

DWORD OutputPutCharDirect(DRIVERCTX* ctx, DEVSTATE* dev, CACHEDBITMAPOBJ* entry,
                          const CACHEDCOORD* coord) {
    const int64_t height = entry->bitmap_height;
    int64_t skip = 0, rows = 0;
    if (coord->glyph_y < coord->band_top) {
        skip = int64_t{coord->band_top} - coord->glyph_y;
        rows = height - skip;
    } else {
        rows = std::min(height, int64_t{coord->band_bottom} - coord->glyph_y);
    }
    if (rows <= 0) {
        return 0;
    }
    if (!entry->bitmap) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 1;
    }
    const size_t rowBytes = (entry->bitmap_width + 7u) / 8u;
    const BYTE* first = entry->bitmap + static_cast<size_t>(skip) * rowBytes;
    DWORD failure = 0;
    if (!PrnPutGlyph(ctx, dev, coord->x, coord->y, entry->bitmap_width, static_cast<WORD>(rows),
                     first, &failure)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return failure;
    }
    return 0;
}

DWORD OutputCachedBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* entry) {
    if (!ctx || !dev || !info || !info->record || !entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 1;
    }
    if (setRop(ctx, dev) != 0) {
        return failOutput(ctx, dev, entry, 1);
    }
    return outputGlyph(ctx, dev, info, entry);
}

namespace {

// The registered glyphs from glyph k of a run on, while each goes out by its code with nothing
// else before it (the printer holds the clip and the glyph's font, the stream has room): their
// commands are built in the room with the character position held in locals. Answers the first
// glyph left to outputGlyph.
DWORD putRegisteredGlyphs(DRIVERCTX* ctx, DEVSTATE* dev, const BANDINFO* infos,
                          const DWORD* records, DWORD k, DWORD count) {
    const PRNFILE* stream = ctx->stream;
    if (!stream || stream->free < 0 || !clip_in_force(dev)) {
        return k;
    }
    const uint64_t fit = static_cast<uint64_t>(stream->free) / PRN_CACHED_CHAR_LONGEST;
    const DWORD end = k + static_cast<DWORD>(std::min<uint64_t>(count - k, fit));
    BYTE* const room = end > k ? dorwcroom(ctx, (end - k) * PRN_CACHED_CHAR_LONGEST) : nullptr;
    if (!room) {
        return k;
    }
    const bool plainRows = dev->charobj.info.regist_mode == CHARINFO_REGIST_UNCOMPRESSED;
    const int32_t font = dev->selected_font;
    const int64_t top = dev->band_top, bottom = dev->band_bottom;
    PRNCHARPEN pen{dev->last_char_x, dev->last_char_y, dev->coord_width == CDCCOORD_4BYTE,
                   dev->charobj.info.next_absolute != 0};
    BYTE* out = room;
    for (; k < end; ++k) {
        const BANDINFO& info = infos[records[k]];
        const auto* e = static_cast<const CACHEDBITMAPOBJ*>(info.spans);
        if (!info.record || !e || e->kind != kCharBitmapKind || !e->marked ||
            !(e->coded_regist || plainRows)) {
            break;
        }
        const GlyphAt at = glyphPosition(info.record, e);
        if (!(top <= int64_t{at.y} + e->bitmap_height && at.y <= bottom)) {
            continue;  // nothing of it in the band
        }
        if (static_cast<int32_t>(static_cast<WORD>(e->key >> 16)) != font) {
            break;  // its font is selected first
        }
        out += prn_cached_char(pen, out, at.x, at.y, static_cast<WORD>(e->key));
    }
    if (out != room) {
        dev->last_char_fontex = dev->define_fontex;
        dev->last_char_x = pen.x;
        dev->last_char_y = pen.y;
        dev->charobj.info.next_absolute = 0;
        dorwcadvance(ctx, static_cast<uint64_t>(out - room));
    }
    return k;
}

}  // namespace

DWORD OutputCachedBitmaps(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* infos, const DWORD* records,
                          DWORD count) {
    for (DWORD k = 0; k < count; ++k) {
        // Nothing a glyph sends changes the raster operation: sent for the run's first.
        if (k > 0 && (k = putRegisteredGlyphs(ctx, dev, infos, records, k, count)) == count) {
            break;
        }
        BANDINFO* info = &infos[records[k]];
        auto* entry = static_cast<CACHEDBITMAPOBJ*>(info->spans);
        if (missingGlyph(info, entry)) {
            return 1;
        }
        if (k == 0 && setRop(ctx, dev) != 0) {
            return failOutput(ctx, dev, entry, 1);
        }
        if (const DWORD code = outputGlyph(ctx, dev, info, entry)) {
            return code;
        }
    }
    return 0;
}
