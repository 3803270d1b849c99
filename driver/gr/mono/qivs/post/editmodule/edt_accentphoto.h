// Photo enhancement: the tone table of a 24-bit photograph, which lifts the subject of backlit,
// dark and dull pictures while few of its bright samples are pushed past white.
#pragma once

#include <windows.h>

struct EDITMODULE;

constexpr DWORD ACCENTPHOTO_TABLE_SIZE = 256;

// Image types of the analysis.
constexpr int ACCENT_TYPE_BACKLIT = 1;  // subject against a bright background
constexpr int ACCENT_TYPE_PLAIN = 5;    // an ordinary picture
constexpr int ACCENT_TYPE_DARK = 6;     // a dark picture

// What the analysis found, for the log and the tests.
struct ACCENTINFO {
    int type;
    int step;                             // sample step, 1 to 8
    double gain, offset;                  // the stretch a·x + b
    double lowKnee, lowerKnee, highKnee;  // A, K, B
    double highSlope;                     // m of the last table
    int passes;                           // clipped-sample counts made
    double clippedPercent;
};

// 1 when the table (256 bytes: luminance level to new level) was built from the 24-bit image
// of head and pixels, 0 when not. dynamicRange (-5..5) limits the stretch.
int accentphoto2(EDITMODULE* em, const BYTE* head, const BYTE* pixels, DWORD bodyLength,
                 BYTE* table, int dynamicRange, ACCENTINFO* info = nullptr);
