// The steps of the watermark library behind qwmk.h: the record writers every watermark shares,
// the document-to-device mapping of records, the text watermark's font, characters, layout and
// tiling, the image watermark's BMP reading, the captions' twins and the crop-mark lines. All
// answer 1 or 0 and log their failures (postlog.h) unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

#include "driver/gr/mono/qivs/post/postprocessor/qwmk.h"

struct VSTOR;

// Record lengths.
constexpr size_t WMK_SETROP_SIZE = 4;
constexpr size_t WMK_SETCOLOR_SIZE = 8;
constexpr size_t WMK_BRUSH_SIZE = 8;
constexpr size_t WMK_PATTERN_BRUSH_SIZE = 136;
constexpr size_t WMK_RECT_SIZE = 40;
constexpr size_t WMK_CTRL_SIZE = 4;
constexpr size_t WMK_PUTCHAR_HEAD = 112;
constexpr size_t WMK_STRETCHBLT_HEAD = 56;

// Raster operations of SetRop.
constexpr BYTE WMK_ROP_COPY = 0xCC;
constexpr BYTE WMK_ROP_AND = 0x88;

// Phases of the control record.
constexpr BYTE WMK_CTRL_OPEN = 1;
constexpr BYTE WMK_CTRL_CLOSE = 2;

// Scales of QWMK_AddSetColor's thickness.
constexpr int WMK_SCALE_PERCENT = 0;
constexpr int WMK_SCALE_BYTE = 1;

// The text box turned by the watermark angle.
struct WMKBOX {
    int32_t width, height;
    int32_t width1, width2, height1, height2;
    int32_t pageHeight, pageWidth;
};

// Where the text watermark goes (QWMK_GetPosition).
struct WMKLAYOUT {
    int32_t start_x, start_y;  // pen position of the first character
    int32_t right_overhang, left_overhang;
    int32_t box_x, box_y;  // the text box's own top-left corner, before turning
    int32_t box_right, box_bottom;
    int32_t diameter;
    int32_t underline_x, underline_y;
    int32_t text_width;  // l0
    int32_t font_size;   // F
    int32_t column;      // running column reference of the tiling
};

// Sine and cosine of whole degrees, exact at the quarter turns.
double QWMK_Sin(int32_t degrees);
double QWMK_Cos(int32_t degrees);

// ---- shared record writers (watermark.cpp) ----

// Appends size zeroed bytes to the page list (or the form list) and counts the record.
BYTE* QWMK_AllocRecord(DRIVERCTX* ctx, DEVSTATE* dev, size_t size);
BYTE* QWMK_AllocFormRecord(DRIVERCTX* ctx, DEVSTATE* dev, size_t size);
int QWMK_AddSetRop(DRIVERCTX* ctx, DEVSTATE* dev, BYTE rop);
int QWMK_AddSetColor(DRIVERCTX* ctx, DEVSTATE* dev, BYTE red, BYTE green, BYTE blue, BYTE thickness,
                     int scale);
int QWMK_AddSolidBrush(DRIVERCTX* ctx, DEVSTATE* dev);
int QWMK_AddPatternBrush(DRIVERCTX* ctx, DEVSTATE* dev);
int QWMK_AddClipRect(DRIVERCTX* ctx, DEVSTATE* dev, int32_t width, int32_t height);
int QWMK_AddCtrlCmd(DRIVERCTX* ctx, DEVSTATE* dev, BYTE phase);
int QWMK_AddLineAttr(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work);
int QWMK_AddCtrlPreCmd(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                       const WMKWORK* work);
int QWMK_AddCtrlPostCmd(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                        const WMKWORK* work);
int QCAP_AddCtrlPreCmd(DRIVERCTX* ctx, DEVSTATE* dev, const CAPWORK* work);

