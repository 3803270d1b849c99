// Page control: the sheet's page record, the two graphics states, and the page calls that the
// driver control and job control make.
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct PAGEQIJL;
struct VSTOR;
struct BANDINFO;
struct CMMCTRL;
struct QIJLDATA;

// GSTATE dirty bits.
constexpr DWORD GSTATE_DIRTY_LINESTYLE = 0x02;
constexpr DWORD GSTATE_DIRTY_STYLESHIFT = 0x04;
constexpr DWORD GSTATE_DIRTY_LINECAP = 0x08;
constexpr DWORD GSTATE_DIRTY_LINEJOIN = 0x10;
constexpr DWORD GSTATE_DIRTY_BKMODE = 0x20;
constexpr DWORD GSTATE_DIRTY_BRUSH = 0x80;

// A graphics state: DEVSTATE holds the pending one (what the next object needs) and the sent
// one (what the printer has).
struct GSTATE {
    DWORD dirty;
    DWORD line_pattern;  // all ones: solid
    WORD line_width;
    BYTE style_unit;
    BYTE style_shift;
    BYTE line_cap;
    BYTE line_join;
    BYTE bk_mode;  // 2 opaque
    BYTE rop;      // 0xCC at start
    BYTE brush_id;
    DWORD miter_limit;  // 8.8 fixed point
    BYTE color[16];     // kind, bytes compared, colour flags, a byte, the components
    BYTE clip_kind;     // 0 none, 1 reset, 2 rectangle, 3 path, 4 scanline clip
    BANDINFO* clip;     // the clip record of the page array, or null
};

// Opens the sheet; 1 or 0.
int drv_page_init(DRIVERCTX* ctx, int32_t sheet_no, PAGEQIJL* geometry, VSTOR* page_text);
// Prints and closes the open sheet; 1 when no sheet is open.
int drv_page_end(DRIVERCTX* ctx);
// Drops the open sheet without printing; 0 when none is open.
int drv_page_release(DRIVERCTX* ctx);
// Feeds a blank sheet; 1 or 0.
int drv_page_feed(DRIVERCTX* ctx);
// One write of a logical page's display-list bytes; 1 or 0.
int drv_page_read(DRIVERCTX* ctx, int32_t page_no, int32_t cell, PAGEQIJL* geometry,
                  const BYTE* data, uint64_t length);
// Makes the printer's brush the current brush record (the brush cache); 1 or 0.
int drv_realize_brush(DRIVERCTX* ctx, DEVSTATE* dev);
// Both graphics states to their start values.
void drv_page_init_gstate(DEVSTATE* dev);
// Copies the job's page-level settings into the device state at the first sheet of a job:
// economy, gray, dither, overprint, device memory, colour selection, the colour-matching
// controls and the text settings. 0, logged, for an unknown rendering intent.
int drv_page_copy_settings(DRIVERCTX* ctx, DEVSTATE* dev, const QIJLDATA* settings);
// The device profile number of a colour-matching choice (0 for OFF and unknown choices).
void drv_page_set_profile_id(CMMCTRL* control, BYTE choice);
// The rendering intent of a driver colour-matching method; 0, logged, for an unknown method.
int setICMParam(DRIVERCTX* ctx, DEVSTATE* dev, CMMCTRL* control, BYTE method);
