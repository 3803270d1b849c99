// Band output of StretchBlt records: the source rows that reach the band, halftoned here or
// sent for the printer to scale, in strips of whole source rows whose destination rows meet
// without gaps across strips and bands.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_imagev2.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/img_output.h"
#include "driver/gr/mono/qivs/post/postprocessor/mkdither.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// Draws scaled images band by band. In the first pass mkbandinfo_stretchblt saves the clip,
// prepares colours in the record itself and sets the band range. In the second, dl_out_stretchblt
// sends state and clip, fetches the row table, chooses halftoning and passes a copy of the head to
// writeBand. There the head is cut to the band, a strip height is chosen, and StripWriter sends
// each piece through do_image_write to the writer for its depth. The row table lives in the device
// state between calls; when it cannot be had, rows are mapped by proportion instead.
constexpr BYTE kRopSource = 0xCC;
constexpr BYTE kRopColourMask = 0xB8;
constexpr BYTE kHalftoneByRows = 0x04;  // byte 1: compare the source area by destination rows

struct Sizes {
    // Source width and height, then destination width and height. Signed 64-bit values keep
    // negative fields recognisable and let the product of two sizes fit.
    int64_t sw, sh, dw, dh;
};

Sizes sizesOf(const BYTE* head) {
    return {IMG_Field(head, IMG_SRC_W), IMG_Field(head, IMG_SRC_H), IMG_Field(head, IMG_DST_W),
            IMG_Field(head, IMG_DST_H)};
}

bool emptyStretchBlt(const BYTE* record) {
    const Sizes s = sizesOf(record);
    return s.sw <= 0 || s.sh <= 0 || s.dw <= 0 || s.dh <= 0;
}

uint64_t ceilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// The row table of the image being banded. It depends on the source and destination heights
// alone, so the table of the last image is kept for its next bands and made again only for
// another pair of heights.
class RowTable {
  public:
    // The record must be the whole one, not a head cut to a band: the table is indexed by rows of
    // the full image. This object only borrows the table, which stays valid until the device state
    // releases it or another pair of heights replaces it.
    RowTable(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record) {
        const Sizes s = sizesOf(record);
        if (!dev->stretch_rows || dev->stretch_rows_sh != s.sh || dev->stretch_rows_dh != s.dh) {
            image_release_row_table(dev);
            // On failure the pointer stays null, so the remembered heights do not matter: the next
            // band tries again, and this one works by proportion.
            if (CreateStretchedHeightRatio(ctx, dev, &dev->stretch_rows, &dev->stretch_rows_bytes,
                                           record)) {
                dev->stretch_rows_sh = s.sh;
                dev->stretch_rows_dh = s.dh;
            }
        }
        table_ = dev->stretch_rows;
        bytes_ = dev->stretch_rows_bytes;
    }
    const uint32_t* get() const { return table_; }
    uint32_t bytes() const { return bytes_; }

  private:
    const uint32_t* table_ = nullptr;
    uint32_t bytes_ = 0;
};

// A row table of n entries: the first index from `from` whose entry is v, or n. The entries
// never fall from one index to the next, so the first entry not below v is found by halving
// (the bands ask from the table's start, a walk over thousands of rows each).
uint64_t firstIndexOf(const uint32_t* table, uint64_t n, uint64_t from, uint64_t v) {
    // For the table 0,0,1,1,2,2 the value 1 is found at index 2, and the value 3, which is not
    // there, gives 6. Callers must treat n as not found before using it as an index.
    if (from >= n)
        return n;
    const uint32_t* at = std::lower_bound(
        table + from, table + n, v, [](uint32_t entry, uint64_t value) { return entry < value; });
    return at != table + n && *at == v ? static_cast<uint64_t>(at - table) : n;
}

// What every strip of one band call goes to the writer with.
struct StripWriter {
    DRIVERCTX* ctx;
    DEVSTATE* dev;
    const BYTE* record;
    int halftone;
    const BYTE* tone;
    const BYTE* patterns;
    uint32_t patternRowBytes, patternRows;

