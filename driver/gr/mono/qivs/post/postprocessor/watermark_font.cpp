// The text watermark's font and characters: the texts and face name, the DefineFontEx record,
// the font with its fallbacks, the character widths, the turned cell box, the two renderings
// (filled through the text layer, hollow through the drawing layer), the outline data of
// page-order watermarks and the PutCharBitmapUnCache record.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "driver/gr/mono/qivs/post/postprocessor/defutil.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/ftgdi.h"
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/vstorage.h"
#include "driver/gr/mono/qivs/post/postprocessor/watermark.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

// Turns a text watermark's settings into font and character records, with WMKWORK carrying the
// state between the steps. The settings are first converted to wide text, a face name and a
// margin; the font record is then built from them, and the drawing font takes its height, weight
// and italic bit back from that record, so the record has to exist first. Each character then gets
// one record: its cell is turned into a box, an optional outline is collected, the bitmap is drawn
// behind it, and the box is finally moved to the page's rotation. The entry points report failure
// by logging and returning 0.
constexpr size_t kFontFaceAt = 44;
// The code of a character record mapped without its record or page record.
constexpr DWORD kMissingInput = 6;

// ANSI text into at most units wide units, NUL included; false when it does not convert.
bool ansiToWide(const char* text, size_t bytes, WCHAR* out, size_t units) {
    // The strnlen bound keeps a field without a NUL from being read past its end. Since n leaves
    // out the NUL, the conversion writes none, and the code adds it at out[made]; units - 1 keeps
    // room for it.
    const size_t n = strnlen(text, bytes);
    out[0] = L'\0';
    // Empty text counts as converted; MultiByteToWideChar would report a zero length as an error.
    if (n == 0)
        return true;
    const INT made =
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<INT>(n), out, static_cast<INT>(units - 1));
    if (made <= 0)
        return false;
    out[made] = L'\0';
    return true;
}

// Away from zero: up for positive widths, down for negative ones.
int32_t awayFromZero(double v) {
    // A slight overhang such as -0.2 becomes -1 rather than 0, so QWMK_MakeRotateBBox still sees a
    // negative width and widens the box for it.
    return static_cast<int32_t>(v < 0 ? std::floor(v) : std::ceil(v));
}

// Bit 0 is italic and bit 1 bold, so both together give 3. QWMK_CreateFont reads bit 0 back from
// the font record to choose an italic font.
WORD styleFlags(BYTE style) {
    switch (style) {
        case WMKFONTSTYLE_ITALIC:
            return 1;
        case WMKFONTSTYLE_BOLD:
            return 2;
        case WMKFONTSTYLE_ITALICBOLD:
            return 3;
        default:
            return 0;
    }
}

bool isBold(BYTE style) {
    return style == WMKFONTSTYLE_BOLD || style == WMKFONTSTYLE_ITALICBOLD;
}

// Renders the character into the selected bitmap and, inside a path bracket, into the path.
bool drawCharacter(FTGDIDC* dc, const POINT* origin, WCHAR character) {
    const WCHAR text[2] = {character, L'\0'};
    bool ok = true;
    // Bitmap and path are independent targets: each is drawn only if the context has it, and with
    // neither the call succeeds without drawing. Both renderings rely on this to share the helper.
    if (dc->bitmap && dc->bitmap->bits)
        ok = FTGDI_FontTextOutToBitmap(dc->font, origin->x, origin->y, text, 1, dc->bitmap) != 0;
    if (ok && dc->openPath)
        ok = FTGDI_FontTextOutToPath(dc->font, origin->x, origin->y, text, 1, dc->openPath) != 0;
    return ok;
}

// The character's outline in the context's current path; false when the bracket fails.
bool outlineOf(FTGDIDC* dc, const POINT* origin, WCHAR character) {
    // The chain fixes the order: the path must be open while the character is drawn and ended
    // before pathOf reads it as the current path. A selected bitmap receives the character as
    // well.
    return FTGDI_BeginPath(dc) && drawCharacter(dc, origin, character) && FTGDI_EndPath(dc);
}

