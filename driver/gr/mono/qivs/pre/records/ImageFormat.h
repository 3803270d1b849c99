// The pixel formats of the image record (1, 4, 8 or 24 bits a pixel) and the engine's bitmap
// formats they come from.
#pragma once

#include <cstdint>

#include <winddi.h>
#include <windows.h>

#include "driver/gr/mono/qivs/displaylist/DisplayListFormat.h"

struct ImageFormat {
    // The record format of a bitmap format: 1, 4, 8 and 24 bits keep theirs, every other
    // format is recorded at 24 bits.
    static uint8_t ofBitmap(ULONG bitmapFormat) {
        switch (bitmapFormat) {
            case BMF_1BPP:
                return DisplayList::BltFormat::k1Bit;
            case BMF_4BPP:
                return DisplayList::BltFormat::k4Bit;
            case BMF_8BPP:
                return DisplayList::BltFormat::k8Bit;
            default:
                return DisplayList::BltFormat::k24Bit;
        }
    }
    // True when the record takes a bitmap of this format as it is.
    static bool recordsAsIs(ULONG bitmapFormat) {
        return bitmapFormat == BMF_1BPP || bitmapFormat == BMF_4BPP || bitmapFormat == BMF_8BPP ||
               bitmapFormat == BMF_24BPP;
    }
    // The bitmap format that holds a record format's pixels.
    static ULONG bitmapOf(uint8_t recordFormat) {
        switch (recordFormat & DisplayList::BltFormat::kDepthMask) {
            case DisplayList::BltFormat::k1Bit:
                return BMF_1BPP;
            case DisplayList::BltFormat::k4Bit:
                return BMF_4BPP;
            case DisplayList::BltFormat::k8Bit:
                return BMF_8BPP;
            default:
                return BMF_24BPP;
        }
    }
    // Bits a pixel of a bitmap format the recorder reads; 0 for one it cannot (RLE, unknown).
    static uint32_t bitsOfBitmap(ULONG bitmapFormat) {
        switch (bitmapFormat) {
            case BMF_1BPP:
                return 1;
            case BMF_4BPP:
                return 4;
            case BMF_8BPP:
                return 8;
            case BMF_16BPP:
                return 16;
            case BMF_24BPP:
                return 24;
            case BMF_32BPP:
                return 32;
            default:
                return 0;
        }
    }
};
