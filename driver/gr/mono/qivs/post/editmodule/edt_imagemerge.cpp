// Image record merging: whether two neighbouring StretchBlt records may become one, and the
// joining of their pixel rows (one below the other, one above the other, side by side).
#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/post/editmodule/editmodule.h"
#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"

namespace {

// Scales are kept in 1/256 steps, so 256 means one device pixel for each source pixel.
constexpr DWORD kUnscaled = 256;
constexpr int64_t kMiB = 1048576;

// The destination and source geometry of an image head, taken wide.
struct Geometry {
    int64_t x, y, w, h;  // destination
    int64_t srcW, srcH;
};

// Positions are read signed and sizes unsigned; in 64 bits their sums and differences cannot
// overflow.
Geometry geometryOf(const BYTE* image) {
    return Geometry{opt_i32(image, BLT_DST_X),     opt_i32(image, BLT_DST_Y),
                    opt_u32(image, BLT_DST_WIDTH), opt_u32(image, BLT_DST_HEIGHT),
                    opt_u32(image, BLT_SRC_WIDTH), opt_u32(image, BLT_SRC_HEIGHT)};
}

bool isScaled(const Geometry& g) {
    return g.srcW != g.w || g.srcH != g.h;
}

// The larger value is put first because a plain DWORD subtraction would wrap.
int64_t distance(DWORD a, DWORD b) {
    return a > b ? static_cast<int64_t>(a) - b : static_cast<int64_t>(b) - a;
}

int refuse(OPTIMIZESTATE* st, int code) {
    st->checkCode = code;
    return 0;
}

// Direction of the later image R from the earlier L, or -1 when they do not touch as bands do.
int directionOf(const Geometry& l, const Geometry& r) {
    if (l.srcW == r.srcW && l.x == r.x) {
        const bool contained =
            (r.y <= l.y && l.y + l.h <= r.y + r.h) || (l.y <= r.y && r.y + r.h <= l.y + l.h);
        // A band lying wholly within the other adds no extent in this direction. Equal tops end
        // here as well, since one band then contains the other.
        if (contained)
            return -1;
        if (l.y < r.y && r.y <= l.y + l.h)
            return 0;
        if (r.y < l.y && l.y <= r.y + r.h)
            return 1;
    }
    if (l.srcH != r.srcH || l.y != r.y)
        return -1;
    const bool contained =
        (r.x <= l.x && l.x + l.w <= r.x + r.w) || (l.x <= r.x && r.x + r.w <= l.x + l.w);
    if (contained)
        return -1;
    if (l.x < r.x && r.x <= l.x + l.w)
        return 2;
    if (r.x < l.x && l.x <= r.x + r.w)
        return 3;
    return -1;
}

// Compares the scales that the records carry. An unscaled image does not join a scaled one, even
// when the difference is tiny.
bool scalesDiffer(const OPTRECORD* l, const OPTRECORD* r) {
    const bool lPlain = l->sx == kUnscaled && l->sy == kUnscaled;
    const bool rPlain = r->sx == kUnscaled && r->sy == kUnscaled;
    if (lPlain != rPlain)
        return true;
    const int64_t dx = distance(l->sx, r->sx), dy = distance(l->sy, r->sy);
    if (dx >= 32 || dy >= 32)
        return true;
    // The tolerance depends on the magnification. With 768 standing for three times, scales of 512
    // and 516 are refused, while 1024 and 1040 on both axes pass because they differ by less than
    // 32.
    if (std::min(l->sx, r->sx) < 768 && std::min(l->sy, r->sy) < 768 && (dx >= 4 || dy >= 4))
        return true;
    // A scale of 0 is what opt_image_scales gives for an empty source or one reduced to less than
    // 1/256; such images stay apart.
    return l->sx == 0 || l->sy == 0 || r->sx == 0 || r->sy == 0;
}

// Rows of the later image (in its own source rows) that a device overlap covers.
int64_t toSourceRows(const Geometry& r, int64_t deviceRows) {
    // A source of 100 rows drawn 200 high turns an overlap of 20 device rows into 10 source rows;
    // fractions are dropped. It divides by the destination height, so a scaled image must not have
    // a height of 0 there.
    return isScaled(r) ? deviceRows * r.srcH / r.h : deviceRows;
}
int64_t toSourceColumns(const Geometry& r, int64_t deviceColumns) {
    return isScaled(r) ? deviceColumns * r.srcW / r.w : deviceColumns;
}

int bitsOf(BYTE depth) {
    switch (depth) {
        case BLT_DEPTH_1:
            return 1;
        case BLT_DEPTH_4:
            return 4;
        case BLT_DEPTH_8:
            return 8;
        case BLT_DEPTH_24:
            return 24;
        default:
            return 0;
    }
}

// Copies count pixels; for 1- and 4-bit rows bit by bit, so that the destination's other pixels
// in partly covered bytes stay.
void copyPixels(BYTE* dst, uint64_t dstCol, const BYTE* src, uint64_t srcCol, uint64_t count,
                int bits) {
    if (bits >= 8) {
        const uint64_t bytes = static_cast<uint64_t>(bits) / 8;
        memcpy(dst + dstCol * bytes, src + srcCol * bytes, count * bytes);
        return;
    }
    // The leftmost pixel sits in the highest bits of a byte. For a 1-bit image, column 10 is in
    // byte 1 with a shift of 8 - 1 - 2 = 5; for a 4-bit image, column 1 is the low half of byte 0.
    const unsigned mask = (1u << bits) - 1;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t s = (srcCol + i) * bits, d = (dstCol + i) * bits;
        const unsigned sShift = 8 - bits - s % 8, dShift = 8 - bits - d % 8;
        const unsigned v = (src[s / 8] >> sShift) & mask;
        dst[d / 8] = static_cast<BYTE>((dst[d / 8] & ~(mask << dShift)) | v << dShift);
    }
}

