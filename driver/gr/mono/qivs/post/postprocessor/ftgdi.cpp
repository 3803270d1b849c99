// The FreeType text layer. Every operation loads its glyphs from the face again: there is no
// glyph cache here, and a face that refuses a glyph fails the operation with what was drawn or
// appended before it kept.
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"

#include <memory>

#include FT_BBOX_H
#include FT_OUTLINE_H

namespace {

// Outlines are asked for even where the face has embedded bitmaps, because emboldening, shearing,
// rotating and decomposing all work on outlines.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;

// The raw point types of decomposed outlines, before they become path types.
constexpr BYTE kRawMove = 2;
// The raw values are even, which leaves the low bit free for PT_CLOSEFIGURE. They clash with the
// Windows types, where 2 is PT_LINETO and 4 is PT_BEZIERTO, so they must pass through pathTypeOf
// before they enter a path.
constexpr BYTE kRawLine = 4;
constexpr BYTE kRawConic = 6;
constexpr BYTE kRawCubic = 8;

// A private copy of at most count characters, ended at the first NUL within them.
std::unique_ptr<WCHAR[]> copyText(LPCWSTR string, int count) {
    // A negative count or a failed allocation gives null, which the callers report as 0.
    if (count < 0)
        return nullptr;
    std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[size_t(count) + 1]);
    if (copy)
        lstrcpynW(copy.get(), string, count + 1);
    return copy;
}

// Height from the top of the text to its baseline in 26.6. The integer division drops the fraction
// of a pixel before the scaling: ascender 1900 at 20 ppem and 2048 units gives 38000 / 2048 = 18,
// then 18 * 64 = 1152, plus the embolden strength.
int32_t ascentOf(const FTFONTCTX* context) {
    const FT_Face face = context->face;
    return (face->ascender * face->size->metrics.y_ppem / face->units_per_EM) * 64 +
           context->strength;
}

// The pen of a string: its baseline origin for the current glyph and its advance after it.
struct Pen {
    // px and py mark the top of the text rather than the baseline, in 26.6 with y down.
    int32_t px, py, ascent;
    const FTFONTCTX* context;

    // The ascent is a vector across the text, turned by the rotation matrix. Without rotation xy
    // is 0 and yy is 1.0 in 16.16, so the baseline lies straight below the pen by the ascent.
    int32_t originX() const { return px - int32_t(FT_MulFix(ascent, context->rotation.xy)); }
    int32_t originY() const { return py + int32_t(FT_MulFix(ascent, context->rotation.yy)); }
    void advance(int32_t horiAdvance) {
        // Emboldening changes the outline but not horiAdvance in the slot's metrics, so the
        // strength is added here. GetCharMetrics and GetStringExtent add it too, and the three
        // must agree for measured text to match drawn text.
        const int32_t adv = horiAdvance + context->strength;
        px += int32_t(FT_MulFix(adv, context->rotation.xx));
        // Subtracted because FreeType's y axis points up and the device's points down.
        py -= int32_t(FT_MulFix(adv, context->rotation.yx));
    }
};

bool isIdentity(const FT_Matrix& m) {
    return m.xx == 0x10000 && m.xy == 0 && m.yx == 0 && m.yy == 0x10000;
}

// Where decomposed points go: the glyph's baseline origin, the cursors and the points taken.
struct OutlineSink {
    int32_t ox, oy;
    // points and types move forward as they are filled; a capacity of 0 means that points are only
    // counted and both may be null.
    POINT* points;
    BYTE* types;
    int capacity;
    int count;
};

// Shared end of the four decompose callbacks. A nonzero return stops FT_Outline_Decompose, and
// decompose then reports -1.
int addPoints(void* user, const FT_Vector* const* vectors, int n, BYTE type) {
    auto* sink = static_cast<OutlineSink*>(user);
    for (int i = 0; i < n; ++i)
        if (!vectors[i])
            return 1;
    if (!sink)
        return 1;
    // Counted before the capacity test, so that a segment that would not fit is refused before any
    // of its points is written.
    sink->count += n;
    if (sink->capacity <= 0)
        return 0;  // counting only
    if (sink->count > sink->capacity || !sink->points || !sink->types)
        return 1;
    for (int i = 0; i < n; ++i) {
        sink->points->x = sink->ox + vectors[i]->x;
        // Flips FreeType's upward y into device y around the baseline origin.
        sink->points->y = sink->oy - vectors[i]->y;
        ++sink->points;
        *sink->types++ = type;
    }
    return 0;
}

