// The band handlers of the text records, and the device codes of printer-resident faces.
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_font.h"

#include <algorithm>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/banding.h"
#include "driver/gr/mono/qivs/post/postprocessor/charcache.h"
#include "driver/gr/mono/qivs/post/postprocessor/command.h"
#include "driver/gr/mono/qivs/post/postprocessor/dl_out_graph.h"
#include "driver/gr/mono/qivs/post/postprocessor/driver.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_brush.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_io.h"
#include "driver/gr/mono/qivs/post/postprocessor/drv_page.h"
#include "driver/gr/mono/qivs/post/postprocessor/font.h"
#include "driver/gr/mono/qivs/post/postprocessor/postlog.h"
#include "driver/gr/mono/qivs/post/postprocessor/putchbmp.h"
#include "driver/gr/mono/qivs/post/postprocessor/recfield.h"
#include "driver/gr/mono/qivs/post/postprocessor/scanconv.h"
#include "driver/gr/mono/qivs/post/postprocessor/ttfontv2.h"

namespace {

struct SpecialChar {
    uint16_t code_point;
    uint8_t code;
};

// The characters of Windows-1252's 0x80-0x9F above U+00FF, and the C1 codes that stand for
// themselves; sorted by code point.
const SpecialChar kSpecial[32] = {
    {0x0080, 0x80}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x008E, 0x8E}, {0x008F, 0x8F}, {0x0090, 0x90},
    {0x009D, 0x9D}, {0x009E, 0x9E}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A},
    {0x0178, 0x9F}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x2122, 0x99},
};

bool isSjisLeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool findSpecial(uint16_t u, uint8_t& code) {
    int low = 0, high = 31;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (kSpecial[middle].code_point == u) {
            code = kSpecial[middle].code;
            return true;
        }
        if (kSpecial[middle].code_point < u)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return false;
}

// The lead byte of a code point's page in the single-byte set, or 0 when the page has none.
uint8_t pageLeadByte(uint16_t u) {
    const unsigned page = u >> 8, low = u & 0xFF;
    if (page <= 0x06)
        return static_cast<uint8_t>(0x81 + page);
    if (page >= 0x09 && page <= 0x0E)
        return static_cast<uint8_t>(0x88 + page - 0x09);
    if (page == 0x10)
        return 0x8E;
    if (page == 0x1E || page == 0x1F)
        return static_cast<uint8_t>(0x8F + page - 0x1E);
    if (page >= 0x20 && page <= 0x27)
        return static_cast<uint8_t>(0x91 + page - 0x20);
    if (page >= 0x30 && page <= 0x33)
        return static_cast<uint8_t>(0x99 + page - 0x30);
    if (page == 0xFA && low < 0x50)
        return 0x9D;
    if (page == 0xFF)
        return 0x9E;
    return 0;
}

// The character in the system's ANSI code page: at most two bytes, as they come.
int32_t putAnsi(uint8_t* out, uint16_t u) {
    const wchar_t wide = u;
    char bytes[2] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, 2, nullptr, nullptr);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(bytes[i]);
    return n > 0 ? n : 0;
}

int32_t putSjis(uint8_t* out, uint16_t u) {
    const bool plain = u < 0x100 && !(u >= 0x80 && u <= 0x9F);
    if (plain) {
        if (u >= 0xA0)
            return putAnsi(out, u);
        out[0] = static_cast<uint8_t>(u);
        return 1;
    }
    uint8_t code = 0;
    if (findSpecial(u, code) && !isSjisLeadByte(code)) {
        out[0] = code;
        return 1;
    }
    return putAnsi(out, u);
}

int32_t putSingleByte(uint8_t* out, uint16_t u) {
    const bool plain = u < 0x100 && !(u >= 0x80 && u <= 0x9F);
    if (plain) {
        out[0] = static_cast<uint8_t>(u);
        return 1;
    }
    uint8_t code = 0;
    if (findSpecial(u, code)) {
        out[0] = code;
        return 1;
    }
    if (const uint8_t lead = pageLeadByte(u)) {
        out[0] = lead;
        out[1] = static_cast<uint8_t>(u & 0xFF);
        return 2;
    }
    out[0] = 0x80;
    return 1;
}

}  // namespace

int32_t convert_devfont_text(uint8_t* output, const uint16_t* text, int32_t length, int8_t mode) {
    if (!output || !text || length < 2)
        return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < length / 2; ++i) {
        written += mode == DEVFONT_TEXT_SJIS ? putSjis(output + written, text[i])
                                             : putSingleByte(output + written, text[i]);
    }
    return written;
}