// A margin that reaches the limit counts as 0, so the callers' size minus margin stays positive
// for a piece that is not empty. A wholly hidden piece is thus copied in full.
int64_t marginBelow(const OPTMARGINS* m, int64_t OPTMARGINS::*side, int64_t limit) {
    return m != nullptr && m->*side < limit ? m->*side : 0;
}

bool rowLayouts(const OPTRECORD* l, const OPTRECORD* r, BLTLAYOUT* ll, BLTLAYOUT* rl,
                const char* formatError, EDITMODULE* em) {
    if (!opt_blt_layout(l->data, l->length, ll) || !opt_blt_layout(r->data, r->length, rl)) {
        edit_errlog(em, EDT_LOG_ERROR, "%s", formatError);
        return false;
    }
    return true;
}

}  // namespace

// Rows are padded to a multiple of four bytes: 33 pixels take 8 bytes at 1 bit, and 5 pixels take
// 16 bytes at 24 bits. An unknown depth gives 0.
uint64_t opt_row_bytes(BYTE depth, uint64_t width) {
    switch (depth) {
        case BLT_DEPTH_1:
            return (width + 31) / 32 * 4;
        case BLT_DEPTH_4:
            return (4 * width + 31) / 32 * 4;
        case BLT_DEPTH_8:
            return (width + 3) & ~uint64_t{3};
        case BLT_DEPTH_24:
            return (3 * width + 3) & ~uint64_t{3};
        default:
            return 0;
    }
}

