// Photo enhancement: the tone table of a 24-bit photograph, which lifts the subject of backlit,
// dark and dull pictures while few of its bright samples are pushed past white.
#pragma once

#include <windows.h>

struct EDITMODULE;

constexpr DWORD ACCENTPHOTO_TABLE_SIZE = 256;

// 1 when the table (256 bytes: luminance level to new level) was built from the 24-bit image
// of head and pixels, 0 when not. dynamicRange (-5..5) limits the stretch.
int accentphoto2(EDITMODULE* em, const BYTE* head, const BYTE* pixels, DWORD bodyLength,
                 BYTE* table, int dynamicRange);