    // The band limits come from the device state at the time of the call, so one StripWriter
    // serves the strips of the band being output.
    int write(BYTE* head, uint64_t first, uint64_t end) const {
        if (!do_image_write(ctx, dev, dev->band_top, dev->band_bottom, halftone, record, head,
                            static_cast<uint32_t>(first), static_cast<uint32_t>(end), tone,
                            patterns, patternRowBytes, patternRows)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        return 1;
    }
    // A copy of base with the strip's source height and destination rows.
    int writeStrip(const BYTE* base, uint64_t a, uint64_t e, int64_t y, int64_t h) const {
        // Writers receive a private head, so whatever they do to it cannot reach the next strip.
        // Only the source height and the destination y and height differ from base; the rows [a,
        // e) are passed beside the head.
        BYTE head[IMG_STRETCHBLT_HEAD];
        std::memcpy(head, base, sizeof head);
        IMG_SetField(head, IMG_SRC_H, static_cast<int32_t>(e - a));
        IMG_SetField(head, IMG_DST_Y, static_cast<int32_t>(y));
        IMG_SetField(head, IMG_DST_H, static_cast<int32_t>(h));
        return write(head, a, e);
    }
};

// Strips of N source rows of the band's rows [first, end), destination rows from the table.
int tableStrips(const StripWriter& w, const uint32_t* table, const BYTE* head, uint64_t first,
                uint64_t end, uint64_t N) {
    // Two frames of reference meet here: the record's full heights decide how the table is
    // indexed, while head carries the position and height already cut to the band.
    const Sizes rec = sizesOf(w.record);
    const bool enlarged = rec.sh <= rec.dh;
    const uint64_t n = static_cast<uint64_t>(enlarged ? rec.dh : rec.sh);
    const int64_t Y = IMG_Field(head, IMG_DST_Y), H = IMG_Field(head, IMG_DST_H);
    const int64_t T = w.dev->band_top;
    auto destOf = [&](uint64_t from, uint64_t row) {
        // An enlarged image searches for the first destination row showing the source row; a
        // reduced one reads the destination row directly. With 4 rows enlarged to 8 the table is
        // 0,0,1,1,2,2,3,3, and source row 2 starts at destination row 4.
        return enlarged ? firstIndexOf(table, n, from, row) : table[row];
    };
    uint64_t a = first, e = a + N;
    // t and o are destination rows counted from the top of the whole image, while y is the
    // matching device row. Each strip covers [t, o).
    uint64_t t = enlarged ? firstIndexOf(table, n, 0, a) : table[a];
    const uint64_t t0 = t;
    uint64_t o;
    // The last strip ends at the height of the cut head instead of asking the table: end may equal
    // the number of source rows, which for a reduced image would read past the table.
    if (e >= end)
        e = end, o = t0 + static_cast<uint64_t>(H);
    else
        o = destOf(t, e);
    int64_t y = Y;
    const uint64_t count = ceilDiv(end - first, N);
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t next = e;
        // Strips may be finer than a destination row. With 12 rows reduced to 3 and N 2, source
        // rows 0 to 3 all map to row 0: the strip sends rows 0 and 1 for it, and the next strip
        // starts at source row 4. Without this the strip would have no destination height.
        if (!enlarged && o == t) {
            o = t + 1;  // every strip gets a destination row; the next starts below it
            next = std::min<uint64_t>(end, firstIndexOf(table, n, a, o));
        }
        // count is only an upper bound, since the step above can skip source rows; the loop ends
        // as soon as source or destination rows run out.
        if (o <= t || e <= a || y >= Y + H)
            break;
        const int64_t rows = static_cast<int64_t>(o - t);
        // A strip that ends above the band is passed over, but the positions below still advance
        // so that the following strip meets it.
        if (y + rows >= T && !w.writeStrip(head, a, e, y, rows))
            return 0;
        a = next;
        y += rows;
        t = o;
        e = a + N;
        if (e >= end)
            e = end, o = t0 + static_cast<uint64_t>(H);
        else
            o = destOf(t, e);
    }
    return 1;
}