// Works out where the index table and the pixel rows lie, and accepts the record only when both
// fit into length. The merge functions take their pixel offsets from this result. On false the
// layout may be partly filled and must not be used.
bool opt_blt_layout(const BYTE* head, uint64_t length, BLTLAYOUT* layout) {
    if (length < BLT_HEAD_SIZE)
        return false;
    const BYTE format = head[BLT_FORMAT];
    layout->depth = format & BLT_DEPTH_MASK;
    switch (layout->depth) {
        case BLT_DEPTH_1:
            layout->entries = 2;
            break;
        case BLT_DEPTH_4:
            layout->entries = 16;
            break;
        case BLT_DEPTH_8:
            layout->entries = 256;
            break;
        case BLT_DEPTH_24:
            layout->entries = 0;
            break;
        default:
            return false;
    }
    const bool noIndex = (format & BLT_FMT_NOINDEX) != 0 || layout->depth == BLT_DEPTH_24;
    // An index entry takes one byte when gray and three otherwise, so an 8-bit colour image
    // carries 768 bytes in front of its pixels.
    layout->indexBytes = noIndex ? 0 : layout->entries * ((format & BLT_FMT_GRAY) ? 1 : 3);
    layout->rowBytes = opt_row_bytes(layout->depth, opt_u32(head, BLT_SRC_WIDTH));
    const uint64_t rows = opt_u32(head, BLT_SRC_HEIGHT);
    const uint64_t room = length - BLT_HEAD_SIZE;
    if (layout->indexBytes > room)
        return false;
    // Dividing the room by the rows avoids the product of row size and height, which could
    // overflow 64 bits with extreme sizes from the head.
    if (rows != 0 && layout->rowBytes > (room - layout->indexBytes) / rows)
        return false;
    layout->pixelBytes = layout->rowBytes * rows;
    return true;
}

// A destination of 300 over a source of 100 gives 768. The quotient is rounded down and capped at
// the DWORD maximum.
void opt_image_scales(const BYTE* image, DWORD* sx, DWORD* sy) {
    const Geometry g = geometryOf(image);
    auto scale = [](int64_t dst, int64_t src) -> DWORD {
        if (src == 0)
            return 0;
        const int64_t s = dst * 256 / src;
        return s > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(s);
    };
    *sx = scale(g.w, g.srcW);
    *sy = scale(g.h, g.srcH);
}

// The heap block is not zeroed, so the caller must fill it. Sizes beyond 32 bits are refused
// because record lengths are DWORDs.
BYTE* opt_alloc(EDITMODULE* em, uint64_t size) {
    if (size == 0 || size > UINT32_MAX)
        return nullptr;
    return static_cast<BYTE*>(HeapAlloc(em->heap, 0, static_cast<SIZE_T>(size)));
}

// The old block is released only after the copy succeeded; on null it is still valid and still
// belongs to the caller. After success, pointers into the old block are dead.
BYTE* opt_grow(EDITMODULE* em, BYTE* block, DWORD oldSize, uint64_t newSize) {
    BYTE* grown = opt_alloc(em, newSize);
    if (grown == nullptr)
        return nullptr;
    memcpy(grown, block, std::min<uint64_t>(oldSize, newSize));
    edit_free(em, block);
    return grown;
}

// Decides without joining anything: checkCode receives the reason for a refusal, and direction is
// set only on success, for MergeImage to read. The format bytes must be equal in full, so depth,
// gray and index flags agree and both pieces share one layout.
int CheckIDLStretchBltOBJ(const OPTRECORD* l, const OPTRECORD* r, OPTIMIZESTATE* st, int mode) {
    const BYTE format = l->data[BLT_FORMAT];
    if (format != r->data[BLT_FORMAT])
        return refuse(st, OPT_CHECK_FORMAT);
    if (st->rop != OPT_ROP_SRCCOPY)
        return refuse(st, OPT_CHECK_ROP);
    const int direction = directionOf(geometryOf(l->data), geometryOf(r->data));
    if (direction < 0)
        return refuse(st, OPT_CHECK_GEOMETRY);
    if (scalesDiffer(l, r))
        return refuse(st, OPT_CHECK_SCALE);
    BLTLAYOUT ll, rl;
    if (!opt_blt_layout(l->data, l->length, &ll) || !opt_blt_layout(r->data, r->length, &rl))
        return refuse(st, OPT_CHECK_FORMAT);
    // The merged record keeps only one index table, so pixels of both pieces must mean the same
    // entries.
    if (ll.indexBytes != 0 &&
        memcmp(l->data + BLT_HEAD_SIZE, r->data + BLT_HEAD_SIZE, ll.indexBytes) != 0)
        return refuse(st, OPT_CHECK_INDEX);
    const int64_t limit = static_cast<int64_t>(st->mergeLimit) * kMiB;
    // In mode 0 the limit applies to the earlier image alone, and the later one may have half of
    // it unless accentPhoto is set; other modes limit the sum. With mergeLimit 5, mode 0 accepts
    // up to 5242880 and 2621440 bytes. The size comes last, so the continuation mark is set only
    // on a piece that matched in everything else.
    const bool tooBig =
        mode == 0 ? l->length > limit || (st->setup.accentPhoto == 0 && r->length > limit / 2)
                  : static_cast<int64_t>(l->length) + r->length > limit;
    if (tooBig) {
        // The piece that stays apart takes its tone table and gray decision from this one.
        r->data[BLT_ATTR] |= BLT_ATTR_CONTINUATION;
        return refuse(st, OPT_CHECK_SIZE);
    }
    st->checkCode = OPT_CHECK_OK;
    st->direction = direction;
    return 1;
}

