// The band driver: a page's display list is walked twice, band ranges first (each record's
// make-band-info handler fills its BANDINFO), then band by band (each record's output handler
// writes its commands in every band it touches). It also owns the device-object protocol (ids
// and the object memory budget) and the colour routing of the current colour record.
//
// Handlers answer as the band table expects: a make-band-info handler the record's length in
// bytes (0 for failure), an output handler 1 or 0.
#pragma once

#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/drv_io_room.h"

struct DRIVERCTX;
struct DEVSTATE;

// One record of the page during banding.
struct BANDINFO {
    int32_t countdown;   // 0 not started; n > 0 this band and n-1 more; -1 done or never
    int32_t first_band;  // -1 when the record touches no band
    int32_t band_count;
    DWORD object_bytes;  // drawn records: object_size, taken once a page for the band walk
    BYTE* record;
    void* spans;         // owned: span groups of a scan-converted object, or a saved clip
    WORD object_id;      // device object id; 0 while not defined in the device
    WORD color_flags;    // SetColor records: bit 0 adjusted, bit 1 matched, bit 2 two-colour
    DWORD path_command;  // path records: 1 + where DEVSTATE::path_commands keeps its command
};

typedef DWORD (*MKBANDINFOPROC)(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
typedef int (*DLOUTPROC)(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

struct BANDOP {
    MKBANDINFOPROC mkbandinfo;
    DLOUTPROC dl_out;
};

constexpr int BANDOPS_SLOTS = 256;
struct BANDOPS {
    BANDOP ops[BANDOPS_SLOTS];  // by record id
};

// Record ids of the page list.
constexpr BYTE SDL_RECT = 0x10;
constexpr BYTE SDL_POLYBEZIER = 0x11;
constexpr BYTE SDL_POLYLINE = 0x12;
constexpr BYTE SDL_SCANLINE = 0x13;
constexpr BYTE SDL_STRETCHBLT = 0x20;
constexpr BYTE SDL_BITBLT = 0x21;
constexpr BYTE SDL_SETCOLOR = 0x30;
constexpr BYTE SDL_SETROP = 0x31;
constexpr BYTE SDL_SETBKMODE = 0x32;
constexpr BYTE SDL_SETLINESTYLE = 0x33;
constexpr BYTE SDL_LINESTYLESHIFT = 0x34;
constexpr BYTE SDL_SETLINECAP = 0x35;
constexpr BYTE SDL_SETLINEJOIN = 0x36;
constexpr BYTE SDL_RESETCLIP = 0x37;
constexpr BYTE SDL_DEFINEBRUSH = 0x40;
constexpr BYTE SDL_DEFINEFONT = 0x50;
constexpr BYTE SDL_PUTCHAR = 0x51;
constexpr BYTE SDL_PUTCHARBITMAP = 0x53;
constexpr BYTE SDL_REGISTCHARBITMAP = 0x54;
constexpr BYTE SDL_DEFINEFONTEX = 0x56;
constexpr BYTE SDL_PUTCHARBITMAPUNCACHE = 0x57;
constexpr BYTE SDL_CONTROL = 0x62;
constexpr BYTE SDL_COMMENT = 0x70;

// Clip kinds of a GSTATE.
constexpr BYTE CLIP_NONE = 0;
constexpr BYTE CLIP_RESET = 1;
constexpr BYTE CLIP_RECT = 2;
constexpr BYTE CLIP_PATH = 3;
constexpr BYTE CLIP_SCANLINE = 4;

// Device-object commands.
constexpr BYTE QIVS_DEFINE_OBJECT = 0x70;   // 'p' id
constexpr BYTE QIVS_DELETE_OBJECTS = 0x71;  // 'q' 2 0 0
constexpr BYTE QIVS_USE_OBJECT = 0x72;      // 'r' id
// The page's band output begins with these two bytes.
constexpr BYTE QIVS_BANDS_BEGIN[2] = {0x41, 0x02};

// Bits of a drawing record's flags byte (byte 2).
constexpr BYTE SDL_PAINT_KIND_MASK = 0x07;
constexpr BYTE SDL_CLASS_MASK = 0xE0;
// flags2 (byte 3): the simple-rectangle mark and the scan-convert mark.
constexpr BYTE SDL_SIMPLE_RECT = 0x01;
constexpr BYTE SDL_SCAN_CONVERT = 0x80;

inline BYTE sdl_paint_kind(const BYTE* record) {
    return record[2] & SDL_PAINT_KIND_MASK;
}
inline bool sdl_is_clip_kind(BYTE kind) {
    return kind == 5 || kind == 6;
}

// 1 when the page was banded and written, 0 on any failure (commands written stay written).
int dobanding(DRIVERCTX* ctx, DEVSTATE* dev);
// Writes an object command ('p' or 'r') with the 16-bit id; 1 or 0. Inline: an object is drawn
// by its id in every band it touches after the first, built in the output block when it has
// room.
inline int write_object_command(DRIVERCTX* ctx, BYTE opcode, WORD id) {
    if (BYTE* room = dorwcroom(ctx, 3)) {
        room[0] = opcode;
        room[1] = static_cast<BYTE>(id >> 8);
        room[2] = static_cast<BYTE>(id);
        dorwcadvance(ctx, 3);
        return 1;
    }
    const BYTE cmd[3] = {opcode, static_cast<BYTE>(id >> 8), static_cast<BYTE>(id)};
    return dorwcwrite(ctx, cmd, sizeof cmd);
}
// Frees the BANDINFO, path command and band walk memory that bandings keep from page to page
// (at the instance's end).
void release_band_infos(DEVSTATE* dev);
// Frees the saved clips of the page's clip paths.
void end_dobanding(DEVSTATE* dev);
// Fills the band table from the fixed list of record handlers.
void set_band_handlers(BANDOPS* ops);
// The record's band range from a box (x, y, width, height). Inline: asked for every drawing
// record and glyph of a page in pass 1.
inline void set_band_range(int32_t x, int32_t y, int32_t width, int32_t height, BANDINFO* info,
                           DEVSTATE* dev) {
    info->countdown = -1;
    info->first_band = -1;
    info->band_count = 0;
    if (width < 0 || height < 0 || x > dev->page_width || int64_t{x} + width < 0 ||
        y > dev->page_height || int64_t{y} + height < 0 || dev->band_height <= 0) {
        return;
    }
    int64_t first = y / dev->band_height;
    const int64_t last = (int64_t{y} + height - 1) / dev->band_height;
    if (last < 0) {
        return;
    }
    if (first < 0) {
        first = 0;
    }
    const int64_t lastBand = int64_t{dev->band_count} - 1;
    if (first > lastBand) {
        return;
    }
    info->countdown = 0;
    info->first_band = static_cast<int32_t>(first);
    info->band_count = static_cast<int32_t>((last < lastBand ? last : lastBand) - first + 1);
}
// Object memory may use this share of the budget: 0.8, as a fraction of whole bytes. For every
// 32-bit budget, budget * 4 / 5 is the largest byte count within budget * 0.8 taken in doubles.
constexpr uint64_t OBJECT_BUDGET_SHARE_NUMERATOR = 4;
constexpr uint64_t OBJECT_BUDGET_SHARE_DENOMINATOR = 5;
constexpr WORD LAST_OBJECT_ID = 0xFFFF;
// Whether size more bytes of objects keep within the budget's share, with an id left. In whole
// numbers: asked for every object defined.
// object_share is the share of the device's budget, for a caller asking many times.
inline uint64_t object_share(const DEVSTATE* dev) {
    return uint64_t{dev->object_memory_budget} * OBJECT_BUDGET_SHARE_NUMERATOR /
           OBJECT_BUDGET_SHARE_DENOMINATOR;
}
inline bool object_room(const DEVSTATE* dev, DWORD size, uint64_t share) {
    const uint64_t wanted = uint64_t{dev->object_memory_used} + size;
    return wanted <= share && dev->last_object_id < LAST_OBJECT_ID;
}
inline bool object_room(const DEVSTATE* dev, DWORD size) {
    return object_room(dev, size, object_share(dev));
}
// getobjectid when the objects must be deleted first (or ctx or dev is null).
int getobjectid_flush(DRIVERCTX* ctx, DEVSTATE* dev, DWORD size, BANDINFO* info);
// Reserves the next object id (then in DEVSTATE's last_object_id) and charges size bytes;
// deletes all objects first when the budget or the id space would be exceeded, re-sending the
// clip of info (when given). 1 or 0. Inline: asked for every object defined; a flush, a few
// times a page, goes through getobjectid_flush.
inline int getobjectid(DRIVERCTX* ctx, DEVSTATE* dev, DWORD size, BANDINFO* info) {
    if (ctx && dev && object_room(dev, size)) {
        ++dev->last_object_id;
        dev->object_memory_used += size;
        return 1;
    }
    return getobjectid_flush(ctx, dev, size, info);
}
// Deletes all device objects; 1 or 0.
int flushobject(DRIVERCTX* ctx, DEVSTATE* dev);
// Colour matching of the current colour record for a text object or a graphics object.
// text_color_convert is text_color's part after bit 7 of byte 2 is cleared.
void text_color_convert(DEVSTATE* dev, BYTE* color, WORD* colorFlags);
// Inline: asked for every glyph of a page, and on a mono page that neither adjusts text colours
// nor prints in two colours only bit 7 is cleared.
inline void text_color(DRIVERCTX* /*ctx*/, DEVSTATE* dev, BYTE* color, WORD* colorFlags) {
    if (!dev || !color || (color[2] & 0x01) == 0) {
        return;
    }
    color[2] &= static_cast<BYTE>(~0x80);
    if (dev->mono && !dev->two_color && !dev->cmm[CMM_TEXT].adjust_on) {
        return;
    }
    text_color_convert(dev, color, colorFlags);
}
void graphic_color(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* color, BYTE paintKind, BYTE objectClass,
                   WORD* colorFlags);
// Whether graphic_color may change a colour record: not on a mono page that prints in one colour
// and adjusts no object's colours. Inline: asked for every drawing record of a page.
inline bool graphic_color_applies(const DEVSTATE* dev) {
    if (!dev->mono || dev->two_color) {
        return true;
    }
    for (const CMMCTRL& control : dev->cmm) {
        if (control.adjust_on) {
            return true;
        }
    }
    return false;
}

// The state records.
DWORD mkbandinfo_setcolor(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_setcolor(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_rop(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_rop(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_bkmode(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_bkmode(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_linestyle(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_linestyle(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_linestyleshift(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_linestyleshift(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_linecap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_linecap(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_linejoin(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_linejoin(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_resetclip(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_resetclip(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_brush(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_brush(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_control(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_comment(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
// The output handler of records that write nothing.
int dl_out_nothing(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