// Document-to-device mapping of a box (left, top, right, bottom) of the given document size.
void QWMK_RotateBox(int32_t* box, int32_t width, int32_t height, WORD rotation);
int QWMK_RotateRecordBBox(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, const WMKWORK* work);
int QCAP_RotateRecordBBox(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, const CAPWORK* work);
// Maps one sub-path (its start point, then its segments) and answers its length in bytes;
// available bytes bounds the walk (0 when a segment would run past it).
DWORD QWMK_RotatePathPoints(DRIVERCTX* ctx, DEVSTATE* dev, const WMKWORK* work, BYTE* subPath,
                            DWORD segments, BYTE flags, size_t available);
// Maps the bounding box and every sub-path of a PolyLine or PolyBezier record.
int QWMK_RotatePathRecord(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record, const WMKWORK* work);

// ---- text watermark fonts and characters (watermark_font.cpp) ----

int QWMK_FixWmkData(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark, WMKWORK* work);
int QWMK_AddDefineFontEx(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work);
// Lays out a DefineFontEx record of the given values into record (of QWMK_DefineFontExSize).
size_t QWMK_DefineFontExSize(const WCHAR* faceName);
void QWMK_FillDefineFontEx(BYTE* record, size_t size, WORD flags, WORD weight, WORD angle,
                           WORD cell, WORD rotation, const WCHAR* faceName);
// Creates a font of the face, falling back to "MS PGothic", then "Arial"; null when none opens.
FTGDIFONT* QWMK_CreateFontWithFallback(int height, int escapement, int weight, DWORD italic,
                                       const WCHAR* faceName);
// Creates the watermark font from the DefineFontEx record and selects it into the context;
// *kept receives the font it replaces.
int QWMK_CreateFont(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                    FTGDIFONT** kept);
int QWMK_GetCellWidth(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                      WCHAR character, WMKCELL* cell);
// Rounded A, B and C of one character with the font; their sum, or 0 on failure.
int32_t QWMK_CharWidths(FTGDIFONT* font, WCHAR character, WMKCELL* cell);
int QWMK_GetTextExtentPoint32W(FTGDIDC* dc, const WCHAR* text, int count, int32_t* out);
int QWMK_MakeRotateBBox(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                        const int32_t* cellBox, const WMKCELL* widths, int32_t* out);
int QWMK_AddPutCharBitmapUnCache(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                                 WMKWORK* work, WCHAR character, const int32_t* cellBox,
                                 const WMKCELL* widths);
int QWMK_RasterizeCharBmp(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                          WCHAR character, const POINT* origin, const SIZE* size,
                          BYTE* destination);
int QWMK_RasterizeCharBmpFromBmp(DRIVERCTX* ctx, DEVSTATE* dev, FTGDIDC* dc, WCHAR character,
                                 const POINT* origin, const SIZE* size, BYTE* destination);
int QWMK_RasterizeCharBmpFromOutline(DRIVERCTX* ctx, DEVSTATE* dev, FTGDIDC* dc, WCHAR character,
                                     const POINT* origin, const SIZE* size, BYTE* destination);
// The outline storage of a character, or null (no outline or a failure).
VSTOR* QWMK_CreateCharOutlineData(DRIVERCTX* ctx, DEVSTATE* dev, FTGDIDC* dc, WCHAR character,
                                  const POINT* origin);
// 1-bit top-down headers with the black and white palette, rows padded to 32 or to 8 bits;
// from the device heap, freed by the caller.
BITMAPINFO* QWMK_CreateBitmapInfo(DEVSTATE* dev, int32_t width, int32_t height);
BITMAPINFO* QWMK_CreateGELPBitmapInfo(DEVSTATE* dev, int32_t width, int32_t height);
// Maps the record's box to device orientation; 0 on success.
DWORD DirectCoordinatePutCharBmpUnCacheForWM(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record,
                                             const WMKWORK* work);
// Fills a character record whose box is still in document orientation: head fields, outline
// data and the rendered bitmap are the caller's.
void QWMK_FillPutCharHead(BYTE* record, DWORD length, const int32_t* box, WCHAR character,
                          const BYTE* fontRecord, DWORD outlineSize);
// Copies the outline storage's d bytes into the record and deletes the storage.
int QWMK_CopyOutline(VSTOR* outline, BYTE* destination, DWORD size);

// ---- text watermark layout and tiling (watermark_text.cpp) ----