// Measures how far the image sticks out of the clip rectangle on each side, in source pixels. At a
// scale of 512, 30 hidden device columns become 15 source columns. Fractions are dropped, so a
// single hidden device column becomes 0 there. Returns 1 when a margin remains.
int GetClipMargins(const BYTE* image, const BYTE* clip, DWORD sx, DWORD sy, OPTMARGINS* m) {
    const Geometry g = geometryOf(image);
    const int64_t left = opt_i32(clip, 8), top = opt_i32(clip, 12);
    const int64_t right = opt_i32(clip, 16), bottom = opt_i32(clip, 20);
    m->left = g.x < left ? left - g.x : 0;
    m->top = g.y < top ? top - g.y : 0;
    m->right = g.x + g.w > right ? g.x + g.w - right : 0;
    m->bottom = g.y + g.h > bottom ? g.y + g.h - bottom : 0;
    if (!(sx == kUnscaled && sy == kUnscaled) && sx != 0 && sy != 0) {
        m->left = m->left * 256 / sx;
        m->right = m->right * 256 / sx;
        m->top = m->top * 256 / sy;
        m->bottom = m->bottom * 256 / sy;
    }
    return m->left != 0 || m->top != 0 || m->right != 0 || m->bottom != 0;
}

BYTE* CheckMergeWithClips(EDITMODULE* em, OPTIMIZESTATE* st, OPTRECORD* l, OPTRECORD* r, int mode,
                          const OPTRECORD* clipL, const OPTRECORD* clipR) {
    if (CheckIDLStretchBltOBJ(l, r, st, mode) != 1)
        return nullptr;
    const bool haveL = clipL != nullptr && clipL->data != nullptr;
    const bool haveR = clipR != nullptr && clipR->data != nullptr;
    // Two clips must share both edges of one axis and touch or overlap along the other, so that
    // together they form one rectangle. When either clip is absent this test is skipped.
    if (haveL && haveR) {
        const BYTE* a = clipL->data;
        const BYTE* b = clipR->data;
        const bool columns = opt_i32(a, 8) == opt_i32(b, 8) && opt_i32(a, 16) == opt_i32(b, 16) &&
                             opt_i32(a, 12) <= opt_i32(b, 20) && opt_i32(b, 12) <= opt_i32(a, 20);
        const bool rows = opt_i32(a, 12) == opt_i32(b, 12) && opt_i32(a, 20) == opt_i32(b, 20) &&
                          opt_i32(a, 8) <= opt_i32(b, 16) && opt_i32(b, 8) <= opt_i32(a, 16);
        if (!columns && !rows)
            return nullptr;
    }
    // Only the later image needs margins: where it overlaps the earlier one, its hidden pixels
    // must not replace pixels that are still visible.
    OPTMARGINS margins{};
    const bool hidden = haveR && GetClipMargins(r->data, clipR->data, r->sx, r->sy, &margins);
    return MergeImage(em, st, l, r, hidden ? &margins : nullptr);
}

