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
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"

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

void glyphPosition(const BYTE* record, const CACHEDBITMAPOBJ* e, int32_t position[2]) {
    const size_t at = e->kind == kCharBitmapKind ? kBoxOrigin : kPlacedPosition;
    position[0] = i32At(record + at);
    position[1] = i32At(record + at + 4);
}

// Counts the output in the record's last band and releases the bitmap when the page is done
// with it, or when the glyphs of its kind hold too much memory.
void releaseAfterOutput(DRIVERCTX* ctx, DEVSTATE* dev, const BANDINFO* info, CACHEDBITMAPOBJ* e,
                        bool registered) {
    if (registered) {
        return;
    }
    bool lastUse = false;
    if (info->countdown == -1 || info->band_count == 1) {
        lastUse = e->output_count + 1 >= e->ref_count;
        ++e->output_count;
    }
    if (lastUse || heldBytes(dev, e) > kHeldBytesLimit) {
        FreeCachedBitmap(ctx, dev, e);
    }
}

// Where the glyph at `position` goes in the band, and whether any of it lies there.
bool placeInBand(const DEVSTATE* dev, const CACHEDBITMAPOBJ* entry, const int32_t position[2],
                 CACHEDCOORD* coord) {
    *coord = {position[0], position[1], dev->band_top, dev->band_bottom, position[1]};
    const int64_t y = position[1];
    const bool reachesBand = dev->band_top <= y + entry->bitmap_height;
    // A glyph the rasteriser turned starts exactly on its first row; the others may touch the
    // band's end row.
    const bool rasteriserTurned =
        entry->kind != kCharBitmapKind && entry->rotation_mode == kRotatedByRasteriser;
    const bool beforeBandEnd = rasteriserTurned ? y < dev->band_bottom : y <= dev->band_bottom;
    return reachesBand && beforeBandEnd;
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

// Steps 4 to 7: the glyph in the band, when the clip and the band let any of it show.
DWORD outputInBand(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, CACHEDBITMAPOBJ* e,
                   bool registered) {
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip == CLIP_FAILED) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 1;
    }
    if (clip == CLIP_OUTSIDE) {
        return 0;
    }
    int32_t position[2];
    glyphPosition(info->record, e, position);
    CACHEDCOORD coord;
    if (!placeInBand(dev, e, position, &coord)) {
        return 0;
    }
    if (registered) {
        return putRegistered(ctx, dev, e, coord.x, coord.y);
    }
    coord.y = std::max(coord.y, coord.band_top);
    return OutputPutCharDirect(ctx, dev, e, &coord);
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
    *visible = placeInBand(dev, entry, position, coord) ? 1 : 0;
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
    if (!PrnPutGlyph(ctx, dev, coord->x, coord->y, entry->bitmap_width, static_cast<WORD>(rows),
                     first)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 1;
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
    // Registration does not change while the glyph goes out.
    const bool registered = registeredInPrinter(dev, entry);
    if (!registered && !entry->bitmap) {
        const DWORD code = AllocCachedBitmap(ctx, dev, entry);
        if (code != 0) {
            POSTLOG_ERRORCODE(code);
            return failOutput(ctx, dev, entry, code);
        }
    }
    const DWORD code = outputInBand(ctx, dev, info, entry, registered);
    if (code != 0) {
        POSTLOG_ERRORCODE(code);
        return failOutput(ctx, dev, entry, code);
    }
    releaseAfterOutput(ctx, dev, info, entry, registered);
    return 0;
}
