// The drawing the engine does itself on bitmap surfaces: cairo computes which pixels a fill or
// a stroke covers (without antialiasing, as GDI draws), the raster operation then combines
// brush, source and destination pixel values. The Eng* drawing services live here.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/core/export.h"
#include "platform/gdi/Device.h"
#include "platform/gdi/Engine.h"

namespace platform::gdi {

// Turns blits, fills, strokes and text calls into pixel changes on a surface. The Eng* functions
// work out the area touched and go through drawThrough, which draws straight into a bitmap or, for
// a surface without reachable bits, into a DeviceWindow that commit copies back. Paths become a
// Coverage that paint fills with the brush, while rasterBlt fetches source pixels through
// SourceReader. Both combine values by a ternary operation, whose 8 bits give the result for the 8
// combinations of pattern, source and destination bits.
ULONG rop3Apply(ULONG rop3, ULONG p, ULONG s, ULONG d) {
    ULONG r = 0;
    // Bit number i stands for pattern (4), source (2) and destination (1), and all bits of the
    // values are worked on together. With 0x88, bits 3 and 7 are set: both need source and
    // destination but differ in the pattern, so the result is s & d.
    for (int i = 0; i < 8; ++i)
        if (rop3 & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

// The ternary operation of a binary mix code (1..16): the pattern stands for the pen.
static ULONG rop3FromRop2(ULONG rop2) {
    // Mix codes start at 1, and the code less one is a 4-bit table indexed by pen and destination.
    // R2_COPYPEN is 13, so n is 1100 in binary, the pen entries are set and r becomes 0xF0.
    // R2_XORPEN is 7 and gives 0x5A. The source bit is ignored, so callers may pass 0 for it.
    ULONG n = (rop2 - 1) & 0xF, r = 0;
    for (int i = 0; i < 8; ++i) {
        int p = (i >> 2) & 1, d = i & 1;
        if ((n >> (p * 2 + d)) & 1)
            r |= 1u << i;
    }
    return r;
}

namespace {

// A windowed surface has memory just for its window, although its pointer and size describe the
// whole device. Cutting the clip to the window keeps pixel access inside that memory.
Region drawRegion(CLIPOBJ* co, SURFOBJ* so) {
    Region r = clipRegion(co, so);
    EngSurface* s = surfaceOf(so);
    if (s && s->windowed)
        r.intersect(s->window);
    return r;
}

// Which pixels of box a shape covers: one byte a pixel, 0 or 255, in cairo's surface.
struct Coverage {
    // The surface coordinates of the rectangle the bytes describe; the first byte belongs to its
    // top left pixel.
    RECTL box{};
    // Bytes from one row to the next. Cairo pads rows, so this can be more than the width of the
    // box.
    int stride = 0;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr,
                                                                         cairo_surface_destroy};
    // Points into the memory of surface, so it is good for as long as that is held.
    const uint8_t* a = nullptr;
    // Takes surface coordinates, which must lie inside box, since nothing is checked here.
    bool at(LONG x, LONG y) const {
        return a[size_t(y - box.top) * stride + size_t(x - box.left)] >= 128;
    }
};

// Feeds the path to cairo relative to (dx, dy), the corner of the coverage box. Points are in
// sixteenths of a pixel, and GDI puts pixel centres on whole numbers where cairo has them at
// halves. So x = 160 is pixel 10; with the box at 8 it becomes 2 and is passed as 2.5, the centre
// of cairo's pixel 2.
void addPath(cairo_t* cr, const EngPath& path, double dx, double dy) {
    auto pt = [&](const POINTFIX& p, double& x, double& y) {
        x = p.x / 16.0 - dx;
        y = p.y / 16.0 - dy;
    };
    for (const PathFigure& f : path.figures) {
        double x, y;
        pt(f.start(), x, y);
        cairo_move_to(cr, x + 0.5, y + 0.5);
        for (size_t r = 0; r < f.runs.size(); ++r) {
            const PathFigure::RunPoints run = f.pointsOf(r);
            if (!f.runs[r].bezier) {
                for (const POINTFIX& p : run) {
                    pt(p, x, y);
                    cairo_line_to(cr, x + 0.5, y + 0.5);
                }
                continue;
            }
            // A curve uses three points, two controls and an end, and starts where the previous
            // piece stopped. One or two points left over at the end are not drawn.
            for (size_t i = 0; i + 2 < run.size(); i += 3) {
                double x1, y1, x2, y2, x3, y3;
                pt(run[i], x1, y1);
                pt(run[i + 1], x2, y2);
                pt(run[i + 2], x3, y3);
                cairo_curve_to(cr, x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5, x3 + 0.5, y3 + 0.5);
            }
        }
        if (f.closed)
            cairo_close_path(cr);
    }
}

// Renders a shape into a mask just large enough for the part of it inside the clip. The draw
// callback gets the box's corner and must subtract it from its coordinates. When shape and clip do
// not meet the answer is false, which the path functions treat as finished work.
template <typename Draw>
bool cover(const Region& clip, const RECTL& shapeBox, Coverage& out, Draw draw) {
    RECTL box = intersectRect(clip.bounds(), shapeBox);
    if (rectEmpty(box))
        return false;
    int w = box.right - box.left, h = box.bottom - box.top;
    cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(cs) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cs);
        return false;
    }
    cairo_t* cr = cairo_create(cs);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The clip's rectangles are shifted into the box and joined in one path, so the shape is
    // limited to their union.
    for (const RECTL& r : clip.rects)
        cairo_rectangle(cr, r.left - box.left, r.top - box.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    draw(cr, double(box.left), double(box.top));
    cairo_destroy(cr);
    // Cairo may hold back drawing, so it is flushed before the bytes are read directly.
    cairo_surface_flush(cs);
    out.box = box;
    out.stride = cairo_image_surface_get_stride(cs);
    out.a = cairo_image_surface_get_data(cs);
    // Ownership passes to the Coverage, which keeps the bytes alive for paint and destroys the
    // surface afterwards.
    out.surface.reset(cs);
    return true;
}

RECTL pathBox(const EngPath& path, double grow) {
    RECTFX b = path.bounds();
    LONG g = LONG(std::ceil(grow)) + 2;
    return RECTL{(b.xLeft >> 4) - g, (b.yTop >> 4) - g, (b.xRight >> 4) + g + 1,
                 (b.yBottom >> 4) + g + 1};
}

// Pixels x1 up to x2 of row y set to the value, by bytes where the format allows.
void fillRun(SURFOBJ* so, LONG y, LONG x1, LONG x2, uint32_t v) {
    // The row offset is signed, because lDelta is negative in a bottom-up bitmap.
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta;
    if (so->iBitmapFormat == BMF_8BPP) {
        std::memset(row + x1, int(v), size_t(x2 - x1));
        return;
    }
    LONG x = x1;
    // Three bytes a pixel, lowest byte of the value first.
    if (so->iBitmapFormat == BMF_24BPP) {
        for (BYTE* p = row + size_t(x1) * 3; x < x2; ++x, p += 3) {
            p[0] = BYTE(v);
            p[1] = BYTE(v >> 8);
            p[2] = BYTE(v >> 16);
        }
        return;
    }
    // Single pixels lead up to a byte boundary, then whole bytes are set. For pixels 5 up to 30, 5
    // to 7 are written singly, two bytes cover 8 to 23, and the last loop writes 24 to 29.
    if (so->iBitmapFormat == BMF_1BPP) {
        for (; x < x2 && (x & 7); ++x)
            writePixel(so, x, y, v);
        if (x2 - x >= 8) {
            std::memset(row + x / 8, v ? 0xFF : 0x00, size_t((x2 - x) / 8));
            x += (x2 - x) / 8 * 8;
        }
    }
    // Finishes a 1-bit run and does the whole run for the formats with no quicker way above.
    for (; x < x2; ++x)
        writePixel(so, x, y, v);
}

// Paints the covered pixels with the brush through the foreground mix.
bool paint(SURFOBJ* so, const Coverage& cov, BRUSHOBJ* bo, POINTL org, MIX mix) {
    EngSurface* s = surfaceOf(so);
    EngBrush* b = brushOf(bo);
    if (!s || !so->pvScan0)
        return false;
    // The low byte of the mix is the foreground operation; 0 there is read as a plain copy of the
    // pen.
    ULONG rop = rop3FromRop2(mix & 0xFF ? mix & 0xFF : R2_COPYPEN);
    uint32_t vmask = valueMask(so->iBitmapFormat);
    // A copy of the pen needs no destination pixel; a copy of one colour fills runs at once.
    const bool copies = rop == 0xF0;
    // A solid colour of 0xFFFFFFFF means the brush has no single colour, so its value has to be
    // fetched for each pixel.
    const bool oneColour = !b || (b->solid && b->bo.iSolidColor != 0xFFFFFFFF);
    const LONG width = cov.box.right - cov.box.left;
    for (LONG y = cov.box.top; y < cov.box.bottom; ++y) {
        const uint8_t* row = cov.a + size_t(y - cov.box.top) * size_t(cov.stride);
        for (LONG i = 0; i < width; ++i) {
            // Most of a shape's box is often uncovered: 8 pixels are passed over at a time.
            uint64_t eight = 0;
            // The mask picks the top bit of each of the 8 bytes, which is set from 128 up, the
            // same limit the single test below uses. The bytes are copied because the position may
            // not be aligned for a 64-bit read.
            while (i + 8 <= width &&
                   (std::memcpy(&eight, row + i, 8), eight & 0x8080808080808080u) == 0)
                i += 8;
            if (i >= width)
                break;
            if (row[i] < 128)
                continue;
            const LONG x = cov.box.left + i;
            // A BRUSHOBJ that is not the engine's own still gives its solid colour, and no brush
            // at all paints with 0.
            uint32_t p = b ? brushValue(*b, *s, x, y, org) : (bo ? bo->iSolidColor : 0);
            if (copies && oneColour) {
                // The value at the run's first pixel holds for the whole run. Afterwards i is set
                // to the last pixel painted, as the loop adds one itself.
                LONG end = i + 1;
                while (end < width && row[end] >= 128)
                    ++end;
                fillRun(so, y, x, cov.box.left + end, p & vmask);
                i = end - 1;
                continue;
            }
            // The mix does not depend on the source, so 0 is passed for it. A copy skips reading
            // the destination.
            uint32_t v = copies ? p : rop3Apply(rop, p, 0, readPixel(so, x, y));
            writePixel(so, x, y, v & vmask);
        }
    }
    return true;
}

}  // namespace

StrokeStyle strokeStyleOf(const LINEATTRS* la, XFORMOBJ* xo) {
    StrokeStyle st;
    strokeStyleInto(la, xo, st);
    return st;
}

// Fills st from scratch but keeps the memory of its dash list, so repeated calls with one object
// need fewer allocations. Without line attributes the result is the default style.
void strokeStyleInto(const LINEATTRS* la, XFORMOBJ* xo, StrokeStyle& st) {
    std::vector<double> dashes = std::move(st.dashes);
    dashes.clear();
    st = StrokeStyle{};
    st.dashes = std::move(dashes);
    if (!la)
        return;
    st.geometric = (la->fl & LA_GEOMETRIC) != 0;
    // A geometric line's width and style array are in world units.
    double scale = 1;
    // The root of the determinant is the average scale of the transform: factors 2 and 8 give
    // sqrt(16) = 4. A line under an uneven transform thus has one width in both directions.
    if (st.geometric) {
        if (EngXform* x = xformOf(xo))
            scale = std::sqrt(std::fabs(x->m11 * x->m22 - x->m12 * x->m21));
        st.width = la->elWidth.e * scale;
        st.join = la->iJoin;
        st.cap = la->iEndCap;
        st.miter = la->eMiterLimit;
    }
    // One pixel on, one off; this takes priority over a style array.
    if (la->fl & LA_ALTERNATE) {
        st.dashes.assign({1, 1});
        return;
    }
    if (la->pstyle)
        st.dashes.reserve(la->cstyle);
    // The array holds floats for geometric lines and integers for the others, so the right member
    // must be read. Negative lengths become 0.
    for (ULONG i = 0; la->pstyle && i < la->cstyle; ++i)
        st.dashes.push_back(std::max(
            0.0, st.geometric ? double(la->pstyle[i].e) * scale : double(la->pstyle[i].l)));
    if ((la->fl & LA_STARTGAP) && !st.dashes.empty()) {
        // Gap first: the same pattern drawn-first, entered at its last entry (the first gap).
        if (st.dashes.size() % 2)
            st.dashes.insert(st.dashes.end(), st.dashes.begin(), st.dashes.end());
        // Take a gap of 3 followed by a dash of 5. Rotated, the list is {5, 3} with a total of 8,
        // and the offset 8 - 3 = 5 starts the line at the gap.
        std::rotate(st.dashes.begin(), st.dashes.begin() + 1, st.dashes.end());
        double total = 0;
        for (double d : st.dashes)
            total += d;
        st.dashOffset = total - st.dashes.back();
    }
}

// Fills the path by the winding or the even-odd rule. A path wholly outside the clip counts as
// drawn.
bool rasterFillPath(SURFOBJ* so, EngPath& path, CLIPOBJ* co, BRUSHOBJ* bo, POINTL org, MIX mix,
                    bool winding) {
    Coverage cov;
    Region clip = drawRegion(co, so);
    if (!cover(clip, pathBox(path, 0), cov, [&](cairo_t* cr, double dx, double dy) {
            cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            addPath(cr, path, dx, dy);
            cairo_fill(cr);
        }))
        return true;
    return paint(so, cov, bo, org, mix);
}

// Works like rasterFillPath, but the box grows by the line width, because a stroke reaches beyond
// the path's own bounds.
bool rasterStrokePath(SURFOBJ* so, EngPath& path, CLIPOBJ* co, const StrokeStyle& st, BRUSHOBJ* bo,
                      POINTL org, MIX mix) {
    Coverage cov;
    Region clip = drawRegion(co, so);
    if (!cover(clip, pathBox(path, st.width), cov, [&](cairo_t* cr, double dx, double dy) {
            addPath(cr, path, dx, dy);
            // A geometric line is kept at least one pixel wide, so scaling down does not make it
            // vanish.
            double w = st.geometric ? std::max(st.width, 1.0) : 1.0;
            cairo_set_line_width(cr, w);
            cairo_set_line_join(cr, st.join == JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                                    : st.join == JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                            : CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, !st.geometric             ? CAIRO_LINE_CAP_SQUARE
                                   : st.cap == ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                   : st.cap == ENDCAP_BUTT   ? CAIRO_LINE_CAP_BUTT
                                                             : CAIRO_LINE_CAP_ROUND);
            // Comes after the general width above and replaces it for lines that are not
            // geometric.
            if (!st.geometric)
                cairo_set_line_width(cr, 0.9);
            cairo_set_miter_limit(cr, st.miter);
            if (!st.dashes.empty())
                cairo_set_dash(cr, st.dashes.data(), int(st.dashes.size()), st.dashOffset);
            cairo_stroke(cr);
        }))
        return true;
    return paint(so, cov, bo, org, mix);
}

namespace {

// A source pixel for a destination pixel, in destination values.
struct SourceReader {
    SURFOBJ* src = nullptr;
    XLATEOBJ* xlo = nullptr;
    EngSurface* dst = nullptr;
    RECTL srcRect{}, dstRect{};
    // Asks for averaging when the sizes differ. Otherwise a stretch picks single source pixels.
    bool halftone = false;
    std::vector<uint32_t> scaled;  // bgr of the stretched source, halftone mode
    LONG sw = 0, sh = 0, dw = 0, dh = 0;