int moveTo(const FT_Vector* to, void* user) {
    const FT_Vector* v[] = {to};
    return addPoints(user, v, 1, kRawMove);
}

int lineTo(const FT_Vector* to, void* user) {
    const FT_Vector* v[] = {to};
    return addPoints(user, v, 1, kRawLine);
}

// Both points get the conic type, so FTGDI_AppendOutline meets a control point and its end as a
// pair and finds the start of the arc in the point before them.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    const FT_Vector* v[] = {control, to};
    return addPoints(user, v, 2, kRawConic);
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    const FT_Vector* v[] = {control1, control2, to};
    return addPoints(user, v, 3, kRawCubic);
}

int decompose(FT_GlyphSlot slot, OutlineSink& sink) {
    // A slot that has been rendered holds a bitmap and no longer an outline, so a glyph must be
    // decomposed before it is rendered or after it is loaded again.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return -1;
    // Zero initialisation also sets shift and delta to 0, so the coordinates arrive unscaled in
    // 26.6.
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0)
        return -1;
    return sink.count;
}

// Translates a raw type and carries the close bit over. Conic and cubic both become PT_BEZIERTO
// because appendConic has turned the conic's control point into cubic ones by then.
BYTE pathTypeOf(BYTE raw) {
    const BYTE close = raw & PT_CLOSEFIGURE;
    switch (raw & ~PT_CLOSEFIGURE) {
        case kRawMove:
            return PT_MOVETO | close;
        case kRawLine:
            return PT_LINETO | close;
        case kRawConic:
        case kRawCubic:
            return PT_BEZIERTO | close;
        default:
            return 0;
    }
}

// A quadratic arc P0 P1 P2 as the cubic segment through the same points, in 26.6.
void appendConic(FTGDIPATH* path, const POINT& p0, const POINT& p1, const POINT& p2, BYTE close) {
    const double k = 0.015625;
    // The cubic's control points are P0/3 + 2*P1/3 and 2*P1/3 + P2/3; each term is divided as an
    // integer, then 1/64 turns 26.6 into pixels. For x values 0, 96 and 192 they are 64 and 128,
    // stored as 1.0 and 2.0. The end point P2 is left to the caller.
    FTGDI_PathAddPoint(path, (p0.x / 3 + (2 * p1.x) / 3) * k, (p0.y / 3 + (2 * p1.y) / 3) * k,
                       PT_BEZIERTO | close);
    FTGDI_PathAddPoint(path, ((2 * p1.x) / 3 + p2.x / 3) * k, ((2 * p1.y) / 3 + p2.y / 3) * k,
                       PT_BEZIERTO | close);
}

}  // namespace

// The context starts with an empty bitmap and a font without a face, so text output returns 0
// until a real font is selected. If either of the two cannot be allocated its field is null, which
// FTGDI_TextOutW checks for.
FTGDIDC* FTGDI_CreateCompatibleDC(void*) {
    std::unique_ptr<FTGDIBITMAP> bitmap(new (std::nothrow) FTGDIBITMAP);
    std::unique_ptr<FTGDIFONT> font(new (std::nothrow) FTGDIFONT);
    auto* dc = new (std::nothrow) FTGDIDC;
    if (!dc)
        return nullptr;
    dc->bitmap = bitmap.release();
    dc->font = font.release();
    return dc;
}