// Needs the direction left by a successful CheckIDLStretchBltOBJ. On success the result is also
// l->data, and the data of r is released and set to null. On failure both records keep their data.
BYTE* MergeImage(EDITMODULE* em, OPTIMIZESTATE* st, OPTRECORD* l, OPTRECORD* r,
                 const OPTMARGINS* margins) {
    BYTE* merged = nullptr;
    switch (st->direction) {
        case 0:
            merged = MergeIDLStretchBltOBJ(em, l, r, margins);
            break;
        case 1:
            merged = RevMergeIDLStretchBltOBJ(em, l, r, margins);
            break;
        default:
            merged = HorizontalMergeIDLStretchBltOBJ(em, l, r, margins);
            break;
    }
    if (merged == nullptr) {
        // After a failed merge, later size checks work with a limit of 5 MiB.
        st->mergeLimit = 5;
        return nullptr;
    }
    edit_free(em, r->data);
    r->data = nullptr;
    return merged;
}

BYTE* MergeIDLStretchBltOBJ(EDITMODULE* em, OPTRECORD* l, const OPTRECORD* r,
                            const OPTMARGINS* margins) {
    BLTLAYOUT ll, rl;
    if (!rowLayouts(l, r, &ll, &rl, "* MergeIDLStretchBltOBJ() - Image Format Err *\n", em))
        return nullptr;
    const Geometry lg = geometryOf(l->data), rg = geometryOf(r->data);
    // The overlap in device rows, used for the destination height; g is the same overlap in source
    // rows, used for the pixel data. With L of 100 unscaled rows at y 0 and R of 50 at y 90, both
    // are 10 and the result has 140 rows.
    const int64_t e = lg.y + lg.h - rg.y;
    const int64_t g = toSourceRows(rg, e);
    // A scaled overlap can claim more rows than the upper band has.
    if (g < 0 || g > lg.srcH || g > rg.srcH)
        return nullptr;
    const uint64_t d = rl.rowBytes;
    const uint64_t rows = lg.srcH + rg.srcH - g;
    const uint64_t length = BLT_HEAD_SIZE + rl.indexBytes + rows * d;
    // The head stores length and height as 32-bit values, so larger results are refused before L
    // is changed.
    if (length > UINT32_MAX || rows > UINT32_MAX)
        return nullptr;
    BYTE* m = opt_grow(em, l->data, l->length, length);
    if (m == nullptr) {
        edit_errlog(em, EDT_LOG_ERROR, "* MergeIDLStretchBltOBJ() - VSED_MEMREGET Err *\n");
        return nullptr;
    }
    // The old block is gone after opt_grow, so the record must take the new one at once.
    l->data = m;
    l->length = static_cast<DWORD>(length);
    const int64_t top = marginBelow(margins, &OPTMARGINS::top, rg.srcH);
    BYTE* pixels = m + BLT_HEAD_SIZE + rl.indexBytes;
    const BYTE* rPixels = r->data + BLT_HEAD_SIZE + rl.indexBytes;
    // R was drawn later and therefore overwrites the last g rows of L. Its hidden top rows are
    // left out, which keeps L's rows in that part of the overlap.
    memcpy(pixels + (lg.srcH - g + top) * d, rPixels + top * d, (rg.srcH - top) * d);
    opt_put32(m, BLT_LENGTH, static_cast<DWORD>(length));
    opt_put32(m, BLT_CLIP_BOTTOM, opt_u32(r->data, BLT_CLIP_BOTTOM));
    opt_put32(m, BLT_DST_HEIGHT, static_cast<DWORD>(lg.h + rg.h - e));
    opt_put32(m, BLT_SRC_HEIGHT, static_cast<DWORD>(rows));
    return m;
}