    // Gives the colour behind a source value: by the translation's source palette if there is one,
    // else by the surface's own. Without either, the value is taken as a colour already.
    uint32_t srcBgr(uint32_t v) const {
        EngSurface* s = surfaceOf(src);
        if (xlo) {
            auto* x = reinterpret_cast<EngXlate*>(xlo);
            return x->src.toBgr(v);
        }
        return s ? s->palette.toBgr(v) : v;
    }
    // Maps a destination pixel to the source pixel at the same proportion, rounded down. From 100
    // to 300 pixels, offset 299 gives 299 * 100 / 300 = 99. The 64-bit product avoids overflow,
    // and prepare has ruled out a zero divisor.
    void position(LONG x, LONG y, LONG& sx, LONG& sy) const {
        LONG ox = x - dstRect.left, oy = y - dstRect.top;
        sx = srcRect.left + LONG((int64_t(ox) * sw) / dw);
        sy = srcRect.top + LONG((int64_t(oy) * sh) / dh);
    }
    // Has to succeed before value is used, as it sets the sizes. It refuses empty and mirrored
    // rectangles, so the caller must have straightened the target already.
    bool prepare() {
        sw = srcRect.right - srcRect.left;
        sh = srcRect.bottom - srcRect.top;
        dw = dstRect.right - dstRect.left;
        dh = dstRect.bottom - dstRect.top;
        if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
            return false;
        if (!halftone || (sw == dw && sh == dh))
            return true;
        // Halftone stretching averages source pixels: cairo resamples the bgr image.
        cairo_surface_t* in = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, dw, dh);
        bool ok = cairo_surface_status(in) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_status(out) == CAIRO_STATUS_SUCCESS;
        if (ok) {
            unsigned char* data = cairo_image_surface_get_data(in);
            int stride = cairo_image_surface_get_stride(in);
            for (LONG y = 0; y < sh; ++y)
                for (LONG x = 0; x < sw; ++x) {
                    // Positions beyond the source bitmap repeat its nearest edge pixel, so no read
                    // leaves the bitmap.
                    LONG px = std::clamp<LONG>(srcRect.left + x, 0, src->sizlBitmap.cx - 1);
                    LONG py = std::clamp<LONG>(srcRect.top + y, 0, src->sizlBitmap.cy - 1);
                    uint32_t v = srcBgr(readPixel(src, px, py));
                    std::memcpy(data + size_t(y) * stride + 4 * x, &v, 4);
                }
            // Cairo must be told that its pixels were written directly, or it may use older
            // contents.
            cairo_surface_mark_dirty(in);
            cairo_t* cr = cairo_create(out);
            cairo_scale(cr, double(dw) / sw, double(dh) / sh);
            cairo_set_source_surface(cr, in, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            // Without padding, the filter would blend the outer rows and columns with the
            // emptiness around the image.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(out);
            unsigned char* od = cairo_image_surface_get_data(out);
            int ostride = cairo_image_surface_get_stride(out);
            scaled.resize(size_t(dw) * dh);
            for (LONG y = 0; y < dh; ++y)
                for (LONG x = 0; x < dw; ++x) {
                    uint32_t v;
                    std::memcpy(&v, od + size_t(y) * ostride + 4 * x, 4);
                    // The top byte of this format has no meaning and is cleared to leave a plain
                    // colour.
                    scaled[size_t(y) * dw + x] = v & 0xFFFFFF;
                }
        }
        cairo_surface_destroy(in);
        cairo_surface_destroy(out);
        return ok;
    }
    // For a stretched image, (x, y) must lie in dstRect, since the index is not checked. Otherwise
    // one source pixel is looked up and converted by the first rule that fits: halftone for a
    // 1-bit target, the translation object, the unchanged value between equal formats, then the
    // nearest way through a colour.
    uint32_t value(LONG x, LONG y) const {
        if (!scaled.empty())
            return deviceValue(*dst, scaled[size_t(y - dstRect.top) * dw + (x - dstRect.left)], x,
                               y);
        LONG sx, sy;
        position(x, y, sx, sy);
        // Unlike the averaging path, which repeats the edge, this one yields 0 outside the source.
        if (sx < 0 || sy < 0 || sx >= src->sizlBitmap.cx || sy >= src->sizlBitmap.cy)
            return 0;
        uint32_t v = readPixel(src, sx, sy);
        if (dst->halftone && dst->so.iBitmapFormat == BMF_1BPP)
            return deviceValue(*dst, srcBgr(v), x, y);
        if (xlo)
            return XLATEOBJ_iXlate(xlo, v) & valueMask(dst->so.iBitmapFormat);
        EngSurface* s = surfaceOf(src);
        if (s && s->so.iBitmapFormat == dst->so.iBitmapFormat)
            return v;
        return deviceValue(*dst, srcBgr(v), x, y);
    }
};

// Compares the table's results with the source bit set against those with it clear; if they agree,
// the source has no effect. For 0xCC that is 0x33 against 0, so it is used; for 0xF0 both sides
// are 0x30.
bool ropUsesSource(ULONG rop3) {
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}
// The same test for the pattern, whose bit separates the upper four results from the lower: 0xF0
// gives 0xF against 0, 0xCC gives equal halves.
bool ropUsesPattern(ULONG rop3) {
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}

}  // namespace

// Combines source, brush and destination for each clipped pixel, with a mask choosing between two
// operations. The target may be mirrored and of another size than the source. A missing source or
// brush matters only where an operation reads it, so a plain pattern fill works with a null src.
bool rasterBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo,
               const RECTL& dstRectIn, const RECTL& srcRect, POINTL maskOrg, BRUSHOBJ* bo,
               POINTL brushOrg, ROP4 rop4, ULONG stretchMode) {
    EngSurface* d = surfaceOf(dst);
    if (!d || !dst->pvScan0)
        return false;
    RECTL dstRect = dstRectIn;
    bool flipX = false, flipY = false;
    // A right edge left of the left one asks for mirroring. The rectangle is put in order for
    // clipping and the wish is remembered for the lookups.
    if (dstRect.right < dstRect.left) {
        std::swap(dstRect.left, dstRect.right);
        flipX = true;
    }
    if (dstRect.bottom < dstRect.top) {
        std::swap(dstRect.top, dstRect.bottom);
        flipY = true;
    }
    // The low byte applies where the mask is set, the next byte where it is clear. Without a mask
    // both are made equal, so the tests below do not demand an operand for an operation that is
    // not used.
    ULONG fore = rop4 & 0xFF, back = (rop4 >> 8) & 0xFF;
    if (!mask)
        back = fore;
    bool needSource = ropUsesSource(fore) || ropUsesSource(back);
    if (needSource && (!src || !src->pvScan0))
        return false;
    SourceReader reader;
    reader.src = src;
    // A trivial translation is dropped so values pass unchanged, but that holds only between equal
    // formats. If they differ, it is put back for its palette.
    reader.xlo = (xlo && !(xlo->flXlate & XO_TRIVIAL)) ? xlo : nullptr;
    if (xlo && (xlo->flXlate & XO_TRIVIAL) && src && surfaceOf(src) &&
        surfaceOf(src)->so.iBitmapFormat != dst->iBitmapFormat)
        reader.xlo = xlo;
    reader.dst = d;
    reader.srcRect = srcRect;
    reader.dstRect = dstRect;
    reader.halftone = stretchMode == HALFTONE;
    if (needSource && !reader.prepare())
        return false;
    EngBrush* b = brushOf(bo);
    bool needPattern = ropUsesPattern(fore) || ropUsesPattern(back);
    Region clip = drawRegion(co, dst);
    // Besides limiting the writes, this keeps lookups within the rectangle the reader was prepared
    // for.
    clip.intersect(dstRect);
    uint32_t vmask = valueMask(dst->iBitmapFormat);
    LONG sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    LONG dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    for (const RECTL& r : clip.rects)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                // The mirrored position serves source and mask, while brush and destination keep
                // the real one. With a target from 10 to 20, x = 10 reads as 20 - 1 - 0 = 19.
                LONG vx = flipX ? dstRect.right - 1 - (x - dstRect.left) : x;
                LONG vy = flipY ? dstRect.bottom - 1 - (y - dstRect.top) : y;
                ULONG rop = fore;
                if (mask) {
                    // The mask is stretched in step with the source rectangle, or taken one to one
                    // when that has no size. A position outside the mask counts as clear.
                    LONG mx = maskOrg.x +
                              LONG(int64_t(vx - dstRect.left) * (sw > 0 ? sw : dw) / (dw ? dw : 1));
                    LONG my = maskOrg.y +
                              LONG(int64_t(vy - dstRect.top) * (sh > 0 ? sh : dh) / (dh ? dh : 1));
                    bool on = mx >= 0 && my >= 0 && mx < mask->sizlBitmap.cx &&
                              my < mask->sizlBitmap.cy && readPixel(mask, mx, my);
                    rop = on ? fore : back;
                }
                uint32_t s = needSource ? reader.value(vx, vy) : 0;
                uint32_t p = 0;
                if (needPattern)
                    p = b ? brushValue(*b, *d, x, y, brushOrg) : (bo ? bo->iSolidColor : 0);
                uint32_t dv = readPixel(dst, x, y);
                writePixel(dst, x, y, rop3Apply(rop, p, s, dv) & vmask);
            }
    return true;
}