// Strips of the whole record by proportion, for an image whose row table could not be had.
int proportionStrips(const StripWriter& w, uint64_t N) {
    const Sizes rec = sizesOf(w.record);
    const uint64_t Hs = static_cast<uint64_t>(rec.sh), Hd = static_cast<uint64_t>(rec.dh);
    const int64_t Yr = IMG_Field(w.record, IMG_DST_Y);
    const int64_t T = w.dev->band_top, B = w.dev->band_bottom;
    // N is first turned into a number of strips and then into equal ones: 100 rows with N 30 give
    // 4 strips of 25 rows, not three of 30 and a rest of 10.
    const uint64_t m = N == 1 ? Hs : ceilDiv(Hs, N);
    const uint64_t o = Hs / m;
    const uint64_t t = std::max<uint64_t>(
        1, static_cast<uint64_t>(std::floor(double(o) * double(Hd) / double(Hs))));
    const uint64_t count = ceilDiv(Hs, o);
    // Equal strips are used only when source and destination divide into the same number. With 100
    // rows enlarged to 200, 25 source rows map to 50, and both sides give 4 strips.
    if (count == ceilDiv(Hd, t)) {
        for (uint64_t k = 0; k < count && k * o < Hs && k * t < Hd; ++k) {
            const int64_t y = Yr + static_cast<int64_t>(k * t);
            if (y >= B)
                break;
            // The last strip takes what rounding left over on both sides, so the image ends
            // exactly at its source and destination heights.
            const bool last = k + 1 == count;
            const uint64_t e = last ? Hs : k * o + o;
            const int64_t h = static_cast<int64_t>(last ? Hd - k * t : t);
            if (y + h <= T)
                continue;
            if (!w.writeStrip(w.record, k * o, e, y, h))
                return 0;
        }
        return 1;
    }
    // Fewer rows per strip, each strip's destination rows from its source rows' proportions, so
    // that neighbouring strips meet.
    const bool reduced = rec.sw > rec.dw || rec.sh > rec.dh;
    // For 10 rows reduced to 4 with N 3, the equal strips would count 5 against 4. The ratio 0.4
    // times 3, rounded, then lowers N to 1.
    const uint64_t lowered =
        static_cast<uint64_t>(std::floor(double(Hd) / double(Hs) * double(N) + 0.5));
    if (reduced && lowered < N)
        N = std::max<uint64_t>(1, lowered);
    else if (!reduced && N > 1)
        N -= 1;
    for (uint64_t a = 0; a < Hs; a += N) {
        const uint64_t e = std::min(Hs, a + N);
        // The end of one strip and the start of the next come from the same formula, so they meet
        // without gap or overlap; the last one is pinned to the full height.
        const uint64_t d0 = a * Hd / Hs, d1 = e == Hs ? Hd : e * Hd / Hs;
        const int64_t y = Yr + static_cast<int64_t>(d0);
        if (y >= B)
            break;
        // A strip whose source rows yield no destination row is dropped, as is one that ends at or
        // above the band.
        if (d1 == d0 || Yr + static_cast<int64_t>(d1) <= T)
            continue;
        if (!w.writeStrip(w.record, a, e, y, static_cast<int64_t>(d1 - d0)))
            return 0;
    }
    return 1;
}

// ---- the band clip of the three kinds of image ----

struct Clip {
    uint64_t first, end;  // source rows
    int64_t y;            // new destination y
    int64_t top, bottom;  // destination rows kept, counted from the record's destination y
};

bool clipEnlarged(const uint32_t* table, const Sizes& s, int64_t y, int64_t T, int64_t B, Clip* c) {
    const uint64_t n = static_cast<uint64_t>(s.dh);
    if (T <= y) {
        c->first = 0, c->top = 0, c->y = y;
    } else {
        const uint64_t e = static_cast<uint64_t>(T - y);
        // The band begins below the last destination row. The test also keeps the table access
        // that follows inside its n entries.
        if (e >= n)
            return false;
        c->first = table[e];
        // The cut moves back to the first destination row of that source row, so y may lie above
        // the band. With the table 0,0,1,1,2,2,3,3, y 10 and T 13, source row 1 is found and
        // drawing starts at 12, not 13.
        c->top = static_cast<int64_t>(firstIndexOf(table, n, 0, c->first));
        c->y = y + c->top;
    }
    if (y + s.dh <= B) {
        c->end = static_cast<uint64_t>(s.sh), c->bottom = s.dh;
        return true;
    }
    if (B - y <= 0)
        return false;
    // The image reaches past the band here, so f is below n. With y 10 and B 15 the table above
    // gives source row 2, so end is 3, and its first destination row 6 becomes the bottom: the
    // last source row is kept whole.
    const uint64_t f = static_cast<uint64_t>(B - y);
    c->end = table[f] + 1ull;
    const uint64_t to =
        c->end < static_cast<uint64_t>(s.sh) ? firstIndexOf(table, n, f, c->end) : n;
    if (to >= n)
        c->end = static_cast<uint64_t>(s.sh), c->bottom = s.dh;
    else
        c->bottom = static_cast<int64_t>(to);
    return true;
}