BITMAPINFO* bitmapInfo(DEVSTATE* dev, int32_t width, int32_t height, DWORD imageSize) {
    // The block comes from the device heap and passes to the caller, who must give it back with
    // HeapFree on the same heap.
    BYTE* raw = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, 48));
    if (!raw)
        return nullptr;
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(raw);
    info->bmiHeader.biSize = 44;
    info->bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, the order in which they go into the record.
    info->bmiHeader.biHeight = -height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 1;
    info->bmiHeader.biSizeImage = imageSize;
    // Entry 0 black, entry 1 white.
    raw[44] = raw[45] = raw[46] = 255;
    return info;
}

}  // namespace

int QWMK_FixWmkData(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark, WMKWORK* work) {
    if (!ctx || !dev || !watermark || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const size_t n = strnlen(watermark->WMKCHAR, sizeof watermark->WMKCHAR);
    // At most WMK_TEXT_UNITS - 1 bytes pass, the same number of wide units that ansiToWide leaves
    // free before the NUL.
    if (n >= WMK_TEXT_UNITS)
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // With an empty text neither string is converted, and face_name and text in work stay as they
    // were.
    if (n != 0 &&
        (!ansiToWide(watermark->WMKFONTNAME, sizeof watermark->WMKFONTNAME, work->face_name,
                     WMK_FACE_UNITS) ||
         !ansiToWide(watermark->WMKCHAR, sizeof watermark->WMKCHAR, work->text, WMK_TEXT_UNITS)))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    work->margin = work->no_offset == 1 ? 100 : 50;
    // Tiles start without a shift. This changes the caller's WMKINFO, so later steps see zero
    // shifts too.
    if (watermark->WMKPOSITION == WMKPOSITION_TILE)
        watermark->WMKSHIFTX = watermark->WMKSHIFTY = 0;
    return 1;
}

// The face name starts at byte 44 and needs 2 bytes a unit plus a 2-byte NUL; adding 3 and
// clearing the low two bits rounds up to a multiple of 4. "Arial" has 5 units: 10 + 49 = 59, which
// becomes 56, exactly 44 + 10 + 2.
size_t QWMK_DefineFontExSize(const WCHAR* faceName) {
    return (2 * std::wcslen(faceName) + 49) & ~size_t(3);
}

void QWMK_FillDefineFontEx(BYTE* r, size_t size, WORD flags, WORD weight, WORD angle, WORD cell,
                           WORD rotation, const WCHAR* faceName) {
    // The cleared bytes also supply the NUL after the face name, because the loop at the end
    // copies only its n units. The size must therefore come from QWMK_DefineFontExSize for the
    // same name.
    std::memset(r, 0, size);
    r[0] = 0x56;
    r[1] = 1;
    putU16(r + 4, flags);
    putU16(r + 6, weight);
    putU16(r + 8, angle);
    // The cell size is stored twice. QWMK_CreateFont takes the font height from offset 12, and
    // QWMK_FillPutCharHead copies both values into every character record.
    putU16(r + 10, cell);
    putU16(r + 12, cell);
    putU16(r + 14, static_cast<uint16_t>(size));
    putU16(r + 32, rotation);
    const size_t n = std::wcslen(faceName);
    for (size_t i = 0; i < n; ++i)
        putU16(r + kFontFaceAt + 2 * i, static_cast<uint16_t>(faceName[i]));
}

int QWMK_AddDefineFontEx(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work) {
    if (!ctx || !dev || !watermark || !work)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const size_t size = QWMK_DefineFontExSize(work->face_name);
    BYTE* r = QWMK_AllocRecord(ctx, dev, size);
    if (!r)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    WORD flags = 0x48 | styleFlags(watermark->WMKFONTSTYLE);
    if (watermark->WMKEFFECT == WMKEFFECT_OUTLINE)
        flags |= 0x400;
    // The record holds the angle relative to the page rotation, brought back to zero or above: 30
    // on a page turned by 90 gives -60, then 300. The font made in QWMK_CreateFont uses WMKANGLE
    // without this correction, as its bitmaps are drawn in document orientation.
    int32_t angle = watermark->WMKANGLE - work->rotation;
    if (angle < 0)
        angle += 360;
    // A point is 1/72 inch, so 48 points at a resolution of 600 give 400 dots. Multiplying before
    // dividing loses only the final fraction.
    const int32_t cell = watermark->WMKFONTPOINT * work->resolution / 72;
    QWMK_FillDefineFontEx(r, size, flags, isBold(watermark->WMKFONTSTYLE) ? 700 : 400,
                          static_cast<WORD>(angle), static_cast<WORD>(cell), work->rotation,
                          work->face_name);
    // Both pointers refer to the one allocated record, not to copies; the later font and character
    // steps read their values through work->font_record.
    work->font_record = r;
    dev->define_fontex = r;
    return 1;
}

FTGDIFONT* QWMK_CreateFontWithFallback(int height, int escapement, int weight, DWORD italic,
                                       const WCHAR* faceName) {
    FTGDIFONT* font = FTGDI_CreateFont(height, 0, escapement, escapement, weight, italic, 0, 0, 0,
                                       0, 0, 0, 0, faceName);
    if (font)
        return font;
    if (POSTLOG_IsOn(POSTLOG_FLAG_ERROR))
        POSTLOG_Write("font handle is null.", __func__, __FILE__, __LINE__);
    // The substitutes keep the height, angle, weight and italic setting and change only the face.
    // Null is returned only after the requested face and both of these have failed.
    for (const WCHAR* fallback : {L"MS PGothic", L"Arial"}) {
        font = FTGDI_CreateFontW(height, 0, escapement, escapement, weight, italic, 0, 0, 0, 0, 0,
                                 0, 0, fallback);
        if (font)
            return font;
    }
    return nullptr;
}

int QWMK_CreateFont(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                    FTGDIFONT** kept) {
    if (!ctx || !dev || !watermark || !work || !work->dc || !work->font_record || !kept)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const BYTE* r = work->font_record;
    // The values come from the record so that the drawn font agrees with what was recorded. The
    // angle is passed in tenths of a degree: 45 becomes 450.
    FTGDIFONT* font =
        QWMK_CreateFontWithFallback(-static_cast<int>(u16At(r + 12)), watermark->WMKANGLE * 10,
                                    u16At(r + 6), u16At(r + 4) & 1, work->face_name);
    if (!font)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    FTGDIOBJ* old = FTGDI_SelectObject(work->dc, font);
    if (!old) {
        // Nothing else holds the new font yet, so it is deleted here. work->font and *kept are set
        // only once the selection has succeeded; *kept then holds the previously selected font,
        // which the caller needs to restore it.
        delete font;
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    }
    work->font = font;
    *kept = static_cast<FTGDIFONT*>(old);
    return 1;
}

// Each part is rounded before the sum: -0.3, 10.2 and 0.5 become -1, 11 and 1, a total of 11. A
// result of 0 means either that the widths could not be read, in which case the cell is left
// untouched, or that they add up to nothing.
int32_t QWMK_CharWidths(FTGDIFONT* font, WCHAR character, WMKCELL* cell) {
    FTGDIABC abc = {};
    if (!font || !FTGDI_GetCharABCWidthsFloat(font, character, character, &abc))
        return 0;
    cell->a = awayFromZero(abc.a);
    cell->b = awayFromZero(abc.b);
    cell->c = awayFromZero(abc.c);
    return cell->a + cell->b + cell->c;
}

int QWMK_GetCellWidth(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                      WCHAR character, WMKCELL* cell) {
    if (!ctx || !dev || !watermark || !work || !work->dc || !cell)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // Measures with the font selected in the context, so QWMK_CreateFont has to run first for the
    // watermark's own widths. A zero sum is logged but still returned, and a caller cannot tell it
    // from a refused argument.
    const int32_t sum = QWMK_CharWidths(work->dc->font, character, cell);
    if (sum == 0)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return sum;
}

int QWMK_GetTextExtentPoint32W(FTGDIDC* dc, const WCHAR* text, int count, int32_t* out) {
    if (!dc || !text || !out)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // The width is the sum of the rounded character widths, not size.cx, so it agrees with what
    // QWMK_GetCellWidth returns character by character. Only the height comes from the text
    // layer's own extent. A character that cannot be measured adds 0.
    int32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        WMKCELL cell = {};
        sum += QWMK_CharWidths(dc->font, text[i], &cell);
    }
    FTGDISIZE size = {};
    if (!FTGDI_GetTextExtentPoint32W(dc->font, text, count, &size))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    out[0] = sum;
    out[1] = size.cy;
    return 1;
}