// ---- drawing on device surfaces through DrvCopyBits ----

DeviceWindow::DeviceWindow(SURFOBJ* so, const RECTL& rectIn) : device_(so), target_(so) {
    // Bits in reach are drawn on directly: the target stays the surface itself and commit has
    // nothing to copy.
    if (so->pvScan0) {
        ok_ = true;
        return;
    }
    EngSurface* ds = surfaceOf(so);
    Device* dev = ds ? ds->device : nullptr;
    RECTL rect = intersectRect(rectIn, RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy});
    if (!dev || rectEmpty(rect))
        return;
    // Moves the left edge down to a multiple of 32, so 70 becomes 64. That is a whole 4-byte unit
    // in a 1-bit surface.
    rect.left &= ~31;
    rect_ = rect;
    SIZEL size{rect.right - rect.left, rect.bottom - rect.top};
    bitmap_ = createBitmapSurface(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    EngSurface* bmp = lookupSurface(bitmap_);
    if (!bmp)
        return;
    auto copy = dev->drv<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    RECTL whole{0, 0, size.cx, size.cy};
    POINTL from{rect.left, rect.top};
    // The present contents are fetched first, because operations may read the destination and
    // commit writes the whole rectangle back. If the driver does not offer copying, the bitmap
    // starts out white.
    if (copy && (ds->hooks & HOOK_COPYBITS)) {
        if (!copy(&bmp->so, so, nullptr, nullptr, &whole, &from))
            return;
    } else {
        std::memset(bmp->ownBits.data(), 0xFF, bmp->ownBits.size());
    }
    // The window stands at the device coordinates of the rectangle.
    BYTE* scan0 = static_cast<BYTE*>(bmp->so.pvScan0) - LONG_PTR(rect.top) * bmp->so.lDelta -
                  LONG_PTR(rect.left) * 3;
    // The pointer is moved back so that device coordinates work unchanged: with the rectangle at
    // (64, 100), pixel (64, 100) falls on the bitmap's first byte. Addresses outside the rectangle
    // are not the bitmap's, which is why the window set below must limit the drawing.
    window_ = wrapBits(so->sizlBitmap, BMF_24BPP, scan0, bmp->so.lDelta, bgrPalette());
    window_->device = dev;
    window_->windowed = true;
    window_->window = rect;
    window_->so.hdev = so->hdev;
    window_->so.dhpdev = so->dhpdev;
    target_ = &window_->so;
    ok_ = true;
}