bool clipReduced(const uint32_t* table, const Sizes& s, int64_t y, int64_t T, int64_t B, Clip* c) {
    const uint64_t n = static_cast<uint64_t>(s.sh);
    if (T <= y) {
        c->first = 0, c->top = 0, c->y = y;
    } else {
        c->top = T - y;
        if (c->top >= s.dh)
            return false;
        // A reduced image can be cut exactly at the band edge, because each destination row starts
        // at a source row of its own. With 8 rows reduced to 4, y 10 and the band 11 to 13, source
        // rows 2 to 5 give destination rows 1 and 2.
        c->first = firstIndexOf(table, n, 0, static_cast<uint64_t>(c->top));
        c->y = T;
    }
    if (y + s.dh <= B) {
        c->bottom = s.dh, c->end = n;
        return true;
    }
    if (B - y <= 0)
        return false;
    c->bottom = B - y;
    c->end = firstIndexOf(table, n, c->first, static_cast<uint64_t>(c->bottom));
    return true;
}

// Proportions in unsigned arithmetic (64 bits, so that no product of two sizes wraps).
bool clipByProportion(const Sizes& s, int64_t y, int64_t T, int64_t B, Clip* c) {
    const uint64_t Hs = static_cast<uint64_t>(s.sh), Hd = static_cast<uint64_t>(s.dh);
    if (B <= y)
        return false;
    if (y < T) {
        // For 100 rows enlarged to 200 with y 0 and the band 50 to 70, first is 25, y is 50, end
        // is 36, and the 11 source rows give 22 destination rows. The caller has excluded zero
        // heights, so the divisions are defined.
        c->first = static_cast<uint64_t>(T - y) * Hs / Hd;
        c->y = y + static_cast<int64_t>(c->first * Hd / Hs);
        // In this variant top and bottom are device rows; image_clip_to_band uses only their
        // difference.
        c->top = T;
    } else {
        c->first = 0, c->y = y, c->top = y;
    }
    c->end = y + s.dh > B ? std::min(static_cast<uint64_t>(B - y) * Hs / Hd + 1, Hs) : Hs;
    if (c->first >= c->end)
        return false;
    const uint64_t rows = c->end - c->first;
    if (Hs == Hd) {
        c->bottom = c->top + static_cast<int64_t>(rows);
    } else {
        const uint64_t big = std::max(Hs, Hd), small = std::min(Hs, Hd);
        // When neither height is a multiple of the other, one row is added for the part the
        // division dropped.
        c->bottom = c->top + static_cast<int64_t>(rows * Hd / Hs) + (big % small ? 1 : 0);
    }
    return c->bottom != c->top;
}

// Device depth for the estimates: the other value when one of the two is 1.
uint32_t estimateDepth(const DEVSTATE* dev) {
    // The result is a factor, so a depth of 0 is replaced by 1. Depths 1 and 4 give 4 in either
    // order, while 2 and 2 give 1.
    if (dev->bits_per_dot == 1)
        return dev->bits_per_dot_v ? dev->bits_per_dot_v : 1;
    if (dev->bits_per_dot_v == 1)
        return dev->bits_per_dot ? dev->bits_per_dot : 1;
    return 1;
}