FTGDIFONT* FTGDI_CreateFontW(int height, int, int, int orientation, int weight, DWORD italic, DWORD,
                             DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCWSTR faceName) {
    // Only negative heights are taken, which in GDI give the character height rather than the cell
    // height; -20 becomes a size of 20.
    if (!faceName || height >= 0)
        return nullptr;
    auto* font = new (std::nothrow) FTGDIFONT;
    if (!font)
        return nullptr;
    // Orientation is in tenths of a degree, so 900 becomes 90.0. Width, escapement and the unnamed
    // parameters have no effect.
    font->context = FTGDI_InitFont(-height, orientation / 10.0, weight, int(italic), faceName);
    if (!font->context) {
        delete font;
        return nullptr;
    }
    return font;
}

FTGDIFONT* FTGDI_CreateFont(int height, int, int escapement, int orientation, int weight,
                            DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                            LPCWSTR faceName) {
    return FTGDI_CreateFontW(height, 0, escapement, orientation, weight, italic, 0, 0, 0, 0, 0, 0,
                             0, faceName);
}

// Ownership changes hands both ways: the context will delete the object it is given, and the
// caller becomes responsible for the one returned. An object must therefore not sit in two
// contexts or be deleted while selected. A path is not selectable and gives null.
FTGDIOBJ* FTGDI_SelectObject(FTGDIDC* dc, FTGDIOBJ* object) {
    if (!dc || !object)
        return nullptr;
    FTGDIOBJ* previous = nullptr;
    if (object->kind == FTGDI_OBJ_BITMAP) {
        previous = dc->bitmap;
        dc->bitmap = static_cast<FTGDIBITMAP*>(object);
    } else if (object->kind == FTGDI_OBJ_FONT) {
        previous = dc->font;
        dc->font = static_cast<FTGDIFONT*>(object);
    }
    return previous;
}

int FTGDI_BeginPath(FTGDIDC* dc) {
    // A bracket that is already open is refused and keeps its points.
    if (!dc || dc->openPath)
        return 0;
    dc->openPath = new (std::nothrow) FTGDIPATH;
    return dc->openPath ? 1 : 0;
}

int FTGDI_EndPath(FTGDIDC* dc) {
    if (!dc || !dc->openPath)
        return 0;
    // The previous finished path is destroyed here, so pointers a caller took from currentPath end
    // with this call.
    delete dc->currentPath;
    dc->currentPath = dc->openPath;
    dc->openPath = nullptr;
    return 1;
}

int FTGDI_TextOutW(FTGDIDC* dc, int x, int y, LPCWSTR string, int count) {
    if (!dc || !dc->font || !string)
        return 0;
    // An open path does not suppress drawing: the text goes into the bitmap as well, but the
    // path's result is then the one returned. With neither a bitmap nor a path the call succeeds
    // and does nothing.
    int r = 1;
    if (dc->bitmap)
        r = FTGDI_FontTextOutToBitmap(dc->font, x, y, string, count, dc->bitmap);
    if (dc->openPath)
        return FTGDI_FontTextOutToPath(dc->font, x, y, string, count, dc->openPath);
    return r;
}

int FTGDI_FontTextOutToBitmap(FTGDIFONT* font, int x, int y, LPCWSTR string, int count,
                              FTGDIBITMAP* bitmap) {
    if (!font || !font->context || !string || !bitmap || !bitmap->bits || !bitmap->header)
        return 0;
    std::unique_ptr<WCHAR[]> copy = copyText(string, count);
    if (!copy)
        return 0;
    const BITMAPINFOHEADER& h = bitmap->header->bmiHeader;
    // Pixels become 26.6 by the factor 64. The header's height is zero or negative for top-down
    // rows, so it is negated into a row count.
    return FTGDI_DrawStringToBitmap(font->context, x * 64, y * 64, bitmap->bits, h.biWidth,
                                    -h.biHeight, copy.get());
}