// Sends the drawn rectangle to the device through the driver. It must be called before the object
// goes, and fails if the constructor did or if the driver does not hook copying. A directly drawn
// bitmap needs no copy.
bool DeviceWindow::commit() {
    if (!ok_)
        return false;
    if (!window_)
        return true;
    EngSurface* ds = surfaceOf(device_);
    EngSurface* bmp = lookupSurface(bitmap_);
    auto copy = ds->device->drv<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    POINTL origin{0, 0};
    RECTL to = rect_;
    if (!copy || !(ds->hooks & HOOK_COPYBITS))
        return false;
    return copy(device_, &bmp->so, nullptr, nullptr, &to, &origin);
}

// Frees the bitmap without copying it, so drawing that was not committed is dropped.
DeviceWindow::~DeviceWindow() {
    if (bitmap_)
        EngDeleteSurface(bitmap_);
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

RECTL surfaceRect(SURFOBJ* so) {
    return RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
}

template <typename Draw>
BOOL drawThrough(SURFOBJ* so, const RECTL& area, Draw draw) {
    if (!so)
        return FALSE;
    // Drawing wholly off a device's surface has nothing to change: done, as on a bitmap.
    if (!so->pvScan0 && rectEmpty(intersectRect(area, surfaceRect(so))))
        return TRUE;
    DeviceWindow w(so, area);
    SURFOBJ* t = w.target();
    if (!t)
        return FALSE;
    if (!draw(t))
        return FALSE;
    return w.commit();
}

// The area a path can touch, in whole pixels with a margin, and the entire surface if there is no
// engine path. On a device surface this decides how much is copied both ways, so the clip's bounds
// trim it; a trivial clip limits nothing and its bounds are not consulted.
RECTL pathArea(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* so, double grow) {
    EngPath* p = pathOf(ppo);
    RECTL r = p ? RECTL{(p->bounds().xLeft >> 4) - LONG(grow) - 2,
                        (p->bounds().yTop >> 4) - LONG(grow) - 2,
                        (p->bounds().xRight >> 4) + LONG(grow) + 3,
                        (p->bounds().yBottom >> 4) + LONG(grow) + 3}
                : surfaceRect(so);
    if (pco && pco->iDComplexity != DC_TRIVIAL)
        r = intersectRect(r, pco->rclBounds);
    return r;
}

}  // namespace

