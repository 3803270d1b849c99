// The band handlers of the image records (bit-block and stretched images).
#pragma once

#include <cstdint>

#include <windows.h>

struct DRIVERCTX;
struct DEVSTATE;
struct BANDINFO;

// Pass 1 prepares a StretchBlt record's colours and gives both records their band range; pass 2
// sends the rows of the current band in strips that fit the printer's image buffer. The
// records are never changed in pass 2: every handler works on a copy of the record's head.
DWORD mkbandinfo_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_stretchblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD mkbandinfo_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
int dl_out_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);

// ---- the steps of the image band output ----

// Brush, colour and raster operation the printer needs before an image; 1 or 0.
int image_previous_output(DRIVERCTX* ctx, DEVSTATE* dev);
// Pass 1 of both records: the pending path clip saved when it must be (1, or 0 when that
// failed), and the band range of the record's bounding box (the record length, 0 for a record
// shorter than its head).
int image_keep_clip(DEVSTATE* dev);
// Pass 2 of both records before any strip: the state before an image, then the clip; 1 to
// draw, 0 when the image lies outside the clip, -1 on failure.
int image_begin_output(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info);
DWORD image_band_range(DRIVERCTX* ctx, DEVSTATE* dev, BANDINFO* info, uint32_t headBytes);

// One strip of a BitBlt record: the rows [first, first + height of the working head).
int do_image_write_bitblt(DRIVERCTX* ctx, DEVSTATE* dev, int32_t bandTop, int32_t bandBottom,
                          const BYTE* record, BYTE* head, uint32_t first, uint32_t last);
// The strip's planes moved onto the device's 32-pixel grid, in a new zeroed buffer of the
// device state's heap (the working head gets its new x, width and length); null on failure.
BYTE* recreateBitBltData(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* head, const BYTE* plane1,
                         const BYTE* plane2, const BYTE* plane3, const BYTE* plane4);
// ORs rows of rowBytes bytes, read back to back, into rows stride bytes apart, shifted right by
// shift bits; a row never spills into the next. 0 for missing buffers or empty sizes.
int shiftBitBltRows(const BYTE* source, BYTE* dest, uint32_t rows, uint32_t rowBytes,
                    uint32_t stride, uint32_t shift);

// Row table of a StretchBlt record: one entry per row of the taller of source and destination;
// for an enlarged image the source row of each destination row, for a reduced one the
// destination row of each source row. Freed with img_free.
int CreateStretchedHeightRatio(DRIVERCTX* ctx, DEVSTATE* dev, uint32_t** table, uint32_t* bytes,
                               const BYTE* record);
// Frees the row table the StretchBlt bands keep (DEVSTATE::stretch_rows).
void image_release_row_table(DEVSTATE* dev);
// The working head cut to the band [bandTop, bandBottom): its destination y and height and its
// source height; the source rows are [*first, *end). 0 when nothing of the image remains.
int image_clip_to_band(const DEVSTATE* dev, const uint32_t* table, uint32_t bytes, BYTE* head,
                       uint32_t* first, uint32_t* end, int32_t bandTop, int32_t bandBottom);
// Source rows per strip so that a strip fits the image buffer; 0 when the image needs no split.
uint32_t image_strip_rows(const DEVSTATE* dev, const BYTE* head, int halftone);
// 1 when the driver halftones the image itself, with the tone table and level patterns of the
// dither table chosen (both null for a fixed-density image).
int image_select_halftone(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, const BYTE** tone,
                          const BYTE** patterns, uint32_t* patternRowBytes, uint32_t* patternRows);
// The dither table of the device's resolution, depth and the image dither choice; -1 when none.
int image_find_dither(DEVSTATE* dev);
// One strip to the writer of the record's depth; 1 or 0.
int do_image_write(DRIVERCTX* ctx, DEVSTATE* dev, int32_t bandTop, int32_t bandBottom, int halftone,
                   const BYTE* record, BYTE* head, uint32_t first, uint32_t end, const BYTE* tone,
                   const BYTE* patterns, uint32_t patternRowBytes, uint32_t patternRows);

struct CMMCTRL;
struct IDLStretchBltOBJ;

// Colour preparation of a StretchBlt record in the first pass, in place: the colour record an
// image of raster operation 0xB8 takes its colour from, or the image's palette and pixels
// (1, or -1 for missing arguments, an unknown depth, a record too short or a failed matching).
void image_setcolor(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image, BYTE* color,
                    WORD* colorFlags);
int image_color(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image);
void image_gray_adjust(DRIVERCTX* ctx, DEVSTATE* dev, IDLStretchBltOBJ* image, CMMCTRL* control,
                       uint32_t rowBytes, BYTE force, int match);
// The generated gray palette, built once for the device state: adjusted, or matched.
void image_make_adjusted_palette(DEVSTATE* dev, CMMCTRL* control, int colourRequest);
void image_make_matched_palette(DEVSTATE* dev, CMMCTRL* control);