int QWMK_MakeRotateBBox(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                        const int32_t* cell, const WMKCELL* widths, int32_t* out) {
    if (!ctx || !dev || !watermark || !cell || !widths || !out)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    const double x0 = cell[0], y0 = cell[1], x1 = cell[2], y1 = cell[3];
    // L and R are how far the glyph reaches outside its cell on the left and right, taken from
    // negative a and c widths. With a = -3 and c = -2, an unturned cell from 100 to 150 becomes a
    // box from 97 to 152.
    const double L = widths->a < 0 ? -widths->a : 0;
    const double R = widths->c < 0 ? -widths->c : 0;
    const double W = x1 + R + L - x0, H = y1 - y0;
    const int32_t a = watermark->WMKANGLE;
    const double s = QWMK_Sin(a), k = QWMK_Cos(a);
    // The cast drops the fraction toward zero. Where a right or bottom edge is computed from left
    // or top, it starts from the value already truncated.
    auto T = [](double v) { return static_cast<int32_t>(v); };
    int32_t& left = out[0];
    int32_t& top = out[1];
    if (a == 0) {
        out[0] = T(x0 - L), out[1] = T(y0), out[2] = T(x1 + R), out[3] = T(y1);
    } else if (a >= 1 && a <= 90) {
        // The cell turns about its top-left corner, and each quadrant has its own formulas because
        // the signs of sine and cosine decide which corners are outermost. For the cell 100, 200,
        // 150, 260 without overhang at 90 degrees, W = 50 and H = 60 give the box 100, 150, 160,
        // 200: width and height exchanged, lying above the old top edge.
        left = T(x0 - L * k), top = T(y0 - W * s + L * s);
        out[2] = T(W * k + left + H * s), out[3] = T(H * k + top + W * s);
    } else if (a >= 91 && a <= 180) {
        // The cosine is zero or negative here, so adding W * k and H * k moves the edges left and
        // up. The same cell at 180 degrees gives 50, 140, 100, 200.
        left = T(x0 + W * k), top = T(y0 - W * s + H * k);
        out[2] = T(left - W * k + H * s + L * s), out[3] = T(y0 - L * k);
    } else if (a >= 181 && a <= 270) {
        left = T(x0 + W * k + H * s), top = T(y0 + H * k + L * s);
        out[2] = T(left - W * k - H * s + L * k), out[3] = T(y0 - W * s);
    } else if (a >= 271 && a <= 359) {
        left = T(x0 + H * s - L * k), top = T(y0 + L * s);
        out[2] = T(x0 + H * k), out[3] = T(H * k + y0 - W * s);
    } else {
        // Only whole angles from 0 to 359 have a box. Others leave out unwritten, and
        // QWMK_AddPutCharBitmapUnCache then refuses the character.
        return POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION), 0;
    }
    return 1;
}