extern "C" {

QIVS_PLATFORM_API BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                 XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                 BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    if (!psoTrg || !prclTrg)
        return FALSE;
    RECTL src{0, 0, 0, 0};
    LONG w = std::abs(prclTrg->right - prclTrg->left), h = std::abs(prclTrg->bottom - prclTrg->top);
    // The source has the size of the target, taken without sign because the target may be
    // mirrored. With no source point it starts at (0, 0).
    if (pptlSrc)
        src = RECTL{pptlSrc->x, pptlSrc->y, pptlSrc->x + w, pptlSrc->y + h};
    else
        src = RECTL{0, 0, w, h};
    POINTL maskOrg = pptlMask ? *pptlMask : (pptlSrc ? *pptlSrc : POINTL{0, 0});
    // With a mask but no source point, this rectangle follows the mask's origin; its width and
    // height keep the mask unscaled.
    if (psoMask && !pptlSrc)
        src = RECTL{maskOrg.x, maskOrg.y, maskOrg.x + w, maskOrg.y + h};
    POINTL brushOrg = pptlBrush ? *pptlBrush : POINTL{0, 0};
    return drawThrough(psoTrg, *prclTrg, [&](SURFOBJ* t) {
        return rasterBlt(t, psoSrc, psoMask, pco, pxlo, *prclTrg, src, maskOrg, pbo, brushOrg, rop4,
                         COLORONCOLOR);
    });
}

