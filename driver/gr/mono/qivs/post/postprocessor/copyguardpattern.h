// The background text pattern and copy-guard images of a text watermark whose fore or back
// pattern is not NONE; the page code dispatches to it instead of the plain text watermark.
// The text itself is never drawn: its outline only says where the fore pattern goes.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace Json {
class Value;
}

struct DRIVERCTX;
struct DEVSTATE;
struct WMKINFO;
struct WMKWORK;
struct WMKBOX;
struct WMKLAYOUT;

// Pattern selections of WMKFONTPATTERN and WMKBACKGROUND beyond NONE (qwmk.h).
constexpr BYTE JIM_PATTERN_LOWER_NORMAL = 100;
constexpr BYTE JIM_PATTERN_UPPER_SUPERDARK = 109;
constexpr BYTE JIM_PATTERN_LOWER_PREVENTCOPY = 110;
constexpr BYTE JIM_PATTERN_UPPER_PREVENTCOPY = 111;
constexpr BYTE JIM_PATTERN_NO01 = 201;
constexpr BYTE JIM_PATTERN_NO10 = 210;

// Settings that no cell can be made for.
constexpr unsigned JIM_ERROR_SETTING = 13;

// The four distances of a tiled text clip (non-negative).
struct JIMSTEP {
    int32_t rowStep;
    int32_t columnStep;
    int32_t pitchX;
    int32_t pitchY;
};

// One pattern cell: a repeating unit of cell size with a small dot bitmap.
struct CGPATTR {
    int32_t cell_width, cell_height;
    int32_t angle;  // 45: dots at the corner and centre; 0: the bitmap is the cell
    int32_t bitmap_width, bitmap_height;
    int32_t bitmap_size;  // ((bitmap_width + 7) / 8) * bitmap_height
    BYTE* bitmap;         // owned; rows MSB first, 1 = dot
    WORD mask_index;      // 0 none, 1 to 10 the line motifs
};

// CGPINFO flag bits.
constexpr BYTE CGP_FLAG_COLOR_PAGE = 0x01;
constexpr BYTE CGP_FLAG_PREVENT_COPY = 0x02;
constexpr BYTE CGP_FLAG_PREVENT_NO_FORE = 0x04;
constexpr BYTE CGP_FLAG_NO_TEXT = 0x08;

// The copy-guard descriptor of one page.
struct CGPINFO {
    BYTE flags;
    int32_t x, y;
    int32_t width, height;
    WORD resolution;
    WORD pattern_rotation;
    CGPATTR fore;
    CGPATTR back;
    BYTE blue, green, red;
    const BYTE* text_clip;  // not owned; null without text
};

// Text clip record (PolyBezier) layout.
constexpr BYTE JIM_CLIP_ID = 0x11;
constexpr BYTE JIM_CLIP_ONE_FIGURE = 0x0D;
constexpr BYTE JIM_CLIP_FIGURES = 0x1D;
constexpr size_t JIM_CLIP_HEAD = 28;

// 1 when the copy-guard image was added to the page list.
int QJIM_AddJimonForFreeType(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark, WMKWORK* work);
int QJIM_FixJimData(DRIVERCTX* ctx, DEVSTATE* dev, WMKINFO* watermark, const WMKWORK* source,
                    WMKWORK* target);
int QJIM_AddCtrlPreCmd(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                       const WMKWORK* work);
int QJIM_AddCopyGuard(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                      const WMKLAYOUT* layout, const WMKBOX* box);

// ---- text clip (watermark_clip.cpp) ----

// The outline of the placed text as a PolyBezier record from the device heap (HeapFree by the
// caller), or null.
BYTE* QJIM_CreateStringClip(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                            const WMKLAYOUT* layout, const WMKBOX* box);
JIMSTEP QJIM_GetStep(const WMKINFO* watermark, const WMKWORK* work);
int QJIM_AddClip(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                 const WMKBOX* box);
int QJIM_Layout0to89(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                     const WMKBOX* box, const JIMSTEP* step);
int QJIM_Layout90to179(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                       const WMKBOX* box, const JIMSTEP* step);
int QJIM_Layout180to269(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                        const WMKBOX* box, const JIMSTEP* step);
int QJIM_Layout270to359(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark, WMKWORK* work,
                        const WMKBOX* box, const JIMSTEP* step);
// The PolyBezier record of a path's points and Windows point types, or null; from the heap.
BYTE* QJIM_PathToClipRecord(HANDLE heap, const POINT* points, const BYTE* types, int count);