bool halftoneAreaAllows(const DEVSTATE* dev, const BYTE* record, const Sizes& s) {
    if (!dev->mono)
        return true;
    const int64_t area = s.sw * s.sh;
    switch (IMG_Depth(record)) {
        case 0:
        case 1:
            // image_select_halftone has already refused reduced images, so an area at least as
            // large as the destination means exactly the same size.
            return area >= s.dw * s.dh;
        case 2:
        case 4:
            // The source needs more than about an eighth of the destination's pixels: for 800 by
            // 600 that is more than 60000, so 300 by 200 is refused. The flag decides which side
            // is divided, which matters because the division drops the remainder.
            return area > ((record[1] & kHalftoneByRows) ? (s.dh / 8) * s.dw : (s.dw / 8) * s.dh);
        default:
            return true;
    }
}

bool ropAllowsHalftone(const DEVSTATE* dev) {
    if (dev->pending.rop == kRopSource)
        return true;
    const BYTE* c = dev->pending.color;
    // With the colour-mask operation the driver halftones only if bit 0 of byte 2 in the pending
    // colour is set and bytes 4 to 6 are zero.
    return dev->pending.rop == kRopColourMask && (c[2] & 0x01) && c[4] == 0 && c[5] == 0 &&
           c[6] == 0;
}

int ditherIndex(DEVSTATE* dev) {
    // The remembered index holds only while resolution, depth and image dither mode are those it
    // was found for; a change in one of them starts a new search.
    if (dev->dither_index >= 0 && dev->dither_resolution == dev->resolution &&
        dev->dither_depth == static_cast<WORD>(dev->bits_per_dot) &&
        dev->dither_type == dev->dither_mode[CMM_IMAGE])
        return dev->dither_index;
    return image_find_dither(dev);
}

// A 1-bit image on a mono page is halftoned here only at its own size, in black and white.
bool monoBitsKeepHalftone(const BYTE* record, const Sizes& s) {
    if (s.sw != s.dw || s.sh != s.dh)
        return false;
    if (!IMG_HasPalette(record))
        return true;
    // The two palette bytes read below must lie inside the record.
    if (static_cast<uint32_t>(IMG_Field(record, 4)) < IMG_STRETCHBLT_HEAD + 2)
        return false;
    const BYTE* p = record + IMG_STRETCHBLT_HEAD;
    return (p[0] == 0x00 && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0x00);
}

int writeBand(const StripWriter& w, const RowTable& table, BYTE* head) {
    uint32_t first = 0, end = 0;
    // Nothing of the image in this band counts as success. On success head now describes only the
    // kept rows, and the strip height below is worked out from them.
    if (!image_clip_to_band(w.dev, table.get(), table.bytes(), head, &first, &end, w.dev->band_top,
                            w.dev->band_bottom))
        return 1;
    const uint32_t N = image_strip_rows(w.dev, head, w.halftone);
    if (N == 0)
        return w.write(head, first, end);
    // With a table the strips start from the cut head and its rows; without one, proportionStrips
    // goes back to the whole record and selects the strips that touch the band itself.
    if (table.get())
        return tableStrips(w, table.get(), head, first, end, N);
    return proportionStrips(w, N);
}

}  // namespace

DWORD mkbandinfo_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!ctx || !dev || !info || !info->record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    BYTE* record = info->record;
    if (static_cast<uint32_t>(IMG_Field(record, 4)) < IMG_STRETCHBLT_HEAD) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    if (!image_keep_clip(dev))
        return 0;
    // an image of no size is never drawn: its colours need no work
    if (!emptyStretchBlt(record)) {
        auto* image = reinterpret_cast<IDLStretchBltOBJ*>(record);
        // With the colour-mask operation and a current colour record, the colour is prepared
        // there; otherwise the image's own palette and pixels are converted in the record. This
        // belongs in the first pass, because the second may read the same record for several
        // bands.
        if (dev->current_color && dev->pending.rop == kRopColourMask) {
            image_setcolor(
                ctx, dev, image, dev->current_color,
                dev->current_color_info ? &dev->current_color_info->color_flags : nullptr);
        } else if (image_color(ctx, dev, image) != 1) {
            return 0;
        }
    }
    return image_band_range(ctx, dev, info, IMG_STRETCHBLT_HEAD);
}