int FTGDI_FontTextOutToPath(FTGDIFONT* font, int x, int y, LPCWSTR string, int count,
                            FTGDIPATH* path) {
    if (!font || !font->context || !string || !path)
        return 0;
    std::unique_ptr<WCHAR[]> copy = copyText(string, count);
    if (!copy)
        return 0;
    // First pass with capacity 0 only counts the points; the second fills arrays of exactly that
    // size. Both load the same copy of the text, so the counts agree.
    int last = FTGDI_OutlineString(font->context, x * 64, y * 64, nullptr, nullptr, 0, copy.get());
    if (last > 0) {
        const int n = last;
        std::unique_ptr<POINT[]> points(new (std::nothrow) POINT[n]);
        std::unique_ptr<BYTE[]> types(new (std::nothrow) BYTE[n]);
        if (!points || !types)
            return 0;
        last = FTGDI_OutlineString(font->context, x * 64, y * 64, points.get(), types.get(), n,
                                   copy.get());
        if (last > 0)
            return FTGDI_AppendOutline(path, points.get(), types.get(), last);
    }
    // No points at all, as for a string of spaces, is a success; -1 from either pass becomes 0.
    return last == 0 ? 1 : 0;
}

// A capacity of 0 asks for the point count, and both arrays may then be null. A capacity below the
// count gives -1 with nothing written.
int FTGDI_GetPath(const FTGDIPATH* path, POINT* points, BYTE* types, int capacity) {
    if ((!points || !types) && capacity != 0)
        return -1;
    const int n = int(path->points.size());
    if (capacity == 0)
        return n;
    if (capacity < n)
        return -1;
    for (int i = 0; i < n; ++i) {
        // The conversion cuts toward zero, so 10.9 becomes 10; FTGDI_GetPathDouble keeps the
        // fraction.
        points[i].x = LONG(path->points[i].x);
        points[i].y = LONG(path->points[i].y);
        types[i] = path->types[i];
    }
    return n;
}

// Follows the same capacity protocol as FTGDI_GetPath.
int FTGDI_GetPathDouble(const FTGDIPATH* path, FTGDIPOINTD* points, BYTE* types, int capacity) {
    if ((!points || !types) && capacity != 0)
        return -1;
    const int n = int(path->points.size());
    if (capacity == 0)
        return n;
    if (capacity < n)
        return -1;
    for (int i = 0; i < n; ++i) {
        points[i] = path->points[i];
        types[i] = path->types[i];
    }
    return n;
}

// The array needs last - first + 1 entries. If a character fails, the entries before it stay
// written; a first above last writes nothing and succeeds.
int FTGDI_GetCharABCWidthsFloat(FTGDIFONT* font, uint32_t first, uint32_t last, FTGDIABC* abc) {
    if (!font || !font->context || !abc)
        return 0;
    // 64 bits: a last of 0xFFFFFFFF ends the loop too.
    for (uint64_t c = first; c <= last; ++c, ++abc) {
        // Codes above 65535 wrap around to 16 bits.
        FTGDICHARMETRICS m;
        if (!FTGDI_GetCharMetrics(font->context, uint32_t(c % 65536), &m))
            return 0;
        abc->a = double(m.leftBearing) * 0.015625;
        abc->b = double(m.blackBoxWidth) * 0.015625;
        // c is what the advance leaves after bearing and box, so a + b + c is the advance, and c
        // is negative when the glyph reaches past it. An advance of 640, a bearing of 64 and a box
        // of 512 give 1.0, 8.0 and 1.0.
        abc->c = double(m.advance - m.leftBearing - m.blackBoxWidth) * 0.015625;
    }
    return 1;
}

int FTGDI_GetTextExtentPoint32W(FTGDIFONT* font, LPCWSTR string, int count, FTGDISIZE* size) {
    if (!font || !font->context || !string || !size)
        return 0;
    std::unique_ptr<WCHAR[]> copy = copyText(string, count);
    if (!copy)
        return 0;
    int32_t width = 0, height = 0;
    if (!FTGDI_GetStringExtent(font->context, copy.get(), &width, &height))
        return 0;
    // Fractions of a pixel are dropped: 1000 in 26.6 is 15.625 and gives 15.
    size->cx = int32_t(width * 0.015625);
    size->cy = int32_t(height * 0.015625);
    return 1;
}

