// The 32 x 32 patterns of realized brushes: the hatches, and an application's pattern at one
// bit or at 24 bits a pixel.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/pre/Pdev.h"

// The 8 x 8 hatch (0 to 5, as Windows numbers them; lines are 1 bits) at four pixels a bit:
// 128 bytes.
void fillHatchPattern(ULONG hatch, uint8_t* pattern);

// A 1-bit pattern tiled from the top-left corner (doubled first when it is at most 16 x 16),
// every bit inverted so that the pattern's 0 pixels become 1 bits: 128 bytes. The engine
// stretches the tiles into a bitmap of the PDEV's device; without one the pattern is tiled
// bit by bit, unscaled. False when the engine's stretch fails.
bool convertOneBitPattern(PDEV& pdev, SURFOBJ* pattern, uint8_t* out);

// Any pattern stretched by the engine (with the translation) to a square tile of 4, 8, 16 or
// 32 pixels by its width, repeated over 32 x 32 pixels of blue, green, red: 3072 bytes.
bool convertDeepPattern(PDEV& pdev, SURFOBJ* pattern, XLATEOBJ* translation, uint8_t* out);
