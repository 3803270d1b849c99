/*
 * Offers a GDI-like set of calls that build vector paths and turn them into 1-bit pixels in
 * memory. A context forwards drawing calls to its selected bitmap, which checks itself and passes
 * them to its own path engine. Filling or stroking ends in the span callback, which finds the
 * bitmap through the engine's raster, clips the reported spans and ORs their bits into the rows. A
 * new context holds a placeholder bitmap that refuses drawing, so a bitmap from
 * GELPOBJ_CreateDIBSection has to be selected before a path is begun, built, painted and finally
 * copied out.
 */
#include "driver/gr/mono/qivs/post/postprocessor/gelp.h"

#include <algorithm>
#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"

namespace {

// The zeroed allocation matters: fields not set here start as null or 0, and
// GELPOBJ_DeleteBitmapObject relies on that to tell which parts of a bitmap exist. The heap is
// kept in the object so that it is later freed to the same one.
GELPOBJ* newObject(int32_t type, int32_t usable) {
    HANDLE heap = GetProcessHeap();
    auto* object = static_cast<GELPOBJ*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(GELPOBJ)));
    if (!object)
        return nullptr;
    object->type = type;
    object->usable = usable;
    object->heap = heap;
    return object;
}

bool usableBitmap(const GELPOBJ* bitmap) {
    // The placeholder bitmap has the right type but fails on usable, so its null engine is never
    // handed to an engine call.
    return bitmap && bitmap->type == GELPOBJ_BITMAP && bitmap->usable && bitmap->engine;
}

size_t rowBytes(int32_t width) {
    // Rounds up to whole bytes: 8 pixels take 1 byte, 9 take 2. Widening before the addition keeps
    // the sum out of 32-bit signed arithmetic.
    return (size_t(width) + 7) / 8;
}

// Sets columns first .. last of row y, clipped to the bitmap.
void paintRow(GELPOBJ* bitmap, int32_t y, int32_t first, int32_t last) {
    // Both column bounds are inclusive while right and bottom are exclusive, hence the different
    // comparisons.
    if (y < bitmap->top || y >= bitmap->bottom || first >= bitmap->right || last < bitmap->left)
        return;
    // In a bitmap 20 pixels wide, columns -3 .. 25 become 0 .. 19.
    first = std::max(first, bitmap->left);
    last = std::min(last, bitmap->right - 1);
    // Catches a reversed span such as 9 .. 4, which passes the test above; gelp_set_bits needs
    // first <= last.
    if (last < first)
        return;
    // The right edge serves as the width for the row stride, which holds because
    // GELPOBJ_CreateDIBSection sets left and top to 0.
    gelp_set_bits(bitmap->pixels + size_t(y) * rowBytes(bitmap->right), first, last);
}

void paintRectangle(GELPOBJ* bitmap, const GEREGION* rect) {
    // Both ends are included, so y = 2 with h = 3 paints the four rows 2 .. 5, and w covers w + 1
    // columns in the same way. Parts outside the bitmap are dropped row by row in paintRow.
    for (int32_t y = rect->y; y <= rect->y + rect->h; ++y)
        paintRow(bitmap, y, rect->x, rect->x + rect->w);
}

// Spans of a span record, moved by (dx, dy) for a translated reference.
void paintSpans(GELPOBJ* bitmap, GEREGION* record, int32_t dx, int32_t dy) {
    // The offset is added before paintRow clips, so a referenced record is only read and can be
    // painted again at other places.
    const GESPAN* span = ge_regionspans(record);
    for (int i = 0; i < record->count; ++i)
        paintRow(bitmap, span[i].y + dy, span[i].x1 + dx, span[i].x2 + dx);
}

void paintRecord(GELPOBJ* bitmap, GEREGION* record) {
    // This flag is tested first because x and y of a translated record are an offset for the spans
    // of another record, not the corner of a rectangle.
    if (record->flags & GE_REGION_TRANSLATED) {
        // A cached round dot of the stroker, moved by whole pixels.
        GEREGION* referenced = ge_regionref(record);
        // Only a referenced record made of spans is painted; a missing or rectangular one leaves
        // the bitmap unchanged.
        if (referenced && !(referenced->flags & GE_REGION_RECT))
            paintSpans(bitmap, referenced, record->x, record->y);
        return;
    }
    if (record->flags & GE_REGION_RECT)
        paintRectangle(bitmap, record);
    else if (record->count > 0)
        paintSpans(bitmap, record, 0, 0);
}