int dl_out_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!ctx || !dev || !info || !info->record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    const BYTE* record = info->record;
    if (static_cast<uint32_t>(IMG_Field(record, 4)) < IMG_STRETCHBLT_HEAD) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    // Later steps divide by these sizes, and returning here also avoids sending state for an image
    // that draws nothing.
    if (emptyStretchBlt(record))
        return 1;
    const int begun = image_begin_output(ctx, dev, info);
    if (begun != 1)
        return begun == 0 ? 1 : 0;
    BYTE head[IMG_STRETCHBLT_HEAD];
    std::memcpy(head, record, sizeof head);
    // Built from the record before the head is cut, since a cut head would have other heights and
    // cause a new table for nearly each band.
    const RowTable table(ctx, dev, record);
    StripWriter w{ctx, dev, record, 0, nullptr, nullptr, 0, 0};
    // On a result of 0 the tone and pattern pointers stay null, and the image is sent for the
    // printer to scale.
    w.halftone = image_select_halftone(ctx, dev, record, &w.tone, &w.patterns, &w.patternRowBytes,
                                       &w.patternRows);
    return writeBand(w, table, head);
}

namespace {

// Writes count entries of v where room entries are left. A run of up to four is written as four
// entries at once when there is room: those past the run are written again by the runs after it.
void fillRun(uint32_t* at, uint64_t count, uint64_t room, uint32_t v) {
    // The room test keeps the four writes inside the table; near its end the exact fill is used
    // instead. A count of 0 is possible, and its entries are then overwritten by the following
    // runs.
    if (count <= 4 && room >= 4) {
        at[0] = at[1] = at[2] = at[3] = v;
        return;
    }
    std::fill(at, at + count, v);
}

}  // namespace

int CreateStretchedHeightRatio(DRIVERCTX*, DEVSTATE* dev, uint32_t** table, uint32_t* bytes,
                               const BYTE* record) {
    // The outputs are cleared before the remaining checks, so a caller finds null and 0 after a
    // failure past this point.
    if (!table || !bytes)
        return 0;
    *table = nullptr;
    *bytes = 0;
    if (!dev || !record || emptyStretchBlt(record))
        return 0;
    const Sizes s = sizesOf(record);
    const uint64_t big = static_cast<uint64_t>(std::max(s.sh, s.dh));
    const uint64_t small = static_cast<uint64_t>(std::min(s.sh, s.dh));
    auto* t = reinterpret_cast<uint32_t*>(img_alloc_unzeroed(dev, 4 * big));  // written whole
    if (!t)
        return 0;
    // entry k = ceil((k + 1) x small / big) - 1, by an error accumulator. The entries rise by at
    // most one, so the table is runs of one value, each run q = big / small entries long or one
    // shorter, as the accumulator says.
    const auto Big = static_cast<int64_t>(big), Small = static_cast<int64_t>(small);
    const int64_t q = Big / Small;
    int64_t acc = Big;
    uint32_t n = 0;
    // For 8 rows against 3, q is 2 and acc starts at 8. The loop writes 0,0, then 1 and 1,1 with
    // acc 7, then 2 and 2,2 with acc 6, giving 0,0,1,1,1,2,2,2. Each value after the first is
    // begun by the single write at the end of the loop and extended by the next run.
    for (uint64_t k = 0; k < big;) {
        const int64_t run = acc >= q * Small ? q : q - 1;
        const uint64_t same = std::min<uint64_t>(static_cast<uint64_t>(run), big - k);
        fillRun(t + k, same, big - k, n);
        // A run that reaches the end must stop here, or the single write below would land behind
        // the table.
        k += same;
        if (k == big)
            break;
        acc += Big - (run + 1) * Small;
        t[k++] = ++n;
    }
    *table = t;
    *bytes = static_cast<uint32_t>(4 * big);
    return 1;
}

void image_release_row_table(DEVSTATE* dev) {
    // Clearing the pointer is what makes RowTable build a new table; the remembered heights are
    // left alone, as they count only beside a table.
    img_free(dev, reinterpret_cast<BYTE*>(dev->stretch_rows));
    dev->stretch_rows = nullptr;
    dev->stretch_rows_bytes = 0;
}

