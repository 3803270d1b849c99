// The font and character record handlers: DefineFontEx becomes the current font, character
// records become character objects whose glyphs the character cache registers or supplies,
// placed with bold emulation and the page rotation.
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_font.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_dl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_idl_read.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/qijllib/qijl_records.h"

namespace {

using idl_reader::fail;
using idl_reader::inputsGiven;
using idl_reader::readRest;

constexpr BYTE kDraw = 'S';
constexpr BYTE kRegister = 'T';
constexpr BYTE kUncached = 'W';
constexpr BYTE kFlagBitmap = 0x01;
constexpr BYTE kFlagOutline = 0x02;
constexpr size_t kRecordHead = 64;
constexpr size_t kFontHead = 32;
constexpr size_t kStringHead = 36;
constexpr size_t kRegistHead = 28;
constexpr double kBoldShare = 0.0189393;

// ---- character objects ----

// The em sizes of the current font, 0 without one.
void fontEmSizes(const DEVSTATE* dev, int32_t* x, int32_t* y) {
    const BYTE* font = dev->idl_font;
    *x = font ? u16At(font + 10) : 0;
    *y = font ? u16At(font + 12) : 0;
}

// Where the outline part and the bitmap data of an object lie, checked against its length.
struct GlyphData {
    const BYTE* bitmap = nullptr;
    const BYTE* outline = nullptr;  // the outline part's head
};

bool locateData(BYTE* object, GlyphData* data) {
    const uint32_t length = u32At(object + 4);
    const uint32_t offset = u32At(object + 32);
    const uint32_t bitmapLength = u32At(object + 52);
    if (object[2] & kFlagBitmap) {
        if (offset < PUTCHARBITMAPV2OBJ_HEAD || offset > length || bitmapLength > length - offset)
            return false;
        data->bitmap = object + offset;
    } else if (bitmapLength != 0) {
        if (bitmapLength > length - PUTCHARBITMAPV2OBJ_HEAD)
            return false;
        data->bitmap = object + PUTCHARBITMAPV2OBJ_HEAD;
    }
    if (object[2] & kFlagOutline) {
        if (length < PUTCHARBITMAPV2OBJ_HEAD + 4)
            return false;
        data->outline = object + PUTCHARBITMAPV2OBJ_HEAD;
    }
    return true;
}

// The outline length and box of the object from its outline part.
bool measureOutline(BYTE* object, const GlyphData& data) {
    if (!data.outline) {
        std::memcpy(object + 88, object + 36, 16);
        return true;
    }
    const uint32_t flags = u32At(data.outline);
    const size_t head = 4 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 16 : 0);
    // The outline runs to the bitmap when the record places one, else to the object's end.
    const BYTE* end =
        (object[2] & kFlagBitmap) && data.bitmap ? data.bitmap : object + u32At(object + 4);
    if (data.outline + head > end)
        return false;
    const size_t box = 4 + ((flags & 1) ? 4 : 0);
    uint32_t outlineLength = 0;
    if (flags & 1) {
        outlineLength = u32At(data.outline + 4);
        if (outlineLength > size_t(end - (data.outline + head)))
            return false;
    } else {
        outlineLength = static_cast<uint32_t>(end - data.outline) - ((flags & 2) ? 20 : 4);
    }
    putU32(object + 84, outlineLength);
    if (flags & 2)
        std::memcpy(object + 88, data.outline + box, 16);
    else
        std::memcpy(object + 88, object + 36, 16);
    return true;
}

}  // namespace