// ---- pattern cells (watermark_cells.cpp) ----

// Fills the descriptor's cells, colour, flags and size from the pattern file or the built-in
// tables, and sets the device state's copy-guard density; 1/0.
int QJIM_CreateCopyGuardPatternBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                                      const WMKWORK* work, const BYTE* textClip, CGPINFO* info);
// 1 when the job's pattern file exists, ends in ".json" (any case) and the back pattern is not
// LOWERPATTERN_PREVENTCOPY.
int QJIM_IsJsonPatternFile(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                           const WMKWORK* work);
int QJIM_CreateCopyGuardPatternBitmapFromJson(DRIVERCTX* ctx, DEVSTATE* dev,
                                              const WMKINFO* watermark, const WMKWORK* work,
                                              const BYTE* textClip, CGPINFO* info);
int QJIM_CreateCopyGuardPatternBitmapFromBuildInData(DRIVERCTX* ctx, DEVSTATE* dev,
                                                     const WMKINFO* watermark, const WMKWORK* work,
                                                     const BYTE* textClip, CGPINFO* info);
// "Black" on a monochrome device; else the name of the watermark colour, or 0 ("color error.").
int QJIM_GetColorWString(DRIVERCTX* ctx, DEVSTATE* dev, const WMKINFO* watermark,
                         const WMKWORK* work, std::wstring* out);
// The cell numbers of a pattern file's "Pattern" object (none: the empty cell).
int QJIM_GetPatternAttrFromJson(CGPATTR* cell, const Json::Value* pattern, bool none);
// Decodes the pattern's Data text into the cell's allocated bitmap.
int QJIM_GetPatternBitmapFromJson(CGPATTR* cell, const Json::Value* pattern, bool none);
// Frees both cell bitmaps and clears their pointers.
void QJIM_FreePatternBitmaps(DEVSTATE* dev, CGPINFO* info);

// ---- image composition (copyguardpattern.cpp) ----

struct GEREGION;

// Composes the page image of the descriptor and adds its record to the page list (the form
// list while a form is recorded), turned into device orientation; 0, 8 (no memory) or 13 (a
// cell that cannot be composed).
DWORD MakeCopyGuardPatternV2(DRIVERCTX* ctx, DEVSTATE* dev, CGPINFO* info);
// The two variants, composing into a bitmap of the descriptor's size (rows padded to 32 bits).
DWORD MakeFennicCopyGuardPattern(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, BYTE* target);
DWORD MakePreventCopyGuardPattern(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, BYTE* target);
// Fills the whole target with the back pattern and its motif.
DWORD MakeBackMaskBitmap(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, BYTE* target);
// Each of the cell's rows repeated to targetWidth pixels (a multiple of 8), rows unpadded.
void RepeatMaskHorizontally(const BYTE* mask, int32_t cellWidth, int32_t cellHeight, BYTE* target,
                            uint32_t targetWidth);
// The back cell's dots where the motif has no line, each motif pixel scale x scale pixels.
void ComposeCamouflageMask(int motif, int32_t scale, const BYTE* mask, int32_t cellWidth,
                           int32_t cellHeight, BYTE* tile, uint32_t tileBytes, uint32_t tileRows);
// Image row i is tile row i mod tileRows, repeated from the row's start and cut at its end.
int TileMaskToPage(int32_t width, int32_t height, uint32_t tileBytes, uint32_t tileRows,
                   const BYTE* tile, BYTE* target);
int TilePatternToPage(const BYTE* tile, BYTE* target, uint32_t side, uint32_t tileRows,
                      int32_t width, int32_t height);
// Every pixel becomes a factor x factor block.
int ScalePatternUp(const BYTE* source, BYTE* target, uint32_t width, uint32_t rows,
                   uint32_t factor);
// Scan-converts the text clip at the target's size and paints the tile into its spans; the
// scan converter is back at the page size afterwards. 0, or 1 on failure.
int OutlineToScanlineV2(DRIVERCTX* ctx, DEVSTATE* dev, const BYTE* clip, BYTE* target,
                        int32_t width, int32_t rows, const BYTE* tile, uint32_t tileWidth,
                        uint32_t tileRows);
int PaintMaskIntoSpans(const GEREGION* spans, BYTE* target, int32_t width, int32_t rows,
                       const BYTE* tile, uint32_t tileWidth, uint32_t tileRows);
int SetCopyGuardImageHeader(DRIVERCTX* ctx, DEVSTATE* dev, const CGPINFO* info, BYTE* record);