// A blit with the source-copy operation in both bytes, so neither brush nor mask is needed.
QIVS_PLATFORM_API BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclDest, POINTL* pptlSrc) {
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr,
                     nullptr, 0xCCCC);
}

QIVS_PLATFORM_API BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                        CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*,
                                        RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    if (!psoDest || !prclDest || !prclSrc)
        return FALSE;
    // Without a point of its own, the mask lines up with the corner of the source rectangle.
    POINTL maskOrg = pptlMask ? *pptlMask : POINTL{prclSrc->left, prclSrc->top};
    // The area is put in order for clipping and copying, whereas rasterBlt gets the original
    // rectangle, whose reversed edges tell it to mirror.
    RECTL area{std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
               std::max(prclDest->left, prclDest->right),
               std::max(prclDest->top, prclDest->bottom)};
    return drawThrough(psoDest, area, [&](SURFOBJ* t) {
        return rasterBlt(t, psoSrc, psoMask, pco, pxlo, *prclDest, *prclSrc, maskOrg, pbo,
                         POINTL{0, 0}, rop4, iMode);
    });
}

QIVS_PLATFORM_API BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                     CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                     POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                     POINTL* pptlMask, ULONG iMode) {
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                            pptlMask, iMode, nullptr, psoMask ? 0xCCAA : 0xCCCC);
}