// ---- band handlers of the text records ----

namespace {

// DefineFont objects.
constexpr size_t kFontFlags = 4, kFontCharSet = 2, kFontLength = 14;
constexpr size_t kFontExtraHeight = 20, kFontRotation = 24;
constexpr WORD kFontItalic = 0x0001;
constexpr WORD kFontDoubleByteCodes = 0x0004;
constexpr WORD kFontDevice = 0x0100;
// PutChar and character-bitmap records.
constexpr size_t kRecordLength = 4, kBox = 8, kCharCode = 32, kCacheEntry = 104;
// flags2 of a PutChar record: its code is the device code already.
constexpr size_t kCharFlags2 = 3;
constexpr BYTE kCodeConverted = 0x08;
// The slant of an italic device face: the tangent of its angle.
constexpr double kItalicSlant = 0.3443;
// Device character memory kept free of font definitions.
constexpr DWORD kFontMemoryReserve = 30720;
constexpr BYTE kShiftJisCharSet = 128;
// What a device character answers when its clip cannot be sent.
constexpr DWORD kDeviceCharClipFailed = 13;

struct Box {
    int32_t x0, y0, x1, y1;
};

Box recordBox(const BYTE* record) {
    return {i32At(record + kBox), i32At(record + kBox + 4), i32At(record + kBox + 8),
            i32At(record + kBox + 12)};
}

WORD fontFlags(const BYTE* font) {
    return u16At(font + kFontFlags);
}

bool isDeviceFont(const BYTE* font) {
    return (fontFlags(font) & kFontDevice) != 0;
}

// A font record is replayed in every band, so that each band's characters see the font that
// was current at their place in the page.
void replayInEveryBand(DEVSTATE* dev, BANDINFO* info) {
    info->countdown = dev->page_height;
    info->first_band = -1;
    info->band_count = 0;
}

inline void matchTextColor(DRIVERCTX* ctx, DEVSTATE* dev) {
    if (dev->current_color) {
        text_color(ctx, dev, dev->current_color,
                   dev->current_color_info ? &dev->current_color_info->color_flags : nullptr);
    }
}

// A glyph outside the page is never output: counted as used once, so that its bitmap can go
// after its other uses.
void countNeverOutput(BANDINFO* info) {
    if (info->first_band == -1 && info->spans) {
        ++static_cast<CACHEDBITMAPOBJ*>(info->spans)->output_count;
    }
}

void ConvertCharCodeForDeviceFont(const BYTE* font, BYTE* record) {
    // A form page is banded more than once: its codes are converted the first time only.
    if (record[kCharFlags2] & kCodeConverted) {
        return;
    }
    record[kCharFlags2] |= kCodeConverted;
    BYTE charSet = font[kFontCharSet];
    if (charSet != 0 && charSet != 2) {
        charSet = kShiftJisCharSet;
    }
    const uint16_t code = u16At(record + kCharCode);
    uint8_t bytes[4] = {};
    const int32_t n = convert_devfont_text(bytes, &code, sizeof code, static_cast<int8_t>(charSet));
    putU16(record + kCharCode,
           static_cast<uint16_t>(n == 2 ? bytes[0] << 8 | bytes[1] : bytes[0] << 8));
}

int SetBandInfoForDeviceFont(DEVSTATE* dev, BANDINFO* info, int32_t box[4]) {
    const BYTE* font = dev->define_font;
    BYTE* record = info->record;
    if (!(fontFlags(font) & kFontDoubleByteCodes)) {
        ConvertCharCodeForDeviceFont(font, record);
    }
    const Box b = recordBox(record);
    int64_t w = int64_t{b.x1} - b.x0, h = int64_t{b.y1} - b.y0;
    if (fontFlags(font) & kFontItalic) {
        const WORD rotation = u16At(font + kFontRotation);
        if (rotation == 90 || rotation == 270) {
            h += static_cast<int64_t>((w * kItalicSlant * 10 + 5) / 10);
        } else {
            w += static_cast<int64_t>((h * kItalicSlant * 10 + 5) / 10);
        }
    }
    box[0] = b.x0;
    box[1] = static_cast<int32_t>(int64_t{b.y0} + i16At(font + kFontExtraHeight));
    box[2] = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
    box[3] = static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX));
    return 1;
}