// The bitmap owns the bits, so the pointer handed out is good only while the bitmap lives. A
// positive height, meaning bottom-up rows, is refused.
FTGDIBITMAP* FTGDI_CreateDIBSection(const BITMAPINFOHEADER* header, void** bitsOut, void*, DWORD) {
    if (!header || !bitsOut || header->biHeight > 0)
        return nullptr;
    std::unique_ptr<FTGDIBITMAP> bitmap(new (std::nothrow) FTGDIBITMAP);
    if (!bitmap || !FTGDI_SetBitmapHeader(bitmap.get(), header))
        return nullptr;
    const DWORD bytes = bitmap->header->bmiHeader.biSizeImage;
    // The trailing parentheses clear the image, which matters because glyphs are only ORed in. An
    // empty image still gets one byte, so that bits is a real pointer.
    bitmap->bits = new (std::nothrow) BYTE[bytes ? bytes : 1]();
    if (!bitmap->bits)
        return nullptr;
    *bitsOut = bitmap->bits;
    return bitmap.release();
}

// Leaves the glyph in the face's single slot, where the drawing and outline steps pick it up; the
// next load overwrites it.
int FTGDI_LoadChar(FTFONTCTX* context, uint32_t character) {
    if (!context || !context->face || FT_Load_Char(context->face, character, kLoadFlags) != 0)
        return 0;
    FT_GlyphSlot slot = context->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return 1;
    // The order matters: emboldening and shearing work on the upright glyph, and the rotation then
    // turns the finished shape. Rotating first would slant the glyph along the device axes instead
    // of its own baseline.
    if (context->strength != 0 && FT_Outline_Embolden(&slot->outline, context->strength) != 0)
        return 0;
    if (context->shear.xy != 0)
        FT_Outline_Transform(&slot->outline, &context->shear);
    if (!isIdentity(context->rotation))
        FT_Outline_Transform(&slot->outline, &context->rotation);
    return 1;
}

// Draws up to the terminating NUL and stops at the first glyph that fails.
int FTGDI_DrawStringToBitmap(FTFONTCTX* context, int32_t penX, int32_t penY, BYTE* bits, int width,
                             int rows, LPCWSTR string) {
    if (!context || !bits || !string)
        return 0;
    Pen pen{penX, penY, ascentOf(context), context};
    int result = 1;
    for (LPCWSTR p = string; *p && result == 1; ++p) {
        if (!FTGDI_LoadChar(context, uint32_t(*p)))
            return 0;
        result = FTGDI_DrawGlyphToBitmap(context, pen.px, pen.py, bits, width, rows);
        // Rendering leaves the slot's metrics alone, so the advance can still be read here, before
        // the next load replaces it.
        pen.advance(int32_t(context->face->glyph->metrics.horiAdvance));
    }
    return result;
}

// Expects FTGDI_LoadChar to have just filled the slot, and turns its outline into a bitmap, so a
// second use of the glyph needs a new load.
int FTGDI_DrawGlyphToBitmap(FTFONTCTX* context, int32_t penX, int32_t penY, BYTE* bits, int width,
                            int rows) {
    if (!context || !bits || !context->face || !context->face->glyph)
        return 0;
    FT_GlyphSlot slot = context->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return 0;
    const Pen pen{penX, penY, ascentOf(context), context};
    // The shift rounds the baseline origin down to a whole pixel. bitmap_top counts upward from
    // the baseline, hence the subtraction for the top row.
    const int left = (pen.originX() >> 6) + slot->bitmap_left;
    const int top = (pen.originY() >> 6) - slot->bitmap_top;
    const FT_Bitmap& glyph = slot->bitmap;
    // A blank glyph such as a space has no buffer and counts as drawn.
    if (!glyph.buffer)
        return 1;
    // The transfer reads FreeType's 16-bit-padded monochrome rows.
    if (glyph.pitch != int((glyph.width + 15) / 16) * 2)
        return 0;
    return FTGDI_OrGlyphBits(left, top, bits, width, rows, glyph.buffer, int(glyph.width),
                             int(glyph.rows));
}