BYTE* RevMergeIDLStretchBltOBJ(EDITMODULE* em, OPTRECORD* l, const OPTRECORD* r,
                               const OPTMARGINS* margins) {
    BLTLAYOUT ll, rl;
    if (!rowLayouts(l, r, &ll, &rl, "* RevMergeIDLStretchBltOBJ() - Image Format Err *\n", em))
        return nullptr;
    const Geometry lg = geometryOf(l->data), rg = geometryOf(r->data);
    // Here R lies above, so the overlap runs from L's top edge to R's bottom edge. Only the k rows
    // of R above it are added.
    const int64_t e = rg.y + rg.h - lg.y;
    const int64_t f = toSourceRows(rg, e);
    if (f < 0 || f > rg.srcH)
        return nullptr;
    const int64_t k = rg.srcH - f;
    const uint64_t d = rl.rowBytes;
    const uint64_t rows = lg.srcH + k;
    const uint64_t length = BLT_HEAD_SIZE + rl.indexBytes + rows * d;
    if (length > UINT32_MAX || rows > UINT32_MAX)
        return nullptr;
    BYTE* m = opt_grow(em, l->data, l->length, length);
    if (m == nullptr) {
        edit_errlog(em, EDT_LOG_ERROR, "* RevMergeIDLStretchBltOBJ() - VSED_MEMREGET Err *\n");
        return nullptr;
    }
    l->data = m;
    l->length = static_cast<DWORD>(length);
    BYTE* pixels = m + BLT_HEAD_SIZE + rl.indexBytes;
    // L's rows move down by k within the same block; the two ranges can overlap, hence memmove.
    // This has to come before R's rows are written at the top.
    memmove(pixels + k * d, pixels, lg.srcH * d);
    const int64_t bottom = marginBelow(margins, &OPTMARGINS::bottom, rg.srcH);
    // The hidden bottom rows of R are left out, so L shows there. The cap matters when the scaled
    // overlap exceeds L's height: with 5 rows in L, 40 in R and an overlap of 8, the result has 37
    // rows and only 37 are copied.
    const uint64_t copied = std::min<uint64_t>(rg.srcH - bottom, rows);
    memcpy(pixels, r->data + BLT_HEAD_SIZE + rl.indexBytes, copied * d);
    opt_put32(m, BLT_LENGTH, static_cast<DWORD>(length));
    opt_put32(m, BLT_CLIP_TOP, opt_u32(r->data, BLT_CLIP_TOP));
    // The merged image starts at R's top edge; the left edge is common to both pieces.
    opt_put32(m, BLT_DST_Y, static_cast<DWORD>(rg.y));
    opt_put32(m, BLT_DST_HEIGHT, static_cast<DWORD>(lg.h + rg.h - e));
    opt_put32(m, BLT_SRC_HEIGHT, static_cast<DWORD>(rows));
    return m;
}