// The clip of a new bitmap: its whole area, with the fill edge rule and the winding bit.
bool clipToBitmap(GECONTEXT* engine, float w, float h) {
    const GEPOINT origin = {0.0f, 0.0f};
    return ge_newpath(engine) && ge_moveto(engine, &origin) && ge_linetoxy(engine, w, 0.0f) &&
           ge_linetoxy(engine, w, h) && ge_linetoxy(engine, 0.0f, h) && ge_closepath(engine) &&
           ge_clip(engine, engine->fill_rule | GE_RULE_NONZERO) == 1 && ge_newpath(engine);
}

// Engine, pool, callback and stroke defaults of a new bitmap of w x h pixels.
bool setUpEngine(GELPOBJ* bitmap, int32_t w, int32_t h) {
    // The pool comes first because the engine allocates from it. On any failure the parts made so
    // far stay in the bitmap, and the caller releases them with GELPOBJ_DeleteBitmapObject.
    bitmap->pool = mmInit(bitmap->heap, GELP_POOL_CHUNK);
    if (!bitmap->pool) {
        POSTLOG_Exception("GELPOBJ_CreateDIBSection", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    bitmap->engine = ge_create(mmAlloc, mmFree, bitmap->pool);
    if (!bitmap->engine ||
        ge_setdevice(bitmap->engine, 0, 0, w, h,
                     GE_DEVICE_EXCLUSIVE_FILL | GE_DEVICE_EXCLUSIVE_STROKE) != 1) {
        POSTLOG_Exception("GELPOBJ_CreateDIBSection", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    // The raster keeps the bare address of the bitmap and gives it back to gelp_paint_spans as
    // user[0], so the GELPOBJ must stay at this address as long as its engine lives.
    GERASTER* raster = bitmap->engine->raster;
    raster->callback = gelp_paint_spans;
    raster->user[0] = bitmap;
    raster->user_count = 1;
    bitmap->fill_rule = GELP_WINDING;
    ge_setlinewidth(bitmap->engine, 1.0f);
    GESTROKE* stroke = bitmap->engine->stroke;
    stroke->cap_join = GE_CAP_SQUARE | GE_JOIN_MITER;
    stroke->dash_phase = 0;
    stroke->dash_mask = GE_DASH_SOLID;
    stroke->dash_unit = 1;
    if (!clipToBitmap(bitmap->engine, float(w), float(h))) {
        POSTLOG_Exception("GELPOBJ_CreateDIBSection", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    return true;
}

// The bitmap a drawing call of the context goes to, or null (logged under name).
GELPOBJ* drawingBitmap(GELP* dc, const char* name) {
    if (!dc) {
        POSTLOG_Exception(name, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // A context without a bitmap also gives null here, but unlogged. An unusable bitmap is passed
    // on and rejected later by checkBitmap.
    return dc->bitmap;
}

// Null or unusable bitmaps fail a drawing call, logged under name.
bool checkBitmap(const GELPOBJ* bitmap, const char* name) {
    if (!bitmap) {
        POSTLOG_Exception(name, __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return false;
    }
    if (!usableBitmap(bitmap)) {
        POSTLOG_Exception(name, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return false;
    }
    return true;
}

// An engine call's result: 1 when it succeeded, else logged under name.
int engineResult(int result, const char* name) {
    // Any nonzero result counts as success and is normalised to 1. Callers pass __func__, so the
    // log names the public operation rather than this helper.
    if (result == 0) {
        POSTLOG_Exception(name, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

}  // namespace

// ---- objects ------------------------------------------------------------------------------

GELPOBJ* GELPOBJ_CreateDIBSection(void*, const BITMAPINFOHEADER* header, UINT, void** bits) {
    if (!header || !bits) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // Top-down only; a bitmap without pixels has nothing to draw into.
    if (header->biHeight >= 0 || header->biWidth <= 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    const int32_t w = header->biWidth;
    const int32_t h = -header->biHeight;
    GELPOBJ* bitmap = newObject(GELPOBJ_BITMAP, 1);
    if (!bitmap) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    // The bounds have to be in place before anything is painted, since paintRow takes both its
    // clipping and its row stride from them.
    bitmap->left = 0;
    bitmap->top = 0;
    bitmap->right = w;
    bitmap->bottom = h;
    if (!setUpEngine(bitmap, w, h)) {
        GELPOBJ_DeleteBitmapObject(bitmap);
        return nullptr;
    }
    // Never fewer bytes than the rows the engine paints, whatever image size the header states.
    bitmap->pixels_size = std::max<size_t>(header->biSizeImage, rowBytes(w) * size_t(h));
    // The bitmap owns this memory and *bits only lends it out: the address is invalid once the
    // bitmap is deleted.
    bitmap->pixels =
        static_cast<BYTE*>(HeapAlloc(bitmap->heap, HEAP_ZERO_MEMORY, bitmap->pixels_size));
    if (!bitmap->pixels) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        GELPOBJ_DeleteBitmapObject(bitmap);
        return nullptr;
    }
    *bits = bitmap->pixels;
    return bitmap;
}

GELPOBJ* GELPOBJ_CreatePen(int32_t, int32_t width, COLORREF) {
    // Style and colour are ignored. The width reaches an engine only when GELP_ValidatSettings
    // runs with this pen selected.
    GELPOBJ* pen = newObject(GELPOBJ_PEN, 1);
    if (!pen) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    pen->width = width;
    return pen;
}

GELPOBJ* GELPOBJ_CreateDefaultDIBSection() {
    // Marked unusable, this stands in until a real bitmap is selected; drawing on it is logged and
    // answers 0.
    GELPOBJ* bitmap = newObject(GELPOBJ_BITMAP, 0);
    if (!bitmap)
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
    return bitmap;
}

int GELPOBJ_DeleteObject(GELPOBJ* object) {
    if (!object) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (object->type == GELPOBJ_BITMAP)
        return GELPOBJ_DeleteBitmapObject(object);
    if (object->type == GELPOBJ_PEN)
        return GELPOBJ_DeletePenObject(object);
    // An object of any other type is not freed, and the call still reports success.
    return 1;
}

int GELPOBJ_DeleteBitmapObject(GELPOBJ* bitmap) {
    if (!bitmap) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The order is fixed: the engine returns its memory to the pool, so it goes before the pool,
    // and the bitmap goes last because its heap handle is needed for the other releases. The null
    // checks let this also clean up a half-built or placeholder bitmap.
    if (bitmap->engine)
        ge_delete(bitmap->engine);
    if (bitmap->pool) {
        mmDestroy(bitmap->pool);
        HeapFree(bitmap->heap, 0, bitmap->pool);
    }
    if (bitmap->pixels)
        HeapFree(bitmap->heap, 0, bitmap->pixels);
    HeapFree(bitmap->heap, 0, bitmap);
    return 1;
}

int GELPOBJ_DeletePenObject(GELPOBJ* pen) {
    if (!pen) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    HeapFree(pen->heap, 0, pen);
    return 1;
}

// ---- drawing on a bitmap ------------------------------------------------------------------

int GELPOBJ_BeginPath(GELPOBJ* bitmap) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    // Only a result of exactly 1 counts as success here, whereas the move, line and paint calls
    // accept any nonzero result.
    return engineResult(ge_newpath(bitmap->engine) == 1, __func__);
}

int GELPOBJ_EndPath(GELPOBJ* bitmap) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    // Unlike EndPath in GDI, this calls ge_closepath on the path instead of merely ending its
    // recording.
    return engineResult(ge_closepath(bitmap->engine) == 1, __func__);
}

int GELPOBJ_MoveToExFloat(GELPOBJ* bitmap, float x, float y, void*) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    const GEPOINT point = {x, y};
    return engineResult(ge_moveto(bitmap->engine, &point), __func__);
}

int GELPOBJ_LineToFloat(GELPOBJ* bitmap, float x, float y) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    return engineResult(ge_linetoxy(bitmap->engine, x, y), __func__);
}

int GELPOBJ_PolyBezierToFloat(GELPOBJ* bitmap, const GEPOINT* points, DWORD count) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    if (!points) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // One segment of three points is all that is read.
    if (count < 3 || !(bitmap->engine->head->flags & GE_PATH_CURRENTPOINT)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // With a larger count, such as 6, only the first segment is drawn and the call still succeeds.
    return engineResult(ge_curveto(bitmap->engine, points[0].x, points[0].y, points[1].x,
                                   points[1].y, points[2].x, points[2].y),
                        __func__);
}

int32_t GELPOBJ_SetPolyFillMode(GELPOBJ* bitmap, int32_t rule) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    // The rule is stored unchecked and read only by GELPOBJ_FillPath, so it may be set after the
    // path is built, and an unknown value shows up as a failed fill. The first call on a new
    // bitmap answers GELP_WINDING.
    const int32_t previous = bitmap->fill_rule;
    bitmap->fill_rule = rule;
    return previous;
}

int GELPOBJ_StrokePath(GELPOBJ* bitmap) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    return engineResult(ge_stroke(bitmap->engine, 1), __func__);
}

int GELPOBJ_FillPath(GELPOBJ* bitmap) {
    if (!checkBitmap(bitmap, __func__))
        return 0;
    if (bitmap->fill_rule == GELP_ALTERNATE)
        return engineResult(ge_eofill(bitmap->engine), __func__);
    if (bitmap->fill_rule == GELP_WINDING)
        return engineResult(ge_fill(bitmap->engine), __func__);
    POSTLOG_EXCEPTION("error. ");
    return 0;
}

int GELPOBJ_GetDIBits(GELPOBJ* selected, const GELPOBJ* bitmap, UINT, UINT rows, void* destination,
                      const BITMAPINFOHEADER* header) {
    if (!selected || !bitmap || !destination || !header) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // The two objects are compared by content, including their engine and pixel addresses. The
    // height is negated in 64 bits so that the lowest 32-bit value cannot overflow; a height of
    // -100 allows up to 100 rows, and a height of 0 allows none.
    if (std::memcmp(selected, bitmap, sizeof(GELPOBJ)) != 0 || !usableBitmap(selected) ||
        header->biHeight > 0 || uint64_t(-int64_t(header->biHeight)) < rows ||
        header->biWidth < 0) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // A header wider than the bitmap must not read past its pixels.
    const size_t bytes = size_t(rows) * rowBytes(header->biWidth);
    if (bytes > selected->pixels_size) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    // The copy starts at the first row, as the start argument is ignored, and runs as one block.
    // Rows therefore line up only if the header's width rounds to the same byte count as the
    // bitmap's. Success answers 1, not the number of rows as in GDI.
    std::memcpy(destination, selected->pixels, bytes);
    return 1;
}

// ---- the span callback --------------------------------------------------------------------

int gelp_paint_spans(int result, GEREGION* first, unsigned userCount, void** user) {
    // A failed paint leaves the pixels untouched, even if records were delivered with it.
    if (result == 0)
        return 0;
    if (userCount < 1 || !user || !user[0])
        return 0;
    auto* bitmap = static_cast<GELPOBJ*>(user[0]);
    // Records may overlap or come in any order, because painting only sets bits.
    for (GEREGION* record = first; record; record = record->next)
        paintRecord(bitmap, record);
    return 1;
}

void gelp_set_bits(BYTE* row, int32_t first, int32_t last) {
    // Columns 3 .. 12 start in byte 0 and end in byte 1: head is 0xFF >> 3 = 0x1F and tail is 0xFF
    // << 3 = 0xF8 after the cast. Bytes strictly between the two are filled whole.
    BYTE* p = row + first / 8;
    BYTE* q = row + last / 8;
    const BYTE head = BYTE(0xFF >> (first % 8));
    const BYTE tail = BYTE(0xFF << (7 - last % 8));
    // Within one byte both masks must apply together: columns 2 .. 5 give 0x3F & 0xFC = 0x3C.
    // Setting them one after the other would ink the whole byte.
    if (p == q) {
        *p |= BYTE(head & tail);
        return;
    }
    *p++ |= head;
    while (p < q)
        *p++ = 0xFF;
    *q |= tail;
}

// ---- the drawing context ------------------------------------------------------------------

GELP* GELP_CreateCompatibleDC(void*) {
    HANDLE heap = GetProcessHeap();
    auto* dc = static_cast<GELP*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(GELP)));
    if (!dc) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    dc->heap = heap;
    dc->bitmap = GELPOBJ_CreateDefaultDIBSection();
    dc->pen = GELPOBJ_CreatePen(0, 1, 0);
    // GELP_DeleteDC accepts a missing bitmap or pen, so it can release whichever of the two was
    // created.
    if (!dc->bitmap || !dc->pen) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        GELP_DeleteDC(dc);
        return nullptr;
    }
    return dc;
}

int GELP_DeleteDC(GELP* dc) {
    if (!dc) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    // Whatever is selected now dies with the context. A bitmap or pen that must outlive it has to
    // be swapped out first, and objects handed back by earlier selections remain the caller's to
    // delete.
    if (dc->bitmap)
        GELPOBJ_DeleteObject(dc->bitmap);
    if (dc->pen)
        GELPOBJ_DeleteObject(dc->pen);
    if (!HeapFree(dc->heap, 0, dc)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

GELPOBJ* GELP_SelectBitmapObject(GELP* dc, GELPOBJ* bitmap) {
    // Only swaps the pointers; the pen width is not applied to the new bitmap until
    // GELP_ValidatSettings runs, which GELP_SelectObject does itself.
    GELPOBJ* previous = dc->bitmap;
    dc->bitmap = bitmap;
    return previous;
}

GELPOBJ* GELP_SelectPenObject(GELP* dc, GELPOBJ* pen) {
    GELPOBJ* previous = dc->pen;
    dc->pen = pen;
    return previous;
}

GELPOBJ* GELP_SelectObject(GELP* dc, GELPOBJ* object) {
    if (!dc || !object) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return nullptr;
    }
    GELPOBJ* previous = nullptr;
    if (object->type == GELPOBJ_BITMAP)
        previous = GELP_SelectBitmapObject(dc, object);
    else if (object->type == GELPOBJ_PEN)
        previous = GELP_SelectPenObject(dc, object);
    // Runs after either kind of selection because the line width lives in the bitmap's engine. A
    // pen of width 3 selected while the placeholder is in place takes effect once a usable bitmap
    // follows.
    GELP_ValidatSettings(dc);
    return previous;
}

int GELP_ValidatSettings(GELP* dc) {
    if (dc && usableBitmap(dc->bitmap) && dc->pen && dc->pen->usable)
        ge_setlinewidth(dc->bitmap->engine, float(dc->pen->width));
    return 1;
}

int GELP_BeginPath(GELP* dc) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_BeginPath(bitmap) : 0;
}

int GELP_EndPath(GELP* dc) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_EndPath(bitmap) : 0;
}

int GELP_MoveToExFloat(GELP* dc, float x, float y, void* ignored) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_MoveToExFloat(bitmap, x, y, ignored) : 0;
}

int GELP_LineToFloat(GELP* dc, float x, float y) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_LineToFloat(bitmap, x, y) : 0;
}

int GELP_PolyBezierToFloat(GELP* dc, const GEPOINT* points, DWORD count) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_PolyBezierToFloat(bitmap, points, count) : 0;
}

int32_t GELP_SetPolyFillMode(GELP* dc, int32_t rule) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_SetPolyFillMode(bitmap, rule) : 0;
}

int GELP_StrokePath(GELP* dc) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_StrokePath(bitmap) : 0;
}

int GELP_FillPath(GELP* dc) {
    GELPOBJ* bitmap = drawingBitmap(dc, __func__);
    return bitmap ? GELPOBJ_FillPath(bitmap) : 0;
}

int GELP_GetDIBits(GELP* dc, const GELPOBJ* bitmap, UINT start, UINT rows, void* destination,
                   const BITMAPINFOHEADER* header) {
    // The pixels come from the selected bitmap; the bitmap argument only has to match it.
    GELPOBJ* selected = drawingBitmap(dc, __func__);
    return selected ? GELPOBJ_GetDIBits(selected, bitmap, start, rows, destination, header) : 0;
}
