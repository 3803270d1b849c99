/*
 * Stands in for the image rotation functions, one for each turn and pixel depth, all made by one
 * macro. A call first adds its name and sizes to a shared list for tests to read, then moves the
 * pixels if they fill whole bytes. The 1-bit and 4-bit versions only record and leave the
 * destination as it was.
 */
#include "driver/gr/mono/qivs/post/postprocessor/tests/doubles/RotateDoubles.h"

#include <cstring>

#include "driver/gr/mono/qivs/post/postprocessor/imgrotate.h"

namespace PostDoubles {

// Calls pile up here for the whole process until a caller clears the list.
std::vector<RotateCall>& rotateCalls() {
    static std::vector<RotateCall> calls;
    return calls;
}

}  // namespace PostDoubles

namespace {

// Whole-byte pixels: (x, y) of the source goes to the turned place.
void turnBytes(int degrees, DWORD bytesPerPixel, const BYTE* src, BYTE* dst, DWORD srcRow, DWORD w,
               DWORD h, DWORD dstRow) {
    for (DWORD y = 0; y < h; ++y) {
        for (DWORD x = 0; x < w; ++x) {
            // For w 3 and h 2, a turn by 90 sends (0, 0) to (1, 0) and (2, 1) to (0, 2), so dstRow
            // must cover h pixels at a quarter turn.
            DWORD nx = x, ny = y;
            if (degrees == 90)
                nx = h - 1 - y, ny = x;
            else if (degrees == 180)
                nx = w - 1 - x, ny = h - 1 - y;
            else if (degrees == 270)
                nx = y, ny = w - 1 - x;
            std::memcpy(dst + ny * dstRow + nx * bytesPerPixel,
                        src + y * srcRow + x * bytesPerPixel, bytesPerPixel);
        }
    }
}

void record(const char* name, DWORD srcRow, DWORD w, DWORD h, DWORD dstRow) {
    PostDoubles::rotateCalls().push_back({name, srcRow, w, h, dstRow});
}

}  // namespace

// A bytesPerPixel of 0 marks the depths that are recorded only.
#define ROTATE_DOUBLE(name, degrees, bytesPerPixel)                                       \
    void name(const BYTE* src, BYTE* dst, DWORD srcRow, DWORD w, DWORD h, DWORD dstRow) { \
        record(#name, srcRow, w, h, dstRow);                                              \
        if (bytesPerPixel)                                                                \
            turnBytes(degrees, bytesPerPixel, src, dst, srcRow, w, h, dstRow);            \
    }
ROTATE_DOUBLE(rotateImage90BPP1, 90, 0)
ROTATE_DOUBLE(rotateImage180BPP1, 180, 0)
ROTATE_DOUBLE(rotateImage270BPP1, 270, 0)
ROTATE_DOUBLE(rotateImage90BPP4, 90, 0)
ROTATE_DOUBLE(rotateImage180BPP4, 180, 0)
ROTATE_DOUBLE(rotateImage270BPP4, 270, 0)
ROTATE_DOUBLE(rotateImage90BPP8, 90, 1)
ROTATE_DOUBLE(rotateImage180BPP8, 180, 1)
ROTATE_DOUBLE(rotateImage270BPP8, 270, 1)
ROTATE_DOUBLE(rotateImage90BPP24, 90, 3)
ROTATE_DOUBLE(rotateImage180BPP24, 180, 3)
ROTATE_DOUBLE(rotateImage270BPP24, 270, 3)