int FTGDI_OrGlyphBits(int left, int top, BYTE* bits, int width, int rows, const BYTE* glyphBits,
                      int glyphWidth, int glyphRows) {
    if (!bits || !glyphBits)
        return 0;
    // A glyph wholly outside the bitmap is a success; one partly outside is clipped row by row and
    // pixel by pixel below.
    if (left >= width || left + glyphWidth <= 0 || top >= rows || top + glyphRows <= 0)
        return 1;
    // Glyph rows are padded to 16 bits and bitmap rows to 32: a glyph 17 pixels wide takes 4 bytes
    // a row, a bitmap 100 pixels wide takes 16.
    const int glyphStride = (glyphWidth + 15) / 16 * 2;
    const int stride = (width + 31) / 32 * 4;
    for (int j = 0; j < glyphRows; ++j) {
        const int y = top + j;
        if (y < 0 || y >= rows)
            continue;
        const BYTE* src = glyphBits + size_t(j) * glyphStride;
        BYTE* dst = bits + size_t(y) * stride;
        for (int i = 0; i < glyphWidth; ++i) {
            const int x = left + i;
            // The leftmost pixel is the high bit, so x = 10 is mask 0x20 of byte 1. Only set bits
            // are written, so overlapping glyphs do not erase each other.
            if (x >= 0 && x < width && (src[i / 8] & (0x80 >> (i % 8))))
                dst[x / 8] |= BYTE(0x80 >> (x % 8));
        }
    }
    return 1;
}

// Returns the number of points, or -1 on failure. With capacity 0 nothing is stored, and the pen
// stays put because positions do not affect the count.
int FTGDI_OutlineString(FTFONTCTX* context, int32_t penX, int32_t penY, POINT* points, BYTE* types,
                        int capacity, LPCWSTR string) {
    if (!context || !string || ((!points || !types) && capacity != 0))
        return -1;
    Pen pen{penX, penY, ascentOf(context), context};
    int remaining = capacity;
    int total = 0;
    for (LPCWSTR p = string; *p; ++p) {
        if (!FTGDI_LoadChar(context, uint32_t(*p)))
            return -1;
        // Each glyph is counted before it is written, so one that does not fit is refused whole.
        OutlineSink counter{0, 0, nullptr, nullptr, 0, 0};
        const int c = decompose(context->face->glyph, counter);
        if (c < 0)
            return -1;
        if (capacity == 0) {
            total += c;
            continue;
        }
        if (remaining < c)
            return -1;
        // If the arrays are exactly full, only a glyph without points gets here; the sink then
        // sees capacity 0 and merely counts to 0.
        const int h = FTGDI_OutlineGlyph(context, pen.px, pen.py, points, types, remaining);
        if (h < 0)
            return -1;
        points += h;
        types += h;
        remaining -= h;
        total += h;
        pen.advance(int32_t(context->face->glyph->metrics.horiAdvance));
    }
    return total;
}

// Works on the glyph already in the slot, so it needs FTGDI_LoadChar before it and no rendering in
// between.
int FTGDI_OutlineGlyph(FTFONTCTX* context, int32_t penX, int32_t penY, POINT* points, BYTE* types,
                       int capacity) {
    if (!context || !context->face || !context->face->glyph)
        return -1;
    const Pen pen{penX, penY, ascentOf(context), context};
    OutlineSink sink{pen.originX(), pen.originY(), points, types, capacity, 0};
    return decompose(context->face->glyph, sink);
}

int FTGDI_AppendOutline(FTGDIPATH* path, const POINT* points, const BYTE* types, int count) {
    if (!path || !points || !types)
        return 0;
    const double k = 0.015625;
    for (int i = 0; i < count; ++i) {
        const BYTE close = types[i] & PT_CLOSEFIGURE;
        const BYTE t = types[i] & ~PT_CLOSEFIGURE;
        // Points of these types map one to one; a cubic arrives as three points in a row and stays
        // three.
        if (t == kRawMove || t == kRawLine || t == kRawCubic) {
            FTGDI_PathAddPoint(path, points[i].x * k, points[i].y * k, pathTypeOf(types[i]));
        } else if (t == kRawConic) {
            // An arc needs the point before it as its start and the point after it as its end.
            if (i <= 0 || i >= count - 1)
                return 0;
            appendConic(path, points[i - 1], points[i], points[i + 1], close);
            // Steps on to the arc's end, which becomes the third Bezier point. A move followed by
            // one conic thus goes in as 3 points and comes out as 4.
            ++i;
            FTGDI_PathAddPoint(path, points[i].x * k, points[i].y * k, pathTypeOf(types[i]));
        } else {
            return 0;
        }
    }
    return 1;
}