QIVS_PLATFORM_API BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                     BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* pla, MIX mix) {
    EngPath* p = pathOf(ppo);
    if (!p)
        return FALSE;
    // The style is worked out before the area, since the scaled line width decides how far the
    // drawing reaches.
    StrokeStyle st = strokeStyleOf(pla, pxo);
    POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
    return drawThrough(pso, pathArea(ppo, pco, pso, st.width),
                       [&](SURFOBJ* t) { return rasterStrokePath(t, *p, pco, st, pbo, org, mix); });
}

// Fills by the winding rule when the option is set, otherwise by the even-odd rule. A path the
// engine does not recognise is refused.
QIVS_PLATFORM_API BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    EngPath* p = pathOf(ppo);
    if (!p)
        return FALSE;
    POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
    return drawThrough(pso, pathArea(ppo, pco, pso, 0), [&](SURFOBJ* t) {
        return rasterFillPath(t, *p, pco, pbo, org, mix, (flOptions & FP_WINDINGMODE) != 0);
    });
}

// The fill comes first so that the outline lies on top of it, and a failed fill prevents the
// stroke. On a device surface these are two separate rounds of copying; the second starts from the
// filled result where the driver lets it be read back.
QIVS_PLATFORM_API BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                            BRUSHOBJ* pboStroke, LINEATTRS* pla, BRUSHOBJ* pboFill,
                                            POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    return EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) &&
           EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, pla, mixFill);
}

QIVS_PLATFORM_API BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                  RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                  BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    if (!pso || !pstro || !pfo)
        return FALSE;
    RECTL area = pstro->rclBkGround;
    // The area must include both the text's background and the opaque rectangle, so it becomes the
    // smallest rectangle around the two.
    if (prclOpaque)
        area = RECTL{std::min(area.left, prclOpaque->left), std::min(area.top, prclOpaque->top),
                     std::max(area.right, prclOpaque->right),
                     std::max(area.bottom, prclOpaque->bottom)};
    POINTL org = pptlOrg ? *pptlOrg : POINTL{0, 0};
    return drawThrough(pso, area, [&](SURFOBJ* t) {
        return rasterTextOut(t, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, org,
                             mix);
    });
}

}  // extern "C"