BITMAPINFO* QWMK_CreateBitmapInfo(DEVSTATE* dev, int32_t width, int32_t height) {
    // Rows are padded to 4 bytes: a width of 33 takes 8 bytes a row, of which the record keeps 5.
    return bitmapInfo(dev, width, height, height * ((width + 31) / 32 * 4));
}

BITMAPINFO* QWMK_CreateGELPBitmapInfo(DEVSTATE* dev, int32_t width, int32_t height) {
    // Rows are padded only to whole bytes, 5 for a width of 33. This is the record's own row
    // layout, so GELP_GetDIBits can write straight into the record.
    return bitmapInfo(dev, width, height, height * ((width + 7) / 8));
}

int QWMK_RasterizeCharBmpFromBmp(DRIVERCTX*, DEVSTATE* dev, FTGDIDC* dc, WCHAR character,
                                 const POINT* origin, const SIZE* size, BYTE* destination) {
    BITMAPINFO* header = QWMK_CreateBitmapInfo(dev, size->cx, size->cy);
    void* bits = nullptr;
    FTGDIBITMAP* bitmap =
        header ? FTGDI_CreateDIBSection(&header->bmiHeader, &bits, nullptr, 0) : nullptr;
    if (!bitmap) {
        if (header)
            HeapFree(dev->heap, 0, header);
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    }
    // The bitmap selected before is remembered, because the context outlives this temporary one
    // and must get its old bitmap back.
    FTGDIOBJ* kept = FTGDI_SelectObject(dc, bitmap);
    bool ok = kept != nullptr && drawCharacter(dc, origin, character);
    if (ok) {
        // The temporary rows are 4-byte aligned and the record's rows byte aligned, so they are
        // copied one by one without their padding. The destination must hold to * cy bytes.
        const size_t from = (size->cx + 31) / 32 * 4, to = (size->cx + 7) / 8;
        for (LONG row = 0; row < size->cy; ++row)
            std::memcpy(destination + to * row, bitmap->bits + from * row, to);
    }
    // Selecting the old bitmap first means the context no longer refers to the temporary one when
    // it is deleted.
    if (kept)
        FTGDI_SelectObject(dc, kept);
    delete bitmap;
    HeapFree(dev->heap, 0, header);
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok ? 1 : 0;
}