int image_clip_to_band(const DEVSTATE*, const uint32_t* table, uint32_t bytes, BYTE* head,
                       uint32_t* first, uint32_t* end, int32_t bandTop, int32_t bandBottom) {
    // The head must still have the record's full heights, because the table is indexed by them.
    // Cutting a head that has been cut before would pick wrong rows.
    const Sizes s = sizesOf(head);
    if (s.sw <= 0 || s.sh <= 0 || s.dw <= 0 || s.dh <= 0)
        return 0;
    const int64_t y = IMG_Field(head, IMG_DST_Y);
    const bool enlarged = s.sh <= s.dh;
    const uint64_t entries = static_cast<uint64_t>(enlarged ? s.dh : s.sh);
    Clip c{};
    bool kept;
    // A table too short for this image is ignored in favour of proportions, which keeps the clip
    // functions from reading past it.
    if (table && bytes / 4 >= entries)
        kept = enlarged ? clipEnlarged(table, s, y, bandTop, bandBottom, &c)
                        : clipReduced(table, s, y, bandTop, bandBottom, &c);
    else
        kept = clipByProportion(s, y, bandTop, bandBottom, &c);
    // The outputs and the head are written only after this test, so a refused image leaves them
    // unchanged.
    if (!kept || c.end <= c.first || c.bottom <= c.top)
        return 0;
    *first = static_cast<uint32_t>(c.first);
    *end = static_cast<uint32_t>(c.end);
    IMG_SetField(head, IMG_DST_Y, static_cast<int32_t>(c.y));
    IMG_SetField(head, IMG_SRC_H, static_cast<int32_t>(c.end - c.first));
    IMG_SetField(head, IMG_DST_H, static_cast<int32_t>(c.bottom - c.top));
    return 1;
}

uint32_t image_strip_rows(const DEVSTATE* dev, const BYTE* head, int halftone) {
    const uint32_t L = dev->image_memory;
    const uint32_t D = estimateDepth(dev);
    const uint32_t sw = static_cast<uint32_t>(IMG_Field(head, IMG_SRC_W));
    const uint32_t sh = static_cast<uint32_t>(IMG_Field(head, IMG_SRC_H));
    const uint32_t dx = static_cast<uint32_t>(IMG_Field(head, IMG_DST_X));
    const uint32_t dw = static_cast<uint32_t>(IMG_Field(head, IMG_DST_W));
    const uint32_t dh = static_cast<uint32_t>(IMG_Field(head, IMG_DST_H));
    // the printer's own estimate, in unsigned 32-bit arithmetic: it only decides the cut
    uint32_t Z = halftone ? (((D * (dx + dw) + 31) >> 5) - D * dx) * (dh + 62) * 4 : sw * sh;
    if (!dev->mono)
        Z *= 4;
    const uint32_t reserve = halftone ? 1024 : 256;
    if (Z + reserve <= L)
        return 0;
    const uint32_t A = L > reserve ? L - reserve : 0;
    const bool reduced = sw > dw || sh > dh;
    // On a mono device the row is measured by the source width for a reduced image and by the
    // destination width otherwise; a colour device uses the source width.
    const uint32_t w = dev->mono ? (reduced ? sw : dw) : sw;
    if (w == 0)
        return 0;
    const double perRow = dev->mono ? double(A / w) : double((A / w) / 4);
    // With 1000256 bytes, a reserve of 256 and a width of 2000, perRow is 500 and rows is 499. A
    // perRow of 0 gives -1, caught below, and 1 gives 0, so the image then goes out uncut.
    double rows = std::floor(perRow - 0.5);
    if (rows < 0)
        return 0;
    if (!halftone)
        return static_cast<uint32_t>(rows);
    // When exactly one of the two depths is 1, a device row takes the other depth's multiple of
    // the space, so fewer rows fit.
    if ((dev->bits_per_dot == 1) != (dev->bits_per_dot_v == 1)) {
        const DWORD other = dev->bits_per_dot == 1 ? dev->bits_per_dot_v : dev->bits_per_dot;
        if (other)
            rows = std::floor(rows / other);
    }
    const bool enlarged = sw < dw || sh < dh;
    if (enlarged && dh != 0)
        rows = std::floor(rows * sh / dh);
    // A strip as tall as the image would be no split at all, so it is reported as 0.
    return rows < sh ? static_cast<uint32_t>(rows) : 0;
}