int QWMK_GetPosition(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                     WMKLAYOUT* layout, WMKBOX* box);
int QWMK_AddRect(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work,
                 const WMKLAYOUT* layout);
int QWMK_AddRectLine(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work,
                     const WMKLAYOUT* layout, const WMKBOX* box);
int QWMK_AddUnderLine(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work,
                      const WMKLAYOUT* layout, const WMKBOX* box);
int QWMK_AddCircle(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work,
                   const WMKBOX* box, int32_t diameter);
int QWMK_AddRepeat(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                   WMKLAYOUT* layout, const WMKBOX* box);
int QWMK_AddRepeatString(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                         WMKLAYOUT* layout, const WMKBOX* box);
int QWMK_AddRepeatCircleString(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                               WMKWORK* work, const WMKLAYOUT* layout, int32_t columns,
                               int32_t rows);
int QWMK_AddRepeatCircle(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                         const WMKWORK* work, int32_t diameter, int32_t* columns, int32_t* rows);
// Draws the characters from the pen start along the angle, each when its cell touches the page.
int QWMK_AddCharacters(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                       const WMKLAYOUT* layout, int32_t startX, int32_t startY);
POINT QWMK_OffsetAlong(int32_t angle, int32_t distance, int32_t x, int32_t y);
POINT QWMK_OffsetAcross(int32_t angle, int32_t distance, int32_t x, int32_t y);
int QWMK_IsCellOnPage(int32_t height, int32_t advance, int32_t angle, int32_t x, int32_t y,
                      int32_t pageWidth, int32_t pageHeight);

// ---- image watermark (watermark_image.cpp) ----

// Places the record at the position (the document box moved by the shifts, mapped to the
// device); another code gives an empty box at the origin.
int QWMK_ImagePosition(BYTE position, BYTE* record, const WMKWORK* work, int32_t margin,
                       LONG shiftX, LONG shiftY);
// One more copy of the record with its document corner at (x, y).
int QWMK_AddImageTile(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* record, size_t size,
                      const WMKWORK* work, int32_t x, int32_t y);
// The record of the prepared image (null: the cached record) with its tiles, for rotation 0
// and for the turned pages.
int QWMK_AddImage(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, const WMKWORK* work,
                  WMKIMAGECACHE* cache, const void* image);
int QWMK_AddImageRotated(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                         const WMKWORK* work, WMKIMAGECACHE* cache, const void* image);
// 1 when the BMP's bytes hold colour, 0 when not or the depth is not checked, -1 for a file
// that cannot be read.
int chk_bmpcolor(DRIVERCTX* ctx, const BYTE* data, size_t size);

// ---- captions (watermark_caption.cpp) ----

int QCAP_FixCapinfo(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work);
int QCAP_MakeFormatString(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_CreateDefineFontEx(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_AddDefineFontEx(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_DisposeDefineFontEx(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
// A's, B's and C's sum with the context's font, or 0.
int QCAP_GetCellWidth(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, WCHAR character, WMKCELL* cell);
int QCAP_GetWidth(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_GetPosition(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_AddSetColor(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_AddString(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry);
int QCAP_AddPutCharBitmapUnCache(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, CAPENTRY* entry,
                                 WCHAR character, const int32_t* cell, const WMKCELL* widths);
int QCAP_MakeRotateBBox(const int32_t* cell, const WMKCELL* widths, int32_t* out);
VSTOR* QCAP_CreateCharOutlineData(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, WCHAR character,
                                  const POINT* origin);
int QCAP_RasterizeCharBmpFromBmp(DRIVERCTX* ctx, DEVSTATE* dev, CAPWORK* work, WCHAR character,
                                 const POINT* origin, const SIZE* size, BYTE* destination);
// 0: the record's box and origins are mapped to the device.
DWORD DirectCoordinatePutCharBmpUnCacheForCP(DRIVERCTX* ctx, DEVSTATE* dev, BYTE* record,
                                             const CAPWORK* work);

// ---- crop marks (watermark_mark.cpp) ----

int AddMarkLine(DRIVERCTX* ctx, DEVSTATE* dev, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