namespace {

// The drawing-layer objects of a hollow character, released together.
struct GelpStroke {
    DEVSTATE* dev;
    GELP* dc = nullptr;
    BITMAPINFO* header = nullptr;
    GELPOBJ* pen = nullptr;
    GELPOBJ* bitmap = nullptr;
    GELPOBJ* keptPen = nullptr;
    GELPOBJ* keptBitmap = nullptr;
    explicit GelpStroke(DEVSTATE* d) : dev(d) {}
    ~GelpStroke() {
        // The earlier objects go back into the context before the pen and bitmap are deleted, and
        // the context goes last because the reselection needs it. Members still null are skipped,
        // so a make that stopped halfway is released correctly too.
        if (keptBitmap)
            GELP_SelectObject(dc, keptBitmap);
        if (keptPen)
            GELP_SelectObject(dc, keptPen);
        if (bitmap)
            GELPOBJ_DeleteObject(bitmap);
        if (pen)
            GELPOBJ_DeleteObject(pen);
        if (header)
            HeapFree(dev->heap, 0, header);
        if (dc)
            GELP_DeleteDC(dc);
    }
    bool make(const SIZE* size, DWORD penWidth) {
        dc = GELP_CreateCompatibleDC(nullptr);
        header = QWMK_CreateGELPBitmapInfo(dev, size->cx, size->cy);
        pen = GELPOBJ_CreatePen(0, static_cast<int32_t>(penWidth), 0);
        void* bits = nullptr;
        bitmap = header ? GELPOBJ_CreateDIBSection(nullptr, &header->bmiHeader, 0, &bits) : nullptr;
        // All objects are attempted before this test; on failure, those that were made stay in the
        // members for the destructor.
        if (!dc || !header || !pen || !bitmap)
            return false;
        keptPen = GELP_SelectObject(dc, pen);
        keptBitmap = GELP_SelectObject(dc, bitmap);
        return keptPen && keptBitmap;
    }
};

// Replays the text layer's path into the drawing layer's path.
bool replayPath(GELP* dc, const std::vector<FTGDIPOINTD>& points, const std::vector<BYTE>& types) {
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const FTGDIPOINTD& p = points[i];
        // The lowest bit is the PT_CLOSEFIGURE flag; masking it leaves the kind of point to
        // compare.
        switch (types[i] & ~BYTE(1)) {
            case PT_MOVETO:
                if (!GELP_MoveToExFloat(dc, float(p.x), float(p.y), nullptr))
                    return false;
                break;
            case PT_LINETO:
                if (!GELP_LineToFloat(dc, float(p.x), float(p.y)))
                    return false;
                break;
            case PT_BEZIERTO: {
                // A curve uses this point and the next two, so a path that ends too early fails
                // instead of being read past its end.
                if (n - i < 3)
                    return false;
                const GEPOINT three[3] = {{float(p.x), float(p.y)},
                                          {float(points[i + 1].x), float(points[i + 1].y)},
                                          {float(points[i + 2].x), float(points[i + 2].y)}};
                if (!GELP_PolyBezierToFloat(dc, three, 3))
                    return false;
                // The loop's own increment steps over the third point.
                i += 2;
                break;
            }
            default:
                break;
        }
    }
    return true;
}