void FTGDI_PathAddPoint(FTGDIPATH* path, double x, double y, BYTE type) {
    // points and types grow together, and the readers index both by the same position.
    path->points.push_back({x, y});
    path->types.push_back(type);
}

// Shapes the outline as FTGDI_LoadChar does but leaves out the rotation, so the values are
// measured along the baseline whatever the angle of the font.
int FTGDI_GetCharMetrics(FTFONTCTX* context, uint32_t character, FTGDICHARMETRICS* metrics) {
    if (!context || !metrics || !context->face ||
        FT_Load_Char(context->face, character, kLoadFlags) != 0)
        return 0;
    FT_GlyphSlot slot = context->face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Emboldened as text output emboldens it, so that the box is the drawn glyph's.
        if (context->strength != 0 && FT_Outline_Embolden(&slot->outline, context->strength) != 0)
            return 0;
        if (context->shear.xy != 0)
            FT_Outline_Transform(&slot->outline, &context->shear);
    }
    FT_BBox box;
    // Takes the true extent of the curves rather than that of their control points, which may lie
    // outside the shape.
    if (FT_Outline_Get_BBox(&slot->outline, &box) != 0)
        return 0;
    metrics->blackBoxWidth = int32_t(box.xMax - box.xMin);
    metrics->leftBearing = int32_t(box.xMin);
    metrics->advance = int32_t(slot->metrics.horiAdvance) + context->strength;
    return 1;
}

int FTGDI_GetStringExtent(FTFONTCTX* context, LPCWSTR string, int32_t* width, int32_t* height) {
    if (!context || !string || !width || !height || !context->face)
        return 0;
    const FT_Face face = context->face;
    // Ascender minus descender in whole pixels, as in ascentOf. With 1900, -400, 20 ppem and 2048
    // units it is 46000 / 2048 = 22, so 1408 before the strength.
    const int32_t h =
        ((face->ascender - face->descender) * face->size->metrics.y_ppem / face->units_per_EM) *
            64 +
        context->strength;
    // Adds up the same advances as Pen but without rotation, so the width is the length along the
    // baseline.
    int32_t w = 0;
    for (LPCWSTR p = string; *p; ++p) {
        if (FT_Load_Char(face, uint32_t(*p), kLoadFlags) != 0)
            return 0;
        w += int32_t(face->glyph->metrics.horiAdvance) + context->strength;
    }
    *width = w;
    *height = h;
    return 1;
}

// Replaces only the header and leaves bits untouched, so whoever calls it must see that the bits
// match biSizeImage.
BITMAPINFO* FTGDI_SetBitmapHeader(FTGDIBITMAP* bitmap, const BITMAPINFOHEADER* input) {
    if (!bitmap || !input || input->biHeight > 0)
        return nullptr;
    // The bits are sized from these fields: a negative width or an image past 2 GB is refused.
    const int64_t image = -int64_t((int64_t(input->biWidth) + 31) / 32) * input->biHeight * 4;
    // The size is worked out in 64 bits, so it cannot wrap before this test. A width of 100 and a
    // height of -50 give 4 words a row, 4 * 50 * 4 = 800 bytes.
    if (input->biWidth < 0 || image > INT32_MAX)
        return nullptr;
    delete bitmap->header;
    bitmap->header = new (std::nothrow) BITMAPINFO{};
    if (!bitmap->header)
        return nullptr;
    BITMAPINFOHEADER& h = bitmap->header->bmiHeader;
    h.biSize = input->biSize;
    h.biWidth = input->biWidth;
    h.biHeight = input->biHeight;
    // Planes, depth and compression are fixed whatever the input says, because the glyph transfer
    // writes 1-bit rows only.
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(image);
    return bitmap->header;
}