BYTE* HorizontalMergeIDLStretchBltOBJ(EDITMODULE* em, OPTRECORD* l, const OPTRECORD* r,
                                      const OPTMARGINS* margins) {
    BLTLAYOUT ll, rl;
    if (!rowLayouts(l, r, &ll, &rl, "* HorizontalMergeIDLStretchBltOBJ() - Image Forat Err *\n",
                    em))
        return nullptr;
    const Geometry lg = geometryOf(l->data), rg = geometryOf(r->data);
    // The side is taken from the clip edges, not from st->direction. If the two disagree, the
    // overlap below may come out negative or larger than a piece, and the merge is refused.
    const bool onRight = opt_i32(l->data, BLT_CLIP_LEFT) <= opt_i32(r->data, BLT_CLIP_LEFT);
    const int64_t o = onRight ? lg.x + lg.w - rg.x : rg.x + rg.w - lg.x;
    const int64_t o2 = toSourceColumns(rg, o);
    if (o < 0 || o2 < 0 || o2 > lg.srcW || o2 > rg.srcW)
        return nullptr;
    const int bits = bitsOf(rl.depth);
    // With L 100 columns wide at x 0 and R 50 wide at x 95, both unscaled, the overlap is 5, the
    // width 145, and R starts at column 95.
    const uint64_t width = lg.srcW + rg.srcW - o2;
    const uint64_t d = opt_row_bytes(rl.depth, width);
    const uint64_t rows = lg.srcH;
    const uint64_t length = BLT_HEAD_SIZE + rl.indexBytes + rows * d;
    if (length > UINT32_MAX || width > UINT32_MAX)
        return nullptr;
    // Wider rows have a different stride, so the image is composed in a separate buffer. An image
    // without pixel bytes needs none, and null is then no error.
    BYTE* work = static_cast<BYTE*>(rows * d != 0 ? edit_alloc(em, rows * d) : nullptr);
    if (work == nullptr && rows * d != 0) {
        edit_errlog(em, EDT_LOG_ERROR, "* HorizontalMergeIDLStretchBltOBJ() - VSED_MEMGET Err *");
        return nullptr;
    }
    const uint64_t lCol = onRight ? 0 : rg.srcW - o2;
    const uint64_t rCol = onRight ? lg.srcW - o2 : 0;
    const int64_t skipLeft = onRight ? marginBelow(margins, &OPTMARGINS::left, rg.srcW) : 0;
    const int64_t skipRight = onRight ? 0 : marginBelow(margins, &OPTMARGINS::right, rg.srcW);
    const BYTE* lPixels = l->data + BLT_HEAD_SIZE + ll.indexBytes;
    const BYTE* rPixels = r->data + BLT_HEAD_SIZE + rl.indexBytes;
    for (uint64_t y = 0; y < rows; ++y) {
        BYTE* row = work + y * d;
        // L goes first and R over it, so the later image wins in the overlap except in its hidden
        // columns. At 1 and 4 bits the seam can fall inside a byte, which copyPixels handles.
        copyPixels(row, lCol, lPixels + y * ll.rowBytes, 0, lg.srcW, bits);
        copyPixels(row, rCol + skipLeft, rPixels + y * rl.rowBytes, skipLeft,
                   rg.srcW - skipLeft - skipRight, bits);
    }
    // This must follow the loop, because it releases the block that lPixels points into. If it
    // fails, L is still intact and only the work buffer has to go.
    BYTE* m = opt_grow(em, l->data, l->length, length);
    if (m == nullptr) {
        edit_free(em, work);
        edit_errlog(em, EDT_LOG_ERROR,
                    "* HorizontalMergeIDLStretchBltOBJ() - VSED_MEMREGET Err *\n");
        return nullptr;
    }
    l->data = m;
    l->length = static_cast<DWORD>(length);
    if (work != nullptr)
        memcpy(m + BLT_HEAD_SIZE + rl.indexBytes, work, rows * d);
    edit_free(em, work);
    const int64_t x = std::min(lg.x, rg.x), y = std::min(lg.y, rg.y);
    // Slightly different scales are allowed, so equal source heights can have different
    // destination heights; the smaller one is kept.
    const int64_t w = lg.w + rg.w - o, h = std::min(lg.h, rg.h);
    opt_put32(m, BLT_LENGTH, static_cast<DWORD>(length));
    opt_put32(m, BLT_SRC_WIDTH, static_cast<DWORD>(width));
    opt_put32(m, BLT_DST_X, static_cast<DWORD>(x));
    opt_put32(m, BLT_DST_Y, static_cast<DWORD>(y));
    opt_put32(m, BLT_DST_WIDTH, static_cast<DWORD>(w));
    opt_put32(m, BLT_DST_HEIGHT, static_cast<DWORD>(h));
    // Unlike the vertical merges, which take over one clip edge from R, this sets the clip to the
    // whole merged rectangle.
    opt_put32(m, BLT_CLIP_LEFT, static_cast<DWORD>(x));
    opt_put32(m, BLT_CLIP_TOP, static_cast<DWORD>(y));
    opt_put32(m, BLT_CLIP_RIGHT, static_cast<DWORD>(x + w));
    opt_put32(m, BLT_CLIP_BOTTOM, static_cast<DWORD>(y + h));
    return m;
}