int image_select_halftone(DRIVERCTX*, DEVSTATE* dev, const BYTE* record, const BYTE** tone,
                          const BYTE** patterns, uint32_t* patternRowBytes, uint32_t* patternRows) {
    *tone = *patterns = nullptr;
    *patternRowBytes = *patternRows = 0;
    const Sizes s = sizesOf(record);
    if (s.sw > s.dw || s.sh > s.dh || !halftoneAreaAllows(dev, record, s))
        return 0;
    // An image with the density flag needs neither dither table nor raster operation test, so it
    // can be accepted with null pointers.
    if (!(record[3] & IMG_FLAG_DENSITY)) {
        if (!ropAllowsHalftone(dev) || dev->halftone_disable || !dev->dither_tables ||
            dev->dither_count <= 0)
            return 0;
        // The index may come from an earlier image, so it is checked against the current table
        // count before use.
        const int index = ditherIndex(dev);
        if (index < 0 || index >= dev->dither_count)
            return 0;
        const DITHERTABLE& t = dev->dither_tables[index];
        if (!t.params || !t.patterns)
            return 0;
        *tone = t.params;
        *patterns = t.patterns;
        *patternRowBytes = t.row_bytes;
        *patternRows = t.height;
    }
    // This last test can still refuse an image whose tables were already chosen; they are cleared
    // again so that a result of 0 comes with null pointers.
    if (dev->mono && IMG_Depth(record) == 0 && !monoBitsKeepHalftone(record, s)) {
        *tone = *patterns = nullptr;
        *patternRowBytes = *patternRows = 0;
        return 0;
    }
    return 1;
}

int image_find_dither(DEVSTATE* dev) {
    // The selector is the product cut to 16 bits: resolution 600 at 2 bits per dot looks for 1200.
    // The first table that matches in all four fields wins.
    const WORD selector1 = static_cast<WORD>(dev->resolution * dev->bits_per_dot);
    for (int i = 0; dev->dither_tables && i < dev->dither_count; ++i) {
        const DITHERTABLE& t = dev->dither_tables[i];
        if (t.kind == 1 && t.selector1 == selector1 && t.selector2 == dev->resolution &&
            t.dither_type == dev->dither_mode[CMM_IMAGE]) {
            // The keys are stored together with the index so that ditherIndex can reuse it. A
            // search without a match leaves the old ones in place and is repeated for the next
            // image.
            dev->dither_resolution = dev->resolution;
            dev->dither_depth = static_cast<WORD>(dev->bits_per_dot);
            dev->dither_type = dev->dither_mode[CMM_IMAGE];
            dev->dither_index = static_cast<int16_t>(i);
            return i;
        }
    }
    return -1;
}

int do_image_write(DRIVERCTX* ctx, DEVSTATE* dev, int32_t bandTop, int32_t bandBottom, int halftone,
                   const BYTE* record, BYTE* head, uint32_t first, uint32_t end, const BYTE* tone,
                   const BYTE* patterns, uint32_t patternRowBytes, uint32_t patternRows) {
    // The depth is read from the record, not from the working head. The halftone choice reaches
    // only the writers of codes 0 and 2; the band limits, tone and patterns are used by the
    // halftoned code 2 writer alone.
    switch (IMG_Depth(record)) {
        case 0:
            return do_bpp1(ctx, dev, record, head, first, end, halftone);
        case 1:
            return do_bpp4(ctx, dev, record, head, first, end);
        case 2:
            if (halftone)
                return bpp8_to_bitblt(ctx, dev, bandTop, bandBottom, record, head, first, end, tone,
                                      patterns, patternRowBytes, patternRows);
            return bpp8_to_stretchblt(ctx, dev, record, head, first, end);
        case 4:
            return do_bpp24(ctx, dev, record, head, first, end);
        default:
            // An unknown depth is logged and reported as a failure, which ends the remaining
            // strips of the band.
            POSTLOG_Exception(__func__, __FILE__, __LINE__, "do_image_write");
            return 0;
    }
}
