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
struct GLOBALQIJL;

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
// drv_realize_brush, which makes the printer's brush the current brush record: drv_brush.h.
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

// ---- sheet layout ----

// Fill the cells of the open sheet and open its page list; 1 or 0. Page start chooses one.
int drv_page_layout_normal(DRIVERCTX* ctx);
int drv_page_layout_nup(DRIVERCTX* ctx);
int drv_page_layout_nup_alt(DRIVERCTX* ctx);
int drv_page_layout_poster(DRIVERCTX* ctx);
// Refits the logical page being read into its N-up cell; 1.
int drv_page_nup_fit(DRIVERCTX* ctx);
// Shifts the form page being read in its N-up cell for its rotation; answers the rotation.
int32_t drv_page_nup_rotate(DRIVERCTX* ctx);
// Places a page of page_w x page_l inside a DOUBLE or SPEED cell of cell_w x cell_l.
void drv_page_align_in_cell(DRIVERCTX* ctx, int32_t cell_w, int32_t cell_l, int32_t page_w,
                            int32_t page_l, int32_t cell);
// The alignment of a turned page in a DOUBLE or SPEED cell.
void drv_page_turn_align(BYTE* out, BYTE orientation, int32_t cell, BYTE index);
// The binding edge of the job: 0 none, 1 left, 2 right, 3 top.
int drv_page_binding_edge(const GLOBALQIJL* job, const QIJLDATA* page);

// ---- page reading ----

int drv_page_read_normal(DRIVERCTX* ctx, int32_t cell);
int drv_page_read_nup(DRIVERCTX* ctx, int32_t cell);
int drv_page_read_poster(DRIVERCTX* ctx, int32_t cell);
int drv_page_form_read_normal(DRIVERCTX* ctx, int32_t cell);
int drv_page_form_read_nup(DRIVERCTX* ctx, int32_t cell);
int drv_page_form_read_poster(DRIVERCTX* ctx, int32_t cell);

// ---- page printing and decorations (the sheet print) ----

// Prints the open sheet: decorations, header, page start, bands, form, page end; 1 or 0.
int drv_page_print(DRIVERCTX* ctx);
// Watermark of the sheet (order 1) or of the logical page being read (order 2); 1 or 0.
int drv_page_watermark(DRIVERCTX* ctx, int order);
// Captions of the sheet (order 1) or of the logical page in cell (order 2); 1.
int drv_page_caption(DRIVERCTX* ctx, int32_t cell, int order);
// Requests the crop marks of the logical page being read; 1.
int drv_page_mark_request(DRIVERCTX* ctx);
// Draws the crop marks requested for the sheet's cells and clears the requests; 1.
int drv_page_out_mark(DRIVERCTX* ctx);
// The caption position (1 to 6) of an INSIDE or OUTSIDE position (7 to 16) for a booklet cell,
// by the orientation code (1 or 2); 1 when the table has none.
void drv_page_caption_position(int orientation, int32_t cell, BYTE position, BYTE* out);

// Page-level job-language text, profiles of printer-side colour matching and the page-start
// command; 1 or 0.
int drv_page_print_start(DRIVERCTX* ctx);
// The watermark form: its size counted with the output in count-only mode (both graphics
// states saved into the two given and restored), its definition, and its paint; 1 or 0.
int drv_page_print_defineform_count_size(DRIVERCTX* ctx, uint64_t* size, GSTATE* pending,
                                         GSTATE* sent);
int drv_page_print_defineform(DRIVERCTX* ctx);
int drv_page_print_paintform(DRIVERCTX* ctx);
// 1 when the watermark form must be defined again for the open sheet, 0 when the device's form
// still fits it.
int drv_page_form_changed(DRIVERCTX* ctx);
// Sets the band height of the open sheet from the model, the mode and the work memory.
void drv_page_band_height(DRIVERCTX* ctx);
// Ends the open sheet without printing it, as page end does after printing: caches, lists,
// colour matching and the page record. Nothing when no sheet is open.
void drv_page_close(DRIVERCTX* ctx);