// The points and types of the context's current path; false when it cannot be read.
bool pathOf(FTGDIDC* dc, std::vector<FTGDIPOINTD>* points, std::vector<BYTE>* types) {
    // A missing path counts as zero points and succeeds, so callers test for an empty vector to
    // recognise a blank character. A count other than the one expected is a failure.
    const int n = dc->currentPath ? static_cast<int>(dc->currentPath->points.size()) : 0;
    points->resize(n);
    types->resize(n);
    return n <= 0 || FTGDI_GetPathDouble(dc->currentPath, points->data(), types->data(), n) == n;
}

}  // namespace

int QWMK_RasterizeCharBmpFromOutline(DRIVERCTX* ctx, DEVSTATE* dev, FTGDIDC* dc, WCHAR character,
                                     const POINT* origin, const SIZE* size, BYTE* destination) {
    DWORD penWidth = 0;
    if (!VSPP_GetPenWidth(ctx, dev, &penWidth) || !outlineOf(dc, origin, character))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    std::vector<FTGDIPOINTD> points;
    std::vector<BYTE> types;
    if (!pathOf(dc, &points, &types))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // A space, for example, has no contours, so no drawing-layer objects are needed.
    if (points.empty())
        return 1;  // a blank character: the bitmap stays empty
    GelpStroke stroke(dev);
    if (!stroke.make(size, penWidth))
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    // The path must be ended before it can be stroked, and stroked before the bits are fetched.
    // Every return from here on releases the drawing objects through the GelpStroke destructor.
    if (!GELP_BeginPath(stroke.dc) || !replayPath(stroke.dc, points, types) ||
        !GELP_EndPath(stroke.dc) || !GELP_StrokePath(stroke.dc) ||
        !GELP_GetDIBits(stroke.dc, stroke.bitmap, 0, static_cast<UINT>(size->cy), destination,
                        &stroke.header->bmiHeader))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    return 1;
}

int QWMK_RasterizeCharBmp(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                          WCHAR character, const POINT* origin, const SIZE* size,
                          BYTE* destination) {
    // Both renderings fill the destination with the same byte-aligned, top-down rows, so the
    // record's layout does not depend on the effect. Any effect other than WMKEFFECT_OUTLINE is
    // drawn filled.
    const int ok = watermark->WMKEFFECT == WMKEFFECT_OUTLINE
                       ? QWMK_RasterizeCharBmpFromOutline(ctx, dev, work->dc, character, origin,
                                                          size, destination)
                       : QWMK_RasterizeCharBmpFromBmp(ctx, dev, work->dc, character, origin, size,
                                                      destination);
    if (!ok)
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
    return ok;
}

namespace {

// The contours of an outline as the character records carry them.
class OutlineWriter {
  public:
    // Segments gather in contour_ while their number is still unknown; flush then puts the count
    // in front of them in result_.
    OutlineWriter() : result_(VSTOR_CreateMemory(0, 1)), contour_(VSTOR_CreateMemory(0, 1)) {}
    ~OutlineWriter() {
        VSTOR_DeleteObj(result_);
        VSTOR_DeleteObj(contour_);
    }
    bool ready() const { return result_ && contour_; }
    bool head() { return word(result_, 0) && word(result_, 0); }
    // A new start point ends the contour before it. The point is remembered for close but not
    // counted as a segment: count_ covers only lines and curves.
    bool move(const FTGDIPOINTD& p) {
        if (VSTOR_GetDataSize(contour_) != 0 && !flush())
            return false;
        start_ = p;
        return point(p);
    }
    // A line is written as the word 0 and one point, a curve as the word 1 and three points;
    // either adds one to the count.
    bool line(const FTGDIPOINTD& p) { return ++count_, word(contour_, 0) && point(p); }
    bool curve(const FTGDIPOINTD* p) {
        ++count_;
        return word(contour_, 1) && point(p[0]) && point(p[1]) && point(p[2]);
    }
    bool close() { return line(start_); }
    // Closes and keeps the last contour.
    bool finish() { return close() && flush(); }
    VSTOR* release() {
        VSTOR* out = result_;
        // Clearing the member hands ownership to the caller; otherwise the destructor would delete
        // the store being returned.
        result_ = nullptr;
        return out;
    }