// Bold emulation, the character's rectangle and the page rotation.
namespace {

// What bold emulation widens a character by: the same for every character of the font.
struct BoldWidening {
    int32_t dx = 0, dy = 0;
};

BoldWidening boldWidening(const DEVSTATE* dev) {
    BoldWidening bold;
    const BYTE* font = dev->idl_font;
    if (font && (u16At(font + 4) & FONT_FLAG_EMBOLDEN)) {
        if (dev->char_bold_mode == 1) {
            bold.dx = static_cast<int32_t>(std::lround(u16At(font + 10) * kBoldShare));
            bold.dy = static_cast<int32_t>(std::lround(u16At(font + 12) * kBoldShare));
        } else {
            bold.dx = dev->resolution / 200;
            if (bold.dx > 1)
                bold.dx -= 1;
        }
    }
    return bold;
}

// The outline box (x, y, width, height) of a character object. Called here, not through the
// exported PUTCHARBITMAPV2OBJ_GetOutlineBBox, so that it is inlined in every glyph's step.
[[gnu::always_inline]] inline void readOutlineBox(const BYTE* object, int32_t* box) {
    for (int i = 0; i < 4; ++i)
        box[i] = i32At(object + 88 + 4 * i);
}

// Inline in the glyph loop of a string: one call a glyph cost a fifth of the glyph's step.
[[gnu::always_inline]] inline void placeCharacter(IDLDISPATCH* dispatch, DEVSTATE* dev,
                                                  BYTE* object, BoldWidening bold) {
    const int32_t dx = bold.dx, dy = bold.dy;
    int32_t box[4];
    readOutlineBox(object, box);
    putI32(object + 96, idl_wrap(int64_t(box[2]) + dx));
    putI32(object + 100, idl_wrap(int64_t(box[3]) + dy));
    int32_t rect[4] = {i32At(object + 8), i32At(object + 12), 0, 0};
    rect[2] = idl_wrap(int64_t(rect[0]) + i32At(object + 64) + dx);
    rect[3] = idl_wrap(int64_t(rect[1]) + i32At(object + 68) + dy);
    const int32_t rotation = dispatch->rotation;
    const int32_t w = dev->src_width, h = dev->src_height;
    if (rotation != 0)  // an upright page's rectangle stays as it is
        idl_rotate_rect(rotation, w, h, rect);
    std::memcpy(object + 8, rect, sizeof rect);
    putI32(object + 36, rect[0]);
    putI32(object + 40, rect[1]);
    int64_t x = box[0], y = box[1];
    const int64_t bx = box[0], by = box[1], bw = box[2], bh = box[3];
    if (rotation == 90)
        x = h - by - bh, y = bx;
    else if (rotation == 180)
        x = w - bx - bw, y = h - by - bh;
    else if (rotation == 270)
        x = by, y = w - bx - bw;
    putI32(object + 88, idl_wrap(x));
    putI32(object + 92, idl_wrap(y));
}

}  // namespace

void PUTCHARBITMAPV2OBJ_Place(IDLDISPATCH* dispatch, DEVSTATE* dev, BYTE* object) {
    placeCharacter(dispatch, dev, object, boldWidening(dev));
}

