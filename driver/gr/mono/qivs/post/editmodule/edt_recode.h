// Image re-coding: the pixel routines and writers behind optimizeSend. Internal to the edit
// module; the buffers of converted images are vectors, so a failed allocation is one exception
// that doOptimize turns into writing the incoming record unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

#include "driver/gr/mono/qivs/post/editmodule/edt_optimize_state.h"

// A StretchBlt image as the routines read it: the head, the index and the pixel rows.
struct OPTIMAGEVIEW {
    const BYTE* head;
    const BYTE* index;  // null without one
    DWORD indexBytes;
    const BYTE* pixels;
    uint64_t rowBytes;
    DWORD width, height;
    BYTE depth;
};

// An image made by a conversion: its own head, index and rows.
struct OPTIMAGE {
    BYTE head[BLT_HEAD_SIZE];
    std::vector<BYTE> index;
    std::vector<BYTE> pixels;
    uint64_t rowBytes;
    DWORD width, height;
};

// Luma of a pixel or index entry (blue, green, red).
inline BYTE opt_luma(const BYTE* bgr) {
    return static_cast<BYTE>((601u * bgr[1] + 306u * bgr[2] + 117u * bgr[0]) >> 10);
}
inline bool opt_is_gray(const BYTE* bgr) {
    return bgr[0] == bgr[1] && bgr[1] == bgr[2];
}

// Pixel routines.
BOOL isArtificialImage(const OPTIMAGEVIEW* image);
// The sum of the differences between neighbouring bytes of a row, by one of the kernels the
// busyness test may use: the widest one the processor has is taken. Tests run each.
enum class OptActivityKernel { Baseline, Wide };
bool opt_has_activity_kernel(OptActivityKernel kernel);
uint64_t opt_row_activity(OptActivityKernel kernel, const BYTE* row, DWORD width);
// Distinct colours, sorted by blue << 16 | green << 8 | red; 0 as soon as there are more than
// limit.
DWORD getColorTableBPP24(const OPTIMAGEVIEW* image, std::vector<DWORD>* table, DWORD limit);
OPTIMAGE indexImageBPP24To1(const OPTIMAGEVIEW* image, const std::vector<DWORD>& table);
OPTIMAGE indexImageBPP24To4(const OPTIMAGEVIEW* image, const std::vector<DWORD>& table);
OPTIMAGE indexImageBPP24To8(const OPTIMAGEVIEW* image, const std::vector<DWORD>& table);
// values: the distinct pixel values in order of first appearance (at most 16); index48 their
// entries.
OPTIMAGE indexImageBPP8To4(const OPTIMAGEVIEW* image, const std::vector<BYTE>& values,
                           const BYTE* index48);
// d × d blocks of a 24-bit image averaged per channel, or their first pixels.
OPTIMAGE averageImageBPP24(const OPTIMAGEVIEW* image, DWORD d);
OPTIMAGE sampleImage(const OPTIMAGEVIEW* image, DWORD d);
BOOL isGrayImageBPP4(const OPTIMAGEVIEW* image);
BOOL isGrayImageBPP8(const OPTIMAGEVIEW* image);
BOOL isGrayImageBPP24(const OPTIMAGEVIEW* image);
BOOL isPlainImageBPP1(const OPTIMAGEVIEW* image);

// The view of a converted image.
OPTIMAGEVIEW opt_view(const OPTIMAGE& image);

// Writers: 1 written, 0 on a write error, OPT_NOT_RECODED when the incoming record is to go on
// unchanged (nothing written yet). head is the image's own head, changed as written.
constexpr int OPT_NOT_RECODED = -1;
int writeCompressImage(EDITMODULE* em, VSTOR* out, const OPTIMIZESTATE* w, BYTE* head,
                       const BYTE* pixels, uint64_t bodyLength, const BYTE* index, DWORD indexBytes,
                       DWORD budgetIndex, uint64_t rowBytes, DWORD rows, const BYTE* accent);
int writeImageBPP24(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                    const OPTIMIZESTATE* w, const BYTE* accent);
int writeImageBPP8(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                   const OPTIMIZESTATE* w);
int writeImageBPP4(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                   const OPTIMIZESTATE* w);
int writeImageBPP1(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                   const OPTIMIZESTATE* w);
int grayIndexImageBPP4(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                       const OPTIMIZESTATE* w);
int grayIndexImageBPP1(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW& v,
                       const OPTIMIZESTATE* w);
int shrinkImageBPP24(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d,
                     const OPTIMIZESTATE* w, const BYTE* accent);
int shrinkImageBPP8(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d,
                    const OPTIMIZESTATE* w);
int grayShrinkImageBPP24(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d, BOOL force,
                         const OPTIMIZESTATE* w);
int grayShrinkImageBPP8(EDITMODULE* em, VSTOR* out, const OPTIMAGEVIEW* v, DWORD d, BOOL force,
                        const OPTIMIZESTATE* w);

// The divisor d of an image (1: no shrink) from the state's settings.
DWORD opt_choose_divisor(const OPTIMIZESTATE* w, const BYTE* head);
// Re-codes and writes one image; head is a copy of its head, v its view over that copy.
int doOptimize(EDITMODULE* em, VSTOR* out, BYTE* head, const OPTIMAGEVIEW* v, DWORD bodyLength,
               OPTIMIZESTATE* w, OPTIMIZESTATE* state);