  private:
    static bool word(VSTOR* s, int32_t v) {
        BYTE b[4];
        putI32(b, v);
        return VSTOR_Write(s, b, 4) != 0;
    }
    bool point(const FTGDIPOINTD& p) {
        // Coordinates are stored in sixteenths with the rest cut off: 2.5 becomes 40, and 10.3
        // gives 164.8, stored as 164.
        return word(contour_, static_cast<int32_t>(static_cast<float>(p.x) * 16.0f)) &&
               word(contour_, static_cast<int32_t>(static_cast<float>(p.y) * 16.0f));
    }
    bool flush() {
        // The count has to be written before the segments. A contour of two lines plus its closing
        // line, for example, is stored as 3, the start point and three line entries. The clearing
        // and the reset prepare for the next contour.
        const bool ok =
            word(result_, count_) && VSTOR_Append(result_, contour_) && VSTOR_ClearData(contour_);
        count_ = 0;
        return ok;
    }
    VSTOR* result_;
    VSTOR* contour_;
    FTGDIPOINTD start_ = {0, 0};
    int32_t count_ = 0;
};

bool writeOutline(OutlineWriter& out, const std::vector<FTGDIPOINTD>& points,
                  const std::vector<BYTE>& types) {
    bool lastWasMove = false;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        bool ok = true;
        const BYTE type = types[i] & ~BYTE(1);
        if (type == PT_MOVETO) {
            ok = out.move(points[i]);
            lastWasMove = true;
        } else if (type == PT_LINETO) {
            ok = out.line(points[i]);
            lastWasMove = false;
        } else if (type == PT_BEZIERTO) {
            if (n - i < 3)
                return false;
            ok = out.curve(&points[i]);
            i += 2;
            lastWasMove = false;
        }
        if (!ok)
            return false;
        // After a curve, i already stands on its third point, where the close flag is carried, so
        // types[i] is read again here while type still holds the kind of the first point.
        if ((types[i] & PT_CLOSEFIGURE) && type != PT_MOVETO && !out.close())
            return false;
    }
    // A path ending in a bare move has nothing left to keep: that move already flushed the contour
    // before it, and its lone start point is dropped.
    return lastWasMove || out.finish();
}

}  // namespace

VSTOR* QWMK_CreateCharOutlineData(DRIVERCTX*, DEVSTATE*, FTGDIDC* dc, WCHAR character,
                                  const POINT* origin) {
    std::vector<FTGDIPOINTD> points;
    std::vector<BYTE> types;
    // Null stands for a failure as well as for a character without contours; the caller writes the
    // record without an outline in both cases.
    if (!outlineOf(dc, origin, character) || !pathOf(dc, &points, &types) || points.empty())
        return nullptr;
    OutlineWriter out;
    if (!out.ready() || !out.head() || !writeOutline(out, points, types))
        return nullptr;
    return out.release();
}

void QWMK_FillPutCharHead(BYTE* r, DWORD length, const int32_t* box, WCHAR character,
                          const BYTE* fontRecord, DWORD outlineSize) {
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    r[0] = 0x57;
    r[1] = 0x57;
    // The type byte tells the two layouts apart: 11 with outline data between head and bitmap, 9
    // without.
    r[2] = outlineSize ? 11 : 9;
    putU32(r + 4, length);
    for (int i = 0; i < 4; ++i)
        putI32(r + 8 + 4 * i, box[i]);
    // This is the bitmap's offset within the record. It must agree with the destination that
    // QWMK_AddPutCharBitmapUnCache gives to the rasterizer.
    putU32(r + 32, outlineSize + static_cast<DWORD>(WMK_PUTCHAR_HEAD));
    for (size_t at : {size_t(36), size_t(88)}) {
        putI32(r + at, box[0]);
        putI32(r + at + 4, box[1]);
    }
    for (size_t at : {size_t(44), size_t(64), size_t(96)}) {
        putI32(r + at, w);
        putI32(r + at + 4, h);
    }
    putU16(r + 60, static_cast<uint16_t>(character));
    putU32(r + 72, u16At(fontRecord + 10));
    putU32(r + 76, u16At(fontRecord + 12));
    putU32(r + 84, outlineSize);
}