int SetBandInfoForTTFont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, int32_t box[4]) {
    CACHEDBITMAPOBJ* entry = nullptr;
    const BYTE* record = info->record;
    if (GetCharCache(ctx, dev, u16At(record + kCharCode), &entry) != 0 || !entry) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    info->spans = entry;
    box[0] = i32At(record + 24);
    box[1] = i32At(record + 28);
    box[2] = entry->bitmap_width;
    box[3] = entry->bitmap_height;
    return 1;
}

int CheckCurrentSetting(DRIVERCTX* ctx, DEVSTATE* dev) {
    // Asked before every glyph: the brush in force needs no call.
    if (!drv_realize_brush(ctx, dev) || !PrnSetColor(ctx, dev)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

// The font's definition in the printer, when it is not there yet, and its selection.
int defineDeviceFont(DRIVERCTX* ctx, DEVSTATE* dev, FONTIDKEY* entry, WORD rotation) {
    const WORD id = static_cast<WORD>(entry->font_id);
    if (!entry->defined) {
        const bool fits = int64_t{dev->char_bytes_used} + FONT_DEFINITION_BYTES <
                          int64_t{dev->char_budget} - kFontMemoryReserve;
        if (!fits && !fontIdDelete(ctx, dev)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        if (!PrnSetFont(ctx, dev, entry, id, rotation)) {
            POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        dev->char_bytes_used += FONT_DEFINITION_BYTES;
        entry->defined = 1;
    }
    return OutputSelectFont(ctx, dev, id) == 0 ? 1 : 0;
}

// The character of a printer-resident face at its reference point; 0 or an error code.
DWORD OutputDeviceFontChar(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const int clip = dl_out_clip(ctx, info, dev);
    if (clip == CLIP_OUTSIDE) {
        return 0;
    }
    if (clip == CLIP_FAILED) {
        return kDeviceCharClipFailed;
    }
    if (OutputSetRop(ctx, dev) != 0) {
        return 1;
    }
    const BYTE* font = dev->define_font;
    const Box b = recordBox(info->record);
    const int32_t a = i16At(font + kFontExtraHeight);
    int32_t x = b.x0, y = b.y0 + a;
    switch (u16At(font + kFontRotation)) {
        case 90:
            x = b.x1 - a, y = b.y0;
            break;
        case 180:
            x = b.x1, y = b.y1 - a;
            break;
        case 270:
            x = b.x0 + a, y = b.y1;
            break;
        default:
            break;
    }
    dev->last_char_x = x;
    dev->last_char_y = y;
    if (!PrnPutChar(ctx, dev, PRN_CHAR_DEVICE_CODE, x, y, u16At(info->record + kCharCode), 0)) {
        return 1;
    }
    return 0;
}

// A character of a printer-resident face; 0 or an error code.
DWORD dl_out_devfont(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    const BYTE* font = dev->define_font;
    FONTIDKEY* entry = FontObjectEntry(font, DEFINEFONT_FONTID_ENTRY);
    if (!entry) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 6;
    }
    if (!defineDeviceFont(ctx, dev, entry, u16At(font + kFontRotation))) {
        return 1;
    }
    dev->last_char_font = dev->define_font;
    const DWORD code = OutputDeviceFontChar(ctx, dev, info);
    if (code != 0) {
        POSTLOG_ERRORCODE(code);
    }
    return code;
}

DWORD recordLength32(const BANDINFO* info) {
    return u32At(info->record + kRecordLength);
}

}  // namespace

DWORD mkbandinfo_definefont(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    replayInEveryBand(dev, info);
    dev->define_font = info->record;
    return u16At(info->record + kFontLength);
}

int dl_out_definefont(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->define_font = info->record;
    return 1;
}

DWORD mkbandinfo_definefontex(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    replayInEveryBand(dev, info);
    dev->define_fontex = info->record;
    return u16At(info->record + kFontLength);
}

int dl_out_definefontex(DRIVERCTX*, DEVSTATE* dev, BANDINFO* info) {
    dev->define_fontex = info->record;
    return 1;
}

DWORD mkbandinfo_registcharbitmap(DRIVERCTX*, DEVSTATE*, BANDINFO* info) {
    // The registration did its work when the record was read.
    return recordLength32(info);
}

DWORD mkbandinfo_putchar(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!dev->define_font || !info->record) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    matchTextColor(ctx, dev);
    if (sc_keep_clip(dev)) {
        POSTLOG_EXCEPTION(POSTLOG_TRUE_EXCEPTION);
        return 0;
    }
    const bool device = isDeviceFont(dev->define_font);
    int32_t box[4] = {};
    if (device ? !SetBandInfoForDeviceFont(dev, info, box)
               : !SetBandInfoForTTFont(ctx, dev, info, box)) {
        POSTLOG_EXCEPTION(POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    set_band_range(box[0], box[1], box[2], box[3], info, dev);
    if (!device) {
        countNeverOutput(info);
    }
    return recordLength32(info);
}

int dl_out_putchar(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!dev->define_font) {
        POSTLOG_EXCEPTION(POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    if (!CheckCurrentSetting(ctx, dev)) {
        return 0;
    }
    const DWORD code = isDeviceFont(dev->define_font) ? dl_out_devfont(ctx, dev, info)
                                                      : dl_out_ttfont(ctx, dev, info);
    if (code != 0) {
        POSTLOG_ERRORCODE(code);
        return 0;
    }
    return 1;
}

namespace {

using MakeBoxProc = int (*)(DEVSTATE*, BANDINFO*, const BYTE*, int32_t*);

// One per character bitmap of the page: the box maker is a template argument, called directly.
template <MakeBoxProc makeBox>
[[gnu::always_inline]] inline DWORD bandCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    if (!info->record) {
        POSTLOG_Exception("mkbandinfo_putcharbitmap", __FILE__, __LINE__, POSTLOG_NULL_EXCEPTION);
        return 0;
    }
    matchTextColor(ctx, dev);
    int32_t box[4] = {};
    if (!makeBox(dev, info, info->record, box)) {
        POSTLOG_Exception("mkbandinfo_putcharbitmap", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    set_band_range(box[0], box[1], box[2], box[3], info, dev);
    countNeverOutput(info);
    return recordLength32(info);
}

using OutputProc = DWORD (*)(DRIVERCTX*, DEVSTATE*, BANDINFO*);

int outputChecked(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, OutputProc output) {
    const DWORD code = output(ctx, dev, info);
    if (code != 0) {
        POSTLOG_Exception("dl_out_putcharbitmap", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    return 1;
}

int outCharBitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, OutputProc output) {
    return CheckCurrentSetting(ctx, dev) && outputChecked(ctx, dev, info, output);
}

}  // namespace

DWORD mkbandinfo_putcharbitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return bandCharBitmap<MakeBandInfoForPutCharBitmapObj>(ctx, dev, info);
}

namespace {

// What set_band_range reads of the device state, taken once for a run of glyphs: the stores
// into the BANDINFOs could alias the device state's fields and would have them read again for
// every glyph.
struct BandGeometry {
    int32_t page_width, page_height, band_height, band_count;
};

BandGeometry bandGeometry(const DEVSTATE* dev) {
    return {dev->page_width, dev->page_height, dev->band_height, dev->band_count};
}

// set_band_range of a box (x, y, width, height) by the geometry: the same range. A glyph on the
// page (no negative value, a height) lies in one band or two, so its last band follows from its
// first without a second division; any other box takes set_band_range's steps.
[[gnu::always_inline]] inline void glyphBandRange(const BandGeometry& g, int32_t x, int32_t y,
                                                  int32_t width, int32_t height, BANDINFO* info) {
    int64_t first = 0, last = 0;
    if ((x | y | width) >= 0 && height > 0 && x <= g.page_width && y <= g.page_height &&
        g.band_height > 0) {
        first = y / g.band_height;
        const int64_t below = int64_t{y} - first * g.band_height + height - 1;
        last = first + (below < g.band_height ? 0 : below / g.band_height);
    } else {
        info->countdown = -1;
        info->first_band = -1;
        info->band_count = 0;
        if (width < 0 || height < 0 || x > g.page_width || int64_t{x} + width < 0 ||
            y > g.page_height || int64_t{y} + height < 0 || g.band_height <= 0) {
            return;
        }
        first = y / g.band_height;
        last = (int64_t{y} + height - 1) / g.band_height;
        if (last < 0) {
            return;
        }
        if (first < 0) {
            first = 0;
        }
    }
    const int64_t lastBand = int64_t{g.band_count} - 1;
    if (first > lastBand) {
        info->countdown = -1;
        info->first_band = -1;
        info->band_count = 0;
        return;
    }
    info->countdown = 0;
    info->first_band = static_cast<int32_t>(first);
    info->band_count = static_cast<int32_t>((last < lastBand ? last : lastBand) - first + 1);
}

// Whether matchTextColor does more for a glyph than it did for the one before: after its first
// call it only clears again the bit it cleared, unless the colour is converted.
bool textColorConverts(const DEVSTATE* dev) {
    const BYTE* color = dev->current_color;
    return color && (color[2] & 0x01) &&
           !(dev->mono && !dev->two_color && !dev->cmm[CMM_TEXT].adjust_on);
}

// What bandCharBitmap<MakeBandInfoForPutCharBitmapObj> does for one glyph, but for the colour
// match (the caller's): with the font, the entry and a clip that needs no keeping it is done
// here; otherwise the handlers do it (and log what fails).
[[gnu::always_inline]] inline DWORD bandGlyph(DEVSTATE* dev, const BandGeometry& g,
                                              BANDINFO* info) {
    const BYTE* record = info->record;
    CACHEDBITMAPOBJ* e = nullptr;
    std::memcpy(&e, record + kCacheEntry, sizeof e);
    int32_t box[4];
    if (e && dev->define_fontex && dev->pending.clip_kind < CLIP_PATH) {
        info->spans = e;
        box[0] = i32At(record + kBox);
        box[1] = i32At(record + kBox + 4);
        box[2] = static_cast<int32_t>(int64_t{i32At(record + kBox + 8)} - box[0]);
        box[3] = static_cast<int32_t>(int64_t{i32At(record + kBox + 12)} - box[1]);
    } else if (!MakeBandInfoForPutCharBitmapObj(dev, info, record, box)) {
        POSTLOG_Exception("mkbandinfo_putcharbitmap", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
        return 0;
    }
    glyphBandRange(g, box[0], box[1], box[2], box[3], info);
    if (info->first_band == -1) {
        ++e->output_count;  // countNeverOutput
    }
    return u32At(record + kRecordLength);
}

}  // namespace

bool mkbandinfo_putcharbitmap_run(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* infos, BYTE* from,
                                  const BYTE* end, DWORD most, DWORD* taken, BYTE** next) {
    BYTE* p = from;
    DWORD n = 0;
    bool ok = true;
    const BandGeometry g = bandGeometry(dev);
    bool converts = true;  // the first glyph matches the colour in any case
    while (n < most && p < end && p[0] == SDL_PUTCHARBITMAP) {
        BANDINFO* info = &infos[n++];
        *info = BANDINFO{};
        info->record = p;
        if (converts) {
            matchTextColor(ctx, dev);
            converts = textColorConverts(dev);
        }
        const DWORD length = bandGlyph(dev, g, info);
        if (length == 0 || length > static_cast<size_t>(end - p)) {
            ok = false;
            break;
        }
        p += length;
    }
    *taken = n;
    *next = p;
    return ok;
}

int dl_out_putcharbitmap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return outCharBitmap(ctx, dev, info, OutputPutCharBmpObj);
}

int dl_out_putcharbitmap_run(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* infos, const DWORD* records,
                             DWORD count) {
    if (count == 0) {
        return 1;
    }
    if (!CheckCurrentSetting(ctx, dev)) {
        return 0;
    }
    // A glyph sends nothing that changes the brush or the colour: once the run's first check
    // has sent them, the later checks would write nothing, unless the brush is one that
    // drv_realize_brush selects again each time. Then the glyphs go out one by one.
    if (drv_brush_in_force(dev)) {
        if (OutputCachedBitmaps(ctx, dev, infos, records, count) != 0) {
            POSTLOG_Exception("dl_out_putcharbitmap", __FILE__, __LINE__, POSTLOG_FALSE_EXCEPTION);
            return 0;
        }
        return 1;
    }
    for (DWORD k = 0; k < count; ++k) {
        if ((k > 0 && !CheckCurrentSetting(ctx, dev)) ||
            !outputChecked(ctx, dev, &infos[records[k]], OutputPutCharBmpObj)) {
            return 0;
        }
    }
    return 1;
}

DWORD mkbandinfo_putcharbitmapuncache(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return bandCharBitmap<MakeBandInfoForPutCharBitmapUnCacheObj>(ctx, dev, info);
}

int dl_out_putcharbitmapuncache(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info) {
    return outCharBitmap(ctx, dev, info, OutputPutCharBmpUnCacheObj);
}