namespace {

// Steps shared by the three sub-ids: the head, the stored object and its data.
BYTE* readCharacter(DRIVERCTX* ctx, DEVSTATE* dev, BYTE id, BYTE subId, bool cell,
                    const char* handler, GlyphData* data) {
    BYTE head[PUTCHARBITMAPV2OBJ_HEAD] = {id, subId};
    if (!readRest(ctx, head + 2, kRecordHead - 2)) {
        POSTLOG_Exception(handler, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    const uint32_t length = u32At(head + 4);
    if (length < kRecordHead) {
        POSTLOG_Exception(handler, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    if (cell) {
        std::memcpy(head + 64, head + 44, 8);
        int32_t emX, emY;
        fontEmSizes(dev, &emX, &emY);
        putI32(head + 72, emX);
        putI32(head + 76, emY);
    }
    BYTE* object = nullptr;
    const DWORD result = SDLAllocObject(ctx, length, head, &object);
    if (result != SDLALLOC_OK) {
        char reason[48];
        std::snprintf(reason, sizeof reason, "ERROR. Error code = %u", unsigned(result));
        POSTLOG_Exception(handler, __FILE__, __LINE__, reason);
        return nullptr;
    }
    const uint32_t objectLength =
        length == kRecordHead ? uint32_t(PUTCHARBITMAPV2OBJ_HEAD) : length + 48;
    putU32(object + 4, objectLength);
    if (u32At(object + 32) != 0)
        putU32(object + 32, u32At(object + 32) + 48);
    if (!locateData(object, data) || !measureOutline(object, *data)) {
        POSTLOG_Exception(handler, __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return nullptr;
    }
    PUTCHARBITMAPV2OBJ_FixOutlineBBox(object, dev->resolution);
    return object;
}

const BYTE* outlineData(const GlyphData& data) {
    return data.outline ? PUTCHARBITMAPV2OBJ_GetOutlineData(data.outline - 112) : nullptr;
}

bool cacheGlyph(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* object, const GlyphData& data,
                int registrationOnly, const char* handler) {
    const DWORD code = CreateCharAndFontCacheTable(ctx, dev, object, data.bitmap, outlineData(data),
                                                   registrationOnly);
    if (code != 0) {
        POSTLOG_ErrorCode(handler, __FILE__, __LINE__, code);
        return false;
    }
    return true;
}

int drawCharacter(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev, bool cached,
                  const char* handler) {
    idl_text_color(dev);
    GlyphData data;
    BYTE* object = readCharacter(ctx, dev, cached ? kDraw : kUncached, cached ? kDraw : 0, true,
                                 handler, &data);
    if (!object)
        return -1;
    if (cached && !cacheGlyph(ctx, dev, object, data, 0, handler))
        return -1;
    PUTCHARBITMAPV2OBJ_Place(dispatch, dev, object);
    checkColorObject(ctx, dev);
    return 1;
}

int registerCharacter(DRIVERCTX* ctx, DEVSTATE* dev, const char* handler) {
    idl_text_color(dev);
    GlyphData data;
    BYTE* object = readCharacter(ctx, dev, kRegister, 0, false, handler, &data);
    if (!object || !cacheGlyph(ctx, dev, object, data, 1, handler))
        return -1;
    return 1;
}

int trueException(const char* handler, int line) {
    return fail(handler, line, POSTLOG_TRUE_EXCEPTION);
}

// ---- strings ----

// One glyph of a string: the advance to it and its code.
struct GlyphEntry {
    int16_t dx, dy;
    uint16_t code;
};

// A drawing character zero but for its id and length. Copied whole (a few wide stores): a
// memset of the size compiles to a string store.
constexpr BYTE kBlankDrawing[PUTCHARBITMAPV2OBJ_HEAD] = {kDraw, 0, 0, 0,
                                                         BYTE(PUTCHARBITMAPV2OBJ_HEAD)};

GlyphEntry glyphAt(const BYTE* entries, size_t i) {
    const BYTE* p = entries + 6 * i;
    return {i16At(p), i16At(p + 2), u16At(p + 4)};
}

// The drawing character of a cached glyph of an upright page in a string with a current font:
// what the string's step below leaves in it (the blank drawing character with its fields, the
// glyph's geometry from the entry, the target size, the bold widening), each field written once.
[[gnu::always_inline]] inline void drawUpright(BYTE* object, BYTE flags, const CACHEDBITMAPOBJ* e,
                                               int32_t x, int32_t y, WORD code, int32_t emX,
                                               int32_t emY, BoldWidening bold) {
    putU32(object, kDraw | uint32_t{flags} << 16);
    putU32(object + 4, PUTCHARBITMAPV2OBJ_HEAD);
    putI32(object + 8, x);
    putI32(object + 12, y);
    putI32(object + 16, idl_wrap(int64_t(x) + e->src_width + bold.dx));
    putI32(object + 20, idl_wrap(int64_t(y) + e->src_height + bold.dy));
    putU32(object + 24, 0);
    putU32(object + 28, 0);
    putU32(object + 32, 0);
    putI32(object + 36, x);
    putI32(object + 40, y);
    putI32(object + 44, e->src_width);
    putI32(object + 48, e->src_height);
    putU32(object + 52, e->compressed_size);
    putU32(object + 56, 0);
    putU32(object + 60, code | uint32_t{e->compression} << 16);
    putI32(object + 64, e->src_width);
    putI32(object + 68, e->src_height);
    putI32(object + 72, emX);
    putI32(object + 76, emY);
    putU32(object + 80, 0);
    putU32(object + 84, e->outline_size);
    putI32(object + 88, idl_wrap(int64_t(e->outline_x) + x));
    putI32(object + 92, idl_wrap(int64_t(e->outline_y) + y));
    putI32(object + 96, idl_wrap(int64_t(e->outline_width) + bold.dx));
    putI32(object + 100, idl_wrap(int64_t(e->outline_height) + bold.dy));
    std::memcpy(object + 104, &e, sizeof e);
}

// A drawing character made at (0, 0) copied to object and moved to (x, y): the box (8, 16),
// the glyph origin (36) and the outline box's origin (88) hold the position.
[[gnu::always_inline]] inline void placeDrawing(BYTE* object, const BYTE* drawing, int32_t x,
                                                int32_t y) {
#if defined(__SSE2__)
    // In 16-byte parts, the position added to the parts that hold it where they hold it.
    const __m128i xy = _mm_unpacklo_epi32(_mm_cvtsi32_si128(x), _mm_cvtsi32_si128(y));
    const __m128i high = _mm_slli_si128(xy, 8), middle = _mm_slli_si128(xy, 4);
    auto part = [&](int n, __m128i add) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(drawing + 16 * n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(object + 16 * n), _mm_add_epi32(v, add));
    };
    const __m128i none = _mm_setzero_si128();
    part(0, high);    // 8, 12
    part(1, xy);      // 16, 20
    part(2, middle);  // 36, 40
    part(3, none);
    part(4, none);
    part(5, high);  // 88, 92
    part(6, none);
    static_assert(PUTCHARBITMAPV2OBJ_HEAD == 7 * 16, "seven parts");
#else
    std::memcpy(object, drawing, PUTCHARBITMAPV2OBJ_HEAD);
    for (size_t at : {8, 16, 36, 88}) {
        putU32(object + at, u32At(object + at) + uint32_t(x));
        putU32(object + at + 4, u32At(object + at + 4) + uint32_t(y));
    }
#endif
}

// The key of the drawing characters a string makes of its cached glyphs (CHARDRAWING): all
// that drawUpright takes of the string rather than of the glyph's entry or its position.
struct DrawingKey {
    uint64_t fields[2];
};

DrawingKey drawingKey(BYTE flags, int32_t emX, int32_t emY, BoldWidening bold) {
    return {
        {uint64_t{flags} << 32 | uint64_t(uint32_t(emX) & 0xFFFF) << 16 | (uint32_t(emY) & 0xFFFF),
         uint64_t(uint32_t(bold.dx)) << 32 | uint32_t(bold.dy)}};
}

// The drawing character of a cached glyph at (x, y): its drawing at (0, 0), made when the
// entry has none for the key, with the position added to the fields that hold it. Equal to
// drawUpright's, whose fields are the position plus values of the entry and the string (all
// wrapped to 32 bits as the sums are).
[[gnu::always_inline]] inline void drawFromEntry(BYTE* object, CACHEDBITMAPOBJ* e,
                                                 const DrawingKey& key, BYTE flags, int32_t x,
                                                 int32_t y, WORD code, int32_t emX, int32_t emY,
                                                 BoldWidening bold) {
    CHARDRAWING* drawing = TTCharCacheDrawing(e);
    if (!e->drawing_made || drawing->key[0] != key.fields[0] || drawing->key[1] != key.fields[1]) {
        drawUpright(drawing->object, flags, e, 0, 0, code, emX, emY, bold);
        drawing->key[0] = key.fields[0];
        drawing->key[1] = key.fields[1];
        e->drawing_made = 1;
    }
    placeDrawing(object, drawing->object, x, y);
}

int readPutStringExObj(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    const char* handler = "ReadPutStringExObj";
    BYTE head[kStringHead] = {0x55};
    if (!readRest(ctx, head + 1, kStringHead - 1))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const uint32_t length = u32At(head + 4);
    const uint16_t count = u16At(head + 32);
    if (length < kStringHead || uint64_t(count) * 6 > length - kStringHead)
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    idl_reader::RestBytes entries;
    if (!entries.read(ctx, length - kStringHead))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    int32_t emX, emY;
    fontEmSizes(dev, &emX, &emY);
    int32_t x = i32At(head + 24), y = i32At(head + 28);
    const int32_t right = i32At(head + 16), bottom = i32At(head + 20);
    // Every glyph of the string is in the string's font.
    const BoldWidening bold = boldWidening(dev);
    const FONTIDKEY* font = TTCharCacheFontKey(dev);
    CACHETABLE* const table = &dev->charobj.bitmap_table;
    // On an upright page with a current font a cached glyph's character is written at once.
    const bool upright = font && dev->idl_font && dispatch->rotation == 0;
    const DrawingKey key = drawingKey(head[2], emX, emY, bold);
    const TTCharCacheProbe probe(table, font);
    // The string's objects are reserved together; each starts as a blank drawing character
    // as its glyph comes, then only the fields a drawing character uses are set.
    BYTE* objects =
        count ? _sdl_alloc_unwritten(ctx, size_t(count) * PUTCHARBITMAPV2OBJ_HEAD) : nullptr;
    if (count && !objects)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    int stored = 0;
    for (size_t i = 0; i < count; ++i) {
        const GlyphEntry glyph = glyphAt(entries.data(), i);
        x = idl_wrap(int64_t(x) + glyph.dx);
        y = idl_wrap(int64_t(y) + glyph.dy);
        BYTE* object = objects + i * PUTCHARBITMAPV2OBJ_HEAD;
        ++stored;
        if (CACHEDBITMAPOBJ* cached = upright ? probe.find(glyph.code) : nullptr) {
            tt_char_cache_count_use(table, cached);
            drawFromEntry(object, cached, key, head[2], x, y, glyph.code, emX, emY, bold);
            continue;
        }
        int64_t width = emX;
        if (!dev->idl_font)
            width = i + 1 < count ? glyphAt(entries.data(), i + 1).dx : int64_t(right) - x;
        std::memcpy(object, kBlankDrawing, PUTCHARBITMAPV2OBJ_HEAD);
        object[2] = head[2];
        putI32(object + 8, x);
        putI32(object + 12, y);
        putI32(object + 16, idl_wrap(x + width));
        putI32(object + 20, bottom);
        putI32(object + 36, x);
        putI32(object + 40, y);
        putU16(object + 60, glyph.code);
        putI32(object + 72, emX);
        putI32(object + 76, emY);
        // The glyph must have been registered: a string carries no glyph data. Anything but a
        // cached glyph fails as CreateCharAndFontCacheTable reports it; the objects behind the
        // failed one go back to the list.
        if (CACHEDBITMAPOBJ* cached = font ? FindTTCharCache(dev, font, glyph.code) : nullptr) {
            DrawFromTTCharCache(dev, cached, object);
        } else if (!cacheGlyph(ctx, dev, object, GlyphData{}, 0, handler)) {
            _sdl_give_back(ctx, object + PUTCHARBITMAPV2OBJ_HEAD,
                           (count - i - 1) * PUTCHARBITMAPV2OBJ_HEAD);
            return -1;
        }
        std::memcpy(object + 64, object + 44, 8);
        placeCharacter(dispatch, dev, object, bold);
    }
    return stored;
}

}  // namespace

// ---- shared operations ----

int32_t idl_normalised_angle(int32_t degrees) {
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

WORD idl_font_bold_flags(const DEVSTATE* dev, WORD flags) {
    if (dev->char_bold && (flags & 0x0002))
        return static_cast<WORD>(flags | FONT_FLAG_EMBOLDEN);
    return static_cast<WORD>(flags & ~FONT_FLAG_EMBOLDEN);
}

DWORD SDLAllocObject(DRIVERCTX* ctx, DWORD recordLength, const BYTE* head, BYTE** object) {
    *object = nullptr;
    if (!ctx || !head || recordLength < kRecordHead)
        return SDLALLOC_NO_INPUT;
    const size_t size =
        recordLength == kRecordHead ? PUTCHARBITMAPV2OBJ_HEAD : size_t(recordLength) + 48;
    BYTE* stored = _sdl_alloc(ctx, size);
    if (!stored)
        return SDLALLOC_EXHAUSTED;
    std::memcpy(stored, head, PUTCHARBITMAPV2OBJ_HEAD);
    if (!readRest(ctx, stored + PUTCHARBITMAPV2OBJ_HEAD, size - PUTCHARBITMAPV2OBJ_HEAD)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return SDLALLOC_SHORT_READ;
    }
    *object = stored;
    return SDLALLOC_OK;
}

void PUTCHARBITMAPV2OBJ_GetOutlineBBox(const BYTE* object, int32_t* box) {
    readOutlineBox(object, box);
}

void PUTCHARBITMAPV2OBJ_FixOutlineBBox(BYTE* object, WORD resolution) {
    const int64_t grow = resolution <= 600 ? 5 : 5 * ((resolution + 599) / 600);
    putI32(object + 96, idl_wrap(i32At(object + 96) + grow));
    putI32(object + 100, idl_wrap(i32At(object + 100) + grow));
}

const BYTE* PUTCHARBITMAPV2OBJ_GetOutlineData(const BYTE* object) {
    if (!(object[2] & kFlagOutline))
        return nullptr;
    const BYTE* part = object + PUTCHARBITMAPV2OBJ_HEAD;
    const uint32_t flags = u32At(part);
    return part + 4 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 16 : 0);
}

bool DEFINEFONTEXV2OBJ_Compare(const BYTE* a, const BYTE* b) {
    if (!a || !b) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return false;
    }
    const uint16_t length = u16At(a + 14);
    return length == u16At(b + 14) && std::memcmp(a, b, length) == 0;
}

void NormalizeEscapement(BYTE* font) {
    int32_t angle = int32_t(u16At(font + 8)) - int32_t(u16At(font + 32));
    if (angle < 0)
        angle += 360;
    else if (angle > 360)
        angle -= 360;
    putU16(font + 8, static_cast<uint16_t>(angle));
}

bool bNeedBoldEx(const BYTE* font) {
    return (u16At(font + 4) & 0x0002) != 0;
}

int32_t DEFINEFONTEXV2OBJ_Escapement(const BYTE* font) {
    return idl_normalised_angle(int32_t(u16At(font + 8)) - int32_t(u16At(font + 32)));
}

void idl_font_page_values(const DRIVERCTX* ctx, DWORD values[2]) {
    const PAGEQIJL* geometry = ctx->page && ctx->page->geometry ? ctx->page->geometry
                               : ctx->logical_page              ? ctx->logical_page->geometry
                                                                : nullptr;
    values[0] = geometry ? DWORD(geometry->pageWidth) : 0;
    values[1] = geometry ? DWORD(geometry->pageLength) : 0;
}

int MakeFontIdKey(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* probe, WORD* checksum,
                  const char16_t* faceName) {
    const BYTE* font = dev->define_fontex;
    size_t units = 0;
    while (faceName[units] != 0)
        ++units;
    // The key's length is 16 bits; a longer name cannot come from a 16-bit record length.
    const size_t bytes = 2 * units;
    if (bytes > 0xFFFF)
        return 0;
    auto* copy = static_cast<BYTE*>(HeapAlloc(dev->heap, HEAP_ZERO_MEMORY, bytes + 1));
    if (!copy)
        return 0;
    std::memcpy(copy, faceName, bytes);
    FONTKEYFIELDS& key = probe->key;
    key.weight = u16At(font + 6);
    key.width = u16At(font + 10);
    key.height = u16At(font + 12);
    key.angle = u16At(font + 8);
    key.flags = u16At(font + 4);
    key.name_length = static_cast<WORD>(bytes);
    idl_font_page_values(ctx, key.page_values);
    probe->face_name = copy;
    unsigned sum = key.weight + key.width + key.height + key.angle + key.flags + key.name_length;
    for (DWORD v : key.page_values)
        sum += (v & 0xFFFF) + (v >> 16);
    for (size_t i = 0; i < units / 2; ++i)
        sum += faceName[i];
    *checksum = static_cast<WORD>(sum & 0xFF);
    return 1;
}

// ---- handlers ----

int idlDefineFontEx(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    const char* handler = "ReadDefineFontEx";
    if (!inputsGiven(dispatch, ctx, dev, handler))
        return -1;
    BYTE head[kFontHead] = {0x56};
    if (!readRest(ctx, head + 1, kFontHead - 1))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const size_t length = u16At(head + 14);
    if (length < kFontHead || length + DEFINEFONTEXV2OBJ_EXTRA > 0xFFFF)
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const size_t objectLength = length + DEFINEFONTEXV2OBJ_EXTRA;
    BYTE* font = _sdl_alloc(ctx, objectLength);
    if (!font)
        return fail(handler, __LINE__, POSTLOG_NULL_EXCEPTION);
    std::memset(font, 0, DEFINEFONTEXV2OBJ_NAME);
    std::memcpy(font, head, kFontHead);
    if (!readRest(ctx, font + DEFINEFONTEXV2OBJ_NAME, length - kFontHead))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const int32_t rotation = dispatch->rotation;
    putU16(font + 14, static_cast<uint16_t>(objectLength));
    putU16(font + 32, static_cast<uint16_t>(rotation));
    putU16(font + 8, static_cast<uint16_t>(idl_normalised_angle(u16At(head + 8) - rotation)));
    putU16(font + 4, idl_font_bold_flags(dev, u16At(font + 4)));
    if (i16At(font + 20) < 0)
        putU16(font + 20, 0);
    if (!RegistFontToTable(ctx, dev, font))
        return fail(handler, __LINE__, POSTLOG_FALSE_EXCEPTION);
    dev->idl_font = font;
    return 1;
}

int idlPutCharBitmap(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    const int subId = Fgetc(ctx);
    if (subId < 0)
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    int added = -1;
    if (subId == kRegister)
        added = registerCharacter(ctx, dev, "idlRegistCharBitmapWithSubID");
    else if (subId == kUncached)
        added = drawCharacter(dispatch, ctx, dev, false, "idlPutCharBitmapUnCacheWithSubID");
    else
        added = drawCharacter(dispatch, ctx, dev, true, "idlPutCharBitmapWithSubID");
    return added < 0 ? trueException(__func__, __LINE__) : added;
}

int idlPutCharBitmapUnCache(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    if (Fgetc(ctx) < 0)
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    if (drawCharacter(dispatch, ctx, dev, false, __func__) < 0)
        return trueException(__func__, __LINE__);
    return 1;
}

int idlRegistCharBitmap(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    BYTE head[kRegistHead] = {0x54};
    if (!readRest(ctx, head + 1, kRegistHead - 1))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    const uint32_t length = u32At(head + 4);
    if (length < kRegistHead || u32At(head + 8) > length - kRegistHead)
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    BYTE* object = _sdl_alloc(ctx, size_t(length) + 84);
    if (!object)
        return fail(__func__, __LINE__, POSTLOG_NULL_EXCEPTION);
    std::memset(object, 0, PUTCHARBITMAPV2OBJ_HEAD);
    object[0] = kRegister;
    object[2] = head[2];
    object[3] = head[3];
    putU32(object + 4, length + 84);
    std::memcpy(object + 52, head + 8, 4);
    std::memcpy(object + 44, head + 12, 8);
    std::memcpy(object + 56, head + 20, 4);
    std::memcpy(object + 60, head + 24, 2);
    object[62] = head[26];
    if (!readRest(ctx, object + PUTCHARBITMAPV2OBJ_HEAD, length - kRegistHead))
        return fail(__func__, __LINE__, POSTLOG_FALSE_EXCEPTION);
    GlyphData data;
    if ((head[2] & kFlagBitmap) || u32At(head + 8) != 0)
        data.bitmap = object + PUTCHARBITMAPV2OBJ_HEAD;
    if (!cacheGlyph(ctx, dev, object, data, 1, __func__))
        return -1;
    return 1;
}

int idlPutStringEx(IDLDISPATCH* dispatch, DRIVERCTX* ctx, DEVSTATE* dev) {
    if (!inputsGiven(dispatch, ctx, dev, __func__))
        return -1;
    idl_text_color(dev);
    const int stored = readPutStringExObj(dispatch, ctx, dev);
    if (stored < 0)
        return trueException(__func__, __LINE__);
    checkColorObject(ctx, dev);
    return stored;
}