int QWMK_CopyOutline(VSTOR* outline, BYTE* destination, DWORD size) {
    // The store is read from its beginning, whatever position the writing left. It is deleted on
    // success and on failure alike, so the caller must not use or delete it afterwards.
    const bool ok = VSTOR_SetPosition(outline, 0, 1) && VSTOR_Read(outline, destination, size);
    VSTOR_DeleteObj(outline);
    return ok ? 1 : 0;
}

int QWMK_AddPutCharBitmapUnCache(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                                 WMKWORK* work, WCHAR character, const int32_t* cellBox,
                                 const WMKCELL* widths) {
    if (!ctx || !dev || !watermark || !work || !work->dc || !work->font_record)
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    int32_t box[4];
    if (!QWMK_MakeRotateBBox(ctx, dev, watermark, cellBox, widths, box) || box[2] < box[0] ||
        box[3] < box[1])
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // The bitmap's corner is the box's corner, so the cell's origin is expressed relative to it. A
    // cell at 100, 200 in a box starting at 100, 150 is drawn from 0, 50.
    const POINT origin = {cellBox[0] - box[0], cellBox[1] - box[1]};
    const SIZE size = {box[2] - box[0], box[3] - box[1]};
    // The outline is made before the record, because its size decides both the record's length and
    // where the bitmap starts.
    VSTOR* outline = watermark->WMKORDER == WMKORDER_PAGE
                         ? QWMK_CreateCharOutlineData(ctx, dev, work->dc, character, &origin)
                         : nullptr;
    const DWORD d = outline ? VSTOR_GetDataSize(outline) : 0;
    // The sum is made in 64 bits so that a huge box is caught by the limit below instead of
    // wrapping. Clearing the low two bits later rounds up to a multiple of 4 with 112 bytes added:
    // a 60 x 50 box without outline needs 8 * 50 = 400 bytes, and 515 becomes 512.
    const uint64_t bytes = uint64_t((size.cx + 7) / 8) * size.cy + d + 115;
    BYTE* r =
        bytes < 0x7FFFFFFF ? QWMK_AllocRecord(ctx, dev, size_t(bytes & ~uint64_t(3))) : nullptr;
    if (!r) {
        VSTOR_DeleteObj(outline);
        return POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION), 0;
    }
    QWMK_FillPutCharHead(r, DWORD(bytes & ~uint64_t(3)), box, character, work->font_record, d);
    // The bitmap goes behind the space left for the outline, which is filled afterwards. Until
    // QWMK_CopyOutline takes over the store, each failure here has to delete it.
    if (!QWMK_RasterizeCharBmp(ctx, dev, watermark, work, character, &origin, &size,
                               r + WMK_PUTCHAR_HEAD + d)) {
        VSTOR_DeleteObj(outline);
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    }
    if (outline && !QWMK_CopyOutline(outline, r + WMK_PUTCHAR_HEAD, d))
        return POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION), 0;
    // Rotation comes last, since the bitmap, the outline and the head are all built from the box
    // in document orientation.
    const DWORD code = DirectCoordinatePutCharBmpUnCacheForWM(ctx, dev, r, work);
    if (code != 0)
        return POSTLOG_ERRORCODE(code), 0;
    return 1;
}

DWORD DirectCoordinatePutCharBmpUnCacheForWM(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record,
                                             const WMKWORK* work) {
    if (!record || !work)
        return kMissingInput;
    // The box at offset 8 is turned first; its new top-left corner then replaces the copies at 36
    // and 88, which QWMK_FillPutCharHead wrote from the unturned box. Reversing the two steps
    // would leave the old position in the record.
    QWMK_RotateRecordBBox(ctx, dev, record, work);
    for (size_t at : {size_t(36), size_t(88)}) {
        std::memcpy(record + at, record + 8, 4);
        std::memcpy(record + at + 4, record + 12, 4);
    }
    return 0;
}
